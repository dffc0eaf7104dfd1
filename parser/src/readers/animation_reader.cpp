// AnimationSet, Animation, AnimationOptions and AnimationKey: the chain of animation sets, each animation's
// frame reference and its one key of 4x4 matrices with their times. Options are not kept.
//
// The exact reading takes matrix keys alone, one AnimationKey to an animation, and compares the keywords
// inside an Animation ("AnimationKey", "AnimationOptions") exactly, with case. The extended reading takes
// rotation, scale, position and matrix keys, several AnimationKeys in any order with the frame reference and
// the options, compares the keywords ignoring case, and makes the keys into one matrix track
// (animation_tracks.h).
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "lists/list_scan.h"
#include "parser/template_dispatch.h"
#include "platform/ascii_case.h"
#include "readers/animation_tracks.h"
#include "readers/reader_support.h"
#include "readers/template_readers.h"
#include "scene/default_names.h"
#include "scene/stx_animation.h"
#include "scene/stx_base.h"

namespace quelvar {
namespace {

constexpr int32_t kKeyLimit = 10000;  // key types and key counts lie strictly between 0 and this
constexpr float kKeyValueLowest = -999999.0f;
constexpr float kKeyValueHighest = 9999999.0f;
constexpr int32_t kKeyBytes = 8;  // "0;3;0,0,0;;," at the least

// Reads the frame reference "{ name }" after its '{' into the animation's frame name.
void ReadFrameReference(stXParser& parser, stXAnimation* animation) {
  const stXToken* name = NextToken(parser);
  if (!IsNameHere(parser, name)) {
    FailExpected(parser, name, "the name of the animated frame inside the braces of a reference",
                 RefusalOfName(parser, name));
  }
  CopyName(parser, animation->frameName, sizeof animation->frameName, kNameLength - 1, "frame reference");
  Expect(parser, TOKEN_CLOSE_BRACE, "'}}' to close the reference to frame '{}'", animation->frameName);
}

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

// The two key readers around one reader of an AnimationKey's keys (ReadKeys, below): the exact reading's
// matrix keys into the key record, and the extended reading's keys of any type the pose can be made of into
// a track.
void ReadMatrixKeys(stXParser& parser, stXAnimationKey* key);
void ReadTrackKeys(stXParser& parser, KeyTrack* track);

// The extended reading's body of an animation: frame references, options and keys in any order up to its
// closing brace, other templates skipped with a warning. The keys become the animation's one matrix track
// once the body is complete.
void ReadExtendedAnimationBody(stXParser& parser, stXAnimSet* set, stXAnimation* animation) {
  std::vector<KeyTrack> tracks;
  SourcePosition firstKey;
  bool combine = false;
  for (;;) {
    const stXToken* token = NextToken(parser);
    if (token == nullptr) {
      FailExpected(parser, nullptr, "'}' to close the animation");
    }
    if (token->kind == TOKEN_CLOSE_BRACE) {
      break;
    }
    if (token->kind == TOKEN_OPEN_BRACE) {
      ReadFrameReference(parser, animation);
      continue;
    }
    if (token->kind != TOKEN_NAME) {
      FailExpected(parser, token, "a frame reference in braces, 'AnimationKey' or '}' inside the animation");
    }
    if (EqualIgnoringAsciiCase(token->text, "AnimationOptions")) {
      ParseAnimationOptions(parser, set);
      continue;
    }
    if (!EqualIgnoringAsciiCase(token->text, "AnimationKey")) {
      WarnAt(parser, token->position,
             "template '" + std::string(token->text) + "' is not read inside an animation; skipped");
      SkipTemplate(parser);
      continue;
    }
    if (tracks.empty()) {
      firstKey = token->position;
    }
    tracks.emplace_back();
    ReadTrackKeys(parser, &tracks.back());
    combine = combine || tracks.size() > 1 || tracks.back().type != kMatrixKeyType;
  }
  if (tracks.empty()) {
    return;  // an animation without keys leaves its frame at rest
  }
  animation->key = new stXAnimationKey;
  const int32_t made = CombineTracks(tracks, animation->key);
  if (combine) {
    NoteExtension(parser, Extension::AnimationTracks, firstKey, 1, made);
  }
}

}  // namespace

void ParseAnimationSet(stXParser& parser, stXAnimSet* set) {
  assert(set != nullptr && set->GetTypeId() == kTypeIdAnimSet);
  const stXToken* token = NextToken(parser);
  if (IsNameHere(parser, token)) {
    CopyName(parser, set->name, sizeof set->name, kNameLength - 1, "animation set name");
    Expect(parser, TOKEN_OPEN_BRACE, "'{{' after the animation set name '{}'", set->name);
  } else if (token == nullptr || token->kind != TOKEN_OPEN_BRACE) {
    FailExpected(parser, token, "an animation set name or '{' after 'AnimationSet'",
                 RefusalOfName(parser, token));
  }
  token = NextToken(parser);
  if (token != nullptr && token->kind == TOKEN_NAME) {
    ParseTemplates(parser, set);
    if (parser.token.kind != TOKEN_CLOSE_BRACE) {
      FailExpected(parser, &parser.token, "'}' to close the animation set");
    }
  } else if (token == nullptr || token->kind != TOKEN_CLOSE_BRACE) {
    FailExpected(parser, token, Phrase("an 'Animation' or '}}' inside animation set '{}'", set->name));
  }
}

void ParseAnimation(stXParser& parser, stXBase* parent) {
  RequireParent(parser, parent, kTypeIdAnimSet, "Animation", "inside an 'AnimationSet'");
  auto* set = static_cast<stXAnimSet*>(parent);
  auto* animation = new stXAnimation;
  parser.names->NameAnimation(*animation);
  set->AddAnimation(animation);

  const stXToken* token = NextToken(parser);
  if (IsNameHere(parser, token)) {
    CopyName(parser, animation->name, sizeof animation->name, kNameLength - 1, "animation name");
    Expect(parser, TOKEN_OPEN_BRACE, "'{{' after the animation name '{}'", animation->name);
  } else if (token == nullptr || token->kind != TOKEN_OPEN_BRACE) {
    FailExpected(parser, token, "an animation name or '{' after 'Animation'", RefusalOfName(parser, token));
  }
  if (parser.options.extended) {
    ReadExtendedAnimationBody(parser, set, animation);
    return;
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
  if (std::strcmp(parser.token.text, "AnimationKey") != 0) {
    FailExpected(
        parser, &parser.token,
        "'AnimationKey' (written exactly so; 'AnimationOptions' may stand only after a frame reference)");
  }
  animation->key = new stXAnimationKey;
  ParseAnimationKey(parser, animation->key);

  token = NextToken(parser);
  if (token != nullptr && token->kind == TOKEN_OPEN_BRACE) {
    // A frame reference after the key names the animated frame too.
    ReadFrameReference(parser, animation);
    Expect(parser, TOKEN_CLOSE_BRACE, "'}' to close the animation after its frame reference");
  } else if (token == nullptr || token->kind != TOKEN_CLOSE_BRACE) {
    // Several keys in one animation are what the extended reading reads.
    FailExpected(
        parser, token,
        "'}' to close the animation after its 'AnimationKey' (an animation holds one key), or a frame "
        "reference",
        token != nullptr && token->kind == TOKEN_NAME ? Refusal::ExtendedReads : Refusal::Plain);
  }
}

void ParseAnimationOptions(stXParser& parser, stXAnimSet* set) {
  assert(set != nullptr && set->GetTypeId() == kTypeIdAnimSet);
  (void)set;
  ExpectNamelessOpen(parser, "AnimationOptions");
  Expect(parser, TOKEN_NUMBER, "a number for the open or closed option of 'AnimationOptions'");
  ExpectMark(parser, TOKEN_SEMICOLON, false, "';' after the open or closed option of 'AnimationOptions'");
  Expect(parser, TOKEN_NUMBER, "a number for the position quality option of 'AnimationOptions'");
  ExpectMark(parser, TOKEN_SEMICOLON, false, "';' after the position quality option of 'AnimationOptions'");
  Expect(parser, TOKEN_CLOSE_BRACE, "'}' to close 'AnimationOptions'");
}

void ParseAnimationKey(stXParser& parser, stXAnimationKey* key) {
  assert(key != nullptr && key->GetTypeId() == kTypeIdAnimationKey);
  ReadMatrixKeys(parser, key);
}

namespace {

// The exact reading's keys: matrix keys only, into the key record; the times are kept only when all are
// whole.
struct MatrixKeys {
  stXAnimationKey* key;

  void CheckType(stXParser& parser, int32_t type) {
    if (type <= 0 || type >= kKeyLimit || type != kMatrixKeyType) {
      FailHere(parser,
               Phrase("key type {}{} is not read; only matrix keys (type 4) are",
                      NumberAsRead(parser.token, type).c_str(), KeyTypeName(type)),
               ValuesOfKeyType(type) != 0 ? Refusal::ExtendedReads : Refusal::Plain);
    }
  }
  void Reserve(int32_t count, int32_t /*valueCount*/) {
    key->matrixKeys = std::make_unique<Matrix[]>(static_cast<size_t>(count));
    key->keyTimes = std::make_unique<int32_t[]>(static_cast<size_t>(count));
  }
  // Keys are counted into keyCount as they complete, so a key that fails leaves no half-read matrix to play.
  void Store(int32_t i, int32_t time, const float* values, int32_t /*valueCount*/) {
    for (int j = 0; j < 16; ++j) {
      key->matrixKeys[i].At(j) = values[j];
    }
    key->keyTimes[i] = time;
    key->keyCount = i + 1;
  }
  int32_t Time(stXParser& /*parser*/, const KeyTime& given, bool timesWhole, SourcePosition /*position*/,
               std::string_view /*written*/) {
    return timesWhole ? given.ticks : 0;  // the times are dropped at the end of the list
  }
  [[noreturn]] void FailValueCount(stXParser& parser, int32_t i, int32_t written, int32_t /*type*/) {
    FailHere(parser, Phrase("key {} has {} values; a matrix key has 16", i,
                            NumberAsRead(parser.token, written).c_str()));
  }
  void Finish(bool timesWhole) {
    if (!timesWhole) {
      key->keyTimes.reset();
    }
  }
};

// The extended reading's keys: rotation, scale, position and matrix keys, into a track, every key at its
// time rounded to the nearest tick, with a note.
struct TrackKeys {
  KeyTrack* track;

  void CheckType(stXParser& parser, int32_t type) {
    if (ValuesOfKeyType(type) == 0) {
      FailHere(parser,
               Phrase("key type {} is not read; rotation (0), scale (1), position (2) and matrix keys "
                      "(4) are",
                      NumberAsRead(parser.token, type).c_str()));
    }
    track->type = type;
  }
  void Reserve(int32_t count, int32_t valueCount) {
    track->times.reserve(static_cast<size_t>(count));
    track->values.reserve(static_cast<size_t>(count) * static_cast<size_t>(valueCount));
  }
  void Store(int32_t /*i*/, int32_t time, const float* values, int32_t valueCount) {
    track->times.push_back(time);
    track->values.insert(track->values.end(), values, values + valueCount);
  }
  int32_t Time(stXParser& parser, const KeyTime& given, bool /*timesWhole*/, SourcePosition position,
               std::string_view written) {
    if (given.rounded) {
      NoteExtension(parser, Extension::KeyTimes, position, 1, 0, 0, Phrase("{} to {}", written, given.ticks));
    }
    return given.ticks;
  }
  [[noreturn]] void FailValueCount(stXParser& parser, int32_t i, int32_t written, int32_t type) {
    static const char* const kKinds[5] = {"a rotation key has 4", "a scale key has 3", "a position key has 3",
                                          "", "a matrix key has 16"};
    FailHere(parser, Phrase("key {} has {} values; {}", i, NumberAsRead(parser.token, written).c_str(),
                            kKinds[type]));
  }
  void Finish(bool /*timesWhole*/) {}
};

// A key as every path reads it, read ahead, looked ahead or token by token: its time and ';', its value
// count and ';', its values parted by ',' and ended by ';', and the ';' that closes it ("0;16;1,0,...,1;;").
// The ranges are what the first two paths take, a whole time, the key type's value count and values within
// the limits; another is read token by token, where the reader's checks decide.
struct KeyForm {
  static constexpr int32_t kFirstValue = 2;
  ListField fields[kFirstValue + 16 + 1];
  int32_t fieldCount;

  explicit KeyForm(int32_t valueCount) : fieldCount(kFirstValue + valueCount + 1) {
    fields[0] = ListField{ListField::kWholeTime, ';', true, false, 0.0f, 0.0f, 0, 0};
    fields[1] = IntegerField(';', valueCount, valueCount + 1, false);
    for (int32_t j = 0; j < valueCount; ++j) {
      fields[kFirstValue + j] =
          DecimalField(j + 1 < valueCount ? ',' : ';', kKeyValueLowest, kKeyValueHighest);
    }
    fields[kFirstValue + valueCount] = ListField{ListField::kMark, ';', false, false, 0.0f, 0.0f, 0, 0};
  }
};

// Reads an AnimationKey from its keyword into `keys`, a MatrixKeys or a TrackKeys: the key type, the count,
// the keys read ahead and then one by one, each time by KeyTimeOfText's rule, and the ',' between keys by
// the separator rule (the extended reading also takes a list that ends before its count, with a warning).
template <typename Keys>
void ReadKeys(stXParser& parser, Keys& keys) {
  ExpectNamelessOpen(parser, "AnimationKey");
  const int32_t type = ExpectInteger(parser, "the key type (a number)");
  keys.CheckType(parser, type);
  const int32_t valueCount = ValuesOfKeyType(type);
  ExpectMark(parser, TOKEN_SEMICOLON, false, "';' after the key type");
  const int32_t count = ExpectInteger(parser, "the key count (a number)");
  CheckCount(parser, count, {"key count", 1, kKeyLimit - 1, "an 'AnimationKey' holds", "keys"}, 1, kKeyBytes);
  keys.Reserve(count, valueCount);
  bool timesWhole = true;
  ExpectMark(parser, TOKEN_SEMICOLON, false, "';' after the key count");
  const KeyForm form(valueCount);
  std::vector<ListPiece> pieces;
  const int32_t keysAhead =
      ReadListAhead(parser, ListForm{form.fields, form.fieldCount}, count, count - 1, pieces);
  StoreListAhead(pieces, 1 + valueCount, [&](int32_t i, const uint32_t* words) {
    float ahead[16];
    for (int32_t j = 0; j < valueCount; ++j) {
      ahead[j] = WordAsDecimal(words[1 + j]);
    }
    keys.Store(i, WordAsInteger(words[0]), ahead, valueCount);
  });
  int32_t read = keysAhead;
  // What follows key i: ',' before the next key, ';' after the last; false when the list ends early.
  const auto separator = [&](int32_t i) {
    const auto warnEndedEarly = [&](SourcePosition at) {
      WarnAt(parser, at,
             Phrase("the 'AnimationKey' declares {} keys but ends after {}; the {} are read", count, read,
                    read));
    };
    const bool extended = parser.options.extended;
    if (i + 1 < count && extended && PeekMark(parser) == '}') {
      // The same early end in a source that writes no separators, so no ';' before the '}': the token that
      // stands for it.
      if (const stXToken* omitted = parser.tokens->OmittedSeparator(parser)) {
        warnEndedEarly(omitted->position);
        return false;
      }
    }
    if (i + 1 < count && extended && SeparatorLeftOut(parser)) {
      return true;
    }
    if (i + 1 < count) {
      const stXToken* mark = NextToken(parser);
      if (extended && mark != nullptr && mark->kind == TOKEN_SEMICOLON && PeekMark(parser) == '}') {
        // The list ends here, before the count it declares: exporters write counts that their keys miss.
        warnEndedEarly(mark->position);
        return false;
      }
      if (!SeparatorTaken(parser, mark, TOKEN_COMMA, true)) {
        FailExpected(parser, mark, Phrase("',' after key {} (the template declares {} keys)", i, count),
                     RefusalOfMark(parser, mark, true));
      }
    } else {
      ExpectMark(parser, TOKEN_SEMICOLON, false, "';' to end the keys (the template declares {} keys)",
                 count);
    }
    return true;
  };
  bool more = keysAhead == 0 || separator(keysAhead - 1);
  // Every path reads a time by KeyTimeOfText's rule; the readers keep it as their reading does.
  const auto keyTime = [&](const KeyTime& given, SourcePosition position, std::string_view written) {
    timesWhole = timesWhole && given.whole;
    return keys.Time(parser, given, timesWhole, position, written);
  };
  float values[16];
  for (int32_t i = keysAhead; more && i < count; ++i) {
    int32_t time = 0;
    for (int32_t k = 0; k < form.fieldCount; ++k) {
      const ListField& field = form.fields[k];
      const TokenKind mark = KindOfMark(field.mark);
      switch (field.kind) {
        case ListField::kWholeTime: {
          NumberAndMark ahead;
          if (TakeWrittenNumber(parser, field.mark, ahead)) {
            time = keyTime(KeyTimeOfText(ahead.number, ahead.length), ahead.numberPosition,
                           std::string_view(ahead.number, static_cast<size_t>(ahead.length)));
            break;
          }
          const stXToken& written = Expect(parser, TOKEN_NUMBER, "the time of key {} (a number)", i);
          time = keyTime(KeyTimeOfToken(written), written.position,
                         std::string_view(written.text, static_cast<size_t>(written.length)));
          ExpectMark(parser, mark, false, "'{}' after the time of key {}", field.mark, i);
          break;
        }
        case ListField::kInteger: {
          int32_t written;
          if (TakeIntegerThen(parser, mark, written, field)) {
            break;
          }
          written = ExpectInteger(parser, "the value count of key {} (a number)", i);
          if (!field.Accepts(written)) {
            keys.FailValueCount(parser, i, written, type);
          }
          ExpectMark(parser, mark, false, "'{}' after the value count of key {}", field.mark, i);
          break;
        }
        case ListField::kDecimal: {
          const int32_t j = k - KeyForm::kFirstValue;
          if (TakeDecimalThen(parser, mark, values[j], field)) {
            break;
          }
          const float value = ExpectDecimal(parser, "a number for value {} of key {}", j, i);
          if (!field.Accepts(value) && !(parser.options.extended && std::isfinite(value))) {
            FailHere(parser,
                     Phrase("value {} of key {} is {}; it must lie between {:.0f} and {:.0f}", j, i,
                            parser.token.text, field.above, field.below),
                     std::isfinite(value) ? Refusal::ExtendedReads : Refusal::Plain);
          }
          if (!field.Accepts(value)) {
            NoteExtension(parser, Extension::LiftedLimits, parser.token.position);
          }
          values[j] = value;
          if (j + 1 < valueCount) {
            ExpectMark(parser, mark, false, "'{}' after value {} of key {}", field.mark, j, i);
          } else {
            ExpectMark(parser, mark, false, "'{}' after the last value of key {}", field.mark, i);
          }
          break;
        }
        case ListField::kMark:
          ExpectMark(parser, mark, false, "'{}' to close key {} (its values end with ';;')", field.mark, i);
          break;
      }
    }
    keys.Store(i, time, values, valueCount);
    read = i + 1;
    more = separator(i);
  }
  keys.Finish(timesWhole);
  Expect(parser, TOKEN_CLOSE_BRACE, "'}' to close 'AnimationKey'");
}

void ReadMatrixKeys(stXParser& parser, stXAnimationKey* key) {
  MatrixKeys keys{key};
  ReadKeys(parser, keys);
}

void ReadTrackKeys(stXParser& parser, KeyTrack* track) {
  TrackKeys keys{track};
  ReadKeys(parser, keys);
}

}  // namespace

}  // namespace quelvar
