// Face ordering by material: the exchange sort's order, faces and indexes moving together, the whole tree.
#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

#include "prepare/face_ordering.h"
#include "scene/stx_frame.h"
#include "scene/stx_mesh.h"

namespace quelvar {
namespace {

// A mesh whose face k has material index materials[k] and vertex indices (k, k, k), so a face can be traced.
std::unique_ptr<stXMesh> MeshWithMaterials(const std::vector<int32_t>& materials) {
  auto mesh = std::make_unique<stXMesh>();
  const auto count = static_cast<int32_t>(materials.size());
  mesh->numVertices = count;
  mesh->vertices = std::make_unique<Vector3[]>(materials.size());
  mesh->numFaces = count;
  mesh->faces = std::make_unique<stXFace[]>(materials.size());
  mesh->materialList = std::make_unique<stXMaterialList>();
  mesh->materialList->numMaterials = 3;
  mesh->materialList->numFaceIndexes = count;
  mesh->materialList->faceIndexes = std::make_unique<int32_t[]>(materials.size());
  for (int32_t k = 0; k < count; ++k) {
    mesh->faces[k].materialIndex = materials[k];
    mesh->faces[k].vertexIndex[0] = mesh->faces[k].vertexIndex[1] = mesh->faces[k].vertexIndex[2] = k;
    mesh->faces[k].normal[0].x = static_cast<float>(k);
    mesh->materialList->faceIndexes[k] = materials[k];
  }
  return mesh;
}

// The former positions of the faces, in their new order.
std::vector<int32_t> FormerPositions(const stXMesh& mesh) {
  std::vector<int32_t> positions;
  for (int32_t k = 0; k < mesh.numFaces; ++k) {
    positions.push_back(mesh.faces[k].vertexIndex[0]);
    EXPECT_EQ(mesh.faces[k].materialIndex, mesh.materialList->faceIndexes[k]);
    EXPECT_EQ(static_cast<float>(mesh.faces[k].vertexIndex[0]), mesh.faces[k].normal[0].x)
        << "whole records move";
  }
  return positions;
}

TEST(FaceOrdering, SortsByMaterialWithTheExchangeSortsOrder) {
  const struct {
    std::vector<int32_t> materials;
    std::vector<int32_t> formerPositions;
  } cases[] = {
      {{0, 1, 1, 2}, {0, 1, 2, 3}},        // already ascending: unchanged
      {{2, 0, 1}, {1, 2, 0}},              // each face follows its index
      {{1, 1, 0}, {2, 1, 0}},              // not stable
      {{0, 0, 0, 0}, {0, 1, 2, 3}},        // one material
      {{1, 0, 1, 0, 1}, {1, 3, 2, 0, 4}},  // worked by hand
  };
  for (const auto& c : cases) {
    auto mesh = MeshWithMaterials(c.materials);
    SortMeshFacesByMaterial(mesh.get());
    EXPECT_EQ(c.formerPositions, FormerPositions(*mesh));
  }
}

// The order of the literal exchange sort, as a model: pass i exchanges position i with every later position
// whose index is below the one at i.
std::vector<int32_t> ExchangeSortOrder(std::vector<int32_t> materials) {
  std::vector<int32_t> positions(materials.size());
  for (size_t k = 0; k < positions.size(); ++k) {
    positions[k] = static_cast<int32_t>(k);
  }
  for (size_t i = 0; i < materials.size(); ++i) {
    for (size_t j = i + 1; j < materials.size(); ++j) {
      if (materials[j] < materials[i]) {
        std::swap(materials[i], materials[j]);
        std::swap(positions[i], positions[j]);
      }
    }
  }
  return positions;
}

TEST(FaceOrdering, GivesTheExchangeSortsOrderForAnyIndexes) {
  std::mt19937 random(7);
  for (int round = 0; round < 400; ++round) {
    const int count = 1 + static_cast<int>(random() % 300);
    const int distinct = 1 + static_cast<int>(random() % (round % 2 == 0 ? 4 : 100));
    std::vector<int32_t> materials(static_cast<size_t>(count));
    for (int32_t& m : materials) {
      m = static_cast<int32_t>(random() % static_cast<unsigned>(distinct));
    }
    auto mesh = MeshWithMaterials(materials);
    SortMeshFacesByMaterial(mesh.get());
    ASSERT_EQ(ExchangeSortOrder(materials), FormerPositions(*mesh)) << "round " << round;
  }
}

TEST(FaceOrdering, LeavesMeshesWithoutFaceIndexesAlone) {
  auto mesh = MeshWithMaterials({2, 1, 0});
  mesh->materialList->numFaceIndexes = 0;
  SortMeshFacesByMaterial(mesh.get());
  EXPECT_EQ(2, mesh->faces[0].materialIndex);
  mesh->materialList.reset();
  SortMeshFacesByMaterial(mesh.get());
  EXPECT_EQ(2, mesh->faces[0].materialIndex);
  SortMeshFacesByMaterial(nullptr);
}

TEST(FaceOrdering, CoversEveryMeshOfTheTree) {
  stXFrame root;
  auto* child = new stXFrame;
  auto* grandchild = new stXFrame;
  auto* sibling = new stXFrame;
  root.AddChildFrame(child);
  root.AddChildFrame(sibling);
  child->AddChildFrame(grandchild);
  stXMesh* meshes[4] = {MeshWithMaterials({1, 0}).release(), MeshWithMaterials({1, 0}).release(),
                        MeshWithMaterials({1, 0}).release(), MeshWithMaterials({1, 0}).release()};
  root.AddMesh(meshes[0]);
  child->AddMesh(meshes[1]);
  grandchild->AddMesh(meshes[2]);
  sibling->AddMesh(meshes[3]);
  SortFacesByMaterial(&root);
  for (const stXMesh* mesh : meshes) {
    EXPECT_EQ(0, mesh->faces[0].materialIndex);
  }
  // A mesh alone can be given, too.
  auto alone = MeshWithMaterials({1, 0});
  SortFacesByMaterial(alone.get());
  EXPECT_EQ(0, alone->faces[0].materialIndex);
}

}  // namespace
}  // namespace quelvar
