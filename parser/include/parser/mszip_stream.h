// The inflated token stream of a compressed binary .x file, read a window at a time. After the file's
// 16-byte header come a 32-bit declared size and MSZip blocks, each a 16-bit inflated size, a 16-bit
// compressed size that counts the signature, the signature "CK" and a raw deflate stream that refers back
// into the output of the blocks before it as its dictionary.
//
// Open checks what the file's framing alone tells, before anything is inflated: the declared size against
// the header, against what deflate can make of the compressed bytes and against the caller's limit, and
// every block's header (its signature, its sizes, that it fits in the file, that the blocks together fill
// the declared size and do not pass it). The deflate data are inflated as the reader asks for bytes, block
// by block, into a window that holds the bytes from the oldest one the reader still needs (Release) to the
// end of the last block inflated, and never less than the 32 KB the next block refers back into. So the
// memory of a read is that window, whatever the stream declares, and an error in the first token comes
// before the rest of the stream is inflated. A block whose deflate data fail is reported when the reader
// first needs a byte of it, or at the end (Finish), so no block goes unchecked.
//
// Failures are BinaryErrors: offsets count bytes of the whole compressed file, header included, and point
// at the block at fault.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "parser/binary_error.h"

namespace quelvar {

class MsZipStream {
 public:
  MsZipStream();
  ~MsZipStream();
  MsZipStream(const MsZipStream&) = delete;
  MsZipStream& operator=(const MsZipStream&) = delete;

  // `compressed` is what follows the file's 16-byte header; it must outlive the stream. `maxInflated` bounds
  // the bytes of the inflated stream. Returns false with `error` filled when the framing fails a check.
  bool Open(std::string_view compressed, uint64_t maxInflated, BinaryError& error);

  // Bytes of the inflated token stream: the blocks' inflated sizes added up.
  uint64_t size() const { return size_; }

  // Makes bytes [pos, pos + count) of the inflated stream available and returns them; they stay valid until
  // a later Fetch needs room and the bytes lie before the last Release. `pos + count` must not pass size().
  // Returns null when a block on the way fails to inflate; error() then says which and why, for good.
  const char* Fetch(uint64_t pos, size_t count) {
    if (pos >= base_ && pos + count <= base_ + used_) {
      return window_.get() + (pos - base_);
    }
    return Refill(pos, count);
  }

  // The reader needs no byte before `pos` any more. Positions only move forward.
  void Release(uint64_t pos) {
    if (pos > keep_) {
      keep_ = pos;
    }
  }

  // Inflates the blocks not yet inflated, discarding their output, so that every block is checked; false
  // when one fails.
  bool Finish();

  const BinaryError& error() const { return error_; }
  // The bytes the window holds now, and the most it has held: what a read costs.
  size_t windowBytes() const { return used_; }
  // How often the window's bytes have moved in memory: a pointer from an earlier fetch still points at its
  // bytes while this stays the same.
  uint64_t moves() const { return moves_; }
  size_t largestWindow() const { return largest_; }

 private:
  struct Inflater;

  const char* Refill(uint64_t pos, size_t count);
  bool InflateNext();
  void MakeRoom(size_t more);
  bool Fail(uint64_t offset, std::string message);

  std::string_view compressed_;
  // The next block to inflate: its header's place in `compressed_` and its number from 1. Open has checked
  // every header, so the inflation reads them again without a check.
  size_t nextBlockAt_ = 4;
  int nextBlockNumber_ = 1;
  uint64_t size_ = 0;
  std::unique_ptr<Inflater> inflater_;
  std::unique_ptr<char[]> window_;  // bytes [base_, base_ + used_) of the inflated stream
  size_t capacity_ = 0;
  size_t used_ = 0;
  uint64_t base_ = 0;
  uint64_t keep_ = 0;
  size_t largest_ = 0;
  uint64_t moves_ = 0;
  bool failed_ = false;
  BinaryError error_;
};

}  // namespace quelvar
