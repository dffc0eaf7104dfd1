/*
 * Prepares what drawing needs and keeps it between frames. Build walks the scene once and makes a
 * cache per drawable mesh, plus a second mesh with made normals where one is wanted, which gets a
 * cache of its own. The Find methods look these up by mesh address and give null when there is no
 * usable entry. ForMesh lends out one reused block of memory for a mesh's vertices and skin
 * matrices.
 */
#include "render/draw_scratch.h"

#include <algorithm>
#include <new>

#include "made_normals.h"
#include "mesh_steps.h"
#include "scene/frame_walk.h"
#include "scene/stx_file.h"
#include "scene/stx_material.h"
#include "scene/stx_mesh.h"

namespace quelvar {
namespace {

template <typename T>
size_t BytesOf(const std::vector<T>& array) {
  // Capacity, not size, so that the sum counts the memory held, including room left over from
  // growth.
  return array.capacity() * sizeof(T);
}

}  // namespace

size_t MeshDrawCache::Bytes() const {
  return BytesOf(indices) + BytesOf(normals) + BytesOf(skin.records) + BytesOf(skin.influenceCounts) +
         BytesOf(skin.influences);
}

void DrawTables::Build(const stXFile& scene, bool generateNormals) {
  lookup_.Build(scene);
  // A scene without materials starts and stays false. Alphas 0 and 0 give true; 0 and 0.5 give
  // false, and no later material can turn it back.
  allMaterialsTransparent_ = scene.firstMaterial != nullptr;
  for (const stXMaterial* material = scene.firstMaterial; material != nullptr; material = material->next) {
    allMaterialsTransparent_ = allMaterialsTransparent_ && material->faceColor.a <= 0.0f;
  }
  // The meshes' caches last: their skin records take their bones from the lookup above.
  meshes_.clear();
  withNormals_.clear();
  colored_.clear();
  const auto noteColors = [this](const stXMesh& mesh) {
    if (mesh.vertexColors == nullptr) {
      return;
    }
    const ColorValue* colors = mesh.vertexColors.get();
    if (std::any_of(colors, colors + mesh.numVertices, [](const ColorValue& c) {
          return c.r != 0.0f || c.g != 0.0f || c.b != 0.0f || c.a != 0.0f;
        })) {
      colored_.insert(&mesh);
    }
  };
  generateNormals_ = generateNormals;
  std::vector<int32_t> cornerCounts;
  WalkMeshesInDrawingOrder(&scene.rootFrame, [&](const stXFrame&, const stXMesh& mesh) {
    if (HasVerticesAndFaces(mesh) && HasVertexAndFaceArrays(mesh) && NormalsFitFaces(mesh) &&
        meshes_.count(&mesh) == 0) {
      BuildMeshDrawCache(*this, mesh, meshes_[&mesh], cornerCounts);
      noteColors(mesh);
      // MakeMeshWithNormals reads positions by face index without checking them, so indicesInside
      // must be known first; the cache built just above supplies it.
      if (generateNormals && NeedsMadeNormals(mesh) && TexCoordsFitVertices(mesh) &&
          meshes_[&mesh].indicesInside) {
        std::unique_ptr<stXMesh> copy = MakeMeshWithNormals(mesh);
        // The copy's cache is keyed by the copy's own address. Moving the unique_ptr into
        // withNormals_ does not move the mesh, so the key still holds.
        BuildMeshDrawCache(*this, *copy, meshes_[copy.get()], cornerCounts);
        noteColors(*copy);
        withNormals_[&mesh] = std::move(copy);
      }
    }
  });
}

const stXMesh* DrawTables::FindMeshWithNormals(const stXMesh& mesh) const {
  const auto found = withNormals_.find(&mesh);
  return found != withNormals_.end() ? found->second.get() : nullptr;
}

const MeshDrawCache* DrawTables::FindMeshCache(const stXMesh& mesh) const {
  const auto found = meshes_.find(&mesh);
  if (found == meshes_.end()) {
    return nullptr;
  }
  const MeshDrawCache& cache = found->second;
  // A cache whose recorded counts or skin list head differ from the mesh's is treated as absent.
  // The -1 for a missing material list matches what BuildMeshDrawCache records.
  if (cache.numVertices != mesh.numVertices || cache.numFaces != mesh.numFaces ||
      cache.numTexCoords != mesh.numTexCoords || cache.numFaceNormals != mesh.numFaceNormals ||
      cache.numFaceIndexes != (mesh.materialList != nullptr ? mesh.materialList->numFaceIndexes : -1) ||
      cache.skinWeights != mesh.skinWeights) {
    return nullptr;
  }
  return &cache;
}

size_t DrawTables::MeshCacheBytes() const {
  size_t bytes = 0;
  for (const auto& [mesh, cache] : meshes_) {
    bytes += cache.Bytes();
  }
  return bytes;
}

MeshScratch DrawScratch::ForMesh(int32_t numVertices, size_t numSkinRecords) {
  const size_t vertexBytes = static_cast<size_t>(numVertices) * sizeof(DrawVertex);
  const size_t matrixBytes = numSkinRecords * sizeof(Matrix);
  const size_t total = vertexBytes + matrixBytes;
  // The block grows but does not shrink: after a mesh needing 5000 bytes, one needing 3000 reuses
  // it. Both arrays overlap those of the previous call, so one mesh must be finished before the
  // next asks.
  if (total > capacity_) {
    storage_.reset();  // the old block goes first: nothing in it is kept
    storage_.reset(static_cast<std::byte*>(::operator new (total, std::align_val_t{kCacheLine})));
    capacity_ = total;
  }
  // Objects of these implicit-lifetime types begin their lifetime in the storage as it is used. The
  // matrices start on a multiple of 4 bytes, which is all they need.
  std::byte* at = storage_.get();
  MeshScratch arrays{};
  arrays.vertices = reinterpret_cast<DrawVertex*>(at);
  at += vertexBytes;
  arrays.combined = reinterpret_cast<Matrix*>(at);
  return arrays;
}

}  // namespace quelvar
