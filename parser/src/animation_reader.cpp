// AnimationSet, Animation, AnimationOptions and AnimationKey: the chain of animation sets, each animation's
// frame reference and its one key of 4x4 matrices with their times. Options and other key types are not
// kept.
//
// The keywords inside an Animation ("AnimationKey", "AnimationOptions") are compared exactly, with case.
#include <cassert>
#include <cstring>
#include <memory>

#include "parser/template_dispatch.h"
#include "reader_support.h"
#include "scene/stx_animation.h"
#include "scene/stx_base.h"
#include "template_readers.h"

namespace quelvar {
namespace {

constexpr int32_t kMatrixKeyType = 4;
constexpr int32_t kKeyLimit = 10000;  // key types and key counts lie strictly between 0 and this
// Both bounds are excluded by the test that uses them, and both are whole numbers that a float
// holds exactly.
constexpr float kKeyValueLowest = -999999.0f;
constexpr float kKeyValueHighest = 9999999.0f;

// Reads the frame reference "{ name }" after its '{' into the animation's frame name.
void ReadFrameReference(stXParser& parser, stXAnimation* animation) {
  Expect(parser, TOKEN_NAME, "the name of the animated frame inside the braces of a reference");
  // The name is copied before the '}' is read, because reading the next token ends the life of
  // this token's text. The message below therefore quotes the copy.
  CopyName(parser, animation->frameName, sizeof animation->frameName, kNameLength - 1, "frame reference");
  Expect(parser, TOKEN_CLOSE_BRACE, "'}' to close the reference to frame '%s'", animation->frameName);
}

// A key time as a count of ticks: decimal digits only, within 32 bits. Anything else ("2.5", "-1") gives
// false, and the key then keeps no times at all.
bool KeyTimeOf(const char* text, size_t length, uint32_t& ticks) {
  // Without this test an empty text would pass as time 0, since the loop finds no character to
  // reject.
  if (length == 0) {
    return false;
  }
  uint64_t value = 0;
  for (size_t i = 0; i < length; ++i) {
    if (text[i] < '0' || text[i] > '9') {
      return false;
    }
    // The limit is tested after each digit, so the value is at most 4294967295 before it is
    // multiplied and the 64-bit sum cannot wrap. "4294967295" is accepted, "4294967296" gives
    // false, and "007" gives 7.
    value = value * 10 + static_cast<uint64_t>(text[i] - '0');
    if (value > UINT32_MAX) {
      return false;
    }
  }
  ticks = static_cast<uint32_t>(value);
  return true;
}

// Gives a suffix for the message about an unread key type. It starts with a space so that it can
// follow the number directly, as in "0 (rotation keys)"; other types add nothing.
const char* KeyTypeName(int32_t type) {
  switch (type) {
    case 0:
      return " (rotation keys)";
    case 1:
      return " (scale keys)";
    case 2:
      return " (position keys)";
    default:
      return "";
  }
}

}  // namespace

// Starts after the word 'AnimationSet' has been read. The name is optional, and an empty set "{ }"
// is accepted.
void ParseAnimationSet(stXParser& parser, stXAnimSet* set) {
  assert(set != nullptr && set->GetTypeId() == kTypeIdAnimSet);
  const stXToken* token = NextToken(parser);
  if (token != nullptr && token->kind == TOKEN_NAME) {
    CopyName(parser, set->name, sizeof set->name, kNameLength - 1, "animation set name");
    Expect(parser, TOKEN_OPEN_BRACE, "'{' after the animation set name '%s'", set->name);
  } else if (token == nullptr || token->kind != TOKEN_OPEN_BRACE) {
    FailExpected(parser, token, "an animation set name or '{' after 'AnimationSet'");
  }
  token = NextToken(parser);
  if (token != nullptr && token->kind == TOKEN_NAME) {
    // The first template's name is already the current token when ParseTemplates starts. The token
    // it stops at is left in parser.token, which is why the closing brace is tested there and not
    // through the local pointer.
    ParseTemplates(parser, set);
    if (parser.token.kind != TOKEN_CLOSE_BRACE) {
      FailExpected(parser, &parser.token, "'}' to close the animation set");
    }
  } else if (token == nullptr || token->kind != TOKEN_CLOSE_BRACE) {
    FailExpected(parser, token, Phrase("an 'Animation' or '}' inside animation set '%s'", set->name));
  }
}

// Reads an optional name, then "{ [{ frame } [AnimationOptions {...}]] AnimationKey {...} [{ frame
// }] }". The parent's type must be checked before the cast to stXAnimSet below.
void ParseAnimation(stXParser& parser, stXBase* parent) {
  RequireParent(parser, parent, kTypeIdAnimSet, "Animation", "inside an 'AnimationSet'");
  auto* set = static_cast<stXAnimSet*>(parent);
  auto* animation = new stXAnimation;
  // The animation joins the set before its contents are read, so an error thrown further down does
  // not leave it reachable through a local pointer alone.
  set->AddAnimation(animation);

  const stXToken* token = NextToken(parser);
  if (token != nullptr && token->kind == TOKEN_NAME) {
    CopyName(parser, animation->name, sizeof animation->name, kNameLength - 1, "animation name");
    Expect(parser, TOKEN_OPEN_BRACE, "'{' after the animation name '%s'", animation->name);
  } else if (token == nullptr || token->kind != TOKEN_OPEN_BRACE) {
    FailExpected(parser, token, "an animation name or '{' after 'Animation'");
  }

  token = NextToken(parser);
  if (token != nullptr && token->kind == TOKEN_OPEN_BRACE) {
    ReadFrameReference(parser, animation);
    Expect(parser, TOKEN_NAME, "'AnimationKey' or 'AnimationOptions' after the frame reference");
    if (std::strcmp(parser.token.text, "AnimationOptions") == 0) {
      ParseAnimationOptions(parser, set);
      Expect(parser, TOKEN_NAME, "'AnimationKey' after 'AnimationOptions'");
    }
  } else if (token == nullptr || token->kind != TOKEN_NAME) {
    FailExpected(parser, token, "a frame reference in braces or 'AnimationKey' inside the animation");
  }
  // Both paths above arrive here with a name as the current token, so its text is not null and can
  // be compared.
  if (std::strcmp(parser.token.text, "AnimationKey") != 0) {
    FailExpected(
        parser, &parser.token,
        "'AnimationKey' (written exactly so; 'AnimationOptions' may stand only after a frame reference)");
  }
  // The key is attached before it is parsed, so the keys completed before an error stay reachable
  // from the animation.
  animation->key = new stXAnimationKey;
  ParseAnimationKey(parser, animation->key);

  token = NextToken(parser);
  // This reference is written to the same frameName as one before the key, so where both stand the
  // later name is kept.
  if (token != nullptr && token->kind == TOKEN_OPEN_BRACE) {
    // A frame reference after the key names the animated frame too.
    ReadFrameReference(parser, animation);
    Expect(parser, TOKEN_CLOSE_BRACE, "'}' to close the animation after its frame reference");
  } else if (token == nullptr || token->kind != TOKEN_CLOSE_BRACE) {
    FailExpected(
        parser, token,
        "'}' to close the animation after its 'AnimationKey' (an animation holds one key), or a frame "
        "reference");
  }
}

// Checks the form "{ number; number; }" and drops both numbers. The set serves the assertion
// alone.
void ParseAnimationOptions(stXParser& parser, stXAnimSet* set) {
  assert(set != nullptr && set->GetTypeId() == kTypeIdAnimSet);
  (void)set;
  Expect(parser, TOKEN_OPEN_BRACE, "'{' after 'AnimationOptions' (the template takes no name)");
  Expect(parser, TOKEN_NUMBER, "a number for the open or closed option of 'AnimationOptions'");
  Expect(parser, TOKEN_SEMICOLON, "';' after the open or closed option of 'AnimationOptions'");
  Expect(parser, TOKEN_NUMBER, "a number for the position quality option of 'AnimationOptions'");
  Expect(parser, TOKEN_SEMICOLON, "';' after the position quality option of 'AnimationOptions'");
  Expect(parser, TOKEN_CLOSE_BRACE, "'}' to close 'AnimationOptions'");
}

// Reads "{ type; count; keys; }", where a key is "time;16;v0,...,v15;;". Two keys thus end as
// "0;16;...;;,160;16;...;;;}": one ';' ends the values, one closes the key, and after the last key
// a third ends the list.
void ParseAnimationKey(stXParser& parser, stXAnimationKey* key) {
  assert(key != nullptr && key->GetTypeId() == kTypeIdAnimationKey);
  Expect(parser, TOKEN_OPEN_BRACE, "'{' after 'AnimationKey' (the template takes no name)");
  const int32_t type = ExpectInteger(parser, "the key type (a number)");
  if (type <= 0 || type >= kKeyLimit || type != kMatrixKeyType) {
    FailHere(parser, Phrase("key type %s%s is not read; only matrix keys (type 4) are",
                            NumberAsRead(parser.token, type).c_str(), KeyTypeName(type)));
  }
  Expect(parser, TOKEN_SEMICOLON, "';' after the key type");
  const int32_t count = ExpectInteger(parser, "the key count (a number)");
  if (count <= 0 || count >= kKeyLimit) {
    FailHere(parser, Phrase("key count %s is out of range; an 'AnimationKey' holds 1 to 9999 keys",
                            NumberAsRead(parser.token, count).c_str()));
  }
  // The count is known to be 1 to 9999 here, which bounds both allocations.
  key->matrixKeys = std::make_unique<Matrix[]>(static_cast<size_t>(count));
  key->keyTimes = std::make_unique<uint32_t[]>(static_cast<size_t>(count));
  Expect(parser, TOKEN_SEMICOLON, "';' after the key count");
  // Keys are counted into keyCount as they complete, so a key that fails leaves no half-read matrix to play.
  const auto isMatrixKey = [](int32_t values) { return values == 16; };
  // Written as two comparisons that must hold, so a NaN is out of range as well.
  const auto inRange = [](float value) { return value > kKeyValueLowest && value < kKeyValueHighest; };
  for (int32_t i = 0; i < count; ++i) {
    bool timeIsTicks;
    uint32_t ticks = 0;
    NumberAndMark ahead;
    // A number directly followed by its ';' is taken in one step. Otherwise the two tokens are
    // read one by one, which also gives the precise error message; both ways end after the ';'.
    if (PeekNumberAndMark(parser, MarkOf(TOKEN_SEMICOLON), ahead)) {
      TakeNumberAndMark(parser, ahead);
      timeIsTicks = KeyTimeOf(ahead.number, static_cast<size_t>(ahead.length), ticks);
    } else {
      const stXToken& time = Expect(parser, TOKEN_NUMBER, "the time of key %d (a number)", i);
      timeIsTicks = KeyTimeOf(time.text, static_cast<size_t>(time.length), ticks);
      Expect(parser, TOKEN_SEMICOLON, "';' after the time of key %d", i);
    }
    // One time that is not a tick count drops the whole array, and later times find it null and
    // are skipped. With times 0, 2.5 and 320, the 0 is stored, the 2.5 discards the array and the
    // 320 is ignored, while the three matrices are still read.
    if (!timeIsTicks) {
      key->keyTimes.reset();
    } else if (key->keyTimes != nullptr) {
      key->keyTimes[i] = ticks;
    }
    int32_t values;
    // The short way accepts just a 16 followed by ';'. The fallback reads the count again from its
    // start, so it relies on a refusal leaving the number unread.
    if (!TakeIntegerThen(parser, TOKEN_SEMICOLON, values, isMatrixKey)) {
      values = ExpectInteger(parser, "the value count of key %d (a number)", i);
      if (values != 16) {
        FailHere(parser, Phrase("key %d has %s values; a matrix key has 16", i,
                                NumberAsRead(parser.token, values).c_str()));
      }
      Expect(parser, TOKEN_SEMICOLON, "';' after the value count of key %d", i);
    }
    Matrix& matrix = key->matrixKeys[i];
    bool lastValueClosed = false;
    for (int j = 0; j < 16; ++j) {
      // The short way takes a value together with the mark after it: ',' for values 0 to 14, ';'
      // for value 15. It must then skip the separate reading of that mark, and lastValueClosed
      // carries this past the loop for the final ';'.
      if (TakeDecimalThen(parser, j < 15 ? TOKEN_COMMA : TOKEN_SEMICOLON, matrix.At(j), inRange)) {
        lastValueClosed = j == 15;
        continue;
      }
      const float value = ExpectDecimal(parser, "a number for value %d of key %d", j, i);
      if (!inRange(value)) {
        FailHere(parser, Phrase("value %d of key %d is %s; it must lie between -999999 and 9999999", j, i,
                                parser.token.text));
      }
      matrix.At(j) = value;
      if (j < 15) {
        Expect(parser, TOKEN_COMMA, "',' after value %d of key %d", j, i);
      }
    }
    if (!lastValueClosed) {
      Expect(parser, TOKEN_SEMICOLON, "';' after the last value of key %d", i);
    }
    Expect(parser, TOKEN_SEMICOLON, "';' to close key %d (its values end with ';;')", i);
    // Raised before the separator is read, so a key whose matrix is complete stays counted even if
    // the ',' after it is missing.
    key->keyCount = i + 1;
    if (i + 1 < count) {
      Expect(parser, TOKEN_COMMA, "',' after key %d (the template declares %d keys)", i, count);
    }
  }
  Expect(parser, TOKEN_SEMICOLON, "';' to end the keys (the template declares %d keys)", count);
  Expect(parser, TOKEN_CLOSE_BRACE, "'}' to close 'AnimationKey'");
}

}  // namespace quelvar
