// The MSZip form of a compressed binary file. After the 16-byte header comes a 32-bit size, then blocks, each
// a 16-bit inflated size, a 16-bit compressed size that counts the signature, the signature "CK", and a raw
// deflate stream ending in a final block. A block's deflate stream refers back into the output of the blocks
// before it, as its dictionary: a block after the first does not inflate without it.
//
// What the seven compressed files seen showed: the declared size is the size of the token stream plus 16, the
// size the file would have uncompressed; every block but the last inflates to 32768 bytes; every block has
// the signature, a deflate stream that ends in its final block exactly at the end of the block's compressed
// bytes, and the blocks run to the last byte of the file. The second block of each multi-block file fails
// to inflate on its own ("invalid distance too far back"). Whole files inflate to 2.4 to 13 times their
// size, single blocks up to 536 times (24120 bytes from 45 compressed bytes).
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "parser/binary_stream.h"
#include "parser/mszip_stream.h"

namespace quelvar {
namespace {

// Deflate writes a match of at most 258 bytes in no fewer than 2 bits, so no deflate stream inflates to more
// than 1032 times its size: a declared size beyond that cannot be true of the bytes that follow.
constexpr uint64_t kMaxInflationRatio = 1032;
// The window deflate refers back into, and so the part of the output a block needs as its dictionary.
constexpr size_t kWindowSize = 32768;
constexpr size_t kBlockHeaderSize = 6;  // inflated size, compressed size, "CK"

uint16_t ReadU16(const char* bytes) {
  return static_cast<uint16_t>(static_cast<unsigned char>(bytes[0]) | static_cast<unsigned char>(bytes[1])
                                                                          << 8);
}

uint32_t ReadU32(const char* bytes) {
  return static_cast<uint32_t>(ReadU16(bytes)) | static_cast<uint32_t>(ReadU16(bytes + 2)) << 16;
}

// One raw inflate state for all the blocks, reset before each; freed however the inflation ends.
class Inflater {
 public:
  Inflater() { ready_ = inflateInit2(&stream_, -MAX_WBITS) == Z_OK; }
  ~Inflater() {
    if (ready_) {
      inflateEnd(&stream_);
    }
  }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;

  bool ready() const { return ready_; }
  z_stream& stream() { return stream_; }

 private:
  z_stream stream_ = {};
  bool ready_ = false;
};

// A compressed block's sizes, from its header.
struct BlockHeader {
  uint16_t inflatedSize = 0;
  size_t deflateSize = 0;  // the deflate bytes after the signature
};

struct BlockProblem {
  uint64_t offset = 0;
  std::string message;
};

// Checks the header of `block` at `pos` of the compressed bytes (counted from the declared size) and that its
// inflated bytes keep `inflatedSoFar` within `limit`, in the order and words that both the whole inflation
// and the windowed stream report; gives the block's sizes, or the problem and its offset in the file.
bool CheckBlockHeader(std::string_view compressed, size_t pos, const std::string& block,
                      uint64_t inflatedSoFar, uint64_t limit, uint64_t declared, BlockHeader& header,
                      BlockProblem& problem) {
  const auto fail = [&problem](size_t at, std::string message) {
    problem.offset = static_cast<uint64_t>(kBinaryHeaderSize + at);
    problem.message = std::move(message);
    return false;
  };
  if (compressed.size() - pos < kBlockHeaderSize) {
    return fail(pos, "the file ends inside the header of " + block);
  }
  const uint16_t inflatedSize = ReadU16(compressed.data() + pos);
  const uint16_t compressedSize = ReadU16(compressed.data() + pos + 2);
  if (compressed[pos + 4] != 'C' || compressed[pos + 5] != 'K') {
    return fail(pos + 4, block + " lacks its signature 'CK'");
  }
  if (compressedSize < 2) {
    return fail(pos + 2, block + " has a compressed size of " + std::to_string(compressedSize) +
                             ", less than its 2-byte signature");
  }
  const size_t deflateSize = compressedSize - 2u;
  if (compressed.size() - pos - kBlockHeaderSize < deflateSize) {
    return fail(pos, "the file ends inside " + block + ": it needs " + std::to_string(deflateSize) +
                         " bytes of compressed data, " +
                         std::to_string(compressed.size() - pos - kBlockHeaderSize) + " remain");
  }
  if (inflatedSoFar + inflatedSize > limit) {
    return fail(pos,
                block + " would inflate past the declared size of " + std::to_string(declared) + " bytes");
  }
  header.inflatedSize = inflatedSize;
  header.deflateSize = deflateSize;
  return true;
}

// Offsets in messages count bytes of the whole file, header included.
uint64_t FileOffset(size_t pos) {
  return static_cast<uint64_t>(kBinaryHeaderSize + pos);
}

// The sizes the compressed bytes declare: the uncompressed size (the token stream and the header) and the
// stream's size, held to what the blocks after it could inflate to.
struct DeclaredSize {
  uint32_t declared = 0;
  uint64_t streamSize = 0;
  // The most the blocks may inflate to: a size that left the header out of its count would still be taken,
  // so the output may reach the declared size itself, but never fall short of the stream size, which would
  // mean blocks are missing.
  uint64_t limit = 0;
};

bool ReadDeclaredSize(std::string_view compressed, DeclaredSize& size, BlockProblem& problem) {
  const auto fail = [&problem](std::string message) {
    problem.offset = FileOffset(0);
    problem.message = std::move(message);
    return false;
  };
  if (compressed.size() < 4) {
    return fail("the compressed file ends before its declared size (4 bytes after the header)");
  }
  size.declared = ReadU32(compressed.data());
  if (size.declared < kBinaryHeaderSize) {
    return fail("the compressed file declares " + std::to_string(size.declared) +
                " bytes uncompressed, fewer than its 16-byte header");
  }
  size.streamSize = size.declared - kBinaryHeaderSize;
  const uint64_t blockBytes = compressed.size() - 4;
  if (size.streamSize > kMaxInflationRatio * blockBytes) {
    return fail("the compressed file declares " + std::to_string(size.declared) +
                " bytes uncompressed, more than its " + std::to_string(blockBytes) +
                " bytes of compressed blocks can hold");
  }
  size.limit = size.streamSize + kBinaryHeaderSize;
  return true;
}

// The check after the last block: the blocks' `inflated` bytes must fill the token stream.
bool CheckStreamFilled(const DeclaredSize& size, uint64_t inflated, size_t end, BlockProblem& problem) {
  if (inflated >= size.streamSize) {
    return true;
  }
  problem.offset = FileOffset(end);
  problem.message = "the compressed data end after " + std::to_string(inflated) +
                    " bytes of tokens; the file declares " + std::to_string(size.declared) +
                    " bytes uncompressed, " + std::to_string(size.streamSize) + " of tokens";
  return false;
}

// Inflates the block whose header is at `pos` (checked, giving `header`) into the `header.inflatedSize`
// bytes at `out`, with the `dictionarySize` bytes of output before `out` as its dictionary. With all its
// input and room for its declared output, one call either ends the block's stream or stops for want of input
// or of room: each of those is a fault of the block.
bool InflateBlock(z_stream& z, std::string_view compressed, size_t pos, const BlockHeader& header,
                  const std::string& block, char* out, size_t dictionarySize, BlockProblem& problem) {
  const auto fail = [&](std::string message) {
    problem.offset = FileOffset(pos);
    problem.message = std::move(message);
    return false;
  };
  if (inflateReset(&z) != Z_OK) {
    return fail(block + " cannot be inflated");
  }
  if (dictionarySize > 0 && inflateSetDictionary(&z, reinterpret_cast<const Bytef*>(out - dictionarySize),
                                                 static_cast<uInt>(dictionarySize)) != Z_OK) {
    return fail(block + " cannot be inflated");
  }
  const uint16_t inflatedSize = header.inflatedSize;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data() + pos + kBlockHeaderSize));
  z.avail_in = static_cast<uInt>(header.deflateSize);
  z.next_out = reinterpret_cast<Bytef*>(out);
  z.avail_out = inflatedSize;
  const int status = inflate(&z, Z_FINISH);
  const size_t produced = inflatedSize - z.avail_out;
  if (status == Z_DATA_ERROR || status == Z_NEED_DICT || status == Z_MEM_ERROR) {
    const char* reason = z.msg != nullptr ? z.msg : "its data are not deflate data";
    return fail(block + " does not inflate: " + reason);
  }
  if (status != Z_STREAM_END) {
    if (z.avail_out == 0) {
      return fail(block + " inflates to more than the " + std::to_string(inflatedSize) +
                  " bytes its header declares");
    }
    return fail(block + " ends before its deflate data do");
  }
  if (produced != inflatedSize) {
    return fail(block + " inflates to " + std::to_string(produced) + " bytes; its header declares " +
                std::to_string(inflatedSize));
  }
  return true;
}

std::string BlockName(int blockNumber) {
  return "compressed block " + std::to_string(blockNumber);
}

}  // namespace

bool InflateMsZip(std::string_view compressed, std::vector<char>& out, BinaryError& error) {
  out.clear();
  BlockProblem problem;
  const auto fail = [&]() {
    error.offset = problem.offset;
    error.message = std::move(problem.message);
    return false;
  };
  DeclaredSize size;
  if (!ReadDeclaredSize(compressed, size, problem)) {
    return fail();
  }
  out.reserve(static_cast<size_t>(size.streamSize));
  Inflater inflater;
  if (!inflater.ready()) {
    problem = {FileOffset(0), "the compressed data cannot be inflated: out of memory"};
    return fail();
  }
  size_t pos = 4;
  for (int blockNumber = 1; pos < compressed.size(); ++blockNumber) {
    const std::string block = BlockName(blockNumber);
    BlockHeader header;
    if (!CheckBlockHeader(compressed, pos, block, out.size(), size.limit, size.declared, header, problem)) {
      return fail();
    }
    const size_t start = out.size();
    out.resize(start + header.inflatedSize);
    if (!InflateBlock(inflater.stream(), compressed, pos, header, block, out.data() + start,
                      std::min(start, kWindowSize), problem)) {
      return fail();
    }
    pos += kBlockHeaderSize + header.deflateSize;
  }
  return CheckStreamFilled(size, out.size(), pos, problem) || fail();
}

// The stream's raw inflate state, freed however the read ends.
struct MsZipStream::Inflater {
  quelvar::Inflater state;
};

MsZipStream::MsZipStream() = default;
MsZipStream::~MsZipStream() = default;

bool MsZipStream::Fail(uint64_t offset, std::string message) {
  failed_ = true;
  error_.offset = offset;
  error_.message = std::move(message);
  return false;
}

bool MsZipStream::Open(std::string_view compressed, uint64_t maxInflated, BinaryError& error) {
  compressed_ = compressed;
  const auto fail = [&](uint64_t offset, std::string message) {
    Fail(offset, std::move(message));
    error = error_;
    return false;
  };
  BlockProblem problem;
  DeclaredSize size;
  if (!ReadDeclaredSize(compressed, size, problem)) {
    return fail(problem.offset, std::move(problem.message));
  }
  const uint32_t declared = size.declared;
  const uint64_t streamSize = size.streamSize;
  if (streamSize > maxInflated) {
    return fail(FileOffset(0), "the compressed file declares " + std::to_string(declared) +
                                   " bytes uncompressed, more than the limit of " +
                                   std::to_string(maxInflated) +
                                   " bytes on an inflated stream (--max-inflated raises it)");
  }
  const uint64_t limit = size.limit;

  // Every block's header, in the order and with the words of the whole inflation.
  uint64_t total = 0;
  size_t pos = 4;
  int blockNumber = 0;
  while (pos < compressed.size()) {
    ++blockNumber;
    const std::string block = BlockName(blockNumber);
    const uint64_t blockOffset = FileOffset(pos);
    BlockHeader header;
    if (!CheckBlockHeader(compressed, pos, block, total, limit, declared, header, problem)) {
      return fail(problem.offset, std::move(problem.message));
    }
    const uint16_t inflatedSize = header.inflatedSize;
    const size_t deflateSize = header.deflateSize;
    // The counts read from the stream are held to what the blocks declare; a block cannot hold more than
    // deflate can make of its bytes.
    if (inflatedSize > kMaxInflationRatio * deflateSize) {
      return fail(blockOffset, block + " declares " + std::to_string(inflatedSize) +
                                   " bytes inflated, more than its " + std::to_string(deflateSize) +
                                   " bytes of deflate data can hold");
    }
    total += inflatedSize;
    pos += kBlockHeaderSize + deflateSize;
  }
  if (!CheckStreamFilled(size, total, pos, problem)) {
    return fail(problem.offset, std::move(problem.message));
  }
  if (total > maxInflated) {
    return fail(FileOffset(0), "the compressed blocks inflate to " + std::to_string(total) +
                                   " bytes, more than the limit of " + std::to_string(maxInflated) +
                                   " bytes on an inflated stream (--max-inflated raises it)");
  }
  size_ = total;
  // Room for several blocks from the start, so that the bytes kept are moved once every few blocks, and even
  // an empty fetch has bytes to point at.
  capacity_ = 8 * kWindowSize;
  window_ = std::make_unique_for_overwrite<char[]>(capacity_);
  inflater_ = std::make_unique<Inflater>();
  if (!inflater_->state.ready()) {
    return fail(FileOffset(0), "the compressed data cannot be inflated: out of memory");
  }
  return true;
}

// Room for `more` bytes after the window's end. The bytes before the oldest one still needed go first, but
// the last kWindowSize bytes of output stay: the next block refers back into them.
void MsZipStream::MakeRoom(size_t more) {
  const uint64_t end = base_ + used_;
  const uint64_t dictionaryStart = end - std::min<uint64_t>(end, kWindowSize);
  const uint64_t keepFrom = std::min(std::max(keep_, base_), dictionaryStart);
  const auto drop = static_cast<size_t>(keepFrom - base_);
  if (drop > 0 && used_ + more > capacity_) {
    std::memmove(window_.get(), window_.get() + drop, used_ - drop);
    used_ -= drop;
    base_ = keepFrom;
    ++moves_;
  }
  if (used_ + more > capacity_) {
    const size_t capacity = std::max(used_ + more, 2 * capacity_);
    auto grown = std::make_unique_for_overwrite<char[]>(capacity);
    if (used_ > 0) {
      std::memcpy(grown.get(), window_.get(), used_);
    }
    window_ = std::move(grown);
    capacity_ = capacity;
    ++moves_;
  }
}

bool MsZipStream::InflateNext() {
  const size_t pos = nextBlockAt_;
  // The header was checked when the stream was opened.
  BlockHeader header;
  header.inflatedSize = ReadU16(compressed_.data() + pos);
  header.deflateSize = ReadU16(compressed_.data() + pos + 2) - 2u;
  const uint16_t inflatedSize = header.inflatedSize;
  const size_t deflateSize = header.deflateSize;
  MakeRoom(inflatedSize);
  BlockProblem problem;
  if (!InflateBlock(inflater_->state.stream(), compressed_, pos, header, BlockName(nextBlockNumber_),
                    window_.get() + used_, std::min(used_, kWindowSize), problem)) {
    return Fail(problem.offset, std::move(problem.message));
  }
  used_ += inflatedSize;
  largest_ = std::max(largest_, used_);
  nextBlockAt_ = pos + kBlockHeaderSize + deflateSize;
  ++nextBlockNumber_;
  return true;
}

const char* MsZipStream::Refill(uint64_t pos, size_t count) {
  if (failed_) {
    return nullptr;
  }
  // A reader asks only inside the stream and never for bytes it has released: a stream is read once.
  if (pos < base_ || pos + count > size_) {
    Fail(kBinaryHeaderSize + pos, "the inflated stream is read out of order at this byte");
    return nullptr;
  }
  while (base_ + used_ < pos + count) {
    if (!InflateNext()) {
      return nullptr;
    }
  }
  return window_.get() + (pos - base_);
}

bool MsZipStream::Finish() {
  if (failed_) {
    return false;
  }
  keep_ = size_;
  while (nextBlockAt_ < compressed_.size()) {
    if (!InflateNext()) {
      return false;
    }
  }
  return true;
}

}  // namespace quelvar
