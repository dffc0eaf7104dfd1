// What the scene drawing works with besides the scene: the tables of a scene (bones by name, materials by
// number, and for every mesh what its draw needs that never moves), built once per load, and the scratch
// memory the draws of a frame work in. The caller owns both (the application state keeps them for the whole
// run) and hands them to every draw, so drawing a frame of a loaded scene allocates nothing and computes
// only what moves: the positions and the turned normals.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/matrix.h"
#include "pose/skinning.h"
#include "render/draw_vertex.h"
#include "scene/mesh_drawn.h"

namespace quelvar {

class stXFile;
class stXFrame;
class stXMaterial;
class stXMesh;
struct stXSkinWeights;

// What the draw of one mesh keeps from frame to frame: what depends on the mesh's records and the scene's
// bones by name alone. Built for a mesh whose vertex and face arrays are there and whose normals, when it
// has any, come for every face (BuildMeshDrawCache, mesh_steps.h); for `numVertices` and `numFaces`.
struct MeshDrawCache {
  int32_t numVertices = 0;
  int32_t numFaces = 0;
  // The other counts and lists the answer below depends on, as they were when the cache was built.
  int32_t numTexCoords = 0;
  int32_t numFaceNormals = 0;
  int32_t numFaceIndexes = -1;  // of the material list; -1 without one
  const stXSkinWeights* skinWeights = nullptr;
  MeshDrawn drawn;                // whether the drawing draws the mesh, and where it stops if not
  bool indicesInside = false;     // every face corner names one of the mesh's vertices
  bool finitePositions = false;   // no vertex position is infinite or NaN
  std::vector<uint32_t> indices;  // 3 x numFaces: the index list the device reads, in face order
  std::vector<Vector3> normals;   // numVertices: the averaged corner normals (zero without normals)
  MeshSkin skin;                  // the influences of the vertices (empty for a mesh without skin weights)

  // Bytes held by the arrays.
  size_t Bytes() const;
};

// The scene's frames by name, its materials by number, and what the draw of each of its meshes keeps from
// frame to frame (MeshDrawCache). The tables point into the scene: build them again after every load and
// after any change to the scene's frame tree, frame names, material list or meshes (a mesh whose counts
// changed is drawn from a cache made anew at each draw, but other changes to it are not seen).
class DrawTables {
 public:
  // Fills the tables from `scene`, keeping the memory of earlier builds of the bone and material tables;
  // the meshes' caches are made anew (averaging every mesh's normals once). With `generateNormals` (Studio
  // draws so), every mesh without normals, or with a normal that is not finite, also gets a copy that Studio
  // draws in its place, with normals made from its faces (MakeMeshWithNormals), and its cache.
  void Build(const stXFile& scene, bool generateNormals = false);

  // Whether the last Build made the copies with normals.
  bool GeneratedNormals() const { return generateNormals_; }

  // The copy of `mesh` with made normals, when the last Build made one; null otherwise.
  const stXMesh* FindMeshWithNormals(const stXMesh& mesh) const;

  // Whether the scene has materials and every one of them has alpha 0.
  bool AllMaterialsTransparent() const { return allMaterialsTransparent_; }

  // Whether Studio draws `mesh` (a mesh of the scene, or its copy with made normals) with its vertex colours:
  // it has them, and one of them is not all zero (exporters write zeros in every channel, alpha included,
  // for a mesh without colours, which would otherwise be drawn black).
  bool DrawsVertexColors(const stXMesh& mesh) const { return colored_.count(&mesh) != 0; }

  // The scene's bones by name and materials by number (scene/mesh_drawn.h).
  const SceneLookup& Lookup() const { return lookup_; }
  const stXFrame* FindBone(const char* name) const { return lookup_.FindBone(name); }
  const stXMaterial* FindMaterial(int32_t index) const { return lookup_.FindMaterial(index); }
  int32_t MaxMaterialNumber() const { return lookup_.MaxMaterialNumber(); }

  // What the draw of `mesh` keeps, when the last Build made it for a mesh at this address with these
  // counts and lists; null otherwise (a mesh of another scene, one the cache cannot hold, or one changed
  // since).
  const MeshDrawCache* FindMeshCache(const stXMesh& mesh) const;

  // Bytes held by the caches of all meshes.
  size_t MeshCacheBytes() const;

 private:
  SceneLookup lookup_;
  std::unordered_map<const stXMesh*, MeshDrawCache> meshes_;
  std::unordered_map<const stXMesh*, std::unique_ptr<stXMesh>> withNormals_;
  bool generateNormals_ = false;
  bool allMaterialsTransparent_ = false;
  std::unordered_set<const stXMesh*> colored_;
};

// The arrays of one mesh's draw: the vertex stream, carved from a DrawScratch, and the index list of the
// mesh's cache.
struct MeshArrays {
  DrawVertex* vertices;     // numVertices: the vertex stream the device reads
  const uint32_t* indices;  // 3 x numFaces: the index list the device reads
};

// The scratch arrays of one frame's draw of a mesh. None is initialised; each step says which it writes.
struct MeshScratch {
  DrawVertex* vertices;  // numVertices: the vertex stream the device reads
  Matrix* combined;      // one per skin record found: its offset matrix times its bone's pose
};

// Working memory for the draws of a frame, in one block: grown when a mesh needs more than any mesh before
// it, never shrunk, freed with the object. The arrays of one draw stay valid until the next ForMesh. It also
// holds the cache of a mesh the tables have none for (drawn outside the frame path, or changed since the
// tables were built), made again at every draw of such a mesh in memory kept from the last.
class DrawScratch {
 public:
  // The arrays for a mesh of `numVertices` vertices with `numSkinRecords` skin records found (both at
  // least 0).
  MeshScratch ForMesh(int32_t numVertices, size_t numSkinRecords);

  // A stream of `numVertices` coloured vertices (not initialised), valid until the next call; kept from one
  // call to the next.
  ColoredVertex* Colored(int32_t numVertices) {
    if (colored_.size() < static_cast<size_t>(numVertices)) {
      colored_.resize(static_cast<size_t>(numVertices));
    }
    return colored_.data();
  }

  // The cache made for a mesh the tables have none for, and the corner counts its normals are averaged with.
  MeshDrawCache& Uncached() { return uncached_; }
  std::vector<int32_t>& CornerCounts() { return cornerCounts_; }

  // Bytes held now by the block.
  size_t Capacity() const { return capacity_; }

 private:
  static constexpr size_t kCacheLine = 64;
  struct Release {
    void operator()(std::byte* bytes) const { ::operator delete (bytes, std::align_val_t{kCacheLine}); }
  };
  std::unique_ptr<std::byte, Release> storage_;
  size_t capacity_ = 0;
  MeshDrawCache uncached_;
  std::vector<int32_t> cornerCounts_;
  std::vector<ColoredVertex> colored_;
};

}  // namespace quelvar
