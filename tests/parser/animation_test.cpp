// Animation sets, animations and matrix keys: the chain of sets in keyword order, nested sets included, the
// animations of each set with their frame reference and key, the default names and their counters, the
// accepted shapes of an animation, and where each malformed one is reported.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "scene/stx_animation.h"
#include "scene/stx_file.h"
#include "support/error_cases.h"
#include "support/load_text.h"
#include "support/x_text.h"

namespace quelvar {
namespace {

using testing::ErrorCase;
using testing::ExpectErrorAt;
using testing::ExpectOnlyError;
using testing::kIdentityValues;
using testing::LoadText;

// A complete key of type 4 holding one identity matrix: the type, the key count, the time of the
// key, the number of values and the values. Of the three closing semicolons the first ends the
// values, the second closes the key and the third ends the key list. The text is 64 characters
// long, and columns expected after it depend on that: a key starting at column 5 ends at column
// 68.
constexpr const char* kOneKey = "AnimationKey { 4; 1; 0; 16; 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;;; }";
// An animation of a set left open, so that its body and then the closing braces follow.
constexpr const char* kOpenAnimation = "AnimationSet {\n  Animation {\n    ";
// Closes the animation and then the set, each on a line of its own. A body placed between the two
// constants starts at column 5 of the third line, since the opening one ends in a line break and
// four spaces.
constexpr const char* kCloseAnimation = "\n  }\n}";

// Writes kOneKey in place of every $KEY of `text`.
std::string WithKeys(std::string text) {
  // The search resumes at the start of the text just inserted, not behind it. That ends only
  // because kOneKey itself holds no $KEY; if it did, the loop would replace forever.
  for (size_t at = text.find("$KEY"); at != std::string::npos; at = text.find("$KEY", at)) {
    // The 4 is the length of "$KEY" and must change with the marker.
    text.replace(at, 4, kOneKey);
  }
  return text;
}

// Builds the expected default name: the number is padded with zeros to at least six digits, so
// "NONAME" and 3 give "NONAME000003". The result is a std::string, so comparing it with a record's
// name compares characters and not addresses.
std::string Numbered(const char* prefix, int32_t number) {
  char name[64];
  std::snprintf(name, sizeof name, "%s%06d", prefix, number);
  return name;
}

// The number a default name carries, read back from a probe record.
int32_t NumberOf(const char* name, const char* prefix) {
  // A wrong prefix is reported with a check that does not stop, because the fatal ASSERT form
  // cannot be used in a function that returns a value. The conversion therefore runs anyway, and
  // std::stoi throws if no digits follow.
  const std::string text(name);
  EXPECT_EQ(0u, text.find(prefix)) << text;
  // std::stoi reads base ten by default, so leading zeros do not turn the number octal:
  // "NONAME000010" gives 10.
  return std::stoi(text.substr(std::string(prefix).size()));
}

// The numbers the first animation set, animation and frame reference of a load take when it is given no
// counters of a run: it numbers them from the start.
struct NextNumbers {
  // Goes into the "NONAME" default of a set.
  int32_t set;
  // Goes into the "NOANIMNAMESET" default, which despite its wording names an animation.
  int32_t animation;
  // Goes into the "NOSKINNAME" default, used as the frame name of an animation that refers to no
  // frame.
  int32_t frameReference;
};

// Holds only for loads that are given no DefaultNames. Tests add a record's position to these
// numbers, so a change of the starting value needs to be made only here.
NextNumbers ProbeCounters() {
  return {0, 0, 0};
}

// Follows the `next` links from the head and keeps their order; a file without sets gives an empty
// vector. The pointers are borrowed, so the loaded file has to stay alive while the vector is
// used.
std::vector<const stXAnimSet*> Chain(const stXFile& file) {
  std::vector<const stXAnimSet*> sets;
  for (const stXAnimSet* set = file.firstAnimSet; set != nullptr; set = set->next) {
    sets.push_back(set);
  }
  return sets;
}

// Lists the animations linked to this one set, in link order. Those of a nested set are not among
// them, since that set has its own entry in the file chain and its own list.
std::vector<const stXAnimation*> Animations(const stXAnimSet& set) {
  std::vector<const stXAnimation*> animations;
  for (const stXAnimation* a = set.firstAnimation; a != nullptr; a = a->next) {
    animations.push_back(a);
  }
  return animations;
}

// Sets 1 and 2 are named by a bare word and by a quoted string with a space in it, sets 0 and 3
// fall back to the default. With the counter starting at 0 the last one must be NONAME000003, not
// NONAME000001, which shows that the two named sets advanced the counter.
TEST(AnimationSets, TakeTheirNameOrANumberedDefault) {
  const NextNumbers next = ProbeCounters();
  const auto loaded =
      LoadText("AnimationSet {}\nAnimationSet Walk { }\nAnimationSet \"Run fast\" {}\nAnimationSet { }\n");
  ASSERT_TRUE(loaded.report.diagnostics.empty()) << loaded.Listing();
  const auto sets = Chain(*loaded.scene);
  // Fatal, because the lines below index the vector; a shorter chain would otherwise be read past
  // its end.
  ASSERT_EQ(4u, sets.size());
  EXPECT_EQ(Numbered("NONAME", next.set), sets[0]->name);
  EXPECT_EQ(nullptr, sets[0]->firstAnimation);
  EXPECT_STREQ("Walk", sets[1]->name);
  EXPECT_STREQ("Run fast", sets[2]->name);
  // Named sets use up a number too.
  EXPECT_EQ(Numbered("NONAME", next.set + 3), sets[3]->name);
}

// The refused set must also leave the file chain empty, so that no caller finds a set whose place
// was an error.
TEST(AnimationSets, OutsideTheTopLevelOrASetAreLinkedNowhere) {
  const auto loaded = LoadText("Frame F {\n  AnimationSet Lost { }\n}\n");
  ExpectErrorAt(loaded, 3, 3, "'AnimationSet' cannot stand inside a 'Frame'");
  EXPECT_EQ(nullptr, loaded.scene->firstAnimSet);
}

// Both an AnimationOptions placed directly in a set and a template of unknown name are passed over
// as warnings. The same AnimationOptions inside an animation gives no diagnostic at all, as
// AcceptEachShapeAndNumberTheirDefaults checks.
TEST(AnimationSets, SkipTemplatesTheyDoNotReadWithAWarning) {
  const auto loaded =
      LoadText(WithKeys("AnimationSet {\n"
                        "  AnimationOptions { 1; 0; }\n"
                        "  Animation A { {F} $KEY }\n"
                        "  Vendor named { }\n"
                        "  Animation B { {G} $KEY }\n"
                        "}\n"));
  EXPECT_FALSE(loaded.report.HasErrors()) << loaded.Listing();
  // Exactly two diagnostics, in the order of the text, so the skipped blocks cause no follow-up
  // reports from their contents.
  ASSERT_EQ(2u, loaded.report.diagnostics.size()) << loaded.Listing();
  const Diagnostic& options = loaded.report.diagnostics[0];
  EXPECT_EQ(Severity::Warning, options.severity);
  EXPECT_EQ(3, options.line);
  EXPECT_EQ(3, options.column);
  EXPECT_NE(std::string::npos, options.message.find("'AnimationOptions' is not read"));
  const Diagnostic& unknown = loaded.report.diagnostics[1];
  EXPECT_EQ(Severity::Warning, unknown.severity);
  EXPECT_EQ(5, unknown.line);
  EXPECT_EQ(3, unknown.column);
  EXPECT_NE(std::string::npos, unknown.message.find("unknown template 'Vendor'"));
  // Animation B stands after the second skipped block. Finding it with its frame G shows that
  // reading resumed right behind the closing brace of that block.
  const auto animations = Animations(*loaded.scene->firstAnimSet);
  ASSERT_EQ(2u, animations.size());
  EXPECT_STREQ("G", animations[1]->frameName);
}

// The chain is flat: B is linked between A and C because its keyword comes between theirs,
// although A is still open at that point. Y follows the nested set and must still go to A, so the
// reader has to return to the outer set and its list when B closes.
TEST(AnimationSets, NestedSetsJoinTheFileChainInKeywordOrder) {
  const auto loaded =
      LoadText(WithKeys("AnimationSet A {\n"
                        "  Animation X { {F} $KEY }\n"
                        "  AnimationSet B { Animation Z { {F} $KEY } }\n"
                        "  Animation Y { {F} $KEY }\n"
                        "}\n"
                        "AnimationSet C { }\n"));
  ASSERT_TRUE(loaded.report.diagnostics.empty()) << loaded.Listing();
  const auto sets = Chain(*loaded.scene);
  ASSERT_EQ(3u, sets.size());
  EXPECT_STREQ("A", sets[0]->name);
  EXPECT_STREQ("B", sets[1]->name);
  EXPECT_STREQ("C", sets[2]->name);
  const auto ofA = Animations(*sets[0]);
  ASSERT_EQ(2u, ofA.size());
  EXPECT_STREQ("X", ofA[0]->name);
  EXPECT_STREQ("Y", ofA[1]->name);
  const auto ofB = Animations(*sets[1]);
  ASSERT_EQ(1u, ofB.size());
  EXPECT_STREQ("Z", ofB[0]->name);
  // C is empty and last, so an animation that went to the most recent set by mistake would show up
  // here or in the list of B.
  EXPECT_EQ(nullptr, sets[2]->firstAnimation);
}

// The sixteen values of the first key all differ, so a swapped or shifted element is noticed. The
// second key holds the edge cases: "1.2.3" reads as 1.2 and a lone "-" as 0. Its limits are
// exclusive, as -999999 and 9999999 themselves are refused in the table of malformed templates.
TEST(Animations, ReadTheFrameReferenceAndEveryMatrixKey) {
  const NextNumbers next = ProbeCounters();
  // Values just inside the limits of a key value are kept as written, malformed numbers convert as far as
  // they read as decimals, and key times are dropped.
  const auto loaded = LoadText(
      "AnimationSet Walk {\n"
      "  Animation {\n"
      "    { Bip01 }\n"
      "    AnimationKey {\n"
      "      4;\n"
      "      2;\n"
      "      0; 16; 1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16;;,\n"
      "      160; 16; -999998.5,1.2.3,-,0,0,1,0,0,0,0,1,0,9999998,0,0.5,1;;;\n"
      "    }\n"
      "  }\n"
      "}\n");
  ASSERT_TRUE(loaded.report.diagnostics.empty()) << loaded.Listing();
  const stXAnimSet* set = loaded.scene->firstAnimSet;
  ASSERT_NE(nullptr, set);
  EXPECT_STREQ("Walk", set->name);
  const stXAnimation* animation = set->firstAnimation;
  ASSERT_NE(nullptr, animation);
  EXPECT_EQ(nullptr, animation->next);
  EXPECT_EQ(Numbered("NOANIMNAMESET", next.animation), animation->name);
  EXPECT_STREQ("Bip01", animation->frameName);
  const stXAnimationKey* key = animation->key;
  ASSERT_NE(nullptr, key);
  // Two keys although each begins with a time, 0 and 160: the times are read past and are not
  // stored as values. The count also guards the access to matrixKeys[1] below.
  ASSERT_EQ(2, key->keyCount);
  for (int k = 0; k < 16; ++k) {
    EXPECT_EQ(static_cast<float>(k + 1), key->matrixKeys[0].At(k)) << "key 0 value " << k;
  }
  // Value i of a key lands in row i / 4, column i % 4: value 12 is m[3][0] and value 14 is
  // m[3][2]. The large numbers are exactly representable as float, so plain equality is right
  // here.
  EXPECT_EQ(-999998.5f, key->matrixKeys[1].m[0][0]);
  EXPECT_EQ(1.2f, key->matrixKeys[1].m[0][1]);
  EXPECT_EQ(0.0f, key->matrixKeys[1].m[0][2]);
  EXPECT_EQ(9999998.0f, key->matrixKeys[1].m[3][0]);
  EXPECT_EQ(0.5f, key->matrixKeys[1].m[3][2]);
  EXPECT_EQ(1.0f, key->matrixKeys[1].m[3][3]);
}

// The three shapes are reference, options and key; a key alone; and a key followed by the
// reference. The second animation expects NOANIMNAMESET000001 and NOSKINNAME000001, since the
// first took number 0 of both counters even though it gives its own name and frame.
TEST(Animations, AcceptEachShapeAndNumberTheirDefaults) {
  const NextNumbers next = ProbeCounters();
  const auto loaded =
      LoadText(WithKeys("AnimationSet {\n"
                        "  Animation Run { {Hip} AnimationOptions { 1; 0; } $KEY }\n"
                        "  Animation { $KEY }\n"
                        "  Animation { $KEY { Leg } }\n"
                        "}\n"));
  ASSERT_TRUE(loaded.report.diagnostics.empty()) << loaded.Listing();
  const auto animations = Animations(*loaded.scene->firstAnimSet);
  ASSERT_EQ(3u, animations.size());
  EXPECT_STREQ("Run", animations[0]->name);
  EXPECT_STREQ("Hip", animations[0]->frameName);
  // Every animation takes a number of each counter, named or not, its name's before its frame reference's.
  EXPECT_EQ(Numbered("NOANIMNAMESET", next.animation + 1), animations[1]->name);
  EXPECT_EQ(Numbered("NOSKINNAME", next.frameReference + 1), animations[1]->frameName);
  // A frame reference after the key names the animated frame like one before it.
  EXPECT_EQ(Numbered("NOANIMNAMESET", next.animation + 2), animations[2]->name);
  EXPECT_STREQ("Leg", animations[2]->frameName);
  // Where the reference stands, or whether there is one, makes no difference to the key: each
  // animation ends up with the one identity matrix.
  for (const stXAnimation* animation : animations) {
    ASSERT_NE(nullptr, animation->key);
    EXPECT_EQ(1, animation->key->keyCount);
    EXPECT_EQ(Matrix::Identity(), animation->key->matrixKeys[0]);
  }
}

// Both loads are handed the same DefaultNames object, which carries the counters from one to the
// next. Without it each load would start again at 0 and the two files would share default names.
TEST(Animations, ASecondLoadContinuesTheDefaultNames) {
  const std::string text = std::string("AnimationSet { Animation { ") + kOneKey + " } }";
  DefaultNames names;
  const auto first = LoadText(text, true, {}, &names);
  const auto second = LoadText(text, true, {}, &names);
  ASSERT_TRUE(second.report.diagnostics.empty()) << second.Listing();
  // The absolute number pins the start as well: the first load used 0, so the second must take 1.
  // The comparisons below check only the distance between the loads, one step for each of the
  // three counters.
  EXPECT_EQ(Numbered("NONAME", 1), second.scene->firstAnimSet->name);
  const stXAnimSet* a = first.scene->firstAnimSet;
  const stXAnimSet* b = second.scene->firstAnimSet;
  EXPECT_EQ(NumberOf(a->name, "NONAME") + 1, NumberOf(b->name, "NONAME"));
  EXPECT_EQ(NumberOf(a->firstAnimation->name, "NOANIMNAMESET") + 1,
            NumberOf(b->firstAnimation->name, "NOANIMNAMESET"));
  EXPECT_EQ(NumberOf(a->firstAnimation->frameName, "NOSKINNAME") + 1,
            NumberOf(b->firstAnimation->frameName, "NOSKINNAME"));
}

// Key 0 is complete, key 1 fails at its last value and key 2 is well formed but comes after the
// error. The set and the animation remain reachable with their names, and the key keeps only what
// was finished before the fault.
TEST(Animations, AnErrorKeepsTheLinkedRecordsAndTheCompletedKeys) {
  const auto loaded = LoadText(std::string("AnimationSet Walk {\n  Animation Step {\n    {Hip}\n") +
                               "    AnimationKey { 4; 3;\n"
                               "      0; 16; 2,0,0,0,0,2,0,0,0,0,2,0,0,0,0,1;;,\n"
                               "      1; 16; 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1e-006;;,\n"
                               "      2; 16; " +
                               kIdentityValues + ";;;\n    }\n  }\n}\n");
  // A number with an exponent is not accepted as a value. Column 44 follows from the line: six
  // spaces, "1; 16; " and fifteen values of two characters each come before it.
  ExpectErrorAt(loaded, 7, 44, "expected a number for value 15 of key 1, found '1e-006'");
  const stXAnimSet* set = loaded.scene->firstAnimSet;
  ASSERT_NE(nullptr, set);
  EXPECT_STREQ("Walk", set->name);
  const stXAnimation* animation = set->firstAnimation;
  ASSERT_NE(nullptr, animation);
  EXPECT_STREQ("Step", animation->name);
  EXPECT_STREQ("Hip", animation->frameName);
  ASSERT_NE(nullptr, animation->key);
  // The count is the number of completed keys, 1, and not the 3 that the template declares, so a
  // loop up to keyCount never meets the half-read key.
  ASSERT_EQ(1, animation->key->keyCount);
  // Key 0 has 2 on its diagonal where the later keys have 1, so this value can only come from the
  // first key.
  EXPECT_EQ(2.0f, animation->key->matrixKeys[0].m[2][2]);
}

// The upper limit applies to the value after conversion to float. Floats between 8388608 and
// 16777216 are whole numbers, so 9999998.9 becomes 9999999 and is refused, while the message still
// quotes the digits as written.
TEST(Animations, ReportEachMalformedTemplateAtItsFault) {
  const ErrorCase cases[] = {
      {"set inside a frame", "Frame F {\n  AnimationSet { }\n}", 3, 3,
       "'AnimationSet' cannot stand inside a 'Frame'"},
      {"frame inside a set", "AnimationSet {\n  Frame F { Mesh {0;;0;;} }\n}", 3, 3,
       "'Frame' cannot stand inside an 'AnimationSet'"},
      {"key directly inside a set",
       std::string("AnimationSet {\n  AnimationKey { 4; 1; 0; 16; ") + kIdentityValues + ";;; }\n}", 3, 3,
       "'AnimationKey' may stand only inside an 'Animation', not inside an 'AnimationSet'"},
      {"set name then no brace", "AnimationSet Walk ; }", 2, 19,
       "expected '{' after the animation set name 'Walk', found ';'"},
      {"set name a number", "AnimationSet 3 { }", 2, 14,
       "expected an animation set name or '{' after 'AnimationSet', found '3'"},
      {"animation at the top level", std::string("Animation { {F} ") + kOneKey + " }", 2, 1,
       "'Animation' cannot stand inside the top level of the file"},
      {"animation inside a frame", std::string("Frame F {\n  Animation { {F} ") + kOneKey + " }\n}", 3, 3,
       "'Animation' cannot stand inside a 'Frame'"},
      {"animation name then no brace", "AnimationSet {\n  Animation A ; }\n}", 3, 15,
       "expected '{' after the animation name 'A', found ';'"},
      {"empty animation", "AnimationSet {\n  Animation { }\n}", 3, 15,
       "expected a frame reference in braces or 'AnimationKey' inside the animation, found '}'"},
      {"number inside a set", "AnimationSet { 1 }", 2, 16,
       "expected an 'Animation' or '}' inside animation set"},
      {"reference without a key", "AnimationSet {\n  Animation {\n    {F}\n  }\n}", 5, 3,
       "expected 'AnimationKey' or 'AnimationOptions' after the frame reference, found '}'"},
      {"options before the frame reference",
       std::string(kOpenAnimation) + "AnimationOptions { 1; 0; } {F} " + kOneKey + kCloseAnimation, 4, 5,
       "found 'AnimationOptions'"},
      {"lower-case animationkey",
       std::string(kOpenAnimation) + "{F} animationkey { 4; 1; 0; 16; " + kIdentityValues + ";;; }" +
           kCloseAnimation,
       4, 9, "expected 'AnimationKey' (written exactly so"},
      {"other keyword after the reference", std::string(kOpenAnimation) + "{F} Foo { }" + kCloseAnimation, 4,
       9, "found 'Foo'"},
      {"reference not a name", std::string(kOpenAnimation) + "{ 12 } " + kOneKey + kCloseAnimation, 4, 7,
       "expected the name of the animated frame inside the braces of a reference, found '12'"},
      {"reference not closed", std::string(kOpenAnimation) + "{ F ; " + kOneKey + kCloseAnimation, 4, 9,
       "expected '}' to close the reference to frame 'F', found ';'"},
      {"options with a name",
       std::string(kOpenAnimation) + "{F} AnimationOptions O { 1; 0; } " + kOneKey + kCloseAnimation, 4, 26,
       "expected '{' after 'AnimationOptions' (the template takes no name), found 'O'"},
      {"options not closed",
       std::string(kOpenAnimation) + "{F} AnimationOptions { 1; 0; 1; } " + kOneKey + kCloseAnimation, 4, 34,
       "expected '}' to close 'AnimationOptions', found '1'"},
      {"options value a name",
       std::string(kOpenAnimation) + "{F} AnimationOptions { open; 0; } " + kOneKey + kCloseAnimation, 4, 28,
       "found 'open'"},
      {"second key",
       std::string(kOpenAnimation) + "{F} " + kOneKey + "\n    AnimationKey { 4; 1; 0; 16; " +
           kIdentityValues + ";;; }" + kCloseAnimation,
       5, 5, "(an animation holds one key)"},
      {"reference after the key not closed",
       std::string(kOpenAnimation) + kOneKey + " { F } AnimationOptions { 1; 0; }" + kCloseAnimation, 4, 76,
       "expected '}' to close the animation after its frame reference, found 'AnimationOptions'"},
      {"key with a name",
       std::string(kOpenAnimation) + "{F}\n    AnimationKey K { 4; 1; 0; 16; " + kIdentityValues + ";;; }" +
           kCloseAnimation,
       5, 18, "expected '{' after 'AnimationKey' (the template takes no name), found 'K'"},
      {"rotation keys",
       std::string(kOpenAnimation) + "{F}\n    AnimationKey { 0; 1; 0; 4; 1,0,0,0;;; }" + kCloseAnimation, 5,
       20, "key type 0 (rotation keys) is not read"},
      {"position keys",
       std::string(kOpenAnimation) + "{F}\n    AnimationKey { 2; 1; 0; 3; 0,0,0;;; }" + kCloseAnimation, 5,
       20, "key type 2 (position keys) is not read"},
      {"key type 10000",
       std::string(kOpenAnimation) + "{F}\n    AnimationKey { 10000; 1; }" + kCloseAnimation, 5, 20,
       "key type 10000 is not read"},
      {"key type separator",
       std::string(kOpenAnimation) + "{F}\n    AnimationKey { 4, 1; }" + kCloseAnimation, 5, 21,
       "expected ';' after the key type, found ','"},
      {"no keys", std::string(kOpenAnimation) + "{F}\n    AnimationKey { 4; 0; }" + kCloseAnimation, 5, 23,
       "key count 0 is out of range"},
      {"10000 keys", std::string(kOpenAnimation) + "{F}\n    AnimationKey { 4; 10000; }" + kCloseAnimation, 5,
       23, "key count 10000 is out of range"},
      {"key time a name",
       std::string(kOpenAnimation) + "{F}\n    AnimationKey { 4; 1; t; 16; " + kIdentityValues + ";;; }" +
           kCloseAnimation,
       5, 26, "expected the time of key 0 (a number), found 't'"},
      {"twelve values",
       std::string(kOpenAnimation) + "{F}\n    AnimationKey { 4; 1; 0; 12; 1,0,0,0,0,1,0,0,0,0,1,0;;; }" +
           kCloseAnimation,
       5, 29, "key 0 has 12 values; a matrix key has 16"},
      {"value at the lower limit",
       std::string(kOpenAnimation) +
           "{F}\n    AnimationKey { 4; 1; 0; 16; 1,0,0,0,0,1,0,0,0,0,1,0,-999999,0,0,1;;; }" +
           kCloseAnimation,
       5, 57, "value 12 of key 0 is -999999"},
      {"value at the upper limit",
       std::string(kOpenAnimation) +
           "{F}\n    AnimationKey { 4; 1; 0; 16; 1,0,0,0,0,1,0,0,0,0,1,0,9999999,0,0,1;;; }" +
           kCloseAnimation,
       5, 57, "value 12 of key 0 is 9999999"},
      {"value that rounds to the upper limit",
       std::string(kOpenAnimation) +
           "{F}\n    AnimationKey { 4; 1; 0; 16; 1,0,0,0,0,1,0,0,0,0,1,0,9999998.9,0,0,1;;; }" +
           kCloseAnimation,
       5, 57, "value 12 of key 0 is 9999998.9"},
      {"value a name",
       std::string(kOpenAnimation) +
           "{F}\n    AnimationKey { 4; 1; 0; 16; 1,x,0,0,0,1,0,0,0,0,1,0,0,0,0,1;;; }" + kCloseAnimation,
       5, 35, "expected a number for value 1 of key 0, found 'x'"},
      {"values separated by semicolons",
       std::string(kOpenAnimation) +
           "{F}\n    AnimationKey { 4; 1; 0; 16; 1;0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;;; }" + kCloseAnimation,
       5, 34, "expected ',' after value 0 of key 0, found ';'"},
      {"matrix with one semicolon",
       std::string(kOpenAnimation) + "{F}\n    AnimationKey { 4; 1; 0; 16; " + kIdentityValues + "; }" +
           kCloseAnimation,
       5, 66, "expected ';' to close key 0"},
      {"keys not separated",
       std::string(kOpenAnimation) + "{F}\n    AnimationKey { 4; 2; 0; 16; " + kIdentityValues +
           ";;\n      1; 16; " + kIdentityValues + ";;; }" + kCloseAnimation,
       6, 7, "expected ',' after key 0 (the template declares 2 keys), found '1'"},
      {"key list not ended",
       std::string(kOpenAnimation) + "{F}\n    AnimationKey { 4; 1; 0; 16; " + kIdentityValues + ";; }" +
           kCloseAnimation,
       5, 67, "expected ';' to end the keys"},
      {"key not closed",
       std::string(kOpenAnimation) + "{F}\n    AnimationKey { 4; 1; 0; 16; " + kIdentityValues + ";;;; }" +
           kCloseAnimation,
       5, 67, "expected '}' to close 'AnimationKey', found ';'"},
      {"end inside a key", "AnimationSet { Animation { {F} AnimationKey { 4; 1; 0; 16; 1,0,", 2, 64,
       "value 2 of key 0, found the end of the file"},
      {"end inside a set", std::string("AnimationSet { Animation { {F} ") + kOneKey + " }", 2, 98,
       "the file ends inside an 'AnimationSet'"},
  };
  // Rows do not depend on each other, so a new one can go anywhere in the table.
  for (const ErrorCase& c : cases) {
    // A fatal check inside the helper leaves only the helper, so one failing row does not keep the
    // later ones from running.
    ExpectOnlyError(c);
  }
}

}  // namespace
}  // namespace quelvar
