#include "render/draw_scratch.h"

#include <new>

#include "scene/stx_file.h"
#include "scene/stx_material.h"

namespace quelvar {
namespace {

size_t CountFrames(const stXFrame* first) {
  size_t count = 0;
  for (const stXFrame* f = first; f != nullptr; f = f->next) {
    count += 1 + CountFrames(f->firstChild);
  }
  return count;
}

// In the order of the search by name: a frame's children before the frame, so the table keeps the frame the
// search would find first.
void AddChain(NameTable<const stXFrame>& table, const stXFrame* first) {
  for (const stXFrame* f = first; f != nullptr; f = f->next) {
    AddChain(table, f->firstChild);
    table.Insert(f->name, f);
  }
}

}  // namespace

void DrawTables::Build(const stXFile& scene) {
  bones_.Reset(CountFrames(&scene.rootFrame));
  AddChain(bones_, &scene.rootFrame);
  maxMaterialNumber_ = MaxDrawnMaterialNumber(scene.extendedReading, scene.MaterialCount());
  materials_.assign(static_cast<size_t>(scene.MaterialCount()), nullptr);
  for (const stXMaterial* material = scene.firstMaterial; material != nullptr; material = material->next) {
    const int32_t index = material->index;
    if (index >= 0 && static_cast<size_t>(index) < materials_.size() && materials_[index] == nullptr) {
      materials_[index] = material;
    }
  }
}

MeshArrays DrawScratch::ForMesh(int32_t numVertices, int32_t numFaces) {
  const auto n = static_cast<size_t>(numVertices);
  const size_t skinBytes = n * sizeof(SkinVertex);
  const size_t vertexBytes = n * sizeof(DrawVertex);
  const size_t indexBytes = 3 * static_cast<size_t>(numFaces) * sizeof(uint32_t);
  const size_t normalBytes = n * sizeof(Vector3);
  const size_t countBytes = n * sizeof(int32_t);
  const size_t total = skinBytes + vertexBytes + indexBytes + normalBytes + countBytes;
  if (total > capacity_) {
    storage_.reset();  // the old block goes first: nothing in it is kept
    storage_.reset(static_cast<std::byte*>(::operator new (total, std::align_val_t{kCacheLine})));
    capacity_ = total;
  }
  // Objects of these implicit-lifetime types begin their lifetime in the storage as it is used. Every array
  // after the skin records starts on a multiple of 4 bytes, which is all their types need.
  std::byte* at = storage_.get();
  MeshArrays arrays{};
  arrays.skin = reinterpret_cast<SkinVertex*>(at);
  at += skinBytes;
  arrays.vertices = reinterpret_cast<DrawVertex*>(at);
  at += vertexBytes;
  arrays.indices = reinterpret_cast<uint32_t*>(at);
  at += indexBytes;
  arrays.normals = reinterpret_cast<Vector3*>(at);
  at += normalBytes;
  arrays.cornerCounts = reinterpret_cast<int32_t*>(at);
  return arrays;
}

}  // namespace quelvar
