#include "prepare/face_ordering.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

#include "scene/stx_frame.h"
#include "scene/stx_mesh.h"

namespace quelvar {
namespace {

// Below this many distinct indexes the records of smaller value are counted with a bitmap (see
// CountSmallerBefore).
constexpr int32_t kBitmapValueLimit = 1024;
// See PlaceRecordsOfOneValue.
constexpr int64_t kQueueMovesPerStep = 8;

// The faces are put in the order an exchange sort gives them: pass i walks positions i+1..n-1 and exchanges
// position i with every position j whose index is strictly smaller than the one at i by then. That sort takes
// n(n-1)/2 comparisons, seconds for a mesh of 100,000 faces, so its result is worked out instead:
//
// In pass i the exchanges rotate the records at the successive strict running minima of positions i..n-1:
// each moves to the next one's place, and the first record of the smallest index to position i. Seen from one
// index value v, with "smaller" for the records of smaller indexes, every pass puts one smaller record in
// place, and when the first record of value v or smaller (from position i on) is of value v, v's first record
// moves to the place of the first smaller record, behind v's other records before it. So v's records come out
// in the order of a queue that receives them in position order, where each smaller record met after the queue
// has its first record moves the front record to the back. Records of equal indexes are never exchanged
// directly, which is why equal neighbours keep their order, but a record carried along a pass can pass others
// of its index: for 1, 1, 0 the faces come out third, second, first.

// Gives each value its rank among the distinct values (0 for the smallest) and returns how many there are.
int32_t RankValues(const int32_t* values, int32_t count, std::vector<int32_t>& rank) {
  const auto [low, high] = std::minmax_element(values, values + count);
  const int64_t range = int64_t{*high} - int64_t{*low} + 1;
  rank.resize(static_cast<size_t>(count));
  if (range <= 2 * int64_t{count} + 64) {
    // Material indexes lie close together: rank them through a table of the values present.
    std::vector<int32_t> rankOf(static_cast<size_t>(range), 0);
    for (int32_t p = 0; p < count; ++p) {
      rankOf[static_cast<size_t>(int64_t{values[p]} - *low)] = 1;
    }
    int32_t distinct = 0;
    for (int32_t& entry : rankOf) {
      const int32_t present = entry;
      entry = distinct;
      distinct += present;
    }
    for (int32_t p = 0; p < count; ++p) {
      rank[p] = rankOf[static_cast<size_t>(int64_t{values[p]} - *low)];
    }
    return distinct;
  }
  std::vector<int32_t> sorted(values, values + count);
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  for (int32_t p = 0; p < count; ++p) {
    rank[p] =
        static_cast<int32_t>(std::lower_bound(sorted.begin(), sorted.end(), values[p]) - sorted.begin());
  }
  return static_cast<int32_t>(sorted.size());
}

// The 0-based place of the (k+1)-th free slot in a Fenwick tree of free slots 1..size; `highBit` is the
// largest power of two not above size.
int32_t FindFreeSlot(const std::vector<int32_t>& tree, int32_t size, int32_t highBit, int32_t k) {
  int32_t at = 0;
  int32_t remaining = k + 1;
  for (int32_t step = highBit; step > 0; step >>= 1) {
    if (at + step <= size && tree[at + step] < remaining) {
      at += step;
      remaining -= tree[at];
    }
  }
  return at;
}

// Working space of the ordering, kept from one index value to the next.
struct Workspace {
  std::vector<int32_t> turns;
  std::vector<int32_t> queue;
  std::vector<int32_t> tree;
};

// Gives the records of one index value, at `positions` (ascending), their destinations in the queue's order,
// from `start` on. `smallerBefore[p]` counts the smaller records before position p, `smallerTotal` all of
// them.
void PlaceRecordsOfOneValue(const int32_t* positions, int32_t count,
                            const std::vector<int32_t>& smallerBefore, int32_t smallerTotal, int32_t start,
                            int32_t* destination, Workspace& work) {
  // turns[j]: how often the queue turns between receiving record j - 1 and record j (turns[count] after the
  // last), each turn moving the front record to the back. Smaller records met before the first record of the
  // value find the queue empty and change nothing. A queue of length L turned t times is turned t mod L.
  std::vector<int32_t>& turns = work.turns;
  turns.resize(static_cast<size_t>(count) + 1);
  turns[0] = 0;
  int64_t moves = 0;
  for (int32_t j = 1; j <= count; ++j) {
    const int32_t smaller = j < count ? smallerBefore[positions[j]] : smallerTotal;
    const int32_t t = smaller - smallerBefore[positions[j - 1]];
    turns[j] = t < j ? t : t % j;
    moves += turns[j];
  }
  int32_t logCount = 1;
  while ((int64_t{1} << logCount) < count) {
    ++logCount;
  }
  // A move of the queue costs a copy, a record placed through the ring below some log(count) steps that the
  // processor cannot predict; the queue is kept unless its moves are very many.
  if (moves <= kQueueMovesPerStep * int64_t{count} * logCount) {
    // The queue itself, in a buffer where turning copies the front records behind the back. They are copied
    // in blocks of eight, whatever is copied past the new back being overwritten later or never read; what
    // is copied lies before the back (a queue turns fewer times than its length), so no copied entry has been
    // overwritten first.
    constexpr int32_t kBlock = 8;
    work.queue.resize(static_cast<size_t>(count + moves + kBlock));
    int32_t* queue = work.queue.data();
    int64_t head = 0;
    int64_t tail = 0;
    for (int32_t j = 0; j <= count; ++j) {
      for (int32_t i = 0; i < turns[j]; i += kBlock) {
        int32_t block[kBlock];
        std::copy(queue + head + i, queue + head + i + kBlock, block);
        std::copy(block, block + kBlock, queue + tail + i);
      }
      head += turns[j];
      tail += turns[j];
      if (j < count) {
        queue[tail++] = positions[j];
      }
    }
    for (int32_t k = 0; k < count; ++k) {
      destination[queue[head + k]] = start + k;
    }
    return;
  }
  // The queue as a ring with a front, where receiving a record inserts it just before the front and a turn
  // moves the front on by one. The place each record has in the ring at the end follows from the insertion
  // indexes, last record first: the last one keeps its index, each earlier one takes the free place of its
  // index among those the later ones left (found in a Fenwick tree of free places).
  int64_t front = 0;
  for (int32_t j = 1; j < count; ++j) {
    front = (front + turns[j]) % j;
    turns[j] = static_cast<int32_t>(front);  // now the insertion index of record j
    ++front;
  }
  front = (front + turns[count]) % count;
  std::vector<int32_t>& tree = work.tree;
  tree.assign(static_cast<size_t>(count) + 1, 0);
  for (int32_t i = 1; i <= count; ++i) {
    tree[i] = i & -i;
  }
  const int32_t highBit = int32_t{1} << (logCount - ((int64_t{1} << logCount) > count ? 1 : 0));
  for (int32_t j = count - 1; j >= 0; --j) {
    const int32_t slot = FindFreeSlot(tree, count, highBit, turns[j]);
    for (int32_t i = slot + 1; i <= count; i += i & -i) {
      --tree[i];
    }
    destination[positions[j]] = start + static_cast<int32_t>((slot - front + count) % count);
  }
}

// smallerBefore[p]: the records of smaller value before position p. With few distinct values, a bitmap of
// the positions of the values done so far answers each record with one population count; otherwise a Fenwick
// tree over the ranks, filled in position order.
std::vector<int32_t> CountSmallerBefore(const std::vector<int32_t>& rank, int32_t distinct,
                                        const std::vector<int32_t>& start,
                                        const std::vector<int32_t>& byValue) {
  const auto count = static_cast<int32_t>(rank.size());
  std::vector<int32_t> smallerBefore(static_cast<size_t>(count));
  if (distinct <= kBitmapValueLimit) {
    const size_t words = static_cast<size_t>(count) / 64 + 1;
    std::vector<uint64_t> done(words, 0);
    std::vector<int32_t> doneBefore(words, 0);  // set bits in the words before each word
    for (int32_t r = 0; r < distinct; ++r) {
      for (int32_t k = start[r]; k < start[r + 1]; ++k) {
        const auto p = static_cast<uint32_t>(byValue[k]);
        const uint64_t below = done[p / 64] & ((uint64_t{1} << (p % 64)) - 1);
        smallerBefore[p] = doneBefore[p / 64] + std::popcount(below);
      }
      for (int32_t k = start[r]; k < start[r + 1]; ++k) {
        const auto p = static_cast<uint32_t>(byValue[k]);
        done[p / 64] |= uint64_t{1} << (p % 64);
      }
      int32_t total = 0;
      for (size_t w = 0; w < words; ++w) {
        doneBefore[w] = total;
        total += std::popcount(done[w]);
      }
    }
    return smallerBefore;
  }
  std::vector<int32_t> seen(static_cast<size_t>(distinct) + 1, 0);
  for (int32_t p = 0; p < count; ++p) {
    int32_t smaller = 0;
    for (int32_t i = rank[p]; i > 0; i &= i - 1) {
      smaller += seen[i];
    }
    smallerBefore[p] = smaller;
    for (int32_t i = rank[p] + 1; i <= distinct; i += i & -i) {
      ++seen[i];
    }
  }
  return smallerBefore;
}

// Where the exchange sort takes each record: destination[p] is the position the record at p ends at.
std::vector<int32_t> ExchangeSortDestinations(const int32_t* values, int32_t count) {
  std::vector<int32_t> rank;
  const int32_t distinct = RankValues(values, count, rank);
  // start[r]: the number of records with a smaller value than rank r, where rank r's records begin.
  std::vector<int32_t> start(static_cast<size_t>(distinct) + 1, 0);
  for (int32_t p = 0; p < count; ++p) {
    ++start[rank[p] + 1];
  }
  for (int32_t r = 0; r < distinct; ++r) {
    start[r + 1] += start[r];
  }
  // The positions of each value, ascending.
  std::vector<int32_t> byValue(static_cast<size_t>(count));
  {
    std::vector<int32_t> next(start.begin(), start.end() - 1);
    for (int32_t p = 0; p < count; ++p) {
      byValue[next[rank[p]]++] = p;
    }
  }
  const std::vector<int32_t> smallerBefore = CountSmallerBefore(rank, distinct, start, byValue);
  std::vector<int32_t> destination(static_cast<size_t>(count));
  Workspace work;
  for (int32_t r = 0; r < distinct; ++r) {
    PlaceRecordsOfOneValue(byValue.data() + start[r], start[r + 1] - start[r], smallerBefore, start[r],
                           start[r], destination.data(), work);
  }
  return destination;
}

}  // namespace

void SortMeshFacesByMaterial(stXMesh* mesh) {
  if (mesh == nullptr || mesh->materialList == nullptr || mesh->materialList->numFaceIndexes <= 0) {
    return;
  }
  stXMaterialList& list = *mesh->materialList;
  int32_t* index = list.faceIndexes.get();
  // The list never holds more entries than the mesh has faces after a load; bound the exchanges by both
  // anyway.
  const int32_t count = list.numFaceIndexes < mesh->numFaces ? list.numFaceIndexes : mesh->numFaces;
  if (count < 2 || std::is_sorted(index, index + count)) {
    return;  // ascending already: the exchange sort would exchange nothing
  }
  const std::vector<int32_t> destination = ExchangeSortDestinations(index, count);
  stXFace* faces = mesh->faces.get();
  const std::vector<stXFace> heldFaces(faces, faces + count);
  const std::vector<int32_t> heldIndex(index, index + count);
  for (int32_t p = 0; p < count; ++p) {
    faces[destination[p]] = heldFaces[p];
    index[destination[p]] = heldIndex[p];
  }
}

void SortFacesByMaterial(stXBase* node) {
  if (node == nullptr) {
    return;
  }
  if (node->GetTypeId() == kTypeIdMesh) {
    SortMeshFacesByMaterial(static_cast<stXMesh*>(node));
    return;
  }
  if (node->GetTypeId() != kTypeIdFrame) {
    return;
  }
  // Depth-first with an explicit stack of sibling chains still to visit, so the tree's depth costs no stack.
  std::vector<stXFrame*> chains{static_cast<stXFrame*>(node)};
  while (!chains.empty()) {
    stXFrame* frame = chains.back();
    chains.pop_back();
    for (; frame != nullptr; frame = frame->next) {
      for (stXMesh* mesh = frame->firstMesh; mesh != nullptr; mesh = mesh->next) {
        SortMeshFacesByMaterial(mesh);
      }
      if (frame->firstChild != nullptr) {
        chains.push_back(frame->firstChild);
      }
    }
  }
}

}  // namespace quelvar
