// Decoding the image files of one load on several threads, while their textures are still made one by one
// in the order of the materials: decoding is the costly part of texture loading, and one file's decode does
// not depend on any other's, but the device is used from the calling thread only, and in order.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "image/image.h"

namespace quelvar {

// One image file, decoded: the pixels, or why the file could not be read as an image.
struct DecodedImageFile {
  bool decoded = false;
  Image image;
  std::string problem;  // when not decoded
};

// The number of threads that decode `fileCount` files: as many as the machine has cores and there are files,
// at least 1.
unsigned DecodingThreadCount(size_t fileCount);

// Reads and decodes each file of `paths` as LoadImageFile does, on `threadCount` threads of the task pool
// (platform/task_pool.h; the calling thread is one of them), and calls `use(i, file)` on the calling thread
// for i = 0, 1, ... in that order, each as soon as file i is decoded. `use` may take the pixels; they are
// freed after it returns. Files are decoded at most 2 * threadCount ahead of the one in use, so the pixels
// held at a time stay bounded whatever the number of files. An exception of a decode is thrown from this call
// when its file's turn comes, as if the file had been decoded there; one of `use` stops the decoding and is
// passed on.
void DecodeImageFilesInOrder(const std::vector<std::string>& paths, unsigned threadCount,
                             const std::function<void(size_t, DecodedImageFile&)>& use);

}  // namespace quelvar
