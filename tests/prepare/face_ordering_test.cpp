// Face ordering by material: the exchange sort's order, faces and indexes moving together, the whole tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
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

// The exchange sort as the ordering is defined, pass by pass: the fast ordering must give exactly its result.
std::vector<int32_t> ExchangeSortedPositions(std::vector<int32_t> index) {
  std::vector<int32_t> positions(index.size());
  for (size_t k = 0; k < positions.size(); ++k) {
    positions[k] = static_cast<int32_t>(k);
  }
  const auto n = static_cast<int32_t>(index.size());
  for (int32_t i = 0; i < n; ++i) {
    for (int32_t j = i + 1; j < n; ++j) {
      if (index[j] < index[i]) {
        std::swap(index[i], index[j]);
        std::swap(positions[i], positions[j]);
      }
    }
  }
  return positions;
}

TEST(FaceOrdering, GivesTheExchangeSortsResultOnRandomInputs) {
  std::mt19937 random(20240611);
  constexpr int32_t kLowest = std::numeric_limits<int32_t>::min();
  constexpr int32_t kHighest = std::numeric_limits<int32_t>::max();
  int trials = 0;
  // Short arrays in great number, then a few long ones; each with few or many distinct values, negatives and
  // the extremes among them, in random, ascending, descending or runs order.
  for (const auto& [length, count] :
       {std::pair{12, 3000}, std::pair{60, 1500}, std::pair{400, 150}, std::pair{3000, 12}}) {
    for (int trial = 0; trial < count; ++trial, ++trials) {
      const int32_t n = std::uniform_int_distribution<int32_t>(0, length)(random);
      const int32_t spread = std::uniform_int_distribution<int32_t>(1, trial % 2 == 0 ? 4 : n + 1)(random);
      std::uniform_int_distribution<int32_t> value(-spread / 2, spread - spread / 2);
      std::vector<int32_t> materials(static_cast<size_t>(n));
      for (int32_t& m : materials) {
        const int pick = std::uniform_int_distribution<int>(0, 49)(random);
        m = pick == 0 ? kLowest : pick == 1 ? kHighest : value(random);
      }
      switch (trial % 6) {
        case 1:
          std::sort(materials.begin(), materials.end());
          break;
        case 2:
          std::sort(materials.begin(), materials.end(), std::greater<>());
          break;
        case 3:  // runs of one value, as exporters write faces
          for (int32_t k = 1; k < n; ++k) {
            if (std::uniform_int_distribution<int>(0, 7)(random) != 0) {
              materials[k] = materials[k - 1];
            }
          }
          break;
        case 4:  // a rare value between long stretches of smaller ones
          for (int32_t& m : materials) {
            m = std::uniform_int_distribution<int>(0, 39)(random) == 0 ? 7 : m % 7;
          }
          break;
        default:
          break;
      }
      auto mesh = MeshWithMaterials(materials);
      SortMeshFacesByMaterial(mesh.get());
      ASSERT_EQ(ExchangeSortedPositions(materials), FormerPositions(*mesh)) << "trial " << trials;
    }
  }
}

TEST(FaceOrdering, GivesTheExchangeSortsResultWhenEqualRecordsAreCarriedFarAndOften) {
  // Each record of material 1 is followed by one more 0 than the one before it, so every pass that meets a 1
  // carries it behind nearly all the others: the most reordering a value's records can see.
  std::vector<int32_t> materials;
  for (int32_t j = 0; j < 128; ++j) {
    materials.push_back(1);
    materials.insert(materials.end(), static_cast<size_t>(j), 0);
  }
  materials.push_back(2);
  materials.insert(materials.begin() + 5, {2, -1});
  auto mesh = MeshWithMaterials(materials);
  SortMeshFacesByMaterial(mesh.get());
  EXPECT_EQ(ExchangeSortedPositions(materials), FormerPositions(*mesh));
}

TEST(FaceOrdering, SortsOnlyAsManyFacesAsTheListAndTheMeshBothHold) {
  auto mesh = MeshWithMaterials({3, 2, 1, 0});
  mesh->materialList->numFaceIndexes = 3;
  SortMeshFacesByMaterial(mesh.get());
  EXPECT_EQ((std::vector<int32_t>{2, 1, 0, 3}), FormerPositions(*mesh));
  mesh = MeshWithMaterials({3, 2, 1, 0});
  mesh->numFaces = 2;
  SortMeshFacesByMaterial(mesh.get());
  EXPECT_EQ(1, mesh->faces[0].vertexIndex[0]);
  EXPECT_EQ(0, mesh->faces[1].vertexIndex[0]);
  EXPECT_EQ(2, mesh->faces[2].vertexIndex[0]);
  EXPECT_EQ(1, mesh->materialList->faceIndexes[2]);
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
