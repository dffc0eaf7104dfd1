// How a text file's long number lists are read: the vertices, normals, texture coordinates, faces, face
// normal entries, skin weights and animation keys, whose counts come first and which hold nearly all of a
// large file's bytes. A list is read ahead in the strict form only, without the tokenizer; one of at least
// `leastItems` items is cut by byte offset into pieces that several threads read at once. What is read
// ahead is kept up to the first item that could not be read so, in order, and the rest of the list is read
// one token after another as always, so the scene, the diagnostics and their positions are the same as in
// a reading token by token.
#pragma once

#include <cstdint>

namespace quelvar {

// The machine's hardware threads, at least 1 and at most 16.
int32_t DefaultListThreads();

struct ListReading {
  // Threads that read a list, the loading thread among them: 1 reads the lists ahead on the loading thread
  // alone, 0 reads them token by token. By default the machine's hardware threads, at most 16.
  int32_t threads = DefaultListThreads();
  // The least items of a list read ahead, and of one read on several threads.
  int32_t leastItemsAhead = 64;
  int32_t leastItems = 1000;
  // Items read on the loading thread before the list is cut, to estimate its length in bytes.
  int32_t probeItems = 64;
  // The least bytes a piece is given.
  int32_t leastPieceBytes = 65536;
  // The frame matrices ('FrameTransformMatrix') of a file with many frames are read ahead too: at the first
  // one, when at least this many bytes follow, every one of the rest of the text is read on several threads
  // (each taken where the parser then stands just after its '{').
  int32_t leastMatrixBytes = 1 << 20;
  // false: no look-ahead at all, not even of one number and the mark after it; every token is read by the
  // tokenizer, one after another. Slower: the tests and the fuzz target compare the faster paths with it.
  bool lookAhead = true;
};

}  // namespace quelvar
