// The scene records: default names and their counters, list order, ownership and destruction.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/device.h"
#include "scene/default_names.h"
#include "scene/stx_animation.h"
#include "scene/stx_file.h"
#include "scene/stx_material.h"
#include "scene/stx_mesh.h"

namespace quelvar {
namespace {

// The width of six is a minimum: 7 gives 000007, while 1000000 keeps its seven digits. A minus
// sign counts in the width, so -1 gives -00001.
std::string Numbered(const char* prefix, int32_t number) {
  char name[128];
  std::snprintf(name, sizeof name, "%s%06d", prefix, number);
  return name;
}

TEST(NumberedNames, AreWrittenAsPrintfWritesThem) {
  // The values sit on both sides of where the width stops mattering: -99999 fills six characters
  // with its sign, -100000 needs seven. The lowest int32_t is written as a subtraction because
  // 2147483648 does not fit an int, and the list would then mix types.
  for (const int32_t number : {0, 7, 999999, 1000000, 2147483647, -1, -99999, -100000, -2147483647 - 1}) {
    // The prefix has 11 characters, so 14 cuts the name after two digits, 5 leaves "NOFR" and 1
    // leaves only the terminator.
    for (const size_t capacity : {size_t{128}, size_t{14}, size_t{5}, size_t{1}}) {
      char expected[128] = {};
      char name[128];
      std::snprintf(expected, capacity, "%s%06d", "NOFRAMENAME", number);
      SetNumberedName(name, capacity, "NOFRAMENAME", number);
      // The comparison covers the whole capacity, not just the text. The expected buffer starts
      // zeroed and the other does not, so SetNumberedName must itself fill the rest after the
      // terminator with zeros.
      EXPECT_EQ(0, std::memcmp(expected, name, capacity)) << number << " in " << capacity;
    }
  }
}

TEST(FrameCounter, IsIncrementedBeforeUseAndRunsOnAcrossFiles) {
  DefaultNames names;
  stXFile first;
  EXPECT_STREQ("", first.rootFrame.name);  // a record is made without a name
  names.NameFrame(first.rootFrame);
  EXPECT_EQ(Numbered("NOFRAMENAME", 1), first.rootFrame.name);
  stXFile second;  // the next file's root frame takes the next number, with nothing in between
  names.NameFrame(second.rootFrame);
  EXPECT_EQ(Numbered("NOFRAMENAME", 2), second.rootFrame.name);
  stXFrame unnamed;
  names.NameFrame(unnamed);
  EXPECT_EQ(Numbered("NOFRAMENAME", 3), unnamed.name);
  // Because the counter is raised before use, it equals the last number handed out, not the next
  // one.
  EXPECT_EQ(3, names.FrameNumber());
  // Counters of their own: another run's names start from the first.
  DefaultNames other;
  // Naming a record that already has a name overwrites it: number 3 becomes number 1 of the other
  // counter.
  other.NameFrame(unnamed);
  EXPECT_EQ(Numbered("NOFRAMENAME", 1), unnamed.name);
}

TEST(MaterialCounter, IsIncrementedBeforeUseAndNumbersMaterialsInTheirList) {
  DefaultNames names;
  stXFile file;
  stXMaterial* a = file.AddMaterial();
  stXMaterial* b = file.AddMaterial();
  stXMaterial* c = file.AddMaterial();
  EXPECT_STREQ("", b->name);
  // Adding and naming are separate steps: AddMaterial sets the index, counted from 0 within the
  // file, and NameMaterial the number, counted from 1 across the run.
  for (stXMaterial* material : {a, b, c}) {
    names.NameMaterial(*material);
  }
  EXPECT_EQ(Numbered("RandomName", 1), a->name);
  EXPECT_EQ(Numbered("RandomName", 3), c->name);
  EXPECT_EQ(3, names.MaterialNumber());
  EXPECT_EQ(0, a->index);
  EXPECT_EQ(1, b->index);
  EXPECT_EQ(2, c->index);
  EXPECT_EQ(b, a->next);
  EXPECT_EQ(c, b->next);
  // Indices 0 to 2 are taken, so the next three are 3 to 5, which makes six materials in the file.
  for (int expected = 3; expected <= 5; ++expected) {
    EXPECT_EQ(expected, file.AddMaterial()->index);
  }
  EXPECT_EQ(6, file.MaterialCount());
  EXPECT_FALSE(a->hasTexture);
  EXPECT_EQ(nullptr, a->texture);
  EXPECT_STREQ("", a->textureFileName);
}

TEST(AnimationCounters, AreUsedBeforeTheyAreIncremented) {
  DefaultNames names;
  stXAnimSet first;
  stXAnimation firstAnimation;
  EXPECT_STREQ("", first.name);
  EXPECT_STREQ("", firstAnimation.frameName);
  names.NameAnimSet(first);
  // One call fills two fields, the animation's name and its frame name, each with its own prefix.
  names.NameAnimation(firstAnimation);
  EXPECT_EQ(Numbered("NONAME", 0), first.name);
  EXPECT_EQ(Numbered("NOANIMNAMESET", 0), firstAnimation.name);
  EXPECT_EQ(Numbered("NOSKINNAME", 0), firstAnimation.frameName);
  stXAnimSet set;
  stXAnimation animation;
  names.NameAnimSet(set);
  names.NameAnimation(animation);
  EXPECT_EQ(Numbered("NONAME", 1), set.name);
  EXPECT_EQ(Numbered("NOANIMNAMESET", 1), animation.name);
  EXPECT_EQ(Numbered("NOSKINNAME", 1), animation.frameName);
}

TEST(NewFile, IsEmptyWithItsDefaults) {
  stXFile file;
  EXPECT_STREQ("NOFILENAMESET", file.name);
  EXPECT_EQ(nullptr, file.firstMaterial);
  EXPECT_EQ(nullptr, file.firstAnimSet);
  EXPECT_EQ(nullptr, file.currentAnimSet);
  EXPECT_EQ(nullptr, file.device);
  EXPECT_EQ(0, file.currentKey);
  EXPECT_EQ(nullptr, file.rootFrame.firstChild);
  EXPECT_EQ(nullptr, file.rootFrame.firstMesh);
  // Identity rather than zeros: a zero matrix would collapse whatever it is multiplied with.
  EXPECT_EQ(Matrix::Identity(), file.rootFrame.localMatrix);
  EXPECT_EQ(Matrix::Identity(), file.rootFrame.bindMatrix);
  EXPECT_EQ(Matrix::Identity(), file.rootFrame.poseMatrix);
}

TEST(TypeIds, AnswerThroughTheBase) {
  stXFile file;
  stXFrame frame;
  stXMesh mesh;
  stXMaterial material;
  stXAnimSet set;
  stXAnimationKey key;
  stXBase base;
  // The ids are asked for through base pointers; an override that was not reached would answer
  // with the base's 253. The two arrays pair up by position, so a new record needs an entry in
  // both.
  const stXBase* records[] = {&file, &frame, &mesh, &material, &set, &key, &base};
  const int32_t expected[] = {252, 21, 19, 11, 27, 24, 253};
  for (size_t i = 0; i < std::size(records); ++i) {
    EXPECT_EQ(expected[i], records[i]->GetTypeId());
  }
}

TEST(Lists, KeepTheOrderOfAppending) {
  stXFrame parent;
  // The children and meshes come from new because the parent frees them when it goes out of scope;
  // a child on the stack would be deleted wrongly.
  stXFrame* children[3] = {new stXFrame, new stXFrame, new stXFrame};
  stXMesh* meshes[2] = {new stXMesh, new stXMesh};
  for (stXFrame* child : children) {
    parent.AddChildFrame(child);
  }
  for (stXMesh* mesh : meshes) {
    parent.AddMesh(mesh);
  }
  EXPECT_EQ(children[0], parent.firstChild);
  EXPECT_EQ(children[1], children[0]->next);
  EXPECT_EQ(children[2], children[1]->next);
  EXPECT_EQ(nullptr, children[2]->next);
  EXPECT_EQ(meshes[0], parent.firstMesh);
  EXPECT_EQ(meshes[1], meshes[0]->next);

  // Only the head of the chain is on the stack. It owns the sets appended behind it, so they must
  // come from new.
  stXAnimSet first;
  auto* second = new stXAnimSet;
  auto* third = new stXAnimSet;
  first.AppendAnimSet(second);
  second->AppendAnimSet(third);  // appending through a later set joins the same chain
  EXPECT_EQ(second, first.next);
  EXPECT_EQ(third, second->next);
}

// Destruction frees every record; the sanitizer build reports any leak or double free. Chains this long would
// overflow the stack if they were deleted by recursion.
TEST(Destruction, FreesLongChainsWithoutRecursion) {
  constexpr int kLength = 200000;
  // Held by pointer so that the destruction happens at the reset below, inside the test body.
  auto file = std::make_unique<stXFile>();
  for (int i = 0; i < kLength; ++i) {
    file->rootFrame.AddChildFrame(new stXFrame);
  }
  auto* sets = new stXAnimSet;
  // The file takes over the whole chain through its head, so sets appended to the head afterwards
  // belong to it too.
  file->firstAnimSet = sets;
  for (int i = 0; i < kLength; ++i) {
    sets->AppendAnimSet(new stXAnimSet);
  }
  file.reset();
  // There is no value to compare: getting past the reset without a crash is the result.
  SUCCEED();
}

// A texture that counts its releases. Release deletes the object, so an instance must come from
// new and must not be touched after it.
class CountingTexture final : public Texture {
 public:
  explicit CountingTexture(int* releases) : releases_(releases) {}
  int Width() const override { return 1; }
  int Height() const override { return 1; }
  void Release() override {
    // The count is raised before the delete, since the pointer to it is a member of the object.
    ++*releases_;
    delete this;
  }

 private:
  // Not owned: the integer must outlive the texture, or the count could not be read after the file
  // is gone.
  int* releases_;
};

TEST(Destruction, FreesEverythingAFileOwns) {
  // Declared outside the block, whose end destroys the file, so that the count can be checked
  // afterwards.
  int releases = 0;
  {
    stXFile file;
    file.AddMaterial()->texture = new CountingTexture(&releases);
    file.AddMaterial();  // no texture: nothing to release
    auto* frame = new stXFrame;
    auto* mesh = new stXMesh;
    mesh->numVertices = 3;
    mesh->vertices = std::make_unique<Vector3[]>(3);
    mesh->materialList = std::make_unique<stXMaterialList>();
    auto* weights = new stXSkinWeights;
    weights->numWeights = 1;
    weights->vertexIndices = std::make_unique<int32_t[]>(1);
    weights->weights = std::make_unique<float[]>(1);
    mesh->AddSkinWeights(weights);
    // Weights without arrays, and below an animation without a key, take the destructors through
    // their empty cases as well.
    mesh->AddSkinWeights(new stXSkinWeights);
    frame->AddMesh(mesh);
    // Ownership now runs from the file through its root frame, the frame and the mesh to the
    // weights, so no delete is needed here.
    file.rootFrame.AddChildFrame(frame);
    auto* set = new stXAnimSet;
    auto* animation = new stXAnimation;
    animation->key = new stXAnimationKey;
    animation->key->keyCount = 2;
    animation->key->matrixKeys = std::make_unique<Matrix[]>(2);
    set->AddAnimation(animation);
    set->AddAnimation(new stXAnimation);
    file.firstAnimSet = set;
    set->AppendAnimSet(new stXAnimSet);
  }
  // 0 would mean that the texture was left behind, 2 that it was released twice.
  EXPECT_EQ(1, releases);
}

TEST(SkinWeights, StartWithTheirDefaults) {
  stXSkinWeights weights;
  // Unlike frames and materials, which are made with an empty name, weights start with a
  // placeholder.
  EXPECT_STREQ("NONAMESET", weights.boneName);
  EXPECT_EQ(0, weights.numWeights);
  EXPECT_EQ(nullptr, weights.next);
  EXPECT_EQ(Matrix::Identity(), weights.offsetMatrix);
}

}  // namespace
}  // namespace quelvar
