// What a file refused at its first bytes or its header is, when it is no .x file at all: a PNG renamed .x,
// a ZIP archive, a glTF or OBJ model, some other text. Named by the signatures those formats start with, so
// that the refusal says "not an .x file" instead of naming a byte or a token.
#pragma once

#include <string>
#include <string_view>

namespace quelvar {

// Whether the file's first word is the magic word "xof" that every .x file starts with.
bool StartsWithXMagic(std::string_view bytes);

// "not an .x file: it starts with 89 50 4E 47 0D 0A 1A 0A, the signature of a PNG image; an .x file starts
// with a header such as 'xof 0303txt 0032'", or the same naming the text the file starts with. `bytes` is
// not empty.
std::string NotAnXFileMessage(std::string_view bytes);

}  // namespace quelvar
