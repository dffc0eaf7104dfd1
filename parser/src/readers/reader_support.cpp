/*
 * Checks the tokens of a scene file against what a template's grammar wants, converts number
 * tokens to values, and turns a failed check into a recorded error and a throw. The Expect helpers
 * fetch with NextToken and end in FailAt when the token is wrong. With options.extended set,
 * departures from the strict form are taken and tallied in parser.extensions; without it, the
 * RefusalOf functions decide whether the error is marked as one the extended reading would read.
 * ReportExtensions turns the tallies into notes, so it belongs after the parse. Messages about a
 * count use parser.token, so a count must be checked before the next token is read.
 */
#include "readers/reader_support.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "scene/stx_base.h"
#include "scene/stx_file.h"

namespace quelvar {

void FailAt(stXParser& parser, SourcePosition position, std::string message, Refusal refusal) {
  parser.report->Add(Severity::Error, position, std::move(message));
  // The flag goes on the last diagnostic, taken to be the one just added, so nothing may be added
  // in between. It is left unset when the extended reading is already on, whatever the caller
  // passed.
  if (refusal == Refusal::ExtendedReads && !parser.options.extended) {
    parser.report->diagnostics.back().extendedReads = true;
  }
  throw ParseAbort{};
}

void FailHere(stXParser& parser, std::string message, Refusal refusal) {
  FailAt(parser, CurrentPosition(parser), std::move(message), refusal);
}

Refusal RefusalOfMark(const stXParser& parser, const stXToken* found, bool between) {
  if (parser.options.extended || found == nullptr) {
    return Refusal::Plain;
  }
  if (found->kind == TOKEN_COMMA || found->kind == TOKEN_SEMICOLON) {
    return Refusal::ExtendedReads;  // one mark written for the other
  }
  // ReadWrittenSeparator forgives a missing mark only between items, so a number standing where
  // the list's closing ';' belongs stays Plain.
  if (between && found->kind == TOKEN_NUMBER) {
    return Refusal::ExtendedReads;  // the mark between two items left out
  }
  return Refusal::Plain;
}

Refusal RefusalOfNumber(const stXParser& parser, TokenKind expected, const stXToken* found) {
  if (parser.options.extended || found == nullptr) {
    return Refusal::Plain;
  }
  // Tested before `expected`, because a ':' against a word can turn up where a brace or a name was
  // wanted just as well as a number.
  if (found->kind == TOKEN_COLON && parser.tokens->ColonAgainstWord(parser, *found)) {
    return Refusal::ExtendedReads;
  }
  if (expected != TOKEN_NUMBER) {
    return Refusal::Plain;
  }
  // In the exact reading a form such as 1e5 arrives as a name token, not a number, so its text has
  // to be tested. A quoted "1e5" is a string and stays Plain.
  return found->kind == TOKEN_NAME && !found->quoted && IsExponentFormNumber(found->text, found->length)
             ? Refusal::ExtendedReads
             : Refusal::Plain;
}

void WarnAt(stXParser& parser, SourcePosition position, std::string message) {
  parser.report->Add(Severity::Warning, position, std::move(message));
}

SourcePosition CurrentPosition(const stXParser& parser) {
  return parser.atEnd ? parser.endPosition : parser.token.position;
}

std::string DescribeToken(const stXToken* token) {
  if (token == nullptr) {
    return "the end of the file";
  }
  // Must come before the switch: a token from a binary stream is worded by its stream kind,
  // whatever its `kind` says.
  if (token->streamToken != BinaryTokenKind::None) {
    return DescribeStreamToken(*token);
  }
  switch (token->kind) {
    case TOKEN_NONE:
      return "nothing";
    case TOKEN_NAME:
      if (token->quoted) {
        std::string quoted = "\"";
        // Runs to the terminating zero and not to token->length, so the text of a name token must
        // be zero-terminated. Only the three characters that would break or shift the line are
        // escaped.
        for (const char* c = token->text; *c != '\0'; ++c) {
          switch (*c) {
            case '\n':
              quoted += "\\n";
              break;
            case '\r':
              quoted += "\\r";
              break;
            case '\t':
              quoted += "\\t";
              break;
            default:
              quoted += *c;
          }
        }
        return quoted + "\"";
      }
      return std::string("'") + token->text + "'";
    case TOKEN_NUMBER:
      return std::string("'") + token->text + "'";
    case TOKEN_OPEN_BRACE:
      return "'{'";
    case TOKEN_CLOSE_BRACE:
      return "'}'";
    case TOKEN_COMMA:
      return "','";
    case TOKEN_SEMICOLON:
      return "';'";
    case TOKEN_COLON:
      return "':'";
  }
  // Reached only by a kind without a case above. The switch has no default, so compilers can warn
  // when a new kind is left out.
  return "an unknown token";
}

std::string NumberAsRead(const stXToken& token, int32_t value) {
  const std::string read = std::to_string(value);
  // The comparison is between texts, not values, so "007" gives "007 (read as 7)". A token without
  // text gives the value alone.
  if (token.text == nullptr || read == token.text) {
    return read;
  }
  return std::string(token.text) + " (read as " + read + ")";
}

std::string DescribeRecord(const stXBase* record) {
  if (record == nullptr) {
    return "no template";
  }
  switch (record->GetTypeId()) {
    case kTypeIdFile:
      return "the top level of the file";
    case kTypeIdFrame:
      return "a 'Frame'";
    case kTypeIdMesh:
      return "a 'Mesh'";
    case kTypeIdMaterial:
      return "a 'Material'";
    case kTypeIdAnimSet:
      return "an 'AnimationSet'";
    case kTypeIdAnimationKey:
      return "an 'AnimationKey'";
    // An unlisted type still gets a usable wording by its number, so building an error message
    // cannot itself fail here.
    default:
      return "a record of type " + std::to_string(record->GetTypeId());
  }
}

void FailExpected(stXParser& parser, const stXToken* found, const std::string& what, Refusal refusal) {
  // A null `found` means the input ran out, and the error then points at the end of the file.
  FailAt(parser, found != nullptr ? found->position : parser.endPosition,
         "expected " + what + ", found " + DescribeToken(found), refusal);
}

const stXToken& Expect(stXParser& parser, TokenKind kind, const char* what) {
  // Marks go through ExpectMark with `between` false: the extended reading then still takes a ';'
  // for a ',' but neither a missing nor a doubled mark. The reference returned is parser.token
  // itself, so the next read overwrites it.
  if (kind == TOKEN_SEMICOLON || kind == TOKEN_COMMA) {
    ExpectMark(parser, kind, false, what);
    return parser.token;
  }
  const stXToken* token = NextToken(parser);
  if (token == nullptr || token->kind != kind) {
    FailExpected(parser, token, what, RefusalOfNumber(parser, kind, token));
  }
  return *token;
}

bool ReadWrittenSeparator(stXParser& parser, TokenKind mark, bool between, const stXToken*& found) {
  found = nullptr;
  // This test only peeks and must come before NextToken, which would otherwise consume the next
  // item's number as if it were the mark. It returns true with `found` still null, so a caller may
  // not dereference `found` on success.
  if (parser.options.extended && between && SeparatorLeftOut(parser)) {
    return true;
  }
  found = NextToken(parser);
  return SeparatorTaken(parser, found, mark, between);
}

bool SeparatorTaken(stXParser& parser, const stXToken* token, TokenKind mark, bool between) {
  if (token == nullptr) {
    return false;
  }
  return parser.options.extended ? AcceptSeparator(parser, *token, mark, between) : token->kind == mark;
}

void ExpectMark(stXParser& parser, TokenKind mark, bool between, const char* what) {
  const stXToken* found = nullptr;
  if (!ReadSeparator(parser, mark, between, found)) {
    FailExpected(parser, found, what, RefusalOfMark(parser, found, between));
  }
}

void RequireParent(stXParser& parser, const stXBase* parent, int32_t typeId, const char* keyword,
                   const char* where) {
  // FailHere points at the current token, so the check has to run while the keyword is still
  // current, before the '{' is read.
  if (parent == nullptr || parent->GetTypeId() != typeId) {
    FailHere(parser, std::string("'") + keyword + "' cannot stand inside " + DescribeRecord(parent) +
                         "; it belongs " + where);
  }
}

void RequireFileWithDevice(stXParser& parser, const char* keyword) {
  if (parser.file == nullptr || parser.file->device == nullptr) {
    FailHere(parser, std::string("'") + keyword + "' cannot be read without a scene and its drawing device");
  }
}

// Three routes: a value the token already holds, plain digits through ParseInteger, and exponent
// form through a double. The last must give what the plain route gives for the same value, hence
// the saturation at the end.
int32_t IntegerOf(const stXToken& token) {
  if (token.held != HeldValue::None) {
    return HeldIntegerOf(token);
  }
  if (!token.exponentForm) {
    return ParseInteger(token.text, static_cast<size_t>(token.length));
  }
  // std::from_chars accepts a leading '-' but not a '+', so the '+' is stepped over.
  const char* begin = token.text + (token.text[0] == '+' ? 1 : 0);
  double value = 0.0;
  const auto [stop, error] = std::from_chars(begin, token.text + token.length, value);
  (void)stop;
  // On this error from_chars leaves `value` at 0.0, so 1e400 would count as zero. DecimalOf tells
  // the two cases apart: 1e400 becomes an infinity and then the largest integer, 1e-400 becomes 0.
  if (error == std::errc::result_out_of_range) {
    value = DecimalOf(token);  // an infinity when too large, a zero when too small
  }
  // As for the plain integers: the part before the point, saturated at the 32-bit range.
  if (!(value < 2147483648.0)) {
    return std::numeric_limits<int32_t>::max();
  }
  // The bound is one below the smallest integer because the cast drops the fraction: -2147483648.5
  // still converts to -2147483648.
  if (!(value > -2147483649.0)) {
    return std::numeric_limits<int32_t>::min();
  }
  // Truncates toward zero, so 2.5e+000 gives 2 and -1.5e+000 gives -1. The two tests above keep
  // the value in range; without them the cast would be undefined behaviour.
  return static_cast<int32_t>(value);
}

float DecimalOf(const stXToken& token) {
  if (token.held != HeldValue::None) {
    return HeldDecimalOf(token);
  }
  // The '+' is dropped together with one character of the length, so that ParseDecimal still stops
  // at the token's end.
  if (token.exponentForm && token.text[0] == '+') {
    return ParseDecimal(token.text + 1, static_cast<size_t>(token.length - 1));
  }
  return ParseDecimal(token.text, static_cast<size_t>(token.length));
}

void NoteExtension(stXParser& parser, Extension kind, SourcePosition position, int64_t count, int64_t extra,
                   int32_t size, std::string_view detail) {
  ExtensionUse& use = parser.extensions[static_cast<int>(kind)];
  // A count of zero marks a kind not used yet. `least` and `most` are seeded from the first size,
  // since a starting zero would remain the minimum forever: faces of 5 and then 4 corners give 4
  // and 5.
  if (use.count == 0) {
    use.first = position;
    use.least = size;
    use.most = size;
    use.detail = detail;
  }
  use.count += count;
  use.extra += extra;
  use.least = std::min(use.least, size);
  use.most = std::max(use.most, size);
}

namespace {

const char* ExtensionKindName(Extension kind) {
  // Indexed by the enum's value, so the order here must match Extension. A kind added without a
  // name would leave a null pointer at the end of the table.
  static const char* const kNames[kExtensionCount] = {
      "polygons",         "number-forms",   "wide-text",        "hash-comments",      "numbers-as-names",
      "separators",       "template-names", "animation-tracks", "one-material-index", "lifted-limits",
      "ticks-per-second", "key-times",      "vertex-colors",    "decl-data",          "colons-in-names"};
  return kNames[static_cast<int>(kind)];
}

std::string ExtensionMessage(Extension kind, const ExtensionUse& use) {
  const long long count = use.count;
  const long long extra = use.extra;
  // What `extra` counts depends on the kind: triangles for polygons, keys for animation tracks,
  // colours for vertex colours. A caller of NoteExtension must pass the quantity its message
  // prints.
  switch (kind) {
    case Extension::Polygons:
      if (use.least == use.most) {
        return Phrase("{} faces of {} corners were split into {} triangles", count, use.least, extra);
      }
      return Phrase("{} faces of {} to {} corners were split into {} triangles", count, use.least, use.most,
                    extra);
    case Extension::NumberForms:
      return Phrase("{} numbers in exponent notation or with a leading '+' were read", count);
    case Extension::WideText:
      return Phrase(
          "{} comments, strings or names held bytes outside the format's character set; names "
          "keep them byte for byte",
          count);
    case Extension::HashComments:
      return Phrase("{} comments starting with '#' were skipped", count);
    case Extension::NumbersAsNames:
      return Phrase("{} names written as numbers were read as names", count);
    case Extension::Separators:
      return Phrase("{} separators stood in place of others (';' for ',', ',' for ';', or doubled)", count);
    case Extension::TemplateNames:
      return Phrase("{} names on templates that take none were dropped", count);
    case Extension::AnimationTracks:
      return Phrase(
          "{} animations of rotation, scale or position keys, or of several keys, were made into "
          "matrix tracks of {} keys in all",
          count, extra);
    case Extension::OneMaterialIndex:
      return Phrase("{} material lists gave one material number for all their faces", count);
    case Extension::LiftedLimits:
      return Phrase("{} counts, indexes or values lay beyond the format's fixed limits and were read", count);
    case Extension::TicksPerSecond:
      return Phrase("'AnimTicksPerSecond' was read: {} ticks a second", extra);
    case Extension::KeyTimes:
      return Phrase("{} key times that are not whole numbers were rounded to the nearest tick, the first {}",
                    count, use.detail);
    case Extension::VertexColors:
      return Phrase("{} 'MeshVertexColors' were read: {} vertex colours", count, extra);
    case Extension::DeclData:
      return Phrase("{} 'DeclData' were read: {}", count, use.detail);
    case Extension::ColonsInNames:
      return Phrase("{} words held a ':', which the exact reading reads as a mark, and were read whole",
                    count);
  }
  return "";
}

}  // namespace

void ReportExtensions(stXParser& parser) {
  int order[kExtensionCount];
  for (int k = 0; k < kExtensionCount; ++k) {
    order[k] = k;
  }
  // Sorts indexes and not the entries, because an entry's index is its kind. With kind 2 first
  // used at offset 40 and kind 5 at offset 10, the notes come out as 5, then 2. Kinds first used
  // at the same place keep their enum order.
  std::stable_sort(order, order + kExtensionCount, [&](int a, int b) {
    const SourcePosition& pa = parser.extensions[a].first;
    const SourcePosition& pb = parser.extensions[b].first;
    if (pa.offset != pb.offset) {
      return pa.offset < pb.offset;  // positions by byte offset
    }
    return pa.line != pb.line ? pa.line < pb.line : pa.column < pb.column;
  });
  for (const int k : order) {
    const ExtensionUse& use = parser.extensions[k];
    // Unused kinds were sorted along with the others, and are dropped here.
    if (use.count > 0) {
      parser.report->Add(Severity::Note, use.first,
                         ExtensionMessage(static_cast<Extension>(k), use) + " (extended reading)");
      // Each note added gets exactly one name, in the same order, so the names can be matched to
      // the notes by position. Keep the two calls together.
      parser.report->noteKinds.emplace_back(ExtensionKindName(static_cast<Extension>(k)));
    }
  }
}

std::string DescribeRefusedCharacter(unsigned char c) {
  const std::string hex = fmt::format("0x{:02X}", c);
  // Covers the visible ASCII characters, 0x21 to 0x7E. Space, control characters and bytes from
  // 0x7F up are given in hex alone, so that no raw byte of that sort enters a message.
  if (c >= 0x21 && c < 0x7F) {
    std::string message = std::string("character '") + static_cast<char>(c) + "' (" + hex +
                          ") is not allowed in a text .x file";
    if (c == '+') {
      message += " (numbers in exponent notation such as 1.0e+003 are not supported)";
    } else if (c == '#') {
      message += " (comments start with '//')";
    }
    return message;
  }
  return std::string("byte ") + hex +
         " is not allowed in a text .x file (only ASCII letters, digits, white space and the format's "
         "punctuation may appear, inside strings and comments too)";
}

bool AcceptSeparator(stXParser& parser, const stXToken& token, TokenKind expected, bool between) {
  if (token.kind != TOKEN_COMMA && token.kind != TOKEN_SEMICOLON) {
    return false;
  }
  if (token.kind != expected) {
    // Noted before a doubled mark is read, since that read may overwrite the token that `token`
    // refers to.
    NoteExtension(parser, Extension::Separators, token.position);
  }
  // After a list's last item a second mark can belong to the enclosing structure, so it is left
  // for the reader of that structure.
  if (between) {
    TakeDoubledSeparator(parser);
  }
  return true;
}

void TakeDoubledWrittenSeparator(stXParser& parser) {
  if (!parser.options.extended) {
    return;
  }
  // Peeking leaves anything but a mark unread. One extra mark is taken at most: in "0;;;1" the
  // third ';' is left and fails where the next number is expected.
  const char next = PeekMark(parser);
  if (next == ';' || next == ',') {
    NextToken(parser);
    NoteExtension(parser, Extension::Separators, parser.token.position);
  }
}

bool WrittenSeparatorLeftOut(stXParser& parser) {
  const char next = PeekMark(parser);
  // The zero needs its own test, because std::strchr also finds the string's terminator and would
  // report '\0' as the start of a number.
  if (next == '\0' || std::strchr("+-.0123456789", next) == nullptr) {
    return false;
  }
  // Nothing has been read, so the position noted is that of the item before the gap.
  NoteExtension(parser, Extension::Separators, CurrentPosition(parser));
  return true;
}

bool IsNameHere(stXParser& parser, const stXToken* token) {
  if (token == nullptr) {
    return false;
  }
  if (token->kind == TOKEN_NAME) {
    return true;
  }
  if (token->kind == TOKEN_NUMBER && parser.options.extended) {
    // Each call on a number token adds to the tally, so ask once per token.
    NoteExtension(parser, Extension::NumbersAsNames, token->position);
    return true;
  }
  return false;
}

Refusal RefusalOfName(const stXParser& parser, const stXToken* token) {
  return !parser.options.extended && token != nullptr && token->kind == TOKEN_NUMBER ? Refusal::ExtendedReads
                                                                                     : Refusal::Plain;
}

void ExpectNamelessOpen(stXParser& parser, const char* keyword) {
  const stXToken* token = NextToken(parser);
  // Drops a single name. A second one is not skipped and fails at the test for the brace.
  if (parser.options.extended && token != nullptr &&
      (token->kind == TOKEN_NAME || token->kind == TOKEN_NUMBER)) {
    NoteExtension(parser, Extension::TemplateNames, token->position);
    token = NextToken(parser);
  }
  if (token == nullptr || token->kind != TOKEN_OPEN_BRACE) {
    // After a dropped name this can be true in the extended reading as well; FailAt ignores the
    // refusal there.
    const bool named = token != nullptr && (token->kind == TOKEN_NAME || token->kind == TOKEN_NUMBER);
    FailExpected(parser, token, Phrase("'{{' after '{}' (the template takes no name)", keyword),
                 named ? Refusal::ExtendedReads : Refusal::Plain);
  }
}

bool CountFits(stXParser& parser, int64_t count, int32_t minimumBytes) {
  // No item takes fewer bytes in a stream of values than its least text (a value there takes 4 bytes or
  // more), so the least sizes of the text bound the counts of every source.
  const int64_t rest = parser.tokens->BytesAhead(parser);
  // Dividing the bytes left, instead of multiplying the count, rules out overflow; `minimumBytes`
  // must be above zero. With 100 bytes left and 6 for each item, 16 items fit and 17 do not.
  return count >= 0 && count <= rest / minimumBytes;
}

void RequireCountFits(stXParser& parser, int64_t count, int32_t minimumBytes, const char* what) {
  const int64_t rest = parser.tokens->BytesAhead(parser);
  if (!CountFits(parser, count, minimumBytes)) {
    // The number's spelling comes from parser.token, so `count` must be the value of the current
    // token.
    FailHere(parser, Phrase("{} {} does not fit in the rest of the file ({} bytes, at least {} for each)",
                            what, NumberAsRead(parser.token, static_cast<int32_t>(count)).c_str(),
                            static_cast<long long>(rest), minimumBytes));
  }
}

bool LiftLimit(stXParser& parser, int32_t count, int32_t lowest, int32_t minimumBytes, const char* what) {
  // Returning false leaves the wording of the refusal to the caller, as for a negative count with
  // `lowest` 0. A count that is large enough but does not fit throws below instead.
  if (!parser.options.extended || count < lowest) {
    return false;
  }
  RequireCountFits(parser, count, minimumBytes, what);
  NoteExtension(parser, Extension::LiftedLimits, parser.token.position);
  return true;
}

void CheckCount(stXParser& parser, int32_t count, const CountRange& range, Refusal refusal) {
  // Both ends belong to the range: with 0 to 99999, 99999 passes and 100000 is refused.
  if (count < range.lowest || count > range.highest) {
    FailHere(
        parser,
        fmt::format("{} {} is out of range; {} {} to {} {}", range.what, NumberAsRead(parser.token, count),
                    range.holder, range.lowest, range.highest, range.items),
        refusal);
  }
}

void CheckCount(stXParser& parser, int32_t count, const CountRange& range, int32_t liftLowest,
                int32_t minimumBytes) {
  // Take a range of 0 to 99999, `liftLowest` 0 and a count of 100000 that fits in the bytes left.
  // The extended reading returns here, with the fit already checked by LiftLimit. The exact
  // reading goes on and refuses it, marked as ExtendedReads. A count of -1 is refused as Plain in
  // both.
  if ((count < range.lowest || count > range.highest) &&
      LiftLimit(parser, count, liftLowest, minimumBytes, range.what)) {
    return;
  }
  // The exact reading refuses a count past the fixed limit that the extended reading reads.
  const bool lifted = count > range.highest && count >= liftLowest && CountFits(parser, count, minimumBytes);
  CheckCount(parser, count, range, lifted ? Refusal::ExtendedReads : Refusal::Plain);
  // A source that bounds every count holds it to the bytes left, within the fixed limits too; a text keeps
  // the exact reading's order of checks, where such a count fails at its list.
  if (parser.tokens->BoundsEveryCount()) {
    RequireCountFits(parser, count, minimumBytes, range.what);
  }
}

namespace {

// A list item's name in a message, "vertex index 3 of the skin weights", from its checked format string.
std::string ItemPhrase(fmt::format_string<int32_t> item, int32_t i) {
  return fmt::vformat(item, fmt::make_format_args(i));
}

}  // namespace

const stXToken& ExpectListNumber(stXParser& parser, fmt::format_string<int32_t> item, int32_t i) {
  const stXToken* token = NextToken(parser);
  // The item's phrase is formatted only on failure, so a long list costs no string building for
  // each number. That is why `item` travels as a format string with its index.
  if (token == nullptr || token->kind != TOKEN_NUMBER) {
    FailExpected(parser, token, "a number for " + ItemPhrase(item, i),
                 RefusalOfNumber(parser, TOKEN_NUMBER, token));
  }
  return *token;
}

void ExpectListMark(stXParser& parser, fmt::format_string<int32_t> item, int32_t i, int32_t count) {
  // For a count of 3, items 0 and 1 want a ',' and item 2 the closing ';'. The same condition is
  // passed as `between`, so a missing or doubled mark is forgiven only before another item.
  const TokenKind expected = i + 1 < count ? TOKEN_COMMA : TOKEN_SEMICOLON;
  const stXToken* mark = nullptr;
  if (!ReadSeparator(parser, expected, i + 1 < count, mark)) {
    FailExpected(parser, mark,
                 expected == TOKEN_COMMA
                     ? fmt::format("',' after {} (the list holds {})", ItemPhrase(item, i), count)
                     : fmt::format("';' after {}, the last of the {}", ItemPhrase(item, i), count),
                 RefusalOfMark(parser, mark, i + 1 < count));
  }
}

void CopyName(stXParser& parser, char* name, size_t capacity, size_t limit, const char* what) {
  const stXToken& token = parser.token;
  // `limit` includes the terminating zero: with a limit of 64, 63 characters pass and 64 fail.
  // Callers must keep `limit` no larger than `capacity`, as the copy below checks nothing else. On
  // failure `name` is left untouched.
  if (static_cast<size_t>(token.length) >= limit) {
    FailAt(parser, token.position,
           Phrase("{} {} has {} characters; at most {} are allowed", what, DescribeToken(&token).c_str(),
                  static_cast<int>(token.length), static_cast<int>(limit) - 1));
  }
  // Clearing the whole array supplies the terminator, which the copy does not write, and leaves no
  // old bytes after a shorter name.
  std::memset(name, 0, capacity);
  std::memcpy(name, token.text, static_cast<size_t>(token.length));
}

}  // namespace quelvar
