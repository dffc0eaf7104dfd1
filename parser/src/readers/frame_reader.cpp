// Frame and FrameTransformMatrix: the transform hierarchy and each frame's local matrix.
#include <cassert>

#include "lists/list_scan.h"
#include "parser/template_dispatch.h"
#include "readers/reader_support.h"
#include "readers/template_readers.h"
#include "scene/default_names.h"
#include "scene/stx_frame.h"

namespace quelvar {

void ParseFrame(stXParser& parser, stXFrame* frame) {
  assert(frame != nullptr && frame->GetTypeId() == kTypeIdFrame);
  parser.names->NameFrame(*frame);
  const stXToken* token = NextToken(parser);
  if (IsNameHere(parser, token)) {
    CopyName(parser, frame->name, sizeof frame->name, kNameLength - 1, "frame name");
    Expect(parser, TOKEN_OPEN_BRACE, "'{{' after the frame name '{}'", frame->name);
  } else if (token == nullptr || token->kind != TOKEN_OPEN_BRACE) {
    FailExpected(parser, token, "a frame name or '{' after 'Frame'", RefusalOfName(parser, token));
  }
  // A frame's body begins with the keyword of a nested template; an empty frame is refused.
  Expect(parser, TOKEN_NAME, "the keyword of a template inside frame '{}' (a frame's body may not be empty)",
         frame->name);
  ParseTemplates(parser, frame);
  if (parser.token.kind != TOKEN_CLOSE_BRACE) {
    FailExpected(parser, &parser.token, Phrase("'}}' to close frame '{}'", frame->name));
  }
}

void ParseFrameTransformMatrix(stXParser& parser, stXBase* parent) {
  RequireParent(parser, parent, kTypeIdFrame, "FrameTransformMatrix", "inside a 'Frame'");
  auto* frame = static_cast<stXFrame*>(parent);
  ExpectNamelessOpen(parser, "FrameTransformMatrix");
  // Sixteen values row by row, each followed by one separator token of any kind (',' between values, ';'
  // after the last); the matrix is stored only once it is complete.
  Matrix matrix;
  if (float values[16]; TakeMatrixAhead(parser, values)) {
    for (int k = 0; k < 16; ++k) {
      matrix.At(k) = values[k];
    }
    Expect(parser, TOKEN_CLOSE_BRACE, "'}' to close 'FrameTransformMatrix'");
    frame->localMatrix = matrix;
    return;
  }
  for (int k = 0; k < 16; ++k) {
    if (TakeDecimalThen(parser, TOKEN_NONE, matrix.At(k))) {
      continue;  // any mark ends a value
    }
    matrix.At(k) =
        ExpectDecimal(parser, "a number for element ({},{}) of the frame matrix", k / 4 + 1, k % 4 + 1);
    if (NextToken(parser) == nullptr) {
      FailExpected(parser, nullptr,
                   Phrase("',' or ';' after element ({},{}) of the frame matrix", k / 4 + 1, k % 4 + 1));
    }
  }
  ExpectMark(parser, TOKEN_SEMICOLON, false,
             "';' to close the frame matrix (the sixteen values end with ';;')");
  Expect(parser, TOKEN_CLOSE_BRACE, "'}' to close 'FrameTransformMatrix'");
  frame->localMatrix = matrix;
}

}  // namespace quelvar
