/*
 * Backs the template readers' checks: it takes tokens from the parser, compares them with what the
 * grammar wants there, and words the message when they differ. Failures end in FailAt, which never
 * returns, so the lines after a check may use the token or parent it tested without testing again.
 * The list helpers go in pairs, ExpectListNumber and then ExpectListMark for the same index.
 * Nothing is kept between calls here; position, current token and report live in the stXParser
 * passed in.
 */
#include "reader_support.h"

#include <cstring>

#include "scene/stx_base.h"
#include "scene/stx_file.h"

namespace quelvar {

void FailAt(stXParser& parser, SourcePosition position, std::string message) {
  parser.report->Add(Severity::Error, position, std::move(message));
  // The exception carries no text, so the report entry just made is what tells the user the cause;
  // it has to be added first.
  throw ParseAbort{};
}

void FailHere(stXParser& parser, std::string message) {
  FailAt(parser, CurrentPosition(parser), std::move(message));
}

void WarnAt(stXParser& parser, SourcePosition position, std::string message) {
  parser.report->Add(Severity::Warning, position, std::move(message));
}

SourcePosition CurrentPosition(const stXParser& parser) {
  // At the end of the input the last token stays current, so its own position would point before
  // the place where input ran out.
  return parser.atEnd ? parser.endPosition : parser.token.position;
}

std::string DescribeToken(const stXToken* token) {
  if (token == nullptr) {
    return "the end of the file";
  }
  switch (token->kind) {
    case TOKEN_NONE:
      return "nothing";
    case TOKEN_NAME:
      if (token->quoted) {
        std::string quoted = "\"";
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
              // Quotes and backslashes pass through unchanged: the result is for people to read,
              // not to be parsed back.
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
  return "an unknown token";
}

std::string NumberAsRead(const stXToken& token, int32_t value) {
  const std::string read = std::to_string(value);
  // The comparison is of text, not value, so "007" read as 7 gives "007 (read as 7)". A token
  // without text shows the value alone.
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
    default:
      return "a record of type " + std::to_string(record->GetTypeId());
  }
}

void FailExpected(stXParser& parser, const stXToken* found, const std::string& what) {
  // A null token has no position, so the error goes to the recorded end of the input.
  FailAt(parser, found != nullptr ? found->position : parser.endPosition,
         "expected " + what + ", found " + DescribeToken(found));
}

void RequireParent(stXParser& parser, const stXBase* parent, int32_t typeId, const char* keyword,
                   const char* where) {
  // A null parent is refused like one of the wrong type, and DescribeRecord words both cases.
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

char MarkOf(TokenKind mark) {
  switch (mark) {
    case TOKEN_OPEN_BRACE:
      return '{';
    case TOKEN_CLOSE_BRACE:
      return '}';
    case TOKEN_COMMA:
      return ',';
    case TOKEN_SEMICOLON:
      return ';';
    case TOKEN_COLON:
      return ':';
    default:
      return '\0';  // any mark
  }
}

bool TakeNumberThen(stXParser& parser, TokenKind mark) {
  NumberAndMark ahead;
  if (!PeekNumberAndMark(parser, MarkOf(mark), ahead)) {
    return false;
  }
  TakeNumberAndMark(parser, ahead);
  return true;
}

const stXToken& ExpectListNumber(stXParser& parser, const char* item, int32_t i) {
  const stXToken* token = NextToken(parser);
  if (token == nullptr || token->kind != TOKEN_NUMBER) {
    FailExpected(parser, token, "a number for " + Phrase(item, i));
  }
  // This refers to the token just read, so take what is needed from it before ExpectListMark reads
  // the next one.
  return *token;
}

void ExpectListMark(stXParser& parser, const char* item, int32_t i, int32_t count) {
  // With a count of 3, items 0 and 1 need ',' and item 2 needs ';'; a list of one needs ';' at
  // once.
  const TokenKind expected = i + 1 < count ? TOKEN_COMMA : TOKEN_SEMICOLON;
  const stXToken* mark = NextToken(parser);
  if (mark == nullptr || mark->kind != expected) {
    FailExpected(parser, mark,
                 expected == TOKEN_COMMA
                     ? "',' after " + Phrase(item, i) + Phrase(" (the list holds %d)", count)
                     : "';' after " + Phrase(item, i) + Phrase(", the last of the %d", count));
  }
}

void CopyName(stXParser& parser, char* name, size_t capacity, size_t limit, const char* what) {
  const stXToken& token = parser.token;
  // A limit of 64 accepts up to 63 characters. The limit must not exceed the capacity, or the copy
  // could fill the array and leave no room for the terminating NUL.
  if (static_cast<size_t>(token.length) >= limit) {
    FailAt(parser, token.position,
           Phrase("%s %s has %d characters; at most %d are allowed", what, DescribeToken(&token).c_str(),
                  static_cast<int>(token.length), static_cast<int>(limit) - 1));
  }
  // The copy below brings no terminator; clearing the whole array supplies it and removes the tail
  // of a longer name stored earlier.
  std::memset(name, 0, capacity);
  std::memcpy(name, token.text, static_cast<size_t>(token.length));
}

}  // namespace quelvar
