// The readers of the templates the viewer keeps, called by the template dispatch. Each follows the reader
// contract of template_dispatch.h: entered at its keyword, it returns at its template's closing brace.
#pragma once

#include "parser/tokenizer.h"

namespace quelvar {

class stXBase;
class stXFrame;
class stXMesh;

// Frames: the frame's optional name and its body, whose templates are read with the frame as their parent.
void ParseFrame(stXParser& parser, stXFrame* frame);
// The sixteen values of a frame's local matrix, row by row, into the parent frame.
void ParseFrameTransformMatrix(stXParser& parser, stXBase* parent);

// A mesh's vertex list and face list (triangles only), then its nested templates.
void ParseMesh(stXParser& parser, stXMesh* mesh);

}  // namespace quelvar
