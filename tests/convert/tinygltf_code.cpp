// tinygltf's code, compiled once for the glTF tests; its images are decoded by our own readers
// (gltf_images.h), so the test's CMake rules leave out its stb.
#define TINYGLTF_IMPLEMENTATION
#include <tiny_gltf.h>
