// CPU skinning: the reference (influences in slots, then their blend with the weights as stored) and the
// product's one skinning (BuildMeshSkin, ComputeSkinMatrices, BlendVertex), which the drawing and the
// framing share and which must give what the reference gives, bit for bit; finding bones by name.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "pose/skinning.h"
#include "render/draw_scratch.h"
#include "render/draw_vertex.h"
#include "scene/mesh_drawn.h"
#include "scene/stx_file.h"
#include "scene/stx_mesh.h"
#include "support/matrices.h"
#include "support/reference_skinning.h"

namespace quelvar {
namespace {

using testing::ApplySkinWeights;
using testing::BlendInfluences;
using testing::FindFrameByName;
using testing::SkinResult;
using testing::Translation;

stXFrame* AddFrame(stXFrame& parent, const char* name, const Matrix& pose) {
  auto* frame = new stXFrame;
  SetName(frame->name, name);
  frame->poseMatrix = pose;
  parent.AddChildFrame(frame);
  return frame;
}

stXSkinWeights Record(const char* bone, std::vector<int32_t> indices, std::vector<float> weights) {
  stXSkinWeights record;
  SetName(record.boneName, bone);
  record.numWeights = static_cast<int32_t>(indices.size());
  record.vertexIndices = std::make_unique<int32_t[]>(indices.size());
  record.weights = std::make_unique<float[]>(weights.size());
  for (size_t k = 0; k < indices.size(); ++k) {
    record.vertexIndices[k] = indices[k];
    record.weights[k] = weights[k];
  }
  return record;
}

struct SkinnedMesh {
  stXMesh mesh;
  std::vector<DrawVertex> vertices;
  explicit SkinnedMesh(int count) : vertices(static_cast<size_t>(count)) {
    mesh.numVertices = count;
    for (int i = 0; i < count; ++i) {
      vertices[i].position = {1.0f, 2.0f, 3.0f};
      vertices[i].influenceCount = 0;
    }
  }
};

// The drawing's table of bones finds what the search by name finds: a frame's children before the frame.
TEST(FindFrameByName, SearchesChildrenBeforeTheirParent) {
  stXFile scene;
  stXFrame* parent = AddFrame(scene.rootFrame, "Bone", Matrix::Identity());
  stXFrame* child = AddFrame(*parent, "Bone", Matrix::Identity());
  stXFrame* later = AddFrame(scene.rootFrame, "Later", Matrix::Identity());
  DrawTables tables;
  tables.Build(scene);
  for (const char* name : {"Bone", "Later", "bone", static_cast<const char*>(scene.rootFrame.name)}) {
    EXPECT_EQ(FindFrameByName(&scene.rootFrame, name), tables.FindBone(name)) << name;
  }
  EXPECT_EQ(child, FindFrameByName(&scene.rootFrame, "Bone"));
  EXPECT_EQ(later, FindFrameByName(&scene.rootFrame, "Later"));
  EXPECT_EQ(nullptr, FindFrameByName(&scene.rootFrame, "bone"));
  EXPECT_EQ(&scene.rootFrame, FindFrameByName(&scene.rootFrame, scene.rootFrame.name));
}

TEST(Skinning, BlendsInfluencesWithTheirWeightsAsStored) {
  stXFile scene;
  AddFrame(scene.rootFrame, "Left", Translation(10, 0, 0));
  AddFrame(scene.rootFrame, "Right", Translation(0, 20, 0));
  SkinnedMesh skinned(3);
  const stXSkinWeights left = Record("Left", {0, 1, 2}, {0.5f, 1.0f, 0.8f});
  const stXSkinWeights right = Record("Right", {0}, {0.5f});
  const stXFrame* bone = nullptr;
  EXPECT_EQ(SkinResult::Applied, ApplySkinWeights(scene, skinned.mesh, skinned.vertices.data(), left, &bone));
  EXPECT_STREQ("Left", bone->name);
  EXPECT_EQ(SkinResult::Applied,
            ApplySkinWeights(scene, skinned.mesh, skinned.vertices.data(), right, &bone));
  EXPECT_EQ(2, skinned.vertices[0].influenceCount);
  for (DrawVertex& vertex : skinned.vertices) {
    BlendInfluences(vertex);
  }
  // Midpoint of (11, 2, 3) and (1, 22, 3); the bone's pose alone; 0.8 of it, pulled towards the origin.
  EXPECT_FLOAT_EQ(6.0f, skinned.vertices[0].position.x);
  EXPECT_FLOAT_EQ(12.0f, skinned.vertices[0].position.y);
  EXPECT_FLOAT_EQ(11.0f, skinned.vertices[1].position.x);
  EXPECT_FLOAT_EQ(0.8f * 11.0f, skinned.vertices[2].position.x);
  EXPECT_FLOAT_EQ(0.8f * 3.0f, skinned.vertices[2].position.z);
}

TEST(Skinning, TakesTheVertexIntoTheBonesSpaceFirst) {
  stXFile scene;
  AddFrame(scene.rootFrame, "Bone", Translation(0, 0, 5));
  SkinnedMesh skinned(1);
  stXSkinWeights record = Record("Bone", {0}, {1.0f});
  record.offsetMatrix = Translation(-1, -2, -3);
  ApplySkinWeights(scene, skinned.mesh, skinned.vertices.data(), record, nullptr);
  BlendInfluences(skinned.vertices[0]);
  EXPECT_FLOAT_EQ(0.0f, skinned.vertices[0].position.x);
  EXPECT_FLOAT_EQ(5.0f, skinned.vertices[0].position.z);
}

TEST(Skinning, RefusesRecordsThatDoNotFitTheMesh) {
  stXFile scene;
  AddFrame(scene.rootFrame, "Bone", Matrix::Identity());
  SkinnedMesh skinned(2);
  const stXFrame* bone = nullptr;
  EXPECT_EQ(SkinResult::NoBone, ApplySkinWeights(scene, skinned.mesh, skinned.vertices.data(),
                                                 Record("Missing", {0}, {1}), &bone));
  EXPECT_EQ(nullptr, bone);
  EXPECT_EQ(0, skinned.vertices[0].influenceCount);
  EXPECT_EQ(SkinResult::BadVertices,
            ApplySkinWeights(scene, skinned.mesh, skinned.vertices.data(), Record("Bone", {2}, {1}), &bone));
  // Seven influences fit a vertex; an eighth does not.
  const stXSkinWeights seven = Record("Bone", {1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1, 1});
  EXPECT_EQ(SkinResult::Applied,
            ApplySkinWeights(scene, skinned.mesh, skinned.vertices.data(), seven, &bone));
  EXPECT_EQ(SkinResult::BadVertices,
            ApplySkinWeights(scene, skinned.mesh, skinned.vertices.data(), Record("Bone", {1}, {1}), &bone));
}

// The shared skinning must give, bit for bit, what the influence slots and their blend give: random bones
// (with a w column, so the divide matters), weights of both signs and zero, vertices named by up to seven
// records, and a record whose bone is missing skipped by both.
TEST(Skinning, BlendingGivesTheSlotsAndTheirBlendBitForBit) {
  std::mt19937 random(99);
  std::uniform_real_distribution<float> value(-4.0f, 4.0f);
  stXFile scene;
  const char* const names[5] = {"A", "B", "C", "D", "Missing"};
  for (int b = 0; b < 4; ++b) {
    Matrix pose;
    for (int k = 0; k < 16; ++k) {
      pose.At(k) = value(random);
    }
    pose.m[3][3] = 9.0f;  // w stays away from 0
    AddFrame(scene.rootFrame, names[b], pose);
  }
  constexpr int kVertices = 40;
  SkinnedMesh slots(kVertices);
  slots.mesh.vertices = std::make_unique<Vector3[]>(kVertices);
  for (int i = 0; i < kVertices; ++i) {
    slots.vertices[i].position = slots.mesh.vertices[i] = {value(random), value(random), value(random)};
  }
  for (int r = 0; r < 8; ++r) {
    std::vector<int32_t> indices;
    std::vector<float> weights;
    for (int32_t v = 0; v < kVertices; ++v) {
      if (random() % 3 != 0) {
        indices.push_back(v);
        weights.push_back(random() % 5 == 0 ? 0.0f : value(random));
      }
    }
    auto* record = new stXSkinWeights(Record(names[r == 3 ? 4 : r % 4], indices, weights));
    record->offsetMatrix.m[3][1] = value(random);
    slots.mesh.AddSkinWeights(record);
    ASSERT_NE(SkinResult::BadVertices,
              ApplySkinWeights(scene, slots.mesh, slots.vertices.data(), *record, nullptr));
  }
  SceneLookup lookup;
  lookup.Build(scene);
  MeshSkin skin;
  std::vector<int32_t> work;
  BuildMeshSkin(lookup, slots.mesh, skin, work);
  ASSERT_EQ(-1, skin.badRecord);
  ASSERT_EQ(7u, skin.records.size());
  std::vector<Matrix> combined(skin.records.size());
  ComputeSkinMatrices(skin, combined.data());
  uint32_t first = 0;
  for (int i = 0; i < kVertices; ++i) {
    ASSERT_EQ(slots.vertices[i].influenceCount, skin.influenceCounts[i]);
    const uint32_t end = first + skin.influenceCounts[i];
    if (end > first) {
      BlendInfluences(slots.vertices[i]);
      const BlendedVertex blended =
          BlendVertex(slots.mesh.vertices[i], combined.data(), skin.influences.data() + first,
                      skin.influences.data() + end, false);
      const Vector3 position{blended.position[0], blended.position[1], blended.position[2]};
      EXPECT_EQ(0, std::memcmp(&slots.vertices[i].position, &position, sizeof(Vector3))) << "vertex " << i;
    }
    first = end;
  }
}

// The skin ends at the first record that does not fit the mesh (a vertex beyond it, an eighth influence),
// with that record kept last, as the reference refuses it.
TEST(Skinning, EndsAtTheFirstRecordThatDoesNotFit) {
  stXFile scene;
  AddFrame(scene.rootFrame, "Bone", Matrix::Identity());
  SceneLookup lookup;
  lookup.Build(scene);
  for (const bool eighth : {false, true}) {
    SkinnedMesh skinned(2);
    skinned.mesh.AddSkinWeights(new stXSkinWeights(Record("Missing", {5}, {1})));
    skinned.mesh.AddSkinWeights(
        new stXSkinWeights(Record("Bone", {1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1, 1})));
    skinned.mesh.AddSkinWeights(new stXSkinWeights(Record("Bone", {eighth ? 1 : 2}, {1})));
    skinned.mesh.AddSkinWeights(new stXSkinWeights(Record("Bone", {0}, {1})));
    MeshSkin skin;
    std::vector<int32_t> work;
    BuildMeshSkin(lookup, skinned.mesh, skin, work);
    EXPECT_EQ(2u, skin.records.size()) << eighth;
    EXPECT_EQ(1, skin.badRecord) << eighth;
    EXPECT_TRUE(skin.influences.empty()) << eighth;
  }
}

}  // namespace
}  // namespace quelvar
