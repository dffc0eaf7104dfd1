#include "prepare/face_ordering.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

#include "scene/stx_frame.h"
#include "scene/stx_mesh.h"

namespace quelvar {
namespace {

// A heap of positions whose top is the smallest.
using PositionHeap = std::vector<int32_t>;

int32_t Top(const PositionHeap& heap) {
  return heap.front();
}

// Replaces the top by `position` and lets it sink to its place; a position just after the old top stops
// early.
void ReplaceTop(PositionHeap& heap, int32_t position) {
  const size_t size = heap.size();
  size_t hole = 0;
  for (;;) {
    size_t child = 2 * hole + 1;
    if (child >= size) {
      break;
    }
    if (child + 1 < size && heap[child + 1] < heap[child]) {
      ++child;
    }
    if (heap[child] >= position) {
      break;
    }
    heap[hole] = heap[child];
    hole = child;
  }
  heap[hole] = position;
}

void Push(PositionHeap& heap, int32_t position) {
  heap.push_back(position);
  std::push_heap(heap.begin(), heap.end(), std::greater<>());
}

void Pop(PositionHeap& heap) {
  const int32_t last = heap.back();
  heap.pop_back();
  if (!heap.empty()) {
    ReplaceTop(heap, last);
  }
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

  // The order is that of an exchange sort: pass i compares position i with every later position j in turn
  // and exchanges the two whenever index[j] < index[i]. It is not stable: for 1, 1, 0 the faces come out
  // third, second, first. Done literally that costs n(n-1)/2 comparisons, seconds for one large mesh, so the
  // passes are replayed from what decides them. The positions pass i exchanges with are, in order, the first
  // later position whose index is below the one at i, then the first after that whose index is below that
  // one's, and so on down to the first position of the smallest index left. Knowing the first position of
  // every distinct index after i, one scan of the indexes smaller than the one at i gives that chain. A pass
  // costs the number of distinct indexes plus a heap step per exchange; after a load a mesh has at most 100
  // distinct indexes, since face material numbers stay below 100. The exchanges, and so the order, are
  // exactly those of the literal sort.
  std::vector<int32_t> distinct(index, index + count);
  std::sort(distinct.begin(), distinct.end());
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  if (distinct.size() < 2) {
    return;  // one index: nothing is ever exchanged
  }
  // rank[p]: the index at position p as its place among the distinct indexes; positions[r]: the positions not
  // yet passed that hold rank r, the next one on top; face[p]: the number of the face now at position p.
  std::vector<int32_t> rank(static_cast<size_t>(count));
  std::vector<PositionHeap> positions(distinct.size());
  std::vector<int32_t> face(static_cast<size_t>(count));
  for (int32_t p = 0; p < count; ++p) {
    rank[p] =
        static_cast<int32_t>(std::lower_bound(distinct.begin(), distinct.end(), index[p]) - distinct.begin());
    positions[rank[p]].push_back(p);  // ascending, so already a heap
    face[p] = p;
  }
  std::vector<int32_t> chain;
  chain.reserve(distinct.size());
  bool moved = false;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t here = rank[i];
    Pop(positions[here]);  // i itself is on top
    // The smaller ranks whose next position comes before that of every rank below them: from the largest of
    // them down, their positions are the ones this pass exchanges with, in order.
    chain.clear();
    int32_t earliest = std::numeric_limits<int32_t>::max();
    for (int32_t r = 0; r < here; ++r) {
      if (!positions[r].empty() && Top(positions[r]) < earliest) {
        earliest = Top(positions[r]);
        chain.push_back(r);
      }
    }
    if (chain.empty()) {
      continue;  // nothing smaller after i: the pass exchanges nothing
    }
    moved = true;
    // Each exchange leaves the carried face at the exchanged position and carries on the smaller one found
    // there; the last one carried, of the smallest index, stays at i.
    int32_t carriedFace = face[i];
    int32_t carriedRank = here;
    for (auto r = chain.rbegin(); r != chain.rend(); ++r) {
      const int32_t j = Top(positions[*r]);
      if (carriedRank == here) {
        Push(positions[here], j);  // the face from i: its position was taken off at the start of the pass
      } else {
        ReplaceTop(positions[carriedRank], j);  // its top was the carried face's former position
      }
      std::swap(carriedFace, face[j]);
      rank[j] = carriedRank;
      carriedRank = *r;
    }
    Pop(positions[carriedRank]);
    face[i] = carriedFace;
    rank[i] = carriedRank;
  }
  if (moved) {
    std::vector<stXFace> original(mesh->faces.get(), mesh->faces.get() + count);
    for (int32_t p = 0; p < count; ++p) {
      mesh->faces[p] = original[face[p]];
      index[p] = distinct[rank[p]];
    }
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
