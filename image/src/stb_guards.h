// Checks made before stb_image is given data. The stb_image release we build with mishandles a few faults
// badly instead of refusing them: it writes past its tables, loops forever or reads past its buffers. Each
// check here refuses data with one such fault, with a plain-words problem text, and lets everything else pass
// for stb to accept or refuse.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace quelvar {

// Before anything else: refuses JPEG data (0xFF bytes, then the SOI code) holding a Huffman table of more
// than 256 codes, which stb writes past its tables to build, or a scan that decodes with a Huffman table no
// segment before it defined, which stb reads from memory it never filled. Walks every marker segment,
// skipping the entropy-coded data after each scan header as a decoder does, so the tables and scans of a
// progressive JPEG are all seen.
bool CheckJpegHuffmanTables(const uint8_t* bytes, size_t size, std::string& problem);

// Before anything else: refuses PNG data whose image data chunk (IDAT) declares more bytes than the data
// holds. stb grows its buffer for the declared length before it reads the chunk, so a few bytes could make it
// allocate up to 2 GB.
bool CheckPngDataChunks(const uint8_t* bytes, size_t size, std::string& problem);

// After the header has given `width` and `height`: refuses a Radiance HDR image whose data ends inside a
// run-length-encoded scanline, where stb loops forever.
bool CheckHdrScanlines(const uint8_t* bytes, size_t size, int width, int height, std::string& problem);

// Refuses a binary PNM (P5 or P6) whose header holds a number of more than nine digits, which stb's header
// reader multiplies past the range of an int. Called before anything of stb reads the header.
bool CheckPnmHeaderNumbers(const uint8_t* bytes, size_t size, std::string& problem);

// Refuses PNM images of 16 bits per sample, which stb reads past its buffer when it converts them to RGBA.
bool CheckPnmDepth(const uint8_t* bytes, size_t size, std::string& problem);

}  // namespace quelvar
