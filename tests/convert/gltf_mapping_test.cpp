// The rows of the README's table of what maps to what, on small fixtures: a skinned quad with a vertex of six
// influences, keys of every type, materials of each kind, a texture of each format, vertex colours, the
// handedness (what is on the left in quelvar-render is on the left in the glTF), and the decomposition of
// matrices into translation, rotation and scale.
#include <gtest/gtest.h>

#include <tiny_gltf.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "convert/conversion.h"
#include "convert/gltf_transform.h"
#include "gltf_images.h"
#include "image/image.h"
#include "parser/loader.h"
#include "platform/matrix_math.h"
#include "platform/recording_device.h"
#include "pose/timed_playback.h"
#include "scene/stx_animation.h"
#include "scene/stx_file.h"
#include "scene/stx_mesh.h"
#include "support/run_tool.h"

namespace quelvar {
namespace {

namespace fs = std::filesystem;

struct Converted {
  std::unique_ptr<RecordingDevice> device = std::make_unique<RecordingDevice>();
  std::unique_ptr<stXFile> scene = std::make_unique<stXFile>();
  LoadReport report;
  ConvertResult result;
  tinygltf::Model model;
};

// A folder of its own for a test's files, removed afterwards.
class TempFolder {
 public:
  TempFolder() {
    char pattern[] = "/tmp/quelvar-convert-test-XXXXXX";
    path_ = mkdtemp(pattern);
  }
  ~TempFolder() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

Converted Convert(const fs::path& model, ReadOptions options = {.extended = true}) {
  Converted c;
  c.report = LoadXFile(c.device.get(), c.scene.get(), model.c_str(), options);
  EXPECT_FALSE(c.report.HasErrors()) << FormatDiagnostic(model.string(), c.report.diagnostics.front());
  ConvertTarget target;
  target.output = (model.parent_path() / "out.glb").string();
  c.result = ConvertScene(*c.scene, model.string(), target);
  tinygltf::TinyGLTF reader;
  reader.SetImageLoader(testing::DecodeGltfImage, nullptr);
  std::string err, warn;
  const std::string& glb = c.result.files.front().second;
  EXPECT_TRUE(reader.LoadBinaryFromMemory(&c.model, &err, &warn,
                                          reinterpret_cast<const unsigned char*>(glb.data()),
                                          static_cast<unsigned int>(glb.size())))
      << err;
  return c;
}

std::vector<double> Values(const tinygltf::Model& model, int index) {
  const tinygltf::Accessor& accessor = model.accessors[static_cast<size_t>(index)];
  const tinygltf::BufferView& view = model.bufferViews[static_cast<size_t>(accessor.bufferView)];
  const unsigned char* data =
      model.buffers[static_cast<size_t>(view.buffer)].data.data() + view.byteOffset + accessor.byteOffset;
  const int components = tinygltf::GetNumComponentsInType(static_cast<uint32_t>(accessor.type));
  std::vector<double> values;
  for (size_t i = 0; i < accessor.count * static_cast<size_t>(components); ++i) {
    if (accessor.componentType == TINYGLTF_COMPONENT_TYPE_FLOAT) {
      float v;
      std::memcpy(&v, data + 4 * i, 4);
      values.push_back(v);
    } else if (accessor.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT) {
      uint16_t v;
      std::memcpy(&v, data + 2 * i, 2);
      values.push_back(v);
    } else {
      uint32_t v;
      std::memcpy(&v, data + 4 * i, 4);
      values.push_back(v);
    }
  }
  return values;
}

bool HasWarning(const ConvertResult& result, const std::string& fragment) {
  for (const std::string& warning : result.warnings) {
    if (warning.find(fragment) != std::string::npos) {
      return true;
    }
  }
  return false;
}

constexpr const char* kIdentity = "1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;;";

// A quad of four vertices skinned by two bones, and a vertex moved by six bones; an animation set with one
// key type per animation.
std::string SkinnedQuad() {
  std::string text = "xof 0303txt 0032\nAnimTicksPerSecond { 24; }\n";
  text += "Frame Root { FrameTransformMatrix { " + std::string(kIdentity) + " }\n";
  for (int b = 1; b <= 6; ++b) {
    text += " Frame Bone" + std::to_string(b) + " { FrameTransformMatrix { 1,0,0,0,0,1,0,0,0,0,1,0,0," +
            std::to_string(b) + ",0,1;; } }\n";
  }
  text += R"( Mesh Quad {
  5; 0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;, 2;2;2;;
  2; 3;0,1,2;, 3;0,2,3;;
  MeshNormals { 1; 0;0;-1;; 2; 3;0,0,0;, 3;0,0,0;; }
  MeshTextureCoords { 5; 0;1;, 1;1;, 1;0;, 0;0;, 0;0;; }
  MeshMaterialList { 1; 2; 0, 0;; Material Skin { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } }
)";
  // Bone1 moves vertices 0 and 1 fully, Bone2 vertices 2 and 3 by 3/4 and 1/4 (weights not summing to 1
  // are normalised); vertex 4 takes a sixth of each bone.
  text += "  SkinWeights { \"Bone1\"; 3; 0, 1, 4; 1, 1, 0.1666667; 1,0,0,0,0,1,0,0,0,0,1,0,0,-1,0,1;; }\n";
  text +=
      "  SkinWeights { \"Bone2\"; 3; 2, 3, 4; 0.75, 0.25, 0.1666667; 1,0,0,0,0,1,0,0,0,0,1,0,0,-2,0,1;; }\n";
  for (int b = 3; b <= 6; ++b) {
    text += "  SkinWeights { \"Bone" + std::to_string(b) + "\"; 1; 4; 0.1666667; " + kIdentity + " }\n";
  }
  text += " }\n}\n";
  text += R"(AnimationSet Wave {
 Animation { {Bone1} AnimationKey { 0; 2; 0;4;1,0,0,0;;, 24;4;0.7071068,0,0.7071068,0;;; } }
 Animation { {Bone2} AnimationKey { 1; 2; 0;3;1,1,1;;, 48;3;2,2,2;;; } }
 Animation { {Bone3} AnimationKey { 2; 3; 0;3;0,3,0;;, 12;3;1,3,0;;, 24;3;1,3,5;;; } }
 Animation { {Bone4} AnimationKey { 4; 2; 0;16;1,0,0,0,0,1,0,0,0,0,1,0,0,4,0,1;;, 24;16;1,0,0,0,0,1,0,0,0,0,1,0,0,4,2,1;;; } }
 Animation { {Bone5} AnimationKey { 4; 1; 0;16;1,0.5,0,0,0,1,0,0,0,0,1,0,0,5,0,1;;; } }
}
AnimationSet Idle { Animation { {Bone6} AnimationKey { 4; 1; 0;16;1,0,0,0,0,1,0,0,0,0,1,0,0,6,0,1;;; } } }
)";
  return text;
}

TEST(GltfMapping, SkinnedQuadKeepsItsJointsWeightsAndEveryKeyType) {
  TempFolder folder;
  WriteText(folder.path() / "quad.x", SkinnedQuad());
  const Converted c = Convert(folder.path() / "quad.x");
  const tinygltf::Model& m = c.model;
  ASSERT_EQ(1u, m.skins.size());
  const tinygltf::Skin& skin = m.skins[0];
  ASSERT_EQ(6u, skin.joints.size());
  for (size_t j = 0; j < 6; ++j) {
    EXPECT_EQ("Bone" + std::to_string(j + 1), m.nodes[static_cast<size_t>(skin.joints[j])].name);
  }
  // The inverse bind matrix of Bone1 is its offset, Z negated: a translation of -1 in Y.
  const std::vector<double> inverse = Values(m, skin.inverseBindMatrices);
  EXPECT_DOUBLE_EQ(-1.0, inverse[13]);
  EXPECT_DOUBLE_EQ(-2.0, inverse[16 + 13]);
  // The skinned mesh hangs at the scene's root with its skin.
  const tinygltf::Node& skinned = m.nodes[static_cast<size_t>(m.scenes[0].nodes[1])];
  EXPECT_EQ("Root-skinned", skinned.name);
  EXPECT_EQ(0, skinned.skin);
  const tinygltf::Primitive& primitive = m.meshes[static_cast<size_t>(skinned.mesh)].primitives[0];
  ASSERT_EQ(1u, primitive.attributes.count("JOINTS_1"));  // vertex 4 has six influences
  const std::vector<double> w0 = Values(m, primitive.attributes.at("WEIGHTS_0"));
  const std::vector<double> w1 = Values(m, primitive.attributes.at("WEIGHTS_1"));
  const std::vector<double> j0 = Values(m, primitive.attributes.at("JOINTS_0"));
  for (size_t v = 0; v < 5; ++v) {
    double sum = 0;
    for (size_t k = 0; k < 4; ++k) {
      sum += w0[4 * v + k] + w1[4 * v + k];
    }
    EXPECT_NEAR(1.0, sum, 1e-6) << "vertex " << v;
  }
  EXPECT_EQ(0, j0[0]);  // vertex 0: Bone1
  EXPECT_DOUBLE_EQ(1.0, w0[0]);
  EXPECT_EQ(1, j0[8]);  // vertex 2: Bone2 alone, weight 0.75 made 1
  EXPECT_DOUBLE_EQ(1.0, w0[8]);
  EXPECT_NEAR(1.0 / 6, w1[4 * 4], 1e-6);
  // Positions with Z negated and the winding reversed.
  const std::vector<double> positions = Values(m, primitive.attributes.at("POSITION"));
  EXPECT_EQ(-2.0, positions[3 * 4 + 2]);
  const std::vector<double> indices = Values(m, primitive.indices);
  EXPECT_EQ((std::vector<double>{0, 2, 1, 0, 3, 2}), indices);
  const std::vector<double> normals = Values(m, primitive.attributes.at("NORMAL"));
  EXPECT_DOUBLE_EQ(1.0, normals[2]);  // (0, 0, -1) becomes (0, 0, 1)

  // Every key type is a track: times in seconds at the file's 24 ticks a second, and every set one
  // animation with its name.
  ASSERT_EQ(2u, m.animations.size());
  EXPECT_EQ("Wave", m.animations[0].name);
  EXPECT_EQ("Idle", m.animations[1].name);
  EXPECT_EQ(15u, m.animations[0].channels.size());
  for (const tinygltf::AnimationChannel& channel : m.animations[0].channels) {
    const std::vector<double> times =
        Values(m, m.animations[0].samplers[static_cast<size_t>(channel.sampler)].input);
    for (size_t k = 1; k < times.size(); ++k) {
      EXPECT_LT(times[k - 1], times[k]);
    }
    const std::string& target = m.nodes[static_cast<size_t>(channel.target_node)].name;
    if (target == "Bone2") {
      EXPECT_EQ((std::vector<double>{0, 2}), times);  // 48 ticks at 24 a second
    }
    if (target == "Bone3" && channel.target_path == "translation") {
      const std::vector<double> t =
          Values(m, m.animations[0].samplers[static_cast<size_t>(channel.sampler)].output);
      EXPECT_EQ((std::vector<double>{0, 3, -0.0, 1, 3, -0.0, 1, 3, -5}), t);  // Z negated
    }
    if (target == "Bone1" && channel.target_path == "rotation") {
      // A quarter turn about Y (w, x, y, z = 0.707, 0, 0.707, 0): with Z negated, the same turn the other way
      // round Y in the right-handed frame, so the quaternion's Y flips sign with X.
      const std::vector<double> r =
          Values(m, m.animations[0].samplers[static_cast<size_t>(channel.sampler)].output);
      EXPECT_NEAR(0, r[4], 1e-6);
      EXPECT_NEAR(std::fabs(r[5]), 0.7071068, 1e-6);
      EXPECT_NEAR(std::fabs(r[7]), 0.7071068, 1e-6);
    }
  }
  // The sheared key of Bone5 is approximated, with a warning.
  EXPECT_TRUE(HasWarning(c.result, "shear")) << c.result.warnings.size();
}

TEST(GltfMapping, RotationKeysTurnTheModelAsThePlaybackDoes) {
  // The quarter turn of Bone1 at its second key: the scene's pose and the glTF node agree once Z is
  // negated (the corpus test does the same on every animated file).
  TempFolder folder;
  WriteText(folder.path() / "quad.x", SkinnedQuad());
  Converted c = Convert(folder.path() / "quad.x");
  const stXFrame* bone1 = c.scene->rootFrame.firstChild->firstChild;
  ASSERT_STREQ("Bone1", bone1->name);
  Matrix key;
  ASSERT_TRUE(SampleAnimationKey(*c.scene->firstAnimSet->firstAnimation->key, 24.0, 48.0, key));
  GltfTrs trs;
  ASSERT_EQ(TrsFit::Exact, GltfDecompose(key, trs));
  const Matrix back = XMatrixOfTrs(trs);
  for (int k = 0; k < 16; ++k) {
    EXPECT_NEAR(key.At(k), back.At(k), 1e-6) << k;
  }
  // The .x key turns +X to +Z; with Z negated, glTF's turns +X to -Z.
  const Vector3 turned = Vec3TransformCoord({1, 0, 0}, key);
  EXPECT_NEAR(1.0f, turned.z, 1e-6);
  float g[16];
  GltfMatrix(key, g);
  EXPECT_NEAR(-1.0f, g[2], 1e-6);  // column 0, row 2: the image of +X has Z -1
}

TEST(GltfMapping, DecompositionGivesEveryCleanMatrixBack) {
  std::mt19937 random(25);
  std::uniform_real_distribution<float> any(-1.0f, 1.0f);
  for (int i = 0; i < 2000; ++i) {
    GltfTrs trs;
    double length = 0;
    for (float& q : trs.rotation) {
      q = any(random);
      length += q * q;
    }
    for (float& q : trs.rotation) {
      q = static_cast<float>(q / std::sqrt(length));
    }
    for (int k = 0; k < 3; ++k) {
      trs.translation[k] = 100 * any(random);
      trs.scale[k] = 0.1f + std::fabs(3 * any(random));
    }
    if (i % 3 == 0) {
      trs.scale[0] = -trs.scale[0];  // a mirror
    }
    const Matrix m = XMatrixOfTrs(trs);
    GltfTrs back;
    ASSERT_EQ(TrsFit::Exact, GltfDecompose(m, back)) << i;
    const Matrix again = XMatrixOfTrs(back);
    for (int k = 0; k < 16; ++k) {
      ASSERT_NEAR(m.At(k), again.At(k), 2e-4 * (1 + std::fabs(m.At(k)))) << i << " element " << k;
    }
  }
  Matrix sheared = Matrix::Identity();
  sheared.m[1][0] = 0.5f;
  GltfTrs out;
  EXPECT_EQ(TrsFit::Sheared, GltfDecompose(sheared, out));
  Matrix flat = Matrix::Identity();
  flat.m[1][1] = 0.0f;
  EXPECT_EQ(TrsFit::Degenerate, GltfDecompose(flat, out));
  Matrix projective = Matrix::Identity();
  projective.m[0][3] = 0.1f;
  EXPECT_EQ(TrsFit::Projective, GltfDecompose(projective, out));
}

// A material of each kind, one texture of each format; a mesh without a material list; vertex colours.
TEST(GltfMapping, MaterialsAndTexturesOfEveryKind) {
  TempFolder folder;
  const fs::path seeds = QUELVAR_IMAGE_SEEDS_DIR;
  const std::vector<std::string> textures = {"c6-8.png",   "baseline-420.jpg", "bits24.bmp",
                                             "true32.tga", "dxt1.dds",         "rgb.psd"};
  for (const std::string& name : textures) {
    fs::copy_file(seeds / name, folder.path() / name);
  }
  std::string text = "xof 0303txt 0032\n";
  text += "Material Opaque { 0.5;0.25;1;1;; 0; 1;1;1;; 0;0;0;; }\n";
  text += "Material Glass { 0.2;0.4;0.6;0.5;; 30; 1;1;1;; 0;0;0;; }\n";
  text += "Material Glow { 1;1;1;1;; 50; 0;0;0;; 1;0.5;0;; }\n";
  for (const std::string& name : textures) {
    text += "Material T_" + name.substr(0, name.find('.')) +
            " { 1;1;1;1;; 8; 1;1;1;; 0;0;0;; TextureFilename { \"" + name + "\"; } }\n";
  }
  text += "Material Missing { 1;1;1;1;; 8; 1;1;1;; 0;0;0;; TextureFilename { \"nowhere.png\"; } }\n";
  text += "Frame F { FrameTransformMatrix { " + std::string(kIdentity) + " }\n";
  text += " Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }\n";  // no material list: drawn red
  text += " Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 10; ";
  for (int f = 0; f < 10; ++f) {
    text += std::string("3;0,1,2;") + (f < 9 ? "," : ";");
  }
  text +=
      " MeshMaterialList { 10; 10; 0,1,2,3,4,5,6,7,8,9;; {Opaque} {Glass} {Glow} {T_c6-8} {T_baseline-420} "
      "{T_bits24} {T_true32} {T_dxt1} {T_rgb} {Missing} } }\n}\n";
  WriteText(folder.path() / "materials.x", text);
  Converted c = Convert(folder.path() / "materials.x");
  const tinygltf::Model& m = c.model;
  ASSERT_EQ(11u, m.materials.size());
  const tinygltf::Material& opaque = m.materials[0];
  EXPECT_EQ((std::vector<double>{0.5, 0.25, 1, 1}), opaque.pbrMetallicRoughness.baseColorFactor);
  EXPECT_EQ("OPAQUE", opaque.alphaMode);
  for (const tinygltf::Material& material : m.materials) {
    EXPECT_TRUE(material.doubleSided) << material.name;  // both sides, as the viewer draws them
  }
  EXPECT_DOUBLE_EQ(0.0, opaque.pbrMetallicRoughness.metallicFactor);
  EXPECT_DOUBLE_EQ(1.0, opaque.pbrMetallicRoughness.roughnessFactor);  // power 0: no highlight
  const tinygltf::Material& glass = m.materials[1];
  EXPECT_EQ("BLEND", glass.alphaMode);
  EXPECT_NEAR(std::pow(2.0 / 32.0, 0.25), glass.pbrMetallicRoughness.roughnessFactor, 1e-6);
  const tinygltf::Material& glow = m.materials[2];
  EXPECT_EQ((std::vector<double>{1, 0.5, 0}), glow.emissiveFactor);
  EXPECT_DOUBLE_EQ(1.0, glow.pbrMetallicRoughness.roughnessFactor);  // a black specular colour
  EXPECT_EQ("(no material list)", m.materials[10].name);
  EXPECT_EQ((std::vector<double>{1, 0, 0, 1}), m.materials[10].pbrMetallicRoughness.baseColorFactor);
  // PNG and JPEG embedded byte for byte, the others decoded and written as PNG with the same pixels.
  ASSERT_EQ(6u, m.images.size());
  for (size_t t = 0; t < textures.size(); ++t) {
    SCOPED_TRACE(textures[t]);
    const tinygltf::Material& material = m.materials[3 + t];
    const int texture = material.pbrMetallicRoughness.baseColorTexture.index;
    ASSERT_GE(texture, 0);
    const tinygltf::Image& image =
        m.images[static_cast<size_t>(m.textures[static_cast<size_t>(texture)].source)];
    const tinygltf::BufferView& view = m.bufferViews[static_cast<size_t>(image.bufferView)];
    const std::string embedded(reinterpret_cast<const char*>(m.buffers[0].data.data() + view.byteOffset),
                               view.byteLength);
    const std::string original = testing::ReadFile((folder.path() / textures[t]).string());
    EXPECT_EQ(t == 1 ? "image/jpeg" : "image/png", image.mimeType);
    if (t < 2) {
      EXPECT_EQ(original, embedded);
    } else {
      Image source;
      std::string problem;
      ASSERT_TRUE(
          DecodeImage(reinterpret_cast<const uint8_t*>(original.data()), original.size(), source, problem));
      EXPECT_EQ(source.rgba, image.image);
    }
  }
  EXPECT_EQ(-1, m.materials[9].pbrMetallicRoughness.baseColorTexture.index);
  EXPECT_TRUE(HasWarning(c.result, "'nowhere.png' is written without its texture"));
}

TEST(GltfMapping, AFileOfOnlyFullyTransparentMaterialsIsWrittenOpaque) {
  TempFolder folder;
  const std::string mesh =
      "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; MeshMaterialList { 2; 1; 1;; {A} {B} } }\n";
  WriteText(folder.path() / "clear.x",
            "xof 0303txt 0032\nMaterial A { 1;0;0;0;; 0; 0;0;0;; 0;0;0;; }\n"
            "Material B { 0;1;0;0;; 0; 0;0;0;; 0;0;0;; }\n" +
                mesh);
  Converted clear = Convert(folder.path() / "clear.x");
  ASSERT_EQ(2u, clear.model.materials.size());
  for (const tinygltf::Material& material : clear.model.materials) {
    EXPECT_EQ("OPAQUE", material.alphaMode);
    EXPECT_EQ(1.0, material.pbrMetallicRoughness.baseColorFactor[3]);
  }
  EXPECT_TRUE(HasWarning(clear.result, "they are written opaque"));
  // One material of alpha 0 among others is as transparent as it says.
  WriteText(folder.path() / "some.x",
            "xof 0303txt 0032\nMaterial A { 1;0;0;0;; 0; 0;0;0;; 0;0;0;; }\n"
            "Material B { 0;1;0;1;; 0; 0;0;0;; 0;0;0;; }\n" +
                mesh);
  Converted some = Convert(folder.path() / "some.x");
  EXPECT_EQ("BLEND", some.model.materials[0].alphaMode);
  EXPECT_EQ(0.0, some.model.materials[0].pbrMetallicRoughness.baseColorFactor[3]);
  EXPECT_FALSE(HasWarning(some.result, "written opaque"));
}

TEST(GltfMapping, VertexColoursBecomeColor0) {
  TempFolder folder;
  WriteText(folder.path() / "tri.x", "xof 0303txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }\n");
  Converted c = Convert(folder.path() / "tri.x");
  stXMesh* mesh = c.scene->rootFrame.firstMesh;
  mesh->vertexColors = std::make_unique<ColorValue[]>(3);
  mesh->vertexColors[0] = {1, 0, 0, 1};
  mesh->vertexColors[1] = {0, 1, 0, 0.5f};
  mesh->vertexColors[2] = {0, 0, 1, 1};
  ConvertTarget target;
  target.output = (folder.path() / "out.glb").string();
  const ConvertResult result = ConvertScene(*c.scene, (folder.path() / "tri.x").string(), target);
  tinygltf::TinyGLTF reader;
  tinygltf::Model m;
  std::string err, warn;
  const std::string& glb = result.files.front().second;
  ASSERT_TRUE(reader.LoadBinaryFromMemory(&m, &err, &warn, reinterpret_cast<const unsigned char*>(glb.data()),
                                          static_cast<unsigned int>(glb.size())));
  const tinygltf::Primitive& primitive = m.meshes[0].primitives[0];
  ASSERT_EQ(1u, primitive.attributes.count("COLOR_0"));
  EXPECT_EQ((std::vector<double>{1, 0, 0, 1, 0, 1, 0, 0.5, 0, 0, 1, 1}),
            Values(m, primitive.attributes.at("COLOR_0")));
  // Colours all zero are what exporters write for none: left out, with a warning.
  for (int v = 0; v < 3; ++v) {
    mesh->vertexColors[v] = {0, 0, 0, 0};
  }
  const ConvertResult zeros = ConvertScene(*c.scene, (folder.path() / "tri.x").string(), target);
  EXPECT_EQ(std::string::npos, zeros.files.front().second.find("COLOR_0"));
  EXPECT_TRUE(HasWarning(zeros, "are all zero, as exporters write for none"));
  mesh->vertexColors[0] = {1, 0, 0, 1};
  mesh->vertexColors[1] = {0, 1, 0, 0.5f};
  // The .x text carries them too, for the extended reading.
  const XWriteResult x = WriteXFile(*c.scene, XFormat::Text);
  EXPECT_NE(std::string::npos, x.bytes.find("MeshVertexColors {\n  3;\n  0;1;0;0;1;;,\n  1;0;1;0;0.5;;,"));
}

// What quelvar-render shows on the left is on the left in the glTF: two boxes on either side of a frame
// turned a quarter about Y, drawn from the start camera (at -Z, looking along +Z), and the glTF's boxes
// seen from the same place in its frame (at +Z, looking along -Z, +X to the right).
TEST(GltfMapping, WhatIsOnTheLeftStaysOnTheLeft) {
  TempFolder folder;
  std::string text = "xof 0303txt 0032\n";
  text += "Material Red { 1;0;0;1;; 0; 0;0;0;; 1;0;0;; }\nMaterial Blue { 0;0;1;1;; 0; 0;0;0;; 0;0;1;; }\n";
  // A quarter turn about Y: local +Z goes to world +X in the left-handed frame.
  text += "Frame Turned { FrameTransformMatrix { 0,0,-1,0, 0,1,0,0, 1,0,0,0, 0,0,0,1;; }\n Mesh {\n";
  std::string vertices, faces;
  int n = 0;
  for (const float z : {-30.0f, 30.0f}) {  // the red quad at local z = -30, the blue at +30
    for (const auto& [x, y] : std::vector<std::pair<float, float>>{{-8, -8}, {-8, 8}, {8, 8}, {8, -8}}) {
      vertices += std::to_string(0.0f) + ";" + std::to_string(y) + ";" + std::to_string(z + x) + ";,";
      (void)x;
    }
    faces += "3;" + std::to_string(n) + "," + std::to_string(n + 1) + "," + std::to_string(n + 2) + ";,3;" +
             std::to_string(n) + "," + std::to_string(n + 2) + "," + std::to_string(n + 3) + ";,";
    n += 4;
  }
  vertices.back() = ';';
  faces.back() = ';';
  text += "  8;" + vertices + "\n  4;" + faces + "\n";
  text += "  MeshMaterialList { 2; 4; 0,0,1,1;; {Red} {Blue} }\n }\n}\n";
  WriteText(folder.path() / "sides.x", text);
  const fs::path picture = folder.path() / "sides.png";
  const testing::ToolRun render =
      testing::RunTool(QUELVAR_RENDER_PATH, "--size 200x100 --out " + picture.string() + " " +
                                                (folder.path() / "sides.x").string());
  if (render.status == 2 && render.err.find("no OpenGL") != std::string::npos) {
    GTEST_SKIP() << render.err;
  }
  ASSERT_EQ(0, render.status) << render.err;
  Image image;
  std::string problem;
  ASSERT_TRUE(LoadImageFile(picture.string(), image, problem)) << problem;
  // The mean column of the reddest and of the bluest pixels.
  double redX = 0, redCount = 0, blueX = 0, blueCount = 0;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const uint8_t* p = &image.rgba[4 * (static_cast<size_t>(y) * static_cast<size_t>(image.width) +
                                          static_cast<size_t>(x))];
      if (p[0] > 2 * p[2] + 40) {
        redX += x;
        ++redCount;
      } else if (p[2] > 2 * p[0] + 40) {
        blueX += x;
        ++blueCount;
      }
    }
  }
  ASSERT_GT(redCount, 0);
  ASSERT_GT(blueCount, 0);
  const bool redLeftInRender = redX / redCount < blueX / blueCount;

  Converted c = Convert(folder.path() / "sides.x");
  const tinygltf::Model& m = c.model;
  const tinygltf::Node& turned = m.nodes[static_cast<size_t>(m.nodes[0].children[0])];
  ASSERT_EQ("Turned", turned.name);
  const std::vector<double> positions = Values(m, m.meshes[0].primitives[0].attributes.at("POSITION"));
  // The node's rotation applied to the first vertex of each quad; the camera at +Z sees +X on the right.
  const auto worldX = [&](size_t v) {
    const double qx = turned.rotation[0], qy = turned.rotation[1], qz = turned.rotation[2],
                 qw = turned.rotation[3];
    const double px = positions[3 * v], py = positions[3 * v + 1], pz = positions[3 * v + 2];
    return (1 - 2 * (qy * qy + qz * qz)) * px + 2 * (qx * qy - qz * qw) * py + 2 * (qx * qz + qy * qw) * pz;
  };
  const bool redLeftInGltf = (worldX(0) + worldX(2)) / 2 < (worldX(4) + worldX(6)) / 2;
  EXPECT_EQ(redLeftInRender, redLeftInGltf);
  EXPECT_TRUE(redLeftInRender);  // local -Z turns to world -X, the left of the start camera
}

// Of two frames of the bone's name, the joint is the one the drawing skins with: the first in drawing order,
// a frame's children before the frame.
TEST(GltfMapping, TheJointOfARepeatedNameIsTheBoneTheDrawingFinds) {
  TempFolder folder;
  std::string text = "xof 0303txt 0032\n";
  text += "Frame Bone { FrameTransformMatrix { " + std::string(kIdentity) + " }\n";
  text += " Frame Bone { FrameTransformMatrix { 1,0,0,0,0,1,0,0,0,0,1,0,0,1,0,1;; } }\n}\n";
  text += "Mesh Tri { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;\n";
  text += " SkinWeights { \"Bone\"; 3; 0, 1, 2; 1, 1, 1; " + std::string(kIdentity) + " }\n}\n";
  WriteText(folder.path() / "twice.x", text);
  const Converted c = Convert(folder.path() / "twice.x");
  const tinygltf::Model& m = c.model;
  ASSERT_EQ(1u, m.skins.size());
  ASSERT_EQ(1u, m.skins[0].joints.size());
  const int joint = m.skins[0].joints[0];
  // The joint is the inner frame: a child of the other one.
  bool isChild = false;
  for (const tinygltf::Node& node : m.nodes) {
    if (node.name == "Bone") {
      isChild =
          isChild || std::find(node.children.begin(), node.children.end(), joint) != node.children.end();
    }
  }
  EXPECT_EQ("Bone", m.nodes[static_cast<size_t>(joint)].name);
  EXPECT_TRUE(isChild);
}

TEST(GltfMapping, AFrameTreeAsDeepAsTheExtendedReadingTakesBecomesAChainOfNodes) {
  // Frames 4095 deep: the walk of the tree keeps its own stack, so the depth costs no call depth.
  TempFolder folder;
  constexpr int kDepth = 4095;
  std::string text = "xof 0303txt 0032\n";
  for (int k = 0; k < kDepth; ++k) {
    text += "Frame f" + std::to_string(k) + " {\n";
  }
  text += "FrameTransformMatrix { 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; }\n" + std::string(kDepth, '}') + "\n";
  WriteText(folder.path() / "deep.x", text);
  Converted c = Convert(folder.path() / "deep.x");
  const tinygltf::Model& m = c.model;
  ASSERT_EQ(static_cast<size_t>(kDepth) + 1, m.nodes.size());
  for (size_t k = 0; k < m.nodes.size(); ++k) {
    const std::vector<int> next =
        k + 1 < m.nodes.size() ? std::vector<int>{static_cast<int>(k) + 1} : std::vector<int>{};
    ASSERT_EQ(next, m.nodes[k].children) << "node " << k;
  }
  EXPECT_EQ("f4094", m.nodes.back().name);
}

}  // namespace
}  // namespace quelvar
