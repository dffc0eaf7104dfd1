// What the scene drawing works with besides the scene: the lookup tables of a scene (bones by name, materials
// by number), built once per load, and the scratch memory the draws of a frame work in. The caller owns both
// (the application state keeps them for the whole run) and hands them to every draw, so drawing a frame of a
// loaded scene allocates nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/matrix.h"
#include "pose/name_table.h"
#include "render/draw_vertex.h"
#include "scene/drawing_limits.h"

namespace quelvar {

class stXFile;
class stXFrame;
class stXMaterial;

// The scene's frames by name and its materials by number. The tables point into the scene: build them again
// after every load and after any change to the scene's frame tree, frame names or material list.
class DrawTables {
 public:
  // Fills the tables from `scene`, keeping the memory of earlier builds.
  void Build(const stXFile& scene);

  // The frame named exactly `name` that a search from the root frame finds first (a frame's children before
  // the frame, its subtree before its later siblings); null for none or before the first Build.
  const stXFrame* FindBone(const char* name) const { return bones_.Find(name); }

  // The first material of the scene's list numbered `index`; null for none. Materials are numbered with their
  // position on the list, so a number beyond the list's length has none.
  const stXMaterial* FindMaterial(int32_t index) const {
    return index >= 0 && static_cast<size_t>(index) < materials_.size() ? materials_[index] : nullptr;
  }

  // The highest face material number drawn (MaxDrawnMaterialNumber of the scene's reading and materials).
  int32_t MaxMaterialNumber() const { return maxMaterialNumber_; }

 private:
  NameTable<const stXFrame> bones_;
  std::vector<const stXMaterial*> materials_;  // by number; null where no material carries the number
  int32_t maxMaterialNumber_ = kMaxDrawnMaterialNumber;
};

// The arrays of one mesh's draw, carved from a DrawScratch for numVertices vertices and numFaces faces. None
// is initialised; each step of the drawing says which it writes.
struct MeshArrays {
  SkinVertex* skin;       // numVertices: the vertices being skinned
  DrawVertex* vertices;   // numVertices: the vertex stream the device reads
  uint32_t* indices;      // 3 x numFaces: the index list the device reads
  Vector3* normals;       // numVertices: the averaged corner normals
  int32_t* cornerCounts;  // numVertices: corners naming each vertex, while the normals are averaged
};

// Working memory for the draws of a frame, in one block: grown when a mesh needs more than any mesh before
// it, never shrunk, freed with the object. The arrays of one draw stay valid until the next ForMesh.
class DrawScratch {
 public:
  // The arrays for a mesh of `numVertices` vertices and `numFaces` faces (both at least 0). The skin records
  // start on a cache line, so none of them straddles two.
  MeshArrays ForMesh(int32_t numVertices, int32_t numFaces);

  // Bytes held now.
  size_t Capacity() const { return capacity_; }

 private:
  static constexpr size_t kCacheLine = 64;
  struct Release {
    void operator()(std::byte* bytes) const { ::operator delete (bytes, std::align_val_t{kCacheLine}); }
  };
  std::unique_ptr<std::byte, Release> storage_;
  size_t capacity_ = 0;
};

}  // namespace quelvar
