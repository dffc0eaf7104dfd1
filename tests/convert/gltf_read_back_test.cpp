// The glTF written for every corpus file, read back with tinygltf and compared with the scene: its nodes
// stand for the frames, its triangles are the meshes', its skins and their joints the skinned meshes' and
// their bones, its animations the sets that drive frames; and posed at a few moments, every node's world
// matrix and every skinned vertex is where the timed playback puts them, with Z negated.
#include <gtest/gtest.h>

#include <tiny_gltf.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "convert/conversion.h"
#include "convert/gltf_transform.h"
#include "gltf_images.h"
#include "image/image.h"
#include "parser/loader.h"
#include "platform/matrix_math.h"
#include "platform/recording_device.h"
#include "pose/pose_update.h"
#include "pose/timed_playback.h"
#include "scene/stx_animation.h"
#include "scene/stx_file.h"
#include "scene/stx_mesh.h"
#include "support/corpus_files.h"

namespace quelvar {
namespace {

namespace fs = std::filesystem;

// Members are destroyed in reverse order of declaration, so the scene goes before the device it
// was loaded with.
struct Loaded {
  std::unique_ptr<RecordingDevice> device = std::make_unique<RecordingDevice>();
  std::unique_ptr<stXFile> scene = std::make_unique<stXFile>();
  LoadReport report;
};

// glTF's data of an accessor as floats (or integers widened), `components` per element.
std::vector<double> AccessorValues(const tinygltf::Model& model, int index) {
  const tinygltf::Accessor& accessor = model.accessors[static_cast<size_t>(index)];
  const tinygltf::BufferView& view = model.bufferViews[static_cast<size_t>(accessor.bufferView)];
  const unsigned char* data =
      model.buffers[static_cast<size_t>(view.buffer)].data.data() + view.byteOffset + accessor.byteOffset;
  const int components = tinygltf::GetNumComponentsInType(static_cast<uint32_t>(accessor.type));
  const int size = tinygltf::GetComponentSizeInBytes(static_cast<uint32_t>(accessor.componentType));
  // ByteStride gives the view's own stride, or the packed element size when the view declares
  // none. Packed float triples have a stride of 12, so component 1 of element 2 is read at byte 2
  // * 12 + 1 * 4 = 28.
  const int stride = accessor.ByteStride(view);
  std::vector<double> values;
  values.reserve(accessor.count * static_cast<size_t>(components));
  for (size_t i = 0; i < accessor.count; ++i) {
    for (int c = 0; c < components; ++c) {
      const unsigned char* at = data + i * static_cast<size_t>(stride) + static_cast<size_t>(c * size);
      switch (accessor.componentType) {
        case TINYGLTF_COMPONENT_TYPE_FLOAT: {
          float v;
          // The bytes are copied out because a pointer into the buffer need not be aligned for the
          // type being read.
          std::memcpy(&v, at, 4);
          values.push_back(v);
          break;
        }
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
          uint16_t v;
          std::memcpy(&v, at, 2);
          values.push_back(v);
          break;
        }
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
          uint32_t v;
          std::memcpy(&v, at, 4);
          values.push_back(v);
          break;
        }
        default:
          // ADD_FAILURE does not leave the function, so the explicit return ends the read with the
          // values gathered so far. Byte components land here too: joints or weights stored as
          // bytes fail the test.
          ADD_FAILURE() << "unexpected component type " << accessor.componentType;
          return values;
      }
    }
  }
  return values;
}

// A 4x4 matrix of glTF, column-major, in doubles.
using Mat = std::array<double, 16>;

// Element (r, c) is stored at 4 * c + r, and vectors are columns, so the product applies b first
// and a second. Callers therefore pass the parent on the left and the local matrix on the right.
Mat Multiply(const Mat& a, const Mat& b) {
  Mat out{};
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r) {
      double sum = 0;
      for (int k = 0; k < 4; ++k) {
        sum += a[4 * k + r] * b[4 * c + k];
      }
      out[4 * c + r] = sum;
    }
  }
  return out;
}

// Builds translation * rotation * scale from a unit quaternion in x, y, z, w order. The scale
// multiplies whole columns, so it acts before the rotation. With a quarter turn about Z (z = w =
// 0.7071) and s = (2, 1, 1), m[0] is 0 and m[1] is 2 * 0.5 * 2 = 2: the X axis ends up along Y,
// twice as long.
Mat FromTrs(const double t[3], const double q[4], const double s[3]) {
  const double x = q[0], y = q[1], z = q[2], w = q[3];
  const double R[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
                          {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
                          {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)}};
  Mat m{};
  for (int c = 0; c < 3; ++c) {
    for (int r = 0; r < 3; ++r) {
      m[4 * c + r] = R[r][c] * s[c];
    }
  }
  m[12] = t[0];
  m[13] = t[1];
  m[14] = t[2];
  m[15] = 1;
  return m;
}

// Each node's translation, rotation and scale at `seconds`, its own or from the animation's channels.
struct NodeTrs {
  // These defaults are the identity, which is what glTF gives a node that leaves out the property.
  double t[3] = {0, 0, 0};
  double r[4] = {0, 0, 0, 1};
  double s[3] = {1, 1, 1};
};

// Overwrites only the properties that the channels target, so trs must already hold the nodes' own
// values. A time before the first key or after the last one takes that key's value.
void Sample(const tinygltf::Model& model, const tinygltf::Animation& animation, double seconds,
            std::vector<NodeTrs>& trs) {
  for (const tinygltf::AnimationChannel& channel : animation.channels) {
    const tinygltf::AnimationSampler& sampler = animation.samplers[static_cast<size_t>(channel.sampler)];
    const std::vector<double> times = AccessorValues(model, sampler.input);
    const std::vector<double> values = AccessorValues(model, sampler.output);
    // Values per key, found from the two lengths: 3 times with 12 values make a width of 4, a
    // quaternion. The division needs at least one key.
    const size_t width = values.size() / times.size();
    size_t k = 0;
    // Stops at the last key that is not later than the moment asked for. With keys at 0, 0.5 and 1
    // s and a moment of 0.75 s, k ends at 1, next becomes 2 and f is 0.25 / 0.5 = 0.5.
    while (k + 1 < times.size() && times[k + 1] <= seconds) {
      ++k;
    }
    double f = 0;
    size_t next = k;
    if (k + 1 < times.size() && seconds > times[k]) {
      next = k + 1;
      f = (seconds - times[k]) / (times[next] - times[k]);
    }
    const double* a = &values[k * width];
    const double* b = &values[next * width];
    NodeTrs& node = trs[static_cast<size_t>(channel.target_node)];
    double out[4];
    if (channel.target_path == "rotation") {
      double dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
      // A quaternion and its negative are the same rotation. Flipping the second one when the dot
      // product is negative takes the shorter arc between the keys.
      const double sign = dot < 0 ? -1 : 1;
      dot *= sign;
      double wa = 1 - f, wb = f * sign;
      // Spherical weights are used only when the keys are clearly apart. For nearly equal
      // rotations the sine of the angle approaches 0 and the division would break down, so the
      // linear weights stay.
      if (dot < 0.9999) {
        const double angle = std::acos(std::min(1.0, dot));
        wa = std::sin((1 - f) * angle) / std::sin(angle);
        wb = sign * std::sin(f * angle) / std::sin(angle);
      }
      // The linear weights give a quaternion slightly shorter than 1, and FromTrs expects a unit
      // one, so the result is normalised in both cases.
      double length = 0;
      for (int c = 0; c < 4; ++c) {
        out[c] = wa * a[c] + wb * b[c];
        length += out[c] * out[c];
      }
      for (int c = 0; c < 4; ++c) {
        node.r[c] = out[c] / std::sqrt(length);
      }
    } else {
      double* target = channel.target_path == "translation" ? node.t : node.s;
      for (int c = 0; c < 3; ++c) {
        target[c] = a[c] + f * (b[c] - a[c]);
      }
    }
  }
}

// Works from the parent down, since a child needs its parent's finished matrix. The recursive call
// passes an element of out as the parent by reference, so out must be sized to all nodes
// beforehand and must not grow during the walk.
void Globals(const tinygltf::Model& model, int node, const Mat& parent, const std::vector<NodeTrs>& trs,
             std::vector<Mat>& out) {
  const NodeTrs& local = trs[static_cast<size_t>(node)];
  out[static_cast<size_t>(node)] = Multiply(parent, FromTrs(local.t, local.r, local.s));
  for (const int child : model.nodes[static_cast<size_t>(node)].children) {
    Globals(model, child, out[static_cast<size_t>(node)], trs, out);
  }
}

// Searches depth first, the frame itself before its children, with an exact, case-sensitive
// comparison. When several frames share a name, the first in this order is the one returned, and
// bones are resolved by that rule throughout the test.
const stXFrame* FirstFrameNamed(const stXFrame* frame, const char* name) {
  if (std::strcmp(frame->name, name) == 0) {
    return frame;
  }
  for (const stXFrame* child = frame->firstChild; child != nullptr; child = child->next) {
    if (const stXFrame* found = FirstFrameNamed(child, name)) {
      return found;
    }
  }
  return nullptr;
}

// The node of each frame, found by walking both trees: a frame's node has first the nodes of its meshes
// (when it has more than one unskinned mesh), then its child frames' nodes, then the helper joints.
void MatchFrames(const tinygltf::Model& model, const stXFrame* root, const stXFrame& frame, int node,
                 std::map<const stXFrame*, int>& nodeOfFrame) {
  nodeOfFrame[&frame] = node;
  int plain = 0, holders = 0;
  for (const stXMesh* mesh = frame.firstMesh; mesh != nullptr; mesh = mesh->next) {
    bool bone = false;
    for (const stXSkinWeights* skin = mesh->skinWeights; skin != nullptr; skin = skin->next) {
      // One record that names an existing frame is enough to make the mesh skinned. A mesh whose
      // records all name unknown bones counts as a plain one.
      bone = bone || FirstFrameNamed(root, skin->boneName) != nullptr;
    }
    if (!bone) {
      ++plain;
      holders += mesh->numFaces > 0 && mesh->numVertices > 0 ? 1 : 0;
    }
  }
  const std::vector<int>& children = model.nodes[static_cast<size_t>(node)].children;
  // plain counts all unskinned meshes, but holders only those with faces and vertices, as an empty
  // mesh gets no node. With two plain meshes, one of them empty, plain is 2 and holders is 1, so
  // the child frames start at index 1. With a single plain mesh they start at 0.
  size_t at = plain > 1 ? static_cast<size_t>(holders) : 0;
  for (const stXFrame* child = frame.firstChild; child != nullptr; child = child->next, ++at) {
    // A failed ASSERT returns from this call only, and the callers carry on. The frames left out
    // then show up in the caller's comparison of the map's size with the frame count.
    ASSERT_LT(at, children.size()) << frame.name;
    EXPECT_EQ(model.nodes[static_cast<size_t>(children[at])].name.empty(), false);
    MatchFrames(model, root, *child, children[at], nodeOfFrame);
  }
}

// The largest absolute element, but at least 1, so that a tolerance multiplied by it grows with
// large translations and does not shrink towards 0 for tiny matrices.
double Scale(const Mat& m) {
  double largest = 1;
  for (const double v : m) {
    largest = std::max(largest, std::fabs(v));
  }
  return largest;
}

std::vector<fs::path> CorpusFiles() {
  return testing::XFilesBelow({QUELVAR_CORPUS_DIR, QUELVAR_BINARY_CORPUS_DIR});
}

int CountFrames(const stXFrame* frame) {
  int count = 1;
  for (const stXFrame* child = frame->firstChild; child != nullptr; child = child->next) {
    count += CountFrames(child);
  }
  return count;
}

// Lists a frame's own meshes before those of its children, each paired with the frame that holds
// it, whose pose is needed later for vertices without a bone.
void Meshes(const stXFrame* frame, std::vector<std::pair<const stXMesh*, const stXFrame*>>& out) {
  for (const stXMesh* mesh = frame->firstMesh; mesh != nullptr; mesh = mesh->next) {
    out.emplace_back(mesh, frame);
  }
  for (const stXFrame* child = frame->firstChild; child != nullptr; child = child->next) {
    Meshes(child, out);
  }
}

TEST(GltfReadBack, EveryCorpusFileAgreesWithItsSceneAndItsPoses) {
  const std::vector<fs::path> files = CorpusFiles();
  if (files.empty()) {
    GTEST_SKIP() << "no corpus at " << QUELVAR_CORPUS_DIR;
  }
  // These counters are compared with minimum values at the end, so that files skipped along the
  // way cannot let the test pass with little or nothing compared.
  int checked = 0, posed = 0, posedSets = 0, skinnedVertices = 0;
  for (const fs::path& path : files) {
    SCOPED_TRACE(path.string());
    Loaded source;
    source.report =
        LoadXFile(source.device.get(), source.scene.get(), path.c_str(), ReadOptions{.extended = true});
    if (source.report.HasErrors()) {
      continue;
    }
    ++checked;
    // A read-only view of the same object that the playback later changes through source.scene.
    // The frame pointers collected from it therefore show the new pose matrices after each
    // PoseAtTicks.
    const stXFile& scene = *source.scene;
    ConvertTarget target;
    target.format = OutputFormat::Glb;
    target.output = "written.glb";
    const ConvertResult result = ConvertScene(scene, path.string(), target);
    ASSERT_EQ(1u, result.files.size());
    const std::string& glb = result.files.front().second;

    tinygltf::TinyGLTF reader;
    // The callback has to be set before loading, because tinygltf is built here without its own
    // image decoder.
    reader.SetImageLoader(testing::DecodeGltfImage, nullptr);
    tinygltf::Model model;
    std::string err, warn;
    ASSERT_TRUE(reader.LoadBinaryFromMemory(&model, &err, &warn,
                                            reinterpret_cast<const unsigned char*>(glb.data()),
                                            static_cast<unsigned int>(glb.size())))
        << err;

    // Nodes: one per frame (the root frame's named after the file), found where the frames stand.
    ASSERT_FALSE(model.scenes.empty());
    const int root = model.scenes[0].nodes.front();
    EXPECT_EQ(path.stem().string(), model.nodes[static_cast<size_t>(root)].name);
    std::map<const stXFrame*, int> nodeOfFrame;
    MatchFrames(model, &scene.rootFrame, scene.rootFrame, root, nodeOfFrame);
    // The map is keyed by frame address, so frames of the same name stay apart and equal sizes
    // mean that every frame was given a node.
    EXPECT_EQ(static_cast<size_t>(CountFrames(&scene.rootFrame)), nodeOfFrame.size());
    for (const auto& [frame, node] : nodeOfFrame) {
      if (frame != &scene.rootFrame &&
          std::string(frame->name).find_first_of("\x80\xff") == std::string::npos) {
        EXPECT_EQ(frame->name, model.nodes[static_cast<size_t>(node)].name);
      }
    }

    // Triangles and skins.
    std::vector<std::pair<const stXMesh*, const stXFrame*>> meshes;
    Meshes(&scene.rootFrame, meshes);
    size_t triangles = 0, skinned = 0;
    for (const auto& [mesh, frame] : meshes) {
      // Meshes without vertices add nothing, and a negative face count is taken as 0 before the
      // conversion to an unsigned type, where it would become a huge number.
      triangles += mesh->numVertices > 0 ? static_cast<size_t>(std::max(0, mesh->numFaces)) : 0;
      bool bone = false;
      for (const stXSkinWeights* skin = mesh->skinWeights; skin != nullptr; skin = skin->next) {
        bone = bone || FirstFrameNamed(&scene.rootFrame, skin->boneName) != nullptr;
      }
      skinned += bone && mesh->numFaces > 0 ? 1 : 0;
    }
    size_t gltfTriangles = 0;
    for (const tinygltf::Mesh& mesh : model.meshes) {
      for (const tinygltf::Primitive& primitive : mesh.primitives) {
        // The primitives are taken as indexed triangle lists, three indices to a triangle: 36
        // indices are 12 triangles.
        gltfTriangles += model.accessors[static_cast<size_t>(primitive.indices)].count / 3;
      }
    }
    EXPECT_EQ(triangles, gltfTriangles);
    EXPECT_EQ(skinned, model.skins.size());

    // Animations: a set that drives a frame is one animation, with three channels for each frame driven.
    size_t sets = 0, channels = 0;
    for (const stXAnimSet* set = scene.firstAnimSet; set != nullptr; set = set->next) {
      size_t driven = 0;
      for (const auto& [frame, node] : nodeOfFrame) {
        // Animations are looked up by frame name, so frames that share a name are each counted as
        // driven. A set that drives 5 frames is expected to add one animation and 15 channels.
        const stXAnimation* a = FindAnimation(set, frame->name);
        driven += a != nullptr && a->key != nullptr && a->key->keyCount > 0 ? 1 : 0;
      }
      sets += driven > 0 ? 1 : 0;
      channels += 3 * driven;
    }
    EXPECT_EQ(sets, model.animations.size());
    size_t gltfChannels = 0;
    for (const tinygltf::Animation& animation : model.animations) {
      gltfChannels += animation.channels.size();
    }
    EXPECT_EQ(channels, gltfChannels);

    // Poses at a few moments of every set, where every key comes apart cleanly: each set that drives a
    // frame played by the timed playback, against the glTF animation of its name.
    const bool clean = std::none_of(result.warnings.begin(), result.warnings.end(), [](const std::string& w) {
      return w.find("shear") != std::string::npos || w.find("zero scale") != std::string::npos ||
             w.find("projective") != std::string::npos;
    });
    // Shear, a zero scale or a projective part cannot be carried faithfully by translation,
    // rotation and scale, so for such files the comparison ends with the counts above.
    if (model.animations.empty() || !clean) {
      continue;
    }
    ++posed;
    // Advances only for sets that drive a frame. Sets that drive nothing have no animation, so
    // counting them would pair the later sets with the wrong ones.
    size_t animationIndex = 0;
    for (stXAnimSet* set = source.scene->firstAnimSet; set != nullptr; set = set->next) {
      bool drives = false;
      for (const auto& [frame, node] : nodeOfFrame) {
        const stXAnimation* a = FindAnimation(set, frame->name);
        drives = drives || (a != nullptr && a->key != nullptr && a->key->keyCount > 0);
      }
      if (!drives) {
        continue;
      }
      ASSERT_LT(animationIndex, model.animations.size());
      const tinygltf::Animation& animation = model.animations[animationIndex++];
      EXPECT_EQ(std::string(set->name), animation.name);
      SCOPED_TRACE(std::string("set ") + set->name);
      StartAnimationSet(source.scene.get(), set);
      const uint32_t tps = ConversionTicksPerSecond(scene, *set);
      const double cycle = AnimationSetCycle(*set, tps);
      PoseTables tables;
      ++posedSets;
      for (const double fraction : {0.0, 0.37, 0.81}) {
        // The playback is posed in ticks and glTF is sampled in seconds, both from the same
        // fraction. A cycle of 4800 ticks at 4800 ticks per second gives 1776 ticks and 0.37 s for
        // the fraction 0.37.
        const double seconds = fraction * cycle / tps;
        SCOPED_TRACE("at " + std::to_string(seconds) + " s");
        PoseAtTicks(source.scene.get(), fraction * cycle, cycle, false, tables);
        std::vector<NodeTrs> trs(model.nodes.size());
        for (size_t n = 0; n < model.nodes.size(); ++n) {
          const tinygltf::Node& node = model.nodes[n];
          for (size_t c = 0; c < node.translation.size(); ++c)
            trs[n].t[c] = node.translation[c];
          for (size_t c = 0; c < node.rotation.size(); ++c)
            trs[n].r[c] = node.rotation[c];
          for (size_t c = 0; c < node.scale.size(); ++c)
            trs[n].s[c] = node.scale[c];
        }
        // Has to follow the loop that copies the nodes' own values; run before it, the sampled
        // values would be overwritten by the rest pose.
        Sample(model, animation, seconds, trs);
        std::vector<Mat> globals(model.nodes.size());
        Mat identity{};
        identity[0] = identity[5] = identity[10] = identity[15] = 1;
        for (const int n : model.scenes[0].nodes) {
          Globals(model, n, identity, trs, globals);
        }
        for (const auto& [frame, node] : nodeOfFrame) {
          float expected[16];
          GltfMatrix(frame->poseMatrix, expected);
          const Mat& actual = globals[static_cast<size_t>(node)];
          // The tolerance is relative: a matrix whose largest element is 500 may differ by 1 in
          // any element, while one with no element above 1 may differ by 0.002.
          const double tolerance = 2e-3 * Scale(actual);
          for (int k = 0; k < 16; ++k) {
            ASSERT_NEAR(expected[k], actual[static_cast<size_t>(k)], tolerance)
                << frame->name << " element " << k;
          }
        }
        // Skinned vertices: glTF's joints, weights and inverse bind matrices against the skinning of the
        // records with the same weights summing to 1.
        for (size_t n = 0; n < model.nodes.size(); ++n) {
          const tinygltf::Node& node = model.nodes[n];
          if (node.skin < 0) {
            continue;
          }
          const tinygltf::Skin& skin = model.skins[static_cast<size_t>(node.skin)];
          const std::vector<double> inverse = AccessorValues(model, skin.inverseBindMatrices);
          const tinygltf::Primitive& primitive =
              model.meshes[static_cast<size_t>(node.mesh)].primitives.front();
          // Positions are later indexed by the mesh's own vertex number, so the check relies on
          // the first primitive's attributes holding all vertices in the order of the record.
          const std::vector<double> positions = AccessorValues(model, primitive.attributes.at("POSITION"));
          std::vector<std::vector<double>> joints, weights;
          // Two attribute sets of four are read, which covers up to eight influences per vertex.
          for (const char* number : {"0", "1"}) {
            if (primitive.attributes.count(std::string("JOINTS_") + number) != 0) {
              joints.push_back(
                  AccessorValues(model, primitive.attributes.at(std::string("JOINTS_") + number)));
              weights.push_back(
                  AccessorValues(model, primitive.attributes.at(std::string("WEIGHTS_") + number)));
            }
          }
          const stXMesh* mesh = nullptr;
          const stXFrame* meshFrame = nullptr;
          for (const auto& [m, f] : meshes) {
            // The glTF node holds no link back to the record, so the mesh is found by the name of
            // its frame with the suffix added.
            if (m->skinWeights != nullptr && node.name == std::string(f->name) + "-skinned") {
              mesh = m;
              meshFrame = f;
            }
          }
          ASSERT_NE(nullptr, mesh) << node.name;
          // The records' influences, normalised.
          const auto vertices = static_cast<size_t>(mesh->numVertices);
          std::vector<double> sum(3 * vertices, 0.0), total(vertices, 0.0);
          for (const stXSkinWeights* record = mesh->skinWeights; record != nullptr; record = record->next) {
            const stXFrame* bone = FirstFrameNamed(&scene.rootFrame, record->boneName);
            if (bone == nullptr) {
              continue;
            }
            // The records use row vectors, so the left matrix acts first: the offset takes the
            // vertex into the bone's space and the pose takes it on to the world. Multiply above
            // works the other way round.
            const Matrix combined = MatrixMultiply(record->offsetMatrix, bone->poseMatrix);
            for (int32_t k = 0; k < record->numWeights; ++k) {
              const auto v = static_cast<size_t>(record->vertexIndices[k]);
              // Written as a negated comparison so that a NaN weight is left out as well as zero
              // and negative ones. Indices past the vertex count are ignored.
              if (v >= vertices || !(record->weights[k] > 0)) {
                continue;
              }
              const Vector3 p = Vec3TransformCoord(mesh->vertices[v], combined);
              sum[3 * v] += record->weights[k] * p.x;
              sum[3 * v + 1] += record->weights[k] * p.y;
              sum[3 * v + 2] += record->weights[k] * p.z;
              total[v] += record->weights[k];
            }
          }
          for (size_t v = 0; v < vertices; ++v) {
            Vector3 expected;
            // Dividing by the total normalises the weights that were used. If 0.5 and 0.25 remain
            // after a record with an unknown bone is dropped, they count as 2/3 and 1/3.
            if (total[v] > 0) {
              expected = {static_cast<float>(sum[3 * v] / total[v]),
                          static_cast<float>(sum[3 * v + 1] / total[v]),
                          static_cast<float>(sum[3 * v + 2] / total[v])};
            } else {
              // A vertex that no bone moves follows the mesh's own frame. The glTF side below is a
              // pure sum over joints, so it matches only if such a vertex is bound to a joint that
              // moves like that frame.
              expected = Vec3TransformCoord(mesh->vertices[v], meshFrame->poseMatrix);
            }
            expected = GltfPoint(expected);
            double actual[3] = {0, 0, 0};
            for (size_t slot = 0; slot < 4 * joints.size(); ++slot) {
              // The slot number picks the attribute set and the component: for vertex 10, slot 6
              // is set 1, element 4 * 10 + 2 = 42. The sum is not divided by the weights, so they
              // must already add up to 1.
              const double w = weights[slot / 4][4 * v + slot % 4];
              if (w == 0) {
                continue;
              }
              const auto joint = static_cast<size_t>(joints[slot / 4][4 * v + slot % 4]);
              Mat ibm;
              std::copy(&inverse[16 * joint], &inverse[16 * joint] + 16, ibm.begin());
              // The inverse bind matrix acts first, then the joint's world matrix. The mesh node's
              // own transform is left out, because glTF ignores it for skinned meshes.
              const Mat m = Multiply(globals[static_cast<size_t>(skin.joints[joint])], ibm);
              const double* p = &positions[3 * v];
              for (int r = 0; r < 3; ++r) {
                actual[r] += w * (m[static_cast<size_t>(r)] * p[0] + m[static_cast<size_t>(4 + r)] * p[1] +
                                  m[static_cast<size_t>(8 + r)] * p[2] + m[static_cast<size_t>(12 + r)]);
              }
            }
            const double size =
                1e-3 * std::max({1.0, std::fabs(actual[0]), std::fabs(actual[1]), std::fabs(actual[2])});
            ASSERT_NEAR(expected.x, actual[0], size) << node.name << " vertex " << v;
            ASSERT_NEAR(expected.y, actual[1], size) << node.name << " vertex " << v;
            ASSERT_NEAR(expected.z, actual[2], size) << node.name << " vertex " << v;
            ++skinnedVertices;
          }
        }
      }
    }
  }
  EXPECT_GT(checked, 60);
  EXPECT_GT(posed, 10);
  EXPECT_GT(skinnedVertices, 10000);
  std::printf("%d files read back, %d posed in %d animation sets, %d skinned vertices compared\n", checked,
              posed, posedSets, skinnedVertices);
}

}  // namespace
}  // namespace quelvar
