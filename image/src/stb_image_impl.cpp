// The one translation unit that holds stb_image's implementation. It is third-party code, so it is built
// without our warning flags; the rest of image/ sees only the declarations.
//
// Failures are reported in stb's longer, readable words; file reading is ours, so its stdio entry points are
// left out, and so are its PNG, JPEG and PSD decoders (libpng, libjpeg-turbo and our own reader decode those)
// and its Softimage PIC decoder (not a texture format here). Size limits are not set here: the caller checks
// the size stb reads from the header before it decodes, and refuses with a message of its own.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_FAILURE_USERMSG
#define STBI_NO_PNG
#define STBI_NO_JPEG
#define STBI_NO_PSD
#define STBI_NO_PIC
#include <stb_image.h>
