// The drawing's rules that the drawing, the framing and the check at the end of a load share: the two walks
// of the frame tree (their order, and a depth no call stack would take), and the answer to whether a mesh is
// drawn (each fault, and the order the drawing meets them in).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "scene/frame_walk.h"
#include "scene/mesh_drawn.h"
#include "scene/stx_file.h"
#include "scene/stx_material.h"
#include "scene/stx_mesh.h"

namespace quelvar {
namespace {

stXFrame* AddFrame(stXFrame& parent, const char* name) {
  auto* frame = new stXFrame;
  SetName(frame->name, name);
  parent.AddChildFrame(frame);
  return frame;
}

// Root { A { B { C } D } E { F } G }, written into `scene`.
void BuildTree(stXFile& scene) {
  SetName(scene.rootFrame.name, "Root");
  stXFrame* a = AddFrame(scene.rootFrame, "A");
  stXFrame* b = AddFrame(*a, "B");
  AddFrame(*b, "C");
  AddFrame(*a, "D");
  stXFrame* e = AddFrame(scene.rootFrame, "E");
  AddFrame(*e, "F");
  AddFrame(scene.rootFrame, "G");
}

TEST(FrameWalk, VisitsInDrawingOrderAndParentsFirst) {
  stXFile scene;
  BuildTree(scene);
  std::string drawing;
  WalkFramesInDrawingOrder(&scene.rootFrame, [&drawing](const stXFrame& f) { drawing += f.name[0]; });
  EXPECT_EQ("CBDAFEGR", drawing);
  std::string parents;
  WalkFramesParentsFirst(&scene.rootFrame, nullptr, [&parents](stXFrame& f, const stXFrame* parent) {
    parents += std::string(f.name).substr(0, 1) + (parent != nullptr ? parent->name[0] : '-') + " ";
  });
  EXPECT_EQ("R- AR BA CB DA ER FE GR ", parents);
  // A walk from a frame inside the tree takes its later siblings too, and the parent given for its chain.
  parents.clear();
  WalkFramesParentsFirst(scene.rootFrame.firstChild->firstChild, scene.rootFrame.firstChild,
                         [&parents](const stXFrame& f, const stXFrame* parent) {
                           parents += std::string(f.name).substr(0, 1) + parent->name[0] + " ";
                         });
  EXPECT_EQ("BA CB DA ", parents);
  // A visitor that returns true ends the walk there.
  drawing.clear();
  EXPECT_TRUE(WalkFramesInDrawingOrder(&scene.rootFrame, [&drawing](const stXFrame& f) {
    drawing += f.name[0];
    return f.name[0] == 'A';
  }));
  EXPECT_EQ("CBDA", drawing);
  EXPECT_FALSE(WalkFramesInDrawingOrder(&scene.rootFrame, [](const stXFrame&) { return false; }));
  EXPECT_FALSE(WalkFramesInDrawingOrder(static_cast<const stXFrame*>(nullptr), [](const stXFrame&) {}));
}

// A tree far deeper than the load allows, each frame with a sibling, is walked both ways without recursion.
TEST(FrameWalk, TakesADeepTreeWithoutRecursion) {
  constexpr int kDepth = 200000;
  std::vector<std::unique_ptr<stXFrame>> frames(2 * kDepth);
  for (auto& frame : frames) {
    frame = std::make_unique<stXFrame>();
  }
  for (int d = 0; d < kDepth; ++d) {
    frames[2 * d]->next = frames[2 * d + 1].get();  // a sibling at every depth
    if (d + 1 < kDepth) {
      frames[2 * d]->firstChild = frames[2 * d + 2].get();
    }
  }
  std::vector<const stXFrame*> order;
  WalkFramesInDrawingOrder(frames[0].get(), [&order](const stXFrame& f) { order.push_back(&f); });
  ASSERT_EQ(frames.size(), order.size());
  EXPECT_EQ(frames[2 * (kDepth - 1)].get(), order[0]);  // the deepest first
  EXPECT_EQ(frames[2 * kDepth - 1].get(), order[1]);    // then its sibling
  EXPECT_EQ(frames[1].get(), order.back());             // the top frame's sibling last
  size_t visited = 0;
  const stXFrame* deepestParent = nullptr;
  WalkFramesParentsFirst(frames[0].get(), nullptr, [&](const stXFrame& f, const stXFrame* parent) {
    ++visited;
    if (&f == frames[2 * (kDepth - 1)].get()) {
      deepestParent = parent;
    }
  });
  EXPECT_EQ(frames.size(), visited);
  EXPECT_EQ(frames[2 * (kDepth - 2)].get(), deepestParent);
  for (auto& frame : frames) {
    frame->firstChild = nullptr;  // the vector owns them, one by one
  }
}

// A mesh of `vertices` vertices (at the origin) and the faces given by their corners.
std::unique_ptr<stXMesh> Mesh(int32_t vertices, std::vector<std::vector<int32_t>> faces) {
  auto mesh = std::make_unique<stXMesh>();
  mesh->numVertices = vertices;
  mesh->vertices = std::make_unique<Vector3[]>(static_cast<size_t>(vertices));
  mesh->numFaces = static_cast<int32_t>(faces.size());
  mesh->faces = std::make_unique<stXFace[]>(faces.size());
  for (size_t k = 0; k < faces.size(); ++k) {
    for (int j = 0; j < 3; ++j) {
      mesh->faces[k].vertexIndex[j] = faces[k][static_cast<size_t>(j)];
    }
  }
  return mesh;
}

void AddSkin(stXMesh& mesh, const char* bone, std::vector<int32_t> vertices) {
  auto* record = new stXSkinWeights;
  SetName(record->boneName, bone);
  record->numWeights = static_cast<int32_t>(vertices.size());
  record->vertexIndices = std::make_unique<int32_t[]>(vertices.size());
  record->weights = std::make_unique<float[]>(vertices.size());
  for (size_t k = 0; k < vertices.size(); ++k) {
    record->vertexIndices[k] = vertices[k];
    record->weights[k] = 1.0f;
  }
  mesh.AddSkinWeights(record);
}

void SetMaterials(stXMesh& mesh, std::vector<int32_t> numbers) {
  mesh.materialList = std::make_unique<stXMaterialList>();
  mesh.materialList->numFaceIndexes = static_cast<int32_t>(numbers.size());
  mesh.materialList->faceIndexes = std::make_unique<int32_t[]>(numbers.size());
  for (size_t k = 0; k < numbers.size(); ++k) {
    mesh.materialList->faceIndexes[k] = numbers[k];
  }
}

TEST(MeshDrawn, AnswersEachFaultInTheOrderTheDrawingMeetsThem) {
  stXFile scene;
  BuildTree(scene);
  scene.AddMaterial();
  scene.AddMaterial();
  SceneLookup lookup;
  lookup.Build(scene);
  struct Case {
    const char* name;
    std::unique_ptr<stXMesh> mesh;
    MeshFault fault;
    int32_t face, vertex, material;
    const char* skinBone;  // the bone of the record at fault
  };
  std::vector<Case> cases;
  const auto add = [&cases](const char* name, std::unique_ptr<stXMesh> mesh, MeshFault fault,
                            int32_t face = -1, int32_t vertex = -1, int32_t material = -1,
                            const char* bone = nullptr) {
    cases.push_back({name, std::move(mesh), fault, face, vertex, material, bone});
  };
  add("a triangle", Mesh(3, {{0, 1, 2}}), MeshFault::None);
  add("no faces", Mesh(3, {}), MeshFault::None);
  {
    auto m = Mesh(3, {{0, 1, 2}});
    m->vertices.reset();
    add("counts without arrays", std::move(m), MeshFault::MissingArrays);
  }
  {
    auto m = Mesh(3, {{0, 1, 2}});
    m->numTexCoords = 2;
    m->texCoords = std::make_unique<Vector2[]>(2);
    add("texture coordinates for 2", std::move(m), MeshFault::TexCoordsMismatch);
  }
  {
    auto m = Mesh(3, {{0, 1, 2}, {2, 1, 0}});
    m->numFaceNormals = 1;
    m->numTexCoords = 2;  // met before the normals
    add("texture coordinates and normals that do not fit", std::move(m), MeshFault::TexCoordsMismatch);
  }
  {
    auto m = Mesh(3, {{0, 1, 2}, {2, 1, 0}});
    m->numFaceNormals = 1;
    add("normals for 1 face of 2", std::move(m), MeshFault::NormalsMismatch);
  }
  {
    auto m = Mesh(3, {{0, 1, 2}, {0, -1, 2}, {5, 1, 2}});
    add("a corner below 0", std::move(m), MeshFault::FaceVertexOutside, 1, -1);
  }
  {
    // Without normals the drawing skins before it reads the corners; with them, after.
    auto m = Mesh(3, {{0, 1, 3}});
    AddSkin(*m, "Nobody", {9});
    AddSkin(*m, "B", {0, 4});
    add("a skin vertex and a corner outside", std::move(m), MeshFault::SkinVertexOutside, -1, 4, -1, "B");
    auto n = Mesh(3, {{0, 1, 3}});
    n->numFaceNormals = 1;
    AddSkin(*n, "B", {0, 4});
    add("the same with normals", std::move(n), MeshFault::FaceVertexOutside, 0, 3);
  }
  {
    auto m = Mesh(3, {{0, 1, 2}});
    for (const char* bone : {"A", "B", "C", "D", "E", "F", "G"}) {
      AddSkin(*m, bone, {1});
    }
    add("seven influences", std::move(m), MeshFault::None);
    auto n = Mesh(3, {{0, 1, 2}});
    for (const char* bone : {"A", "B", "C", "D", "E", "F", "G", "Root"}) {
      AddSkin(*n, bone, {2, 1});
    }
    add("an eighth influence", std::move(n), MeshFault::TooManyInfluences, -1, 2, -1, "Root");
  }
  {
    auto m = Mesh(3, {{0, 1, 2}, {0, 1, 2}});
    SetMaterials(*m, {0});
    add("one number for two faces", std::move(m), MeshFault::MaterialListMismatch);
    auto n = Mesh(3, {{0, 1, 2}, {0, 1, 2}, {0, 1, 2}});
    SetMaterials(*n, {1, 1000, -1});
    add("a number past 999", std::move(n), MeshFault::MaterialNotDrawn, 1, -1, 1000);
    auto o = Mesh(3, {{0, 1, 2}, {0, 1, 2}, {0, 1, 2}});
    SetMaterials(*o, {0, 2, 1000});
    add("a number no material carries", std::move(o), MeshFault::MaterialUndefined, 1, -1, 2);
  }
  for (const Case& c : cases) {
    const MeshDrawn drawn = WhetherMeshIsDrawn(*c.mesh, lookup);
    EXPECT_EQ(c.fault, drawn.fault) << c.name;
    EXPECT_EQ(c.fault == MeshFault::None, drawn.Drawn()) << c.name;
    EXPECT_EQ(c.face, drawn.face) << c.name;
    EXPECT_EQ(c.vertex, drawn.vertex) << c.name;
    EXPECT_EQ(c.material, drawn.material) << c.name;
    if (c.skinBone != nullptr) {
      ASSERT_NE(nullptr, drawn.skinRecord) << c.name;
      EXPECT_STREQ(c.skinBone, drawn.skinRecord->boneName) << c.name;
    } else {
      EXPECT_EQ(nullptr, drawn.skinRecord) << c.name;
    }
  }
}

// The bone of a name is the frame that comes first in drawing order, whichever has the name.
TEST(SceneLookup, FindsTheFirstFrameOfANameInDrawingOrder) {
  stXFile scene;
  stXFrame* outer = AddFrame(scene.rootFrame, "Bone");
  stXFrame* inner = AddFrame(*outer, "Bone");
  AddFrame(scene.rootFrame, "Bone");
  SceneLookup lookup;
  EXPECT_EQ(nullptr, lookup.FindBone("Bone"));
  lookup.Build(scene);
  EXPECT_EQ(inner, lookup.FindBone("Bone"));
  EXPECT_EQ(nullptr, lookup.FindBone("bone"));
}

}  // namespace
}  // namespace quelvar
