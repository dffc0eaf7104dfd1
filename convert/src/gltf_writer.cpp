/*
 * Turns a loaded scene into glTF files held in memory, as JSON text beside one binary buffer. One
 * builder per call appends vertex, index, matrix, key and embedded image data to the buffer and
 * hands out indices that later JSON refers to. The order matters: materials come first so that
 * their numbers match the scene's, then the frame tree, which numbers the nodes and sets skinned
 * meshes aside, then skins and animations, which look those numbers up. Node text stays open until
 * the end, since skins may add children. The last step lays out the files.
 */
#include "convert/gltf_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <unordered_map>

#include "convert/gltf_transform.h"
#include "image/image.h"
#include "image/png_writer.h"
#include "platform/float_text.h"
#include "pose/pose_update.h"
#include "pose/timed_playback.h"
#include "prepare/texture_loading.h"
#include "scene/frame_walk.h"
#include "scene/mesh_drawn.h"
#include "scene/stx_animation.h"
#include "scene/stx_file.h"
#include "scene/stx_material.h"
#include "scene/stx_mesh.h"

namespace quelvar {
namespace {

constexpr int kFloat = 5126;
constexpr int kUnsignedShort = 5123;
constexpr int kUnsignedInt = 5125;
constexpr int kArrayBuffer = 34962;
constexpr int kElementArrayBuffer = 34963;
constexpr int kMaxJointSets = 2;  // JOINTS_0 and JOINTS_1: eight influences

// JSON text, written as it is made.
void AppendString(std::string& out, std::string_view text) {
  out += '"';
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\u%04x", u);
      out += buffer;
    } else {
      out += c;
    }
  }
  out += '"';
}

// Names are bytes; JSON needs UTF-8. A name that is not valid UTF-8 keeps its ASCII and shows each other
// byte as U+FFFD.
std::string Utf8Name(const char* name) {
  std::string out;
  const auto* p = reinterpret_cast<const unsigned char*>(name);
  while (*p != 0) {
    // The high bits of the first byte give the length: 0xC3 >> 5 is 6, so two bytes. A stray
    // continuation byte such as 0x80 matches no case and gives 0, which is invalid.
    int length = *p < 0x80 ? 1 : (*p >> 5) == 6 ? 2 : (*p >> 4) == 14 ? 3 : (*p >> 3) == 30 ? 4 : 0;
    bool valid = length > 0;
    // Each following byte must have the bits 10 on top. The loop stops at the first that does not,
    // and the terminating zero is such a byte, so a name cut off inside a character is not read
    // past its end.
    for (int k = 1; valid && k < length; ++k) {
      valid = (p[k] >> 6) == 2;
    }
    if (valid) {
      out.append(reinterpret_cast<const char*>(p), static_cast<size_t>(length));
      p += length;
    } else {
      // Only one byte is skipped, so the bytes after a broken first byte are looked at afresh and
      // an ASCII letter there survives.
      out += "\xEF\xBF\xBD";
      ++p;
    }
  }
  return out;
}

// JSON has no notation for NaN or infinity, so these are written as 0.
void AppendNumber(std::string& out, float value) {
  AppendShortestFloat(out, std::isfinite(value) ? value : 0.0f);
}

void AppendFloats(std::string& out, const float* values, size_t count) {
  out += '[';
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) {
      out += ',';
    }
    AppendNumber(out, values[i]);
  }
  out += ']';
}

// A list of JSON objects, each written whole.
struct JsonArray {
  std::vector<std::string> items;
  // The position returned is what other JSON objects use to refer to this item, so items must not
  // be reordered or removed.
  int Add(std::string item) {
    items.push_back(std::move(item));
    return static_cast<int>(items.size()) - 1;
  }
  // An empty list writes nothing, since glTF does not allow empty top-level arrays. The leading
  // comma relies on `out` already holding an earlier member.
  void AppendTo(std::string& out, const char* key) const {
    if (items.empty()) {
      return;
    }
    out += ",\"";
    out += key;
    out += "\":[";
    for (size_t i = 0; i < items.size(); ++i) {
      out += i > 0 ? "," : "";
      out += items[i];
    }
    out += ']';
  }
};

float Finite(float v) {
  return std::isfinite(v) ? v : 0.0f;
}

// Holds the whole state of one export. It keeps references to the scene, the options and the
// output, so these must outlive it. Build is for a single call: Finish moves the node texts and
// the buffer out.
class GltfBuilder {
 public:
  GltfBuilder(const stXFile& file, const GltfOptions& options, GltfOutput& output)
      : file_(file), options_(options), output_(output), textureDirectory_(options.textureDirectory) {}

  void Build() {
    // The extra 1 MiB is slack for what the estimate leaves out, such as animation keys, embedded
    // textures and the JSON put in front for a .glb. A poor estimate costs only time or memory,
    // since the string grows by itself.
    bin_.reserve(EstimatedBufferBytes(&file_.rootFrame) + (size_t{1} << 20));
    bones_.Build(file_);
    AddMaterials();
    root_ = AddFrameNode(file_.rootFrame, true);
    sceneNodes_.push_back(root_);
    // These wait until the whole tree has its nodes, because a bone may stand after the mesh that
    // names it.
    for (const auto& [mesh, frame] : skinnedMeshes_) {
      AddSkinnedMesh(*mesh, *frame);
    }
    for (const stXAnimSet* set = file_.firstAnimSet; set != nullptr; set = set->next) {
      AddAnimation(*set);
    }
    Finish();
  }

 private:
  void Warn(std::string message) { output_.warnings.push_back(std::move(message)); }

  // --- the binary buffer ---

  // About what the meshes take in the buffer, so that it grows seldom and has room for the header in front.
  static size_t EstimatedBufferBytes(const stXFrame* frame) {
    size_t bytes = 0;
    WalkMeshesInDrawingOrder(frame, [&bytes](const stXFrame&, const stXMesh& mesh) {
      // Per vertex: position 12, normal 12, texture coordinate 8, colour 16, one set of joints 8
      // and weights 16, together 72 bytes. A triangle takes three 4-byte indices. So 1000 vertices
      // and 1500 triangles count 72000 + 18000 = 90000 bytes.
      bytes += static_cast<size_t>(std::max(0, mesh.numVertices)) * (12 + 12 + 8 + 16 + 8 + 16) +
               static_cast<size_t>(std::max(0, mesh.numFaces)) * 12;
    });
    return bytes;
  }

  // Appends the bytes to the buffer and returns the index of the view that describes them. Padding
  // first brings the start to a multiple of 4, which glTF's float and integer accessors need:
  // after 10 bytes the next view starts at 12. The padding belongs to neither view's length. A
  // `target` of 0 writes no target, as for images, matrices and keys.
  int AddView(const void* data, size_t bytes, int target) {
    while (bin_.size() % 4 != 0) {
      bin_ += '\0';
    }
    std::string view = "{\"buffer\":0,\"byteOffset\":" + std::to_string(bin_.size()) +
                       ",\"byteLength\":" + std::to_string(bytes);
    if (target != 0) {
      view += ",\"target\":" + std::to_string(target);
    }
    view += '}';
    bin_.append(static_cast<const char*>(data), bytes);
    return views_.Add(std::move(view));
  }

  // Wraps the data in a view of its own and describes its elements. `count` is in elements, not
  // numbers: 100 VEC3 floats take 100 * 3 * 4 = 1200 bytes. The data must be packed without gaps,
  // as no stride is written.
  int AddAccessor(const void* data, size_t count, int componentType, const char* type, int components,
                  int target, bool minMax = false) {
    const size_t componentBytes = componentType == kUnsignedShort ? 2 : 4;
    const int view = AddView(data, count * static_cast<size_t>(components) * componentBytes, target);
    std::string accessor = "{\"bufferView\":" + std::to_string(view) +
                           ",\"componentType\":" + std::to_string(componentType) +
                           ",\"count\":" + std::to_string(count) + ",\"type\":\"" + type + "\"";
    // glTF requires bounds for vertex positions and for animation key times, and those two callers
    // ask for them. Values must be finite beforehand, since comparisons with NaN would leave the
    // bounds wrong.
    if (minMax && componentType == kFloat && count > 0) {
      const auto* values = static_cast<const float*>(data);
      std::vector<float> low(values, values + components), high(values, values + components);
      for (size_t i = 1; i < count; ++i) {
        for (int c = 0; c < components; ++c) {
          low[static_cast<size_t>(c)] = std::min(low[static_cast<size_t>(c)], values[i * components + c]);
          high[static_cast<size_t>(c)] = std::max(high[static_cast<size_t>(c)], values[i * components + c]);
        }
      }
      accessor += ",\"min\":";
      AppendFloats(accessor, low.data(), low.size());
      accessor += ",\"max\":";
      AppendFloats(accessor, high.data(), high.size());
    }
    accessor += '}';
    return accessors_.Add(std::move(accessor));
  }

  // --- frames and nodes ---

  // Whether a skin record of the mesh names a bone, found as the drawing finds it (SceneLookup).
  static bool HasFoundBone(const stXMesh& mesh, const SceneLookup& bones) {
    for (const stXSkinWeights* skin = mesh.skinWeights; skin != nullptr; skin = skin->next) {
      if (bones.FindBone(skin->boneName) != nullptr) {
        return true;
      }
    }
    return false;
  }

  void AppendTrs(std::string& node, const Matrix& local, const char* frameName) {
    for (int k = 0; k < 16; ++k) {
      if (!std::isfinite(local.At(k))) {
        Warn("the matrix of frame '" + std::string(frameName) +
             "' has a value that is not a finite number; glTF's numbers are, and it is written as 0");
        break;
      }
    }
    GltfTrs trs;
    const TrsFit fit = GltfDecompose(local, trs);
    WarnFit(fit, "the matrix of frame '" + std::string(frameName) + "'");
    const float identityRotation[4] = {0, 0, 0, 1};
    if (trs.translation[0] != 0 || trs.translation[1] != 0 || trs.translation[2] != 0) {
      node += ",\"translation\":";
      AppendFloats(node, trs.translation, 3);
    }
    if (std::memcmp(trs.rotation, identityRotation, sizeof identityRotation) != 0) {
      node += ",\"rotation\":";
      AppendFloats(node, trs.rotation, 4);
    }
    if (trs.scale[0] != 1 || trs.scale[1] != 1 || trs.scale[2] != 1) {
      node += ",\"scale\":";
      AppendFloats(node, trs.scale, 3);
    }
  }

  void WarnFit(TrsFit fit, const std::string& what) {
    switch (fit) {
      case TrsFit::Exact:
        break;
      case TrsFit::Sheared:
        Warn(what +
             " has a shear, which glTF's translation, rotation and scale cannot hold; the nearest "
             "rotation is written");
        break;
      case TrsFit::Projective:
        Warn(what + " has a projective part (its last column is not 0, 0, 0, 1), which is dropped");
        break;
      case TrsFit::Degenerate:
        Warn(what + " has a zero scale; its rotation is written as none");
        break;
    }
  }

  // The frame tree as nodes, a frame before its meshes' nodes and its children, walked with a stack of its
  // own so that a deep tree costs no call depth.
  int AddFrameNode(const stXFrame& root, bool isRoot) {
    struct Pending {
      const stXFrame* frame;
      int parent;  // the parent's node, -1 for the first
    };
    std::vector<Pending> pending{{&root, -1}};
    std::vector<const stXFrame*> reversed;
    int first = -1;
    while (!pending.empty()) {
      const Pending at = pending.back();
      pending.pop_back();
      const int index = AddOneFrameNode(*at.frame, at.parent < 0 && isRoot);
      if (at.parent < 0) {
        first = index;
      } else {
        nodes_[static_cast<size_t>(at.parent)].children.push_back(index);
      }
      reversed.clear();
      // The stack gives back the last entry first, so children are pushed in reverse: A, B, C go
      // on as C, B, A, and A is popped next. Nodes are therefore numbered depth first in file
      // order, with A's whole subtree before B.
      for (const stXFrame* child = at.frame->firstChild; child != nullptr; child = child->next) {
        reversed.push_back(child);
      }
      for (auto child = reversed.rbegin(); child != reversed.rend(); ++child) {
        pending.push_back({*child, index});
      }
    }
    return first;
  }

  // One frame's node with its meshes (nodes of their own where the frame has several); its children's nodes
  // are added to its list by the walk.
  int AddOneFrameNode(const stXFrame& frame, bool isRoot) {
    // The node's place is taken before its meshes are added, because they may append nodes of
    // their own and move the storage. The text is built apart and stored by index at the end.
    const int index = static_cast<int>(nodes_.size());
    nodes_.emplace_back();
    nodeOfFrame_[&frame] = index;
    std::string node = "{\"name\":";
    AppendString(node, isRoot ? options_.sceneName : Utf8Name(frame.name));
    if (!isRoot || !(frame.localMatrix == Matrix::Identity())) {
      AppendTrs(node, frame.localMatrix, frame.name);
    }
    std::vector<int> children;
    std::vector<const stXMesh*> plain;
    for (const stXMesh* mesh = frame.firstMesh; mesh != nullptr; mesh = mesh->next) {
      // A mesh whose records name no known frame is treated as a plain one and stays on its
      // frame's node; a skin would only tie its vertices to that same frame.
      if (mesh->skinWeights != nullptr && HasFoundBone(*mesh, bones_)) {
        skinnedMeshes_.emplace_back(mesh, &frame);
      } else {
        plain.push_back(mesh);
      }
    }
    // A glTF node holds one mesh, so a single mesh sits on the frame's own node and several get
    // child nodes. Two meshes in frame "body" become "body-mesh0" and "body-mesh1"; a mesh that is
    // left out still uses up its number.
    if (plain.size() == 1) {
      const int mesh = AddMesh(*plain.front(), frame.name, nullptr);
      if (mesh >= 0) {
        node += ",\"mesh\":" + std::to_string(mesh);
      }
    } else {
      for (size_t k = 0; k < plain.size(); ++k) {
        const std::string name = Utf8Name(frame.name) + "-mesh" + std::to_string(k);
        const int mesh = AddMesh(*plain[k], frame.name, nullptr);
        if (mesh < 0) {
          continue;
        }
        std::string child = "{\"name\":";
        AppendString(child, name);
        child += ",\"mesh\":" + std::to_string(mesh);
        children.push_back(static_cast<int>(nodes_.size()));
        nodes_.push_back(Node{std::move(child), {}});
      }
    }
    nodes_[static_cast<size_t>(index)] = Node{std::move(node), std::move(children)};
    return index;
  }

  // --- materials and textures ---

  void AddMaterials() {
    // Exporters that write every alpha as 0 mean opaque materials; written as they stand, the model would
    // be invisible in every glTF viewer. So such a file's materials are written opaque.
    bool allTransparent = file_.firstMaterial != nullptr;
    // Stops at the first material with another alpha, so one such material leaves the alphas of
    // the whole file as they are. A file without materials starts at false and gets no warning.
    for (const stXMaterial* m = file_.firstMaterial; m != nullptr && allTransparent; m = m->next) {
      allTransparent = m->faceColor.a == 0.0f;
    }
    if (allTransparent) {
      Warn(
          "every material of the file is fully transparent (alpha 0), as exporters write opaque ones; they "
          "are written opaque");
    }
    for (const stXMaterial* m = file_.firstMaterial; m != nullptr; m = m->next) {
      ColorValue c = m->faceColor;
      if (allTransparent) {
        c.a = 1.0f;
      }
      std::string material = "{\"name\":";
      AppendString(material, Utf8Name(m->name));
      // glTF limits these factors to the range 0 to 1, so a red of 1.5 is written as 1.
      const float base[4] = {std::clamp(Finite(c.r), 0.0f, 1.0f), std::clamp(Finite(c.g), 0.0f, 1.0f),
                             std::clamp(Finite(c.b), 0.0f, 1.0f), std::clamp(Finite(c.a), 0.0f, 1.0f)};
      material += ",\"pbrMetallicRoughness\":{\"baseColorFactor\":";
      AppendFloats(material, base, 4);
      const int texture = m->hasTexture ? TextureOf(*m) : -1;
      if (texture >= 0) {
        material += ",\"baseColorTexture\":{\"index\":" + std::to_string(texture) + "}";
      }
      // glTF's default for metallicFactor is 1, so the 0 has to be written out or the material
      // would look like metal.
      material += ",\"metallicFactor\":0,\"roughnessFactor\":";
      AppendNumber(material, RoughnessOf(*m));
      material += '}';
      const float emissive[3] = {std::clamp(Finite(m->emissiveColor.r), 0.0f, 1.0f),
                                 std::clamp(Finite(m->emissiveColor.g), 0.0f, 1.0f),
                                 std::clamp(Finite(m->emissiveColor.b), 0.0f, 1.0f)};
      if (emissive[0] > 0 || emissive[1] > 0 || emissive[2] > 0) {
        material += ",\"emissiveFactor\":";
        AppendFloats(material, emissive, 3);
      }
      // glTF's default alpha mode is OPAQUE, which ignores alpha, so a translucent colour needs
      // BLEND.
      if (base[3] < 1.0f) {
        material += ",\"alphaMode\":\"BLEND\"";
      }
      // Both sides, as the viewer draws them: a file wound the other way, or a single sheet, stays visible.
      material += ",\"doubleSided\":true}";
      materials_.Add(std::move(material));
    }
  }

  // Specular power n as a Blinn-Phong exponent to GGX roughness: alpha = sqrt(2 / (n + 2)), roughness =
  // sqrt(alpha). No power, or a black specular colour, is no highlight: roughness 1.
  static float RoughnessOf(const stXMaterial& m) {
    const bool black = m.specularColor.r <= 0 && m.specularColor.g <= 0 && m.specularColor.b <= 0;
    // The negated comparison also catches NaN, for which power > 0 is false.
    if (!(m.power > 0.0f) || black || !std::isfinite(m.power)) {
      return 1.0f;
    }
    // The exponent 0.25 takes both square roots at once. For n = 30: 2 / 32 = 0.0625, whose fourth
    // root is 0.5. A higher power gives a smoother surface.
    return static_cast<float>(std::clamp(std::pow(2.0 / (m.power + 2.0), 0.25), 0.0, 1.0));
  }

  // The material drawn for meshes without material numbers: red, as the drawing does.
  int DefaultMaterial() {
    // Made on first need and shared by later meshes, so a file that does not need it carries no
    // extra material. Its index lies behind the scene's own materials, which were added first.
    if (defaultMaterial_ < 0) {
      defaultMaterial_ = materials_.Add(
          "{\"name\":\"(no material list)\",\"pbrMetallicRoughness\":{\"baseColorFactor\":[1,0,0,1],"
          "\"metallicFactor\":0,\"roughnessFactor\":1},\"doubleSided\":true}");
    }
    return defaultMaterial_;
  }

  static bool ReadFile(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      return false;
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    bytes = buffer.str();
    return static_cast<bool>(in) || in.eof();
  }

  static std::string BaseName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
  }

  std::string UniqueImageName(std::string name) {
    // Textures of the same base name from different folders would otherwise land in one output
    // file. A second "tiny-skin.png" becomes "tiny-skin-2.png", a third "tiny-skin-3.png".
    const std::string stem = name.substr(0, name.find_last_of('.'));
    const std::string extension = name.substr(stem.size());
    for (int n = 2; usedImageNames_.count(name) != 0; ++n) {
      name = stem + "-" + std::to_string(n) + extension;
    }
    usedImageNames_.emplace(name, 1);
    return name;
  }

  // Gives the glTF texture index for the material, or -1 when there is none to use, and the
  // material then keeps only its colours. It resolves the path, reuses a texture already made from
  // the same path, reads the bytes, encodes them again if glTF does not carry the format, and
  // stores them in the buffer or as a file of their own.
  int TextureOf(const stXMaterial& m) {
    const TextureOutcome where = ResolveTexturePath(m, textureDirectory_);
    const std::string what =
        "material '" + std::string(m.name) + "': texture '" + WholeTextureFileName(m) + "'";
    if (!where.problem.empty()) {
      // Once for each file looked for, however many materials name it.
      if (missingTextures_.emplace(where.path, 1).second) {
        Warn(what + " is written without its texture: " + where.problem);
      }
      return -1;
    }
    if (const auto known = textureOfPath_.find(where.path); known != textureOfPath_.end()) {
      return known->second;
    }
    std::string bytes;
    if (!ReadFile(where.path, bytes)) {
      Warn(what + " is written without its texture: " + where.path + " cannot be read");
      return -1;
    }
    // The format is told from the first bytes and not from the extension, so a JPEG stored as
    // "skin.png" still gets the right MIME type.
    const bool png = bytes.size() >= 8 && bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0;
    const bool jpeg = bytes.size() >= 3 && bytes.compare(0, 3, "\xFF\xD8\xFF") == 0;
    std::string name = BaseName(where.path);
    if (!png && !jpeg) {
      // Formats glTF does not carry are decoded and written again as PNG.
      Image image;
      std::string problem;
      if (!DecodeImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), image, problem) ||
          !EncodePng(image.width, image.height, image.rgba, bytes, problem)) {
        Warn(what + " is written without its texture: " + problem);
        return -1;
      }
      // `bytes` now holds PNG data, so the name follows: "skin.bmp" becomes "skin.png".
      name = name.substr(0, name.find_last_of('.')) + ".png";
    }
    const char* mime = jpeg ? "image/jpeg" : "image/png";
    std::string image = "{\"name\":";
    AppendString(image, Utf8Name(BaseName(where.path).c_str()));
    if (options_.binary) {
      const int view = AddView(bytes.data(), bytes.size(), 0);
      image += ",\"bufferView\":" + std::to_string(view) + ",\"mimeType\":\"" + mime + "\"}";
    } else {
      // Named after the output, so that the images of several models written into one folder never meet.
      const std::string stem = options_.outputName.substr(0, options_.outputName.find_last_of('.'));
      name = UniqueImageName(stem + "-" + name);
      image += ",\"uri\":";
      AppendString(image, UriOf(name));
      image += '}';
      // The file keeps the plain name while the JSON holds the encoded one: "tiny-my skin.png" is
      // referred to as "tiny-my%20skin.png". Finish moves these entries behind the JSON and the
      // .bin.
      output_.files.emplace_back(name, std::move(bytes));
    }
    const int source = images_.Add(std::move(image));
    const int texture = textures_.Add("{\"source\":" + std::to_string(source) + "}");
    textureOfPath_.emplace(where.path, texture);
    return texture;
  }

  // A file name as a relative URI: its bytes outside the unreserved set percent-encoded.
  static std::string UriOf(const std::string& name) {
    std::string uri;
    for (const char c : name) {
      const auto u = static_cast<unsigned char>(c);
      if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || c == '-' ||
          c == '_' || c == '.' || c == '~') {
        uri += c;
      } else {
        char buffer[4];
        std::snprintf(buffer, sizeof buffer, "%%%02X", u);
        uri += buffer;
      }
    }
    return uri;
  }

  // --- meshes ---

  struct VertexArrays {
    int position = -1, normal = -1, texCoord = -1, color = -1;
    int joints[kMaxJointSets] = {-1, -1};
    int weights[kMaxJointSets] = {-1, -1};
  };

  // The mesh's per-vertex normals as the drawing takes them: the mean of the normals of its corners, then
  // of unit length. A vertex without one gets the normal of the faces around it; a mesh without normals
  // has none.
  static std::vector<Vector3> VertexNormals(const stXMesh& mesh, const std::vector<Vector3>& positions) {
    std::vector<Vector3> normals;
    if (mesh.numFaceNormals < 1) {
      return normals;
    }
    const auto n = static_cast<size_t>(mesh.numVertices);
    normals.assign(n, Vector3{});
    for (int32_t f = 0; f < mesh.numFaceNormals; ++f) {
      for (int j = 0; j < 3; ++j) {
        const Vector3 c = GltfPoint(mesh.faces[f].normal[j]);
        // A sum is enough for the mean, since the division by the length below gives the same
        // direction. Corners with (1, 0, 0) and (0, 1, 0) sum to (1, 1, 0) and end as about (0.71,
        // 0.71, 0).
        Vector3& sum = normals[static_cast<size_t>(mesh.faces[f].vertexIndex[j])];
        sum = {sum.x + Finite(c.x), sum.y + Finite(c.y), sum.z + Finite(c.z)};
      }
    }
    std::vector<Vector3> around(n);
    bool aroundMade = false;
    for (size_t v = 0; v < n; ++v) {
      Vector3& m = normals[v];
      double length = std::sqrt(double{m.x} * m.x + double{m.y} * m.y + double{m.z} * m.z);
      // A vertex with no corners, or with normals that cancel, has no direction here, and dividing
      // by its length would give NaN. The negated comparison takes in NaN as well.
      if (!(length > 1e-20) || !std::isfinite(length)) {
        // The face normals are summed once, on first need and for all vertices, so a mesh with
        // complete normals pays nothing for them. A cross product is as long as twice the
        // triangle's area, so large faces weigh more.
        if (!aroundMade) {
          // Face normals in glTF's frame: the triangle a, c, b of the reversed winding.
          for (int32_t f = 0; f < mesh.numFaces; ++f) {
            const int32_t* k = mesh.faces[f].vertexIndex;
            const Vector3 &a = positions[static_cast<size_t>(k[0])],
                          &b = positions[static_cast<size_t>(k[2])],
                          &c = positions[static_cast<size_t>(k[1])];
            const double u[3] = {b.x - a.x, b.y - a.y, b.z - a.z}, w[3] = {c.x - a.x, c.y - a.y, c.z - a.z};
            const Vector3 cross = {static_cast<float>(u[1] * w[2] - u[2] * w[1]),
                                   static_cast<float>(u[2] * w[0] - u[0] * w[2]),
                                   static_cast<float>(u[0] * w[1] - u[1] * w[0])};
            for (int j = 0; j < 3; ++j) {
              Vector3& s = around[static_cast<size_t>(k[j])];
              s = {s.x + Finite(cross.x), s.y + Finite(cross.y), s.z + Finite(cross.z)};
            }
          }
          aroundMade = true;
        }
        m = around[v];
        length = std::sqrt(double{m.x} * m.x + double{m.y} * m.y + double{m.z} * m.z);
        if (!(length > 1e-20) || !std::isfinite(length)) {
          // A vertex used by no face, or only by faces without area, still needs a vector of unit
          // length, as glTF requires of normals.
          m = {0.0f, 1.0f, 0.0f};
          continue;
        }
      }
      m = {static_cast<float>(m.x / length), static_cast<float>(m.y / length),
           static_cast<float>(m.z / length)};
    }
    return normals;
  }

  // The influences of each vertex of a skinned mesh and the joints they name. A vertex that no found bone
  // moves follows the mesh's own frame, as the drawing draws it.
  struct Skin {
    // `joints` and `inverseBind` run side by side. `jointIndex` holds positions in them, not node
    // numbers: with joints {7, 12} an entry of 1 means node 12.
    std::vector<int> joints;  // nodes
    std::vector<Matrix> inverseBind;
    std::vector<uint16_t> jointIndex;  // 4 * kMaxJointSets per vertex
    std::vector<float> weight;
  };

  // Gives a child node under the frame's node, without a transform of its own, so that it moves
  // exactly as the frame does. Helpers are kept by frame and use number, so another skin that
  // needs the same use of the same frame gets the same node. The frame must already have its node.
  int HelperJoint(const stXFrame& frame, int use) {
    const auto [at, added] = helperJoints_.try_emplace({&frame, use}, static_cast<int>(nodes_.size()));
    if (added) {
      std::string node = "{\"name\":";
      AppendString(node, Utf8Name(frame.name) + "-joint" + std::to_string(use));
      nodes_.push_back(Node{std::move(node), {}});
      nodes_[static_cast<size_t>(nodeOfFrame_.at(&frame))].children.push_back(at->second);
    }
    return at->second;
  }

  // Turns the skin records into joints and a list of influences per vertex, warns about what was
  // dropped or changed, then merges, sorts, cuts and normalises each list into eight fixed slots.
  // Joints are numbered in the order of their first use, and the mesh's own frame joins them only
  // when a vertex needs it.
  Skin MakeSkin(const stXMesh& mesh, const stXFrame& meshFrame) {
    Skin skin;
    const auto n = static_cast<size_t>(mesh.numVertices);
    constexpr size_t kSlots = 4 * kMaxJointSets;
    struct Influence {
      int joint;
      float weight;
    };
    std::vector<std::vector<Influence>> influences(n);
    std::map<std::pair<const stXFrame*, std::string>, int> jointOf;
    std::map<const stXFrame*, int> usesOfFrame;
    const auto jointFor = [&](const stXFrame* frame, const Matrix& offset) {
      // The matrix's raw bytes are the key, so only offsets that are identical bit for bit share a
      // joint.
      const std::string key(reinterpret_cast<const char*>(&offset), sizeof offset);
      const auto [at, added] = jointOf.try_emplace({frame, key}, static_cast<int>(skin.joints.size()));
      if (added) {
        // glTF names a node once among a skin's joints: a bone named again with another offset matrix is
        // a child node of the bone's that follows it exactly.
        const int use = usesOfFrame[frame]++;
        // The first use takes the frame's own node, later ones take helpers: a bone named with
        // three different offsets gives the joints bone, bone-joint1 and bone-joint2.
        skin.joints.push_back(use == 0 ? nodeOfFrame_.at(frame) : HelperJoint(*frame, use));
        skin.inverseBind.push_back(offset);
      }
      return at->second;
    };
    bool negative = false, outside = false;
    for (const stXSkinWeights* record = mesh.skinWeights; record != nullptr; record = record->next) {
      const stXFrame* bone = bones_.FindBone(record->boneName);
      if (bone == nullptr) {
        Warn("the skin weights of bone '" + std::string(record->boneName) + "' in the mesh of frame '" +
             meshFrame.name + "' name no frame and move nothing, as in the drawing");
        continue;
      }
      const int joint = jointFor(bone, record->offsetMatrix);
      for (int32_t k = 0; k < record->numWeights; ++k) {
        const int32_t v = record->vertexIndices[k];
        if (v < 0 || v >= mesh.numVertices) {
          outside = true;
          continue;
        }
        float w = Finite(record->weights[k]);
        if (w < 0.0f) {
          negative = true;
          w = 0.0f;
        }
        influences[static_cast<size_t>(v)].push_back({joint, w});
      }
    }
    if (outside) {
      Warn("the skin of the mesh of frame '" + std::string(meshFrame.name) +
           "' names vertices outside the mesh; those weights are dropped");
    }
    if (negative) {
      Warn("the skin of the mesh of frame '" + std::string(meshFrame.name) +
           "' has negative weights; glTF's are not, so they are written as 0");
    }
    skin.jointIndex.assign(n * kSlots, 0);
    skin.weight.assign(n * kSlots, 0.0f);
    int ownFrame = -1;
    int dropped = 0;
    for (size_t v = 0; v < n; ++v) {
      std::vector<Influence>& list = influences[v];
      // One joint named twice adds up.
      std::sort(list.begin(), list.end(),
                [](const Influence& a, const Influence& b) { return a.joint < b.joint; });
      std::vector<Influence> merged;
      // Sorting put equal joints side by side, so one pass merges them: (2, 0.3), (5, 0.4), (2,
      // 0.3) becomes (2, 0.6), (5, 0.4).
      for (const Influence& i : list) {
        if (!merged.empty() && merged.back().joint == i.joint) {
          merged.back().weight += i.weight;
        } else {
          merged.push_back(i);
        }
      }
      // Strongest first, so that the cut below drops the weakest. Being stable, the sort leaves
      // equal weights in joint order, which makes the choice among them predictable.
      std::stable_sort(merged.begin(), merged.end(),
                       [](const Influence& a, const Influence& b) { return a.weight > b.weight; });
      // Has to come before the size check, or zero weights would count towards the eight
      // influences and the warning.
      merged.erase(
          std::remove_if(merged.begin(), merged.end(), [](const Influence& i) { return !(i.weight > 0.0f); }),
          merged.end());
      if (merged.size() > kSlots) {
        merged.resize(kSlots);
        ++dropped;
      }
      double total = 0.0;
      for (const Influence& i : merged) {
        total += i.weight;
      }
      // Reached when no found bone moves the vertex or when its weights are all zero. The mesh's
      // frame with an identity offset becomes its joint, made once per mesh. Without it the
      // weights would sum to 0, which glTF does not allow.
      if (!(total > 0.0)) {
        if (ownFrame < 0) {
          ownFrame = jointFor(&meshFrame, Matrix::Identity());
        }
        merged = {{ownFrame, 1.0f}};
        total = 1.0;
      }
      // Weights sum to 1: each divided by the sum, the largest taking what the rounding leaves.
      float rest = 1.0f;
      // Slot 0 is filled last, with what remains. Weights 2, 1, 1 have the total 4: slots 1 and 2
      // get 0.25 each and slot 0 keeps 1 - 0.25 - 0.25 = 0.5.
      for (size_t k = 1; k < merged.size(); ++k) {
        const auto w = static_cast<float>(merged[k].weight / total);
        if (w > 0.0f) {
          skin.weight[v * kSlots + k] = w;
          skin.jointIndex[v * kSlots + k] = static_cast<uint16_t>(merged[k].joint);
          rest -= w;
        }
      }
      skin.weight[v * kSlots] = rest;
      skin.jointIndex[v * kSlots] = static_cast<uint16_t>(merged[0].joint);
    }
    if (dropped > 0) {
      Warn(std::to_string(dropped) + " vertices of the mesh of frame '" + std::string(meshFrame.name) +
           "' have more than eight influences; the eight strongest are kept");
    }
    return skin;
  }

  // The mesh as glTF's mesh, with its skin's joints and weights when `skin` is given; -1 for a mesh
  // without faces, which glTF cannot hold.
  int AddMesh(const stXMesh& mesh, const char* frameName, const Skin* skin) {
    if (mesh.numFaces < 1 || mesh.numVertices < 1) {
      Warn("the mesh of frame '" + std::string(frameName) + "' has no faces and is left out");
      return -1;
    }
    const auto n = static_cast<size_t>(mesh.numVertices);
    std::vector<Vector3> positions(n);
    for (size_t v = 0; v < n; ++v) {
      const Vector3 p = GltfPoint(mesh.vertices[v]);
      positions[v] = {Finite(p.x), Finite(p.y), Finite(p.z)};
    }
    // The vertex data is written once per mesh. The primitives made below, one for each material,
    // all refer to these accessors and differ only in their indices and material.
    VertexArrays arrays;
    arrays.position = AddAccessor(positions.data(), n, kFloat, "VEC3", 3, kArrayBuffer, true);
    const std::vector<Vector3> normals = VertexNormals(mesh, positions);
    if (!normals.empty()) {
      arrays.normal = AddAccessor(normals.data(), n, kFloat, "VEC3", 3, kArrayBuffer);
    }
    if (mesh.numTexCoords == mesh.numVertices) {
      std::vector<Vector2> uv(mesh.texCoords.get(), mesh.texCoords.get() + n);
      for (Vector2& t : uv) {
        t = {Finite(t.u), Finite(t.v)};
      }
      arrays.texCoord = AddAccessor(uv.data(), n, kFloat, "VEC2", 2, kArrayBuffer);
    } else if (mesh.numTexCoords > 0) {
      Warn("the mesh of frame '" + std::string(frameName) + "' has " + std::to_string(mesh.numTexCoords) +
           " texture coordinates for " + std::to_string(mesh.numVertices) +
           " vertices; they are left out, as the drawing does not draw it");
    }
    // Colours all zero, alpha included, are what exporters write for none: as COLOR_0 they would make the
    // mesh black, so they are left out, as the viewer's Studio lighting leaves them out.
    const bool coloured =
        mesh.vertexColors != nullptr &&
        std::any_of(mesh.vertexColors.get(), mesh.vertexColors.get() + n, [](const ColorValue& c) {
          return c.r != 0.0f || c.g != 0.0f || c.b != 0.0f || c.a != 0.0f;
        });
    if (mesh.vertexColors != nullptr && !coloured) {
      Warn("the vertex colours of the mesh of frame '" + std::string(frameName) +
           "' are all zero, as exporters write for none; they are left out");
    }
    if (coloured) {
      std::vector<ColorValue> colors(mesh.vertexColors.get(), mesh.vertexColors.get() + n);
      for (ColorValue& c : colors) {
        c = {std::clamp(Finite(c.r), 0.0f, 1.0f), std::clamp(Finite(c.g), 0.0f, 1.0f),
             std::clamp(Finite(c.b), 0.0f, 1.0f), std::clamp(Finite(c.a), 0.0f, 1.0f)};
      }
      arrays.color = AddAccessor(colors.data(), n, kFloat, "VEC4", 4, kArrayBuffer);
    }
    if (skin != nullptr) {
      bool second = false;
      for (size_t v = 0; v < n && !second; ++v) {
        // Slots are filled from the strongest down, so slot 4, the fifth influence, tells whether
        // any vertex needs the second set. The 8 is the number of slots per vertex that MakeSkin
        // lays out.
        second = skin->weight[v * 8 + 4] > 0.0f;
      }
      for (int set = 0; set < (second ? 2 : 1); ++set) {
        std::vector<uint16_t> joints(n * 4);
        std::vector<float> weights(n * 4);
        for (size_t v = 0; v < n; ++v) {
          for (size_t k = 0; k < 4; ++k) {
            // Splits the eight slots into glTF's sets of four: vertex 2, set 1 and k = 3 read slot
            // 2 * 8 + 4 + 3 = 23.
            joints[v * 4 + k] = skin->jointIndex[v * 8 + static_cast<size_t>(set) * 4 + k];
            weights[v * 4 + k] = skin->weight[v * 8 + static_cast<size_t>(set) * 4 + k];
          }
        }
        arrays.joints[set] = AddAccessor(joints.data(), n, kUnsignedShort, "VEC4", 4, kArrayBuffer);
        arrays.weights[set] = AddAccessor(weights.data(), n, kFloat, "VEC4", 4, kArrayBuffer);
      }
    }
    std::string attributes = "{\"POSITION\":" + std::to_string(arrays.position);
    if (arrays.normal >= 0) {
      attributes += ",\"NORMAL\":" + std::to_string(arrays.normal);
    }
    if (arrays.texCoord >= 0) {
      attributes += ",\"TEXCOORD_0\":" + std::to_string(arrays.texCoord);
    }
    if (arrays.color >= 0) {
      attributes += ",\"COLOR_0\":" + std::to_string(arrays.color);
    }
    for (int set = 0; set < kMaxJointSets; ++set) {
      if (arrays.joints[set] >= 0) {
        attributes += ",\"JOINTS_" + std::to_string(set) + "\":" + std::to_string(arrays.joints[set]);
        attributes += ",\"WEIGHTS_" + std::to_string(set) + "\":" + std::to_string(arrays.weights[set]);
      }
    }
    attributes += '}';
    // One primitive per material, in the order the faces use them (they stand ordered by material).
    const bool numbered = mesh.materialList != nullptr && mesh.materialList->numFaceIndexes == mesh.numFaces;
    std::map<int, std::vector<uint32_t>> byMaterial;
    std::vector<int> order;
    for (int32_t f = 0; f < mesh.numFaces; ++f) {
      int material = numbered ? mesh.faces[f].materialIndex : -1;
      // -1 collects the faces without a usable number: those of a mesh whose material list does
      // not match its face count, and those with a number outside the scene's materials.
      if (material < 0 || material >= file_.MaterialCount()) {
        material = -1;
      }
      // The map groups the faces while `order` remembers the first use. Faces with materials 2, 0,
      // 2 give two primitives: material 2 with six indices, then material 0 with three.
      auto [at, added] = byMaterial.try_emplace(material);
      if (added) {
        order.push_back(material);
      }
      const int32_t* k = mesh.faces[f].vertexIndex;
      // The winding reversed, so that front faces stay front faces in the right-handed frame.
      at->second.insert(at->second.end(), {static_cast<uint32_t>(k[0]), static_cast<uint32_t>(k[2]),
                                           static_cast<uint32_t>(k[1])});
    }
    std::string primitives;
    for (const int material : order) {
      const std::vector<uint32_t>& indices = byMaterial[material];
      const int accessor =
          AddAccessor(indices.data(), indices.size(), kUnsignedInt, "SCALAR", 1, kElementArrayBuffer);
      // The number can be used unchanged because AddMaterials made one glTF material per scene
      // material, in the same order.
      const int gltfMaterial = material >= 0 ? material : DefaultMaterial();
      primitives += (primitives.empty() ? "" : ",");
      primitives += "{\"attributes\":" + attributes + ",\"indices\":" + std::to_string(accessor) +
                    ",\"material\":" + std::to_string(gltfMaterial) + "}";
      ++output_.counts.primitives;
      output_.counts.triangles += static_cast<int>(indices.size() / 3);
    }
    std::string gltfMesh = "{\"name\":";
    AppendString(gltfMesh, Utf8Name(frameName));
    gltfMesh += ",\"primitives\":[" + primitives + "]}";
    return meshes_.Add(std::move(gltfMesh));
  }

  // A skinned mesh hangs at the scene's root: glTF places its vertices by its joints alone.
  void AddSkinnedMesh(const stXMesh& mesh, const stXFrame& frame) {
    const Skin skin = MakeSkin(mesh, frame);
    const int gltfMesh = AddMesh(mesh, frame.name, &skin);
    if (gltfMesh < 0) {
      return;
    }
    // Sixteen floats per joint, in the order of the skin's joints, since glTF pairs the two by
    // position.
    std::vector<float> inverseBind(16 * skin.inverseBind.size());
    for (size_t j = 0; j < skin.inverseBind.size(); ++j) {
      GltfMatrix(skin.inverseBind[j], &inverseBind[16 * j]);
    }
    const int accessor = AddAccessor(inverseBind.data(), skin.inverseBind.size(), kFloat, "MAT4", 16, 0);
    std::string gltfSkin = "{\"name\":";
    AppendString(gltfSkin, Utf8Name(frame.name));
    // The root node serves as the skeleton because glTF wants a common ancestor of the joints
    // there.
    gltfSkin += ",\"inverseBindMatrices\":" + std::to_string(accessor) +
                ",\"skeleton\":" + std::to_string(root_) + ",\"joints\":[";
    for (size_t j = 0; j < skin.joints.size(); ++j) {
      gltfSkin += (j > 0 ? "," : "") + std::to_string(skin.joints[j]);
    }
    gltfSkin += "]}";
    const int skinIndex = skins_.Add(std::move(gltfSkin));
    std::string node = "{\"name\":";
    AppendString(node, Utf8Name(frame.name) + "-skinned");
    node += ",\"mesh\":" + std::to_string(gltfMesh) + ",\"skin\":" + std::to_string(skinIndex);
    sceneNodes_.push_back(static_cast<int>(nodes_.size()));
    nodes_.push_back(Node{std::move(node), {}});
  }

  // --- animations ---

  // Key times in seconds, strictly increasing: the file's times over the ticks per second where they are
  // usable, otherwise the keys spaced evenly over the set's loop, as the timed playback plays them. Keys at
  // one moment are moved apart by the least step a float allows.
  std::vector<float> KeySeconds(const stXAnimationKey& key, double cycle, uint32_t ticksPerSecond) const {
    std::vector<float> seconds(static_cast<size_t>(std::max(0, key.keyCount)));
    const bool timed = HasUsableKeyTimes(key);
    for (int32_t k = 0; k < key.keyCount; ++k) {
      double ticks;
      if (timed) {
        ticks = key.keyTimes[k];
      } else {
        // Five keys over a cycle of 4800 ticks stand at 0, 1200, 2400, 3600 and 4800; at 4800
        // ticks per second that is 0, 0.25, 0.5, 0.75 and 1 second. A single key stands at 0,
        // which also avoids a division by zero.
        ticks = key.keyCount > 1 ? cycle * k / (key.keyCount - 1) : 0.0;
      }
      float s = static_cast<float>(std::max(0.0, ticks / ticksPerSecond));
      // glTF requires strictly rising times. Times 0, 0, 0.5 become 0, the smallest float above 0,
      // and 0.5. The comparison is with the time already adjusted, so a run of equal times climbs
      // by one step per key.
      if (k > 0 && !(s > seconds[static_cast<size_t>(k) - 1])) {
        s = std::nextafter(seconds[static_cast<size_t>(k) - 1], 1e30f);
      }
      seconds[static_cast<size_t>(k)] = s;
    }
    return seconds;
  }

  struct Track {
    int input = -1, translation = -1, rotation = -1, scale = -1;
  };

  // Splits each matrix key into translation, rotation and scale and stores them as three lists
  // that share one list of times. Key k starts at 3k, 4k and 3k in them. The animation must have a
  // key record, which AnimatedFrames has checked. Only the first key that does not fit exactly is
  // warned about.
  Track TrackOf(const stXAnimation& animation, double cycle, uint32_t ticksPerSecond) {
    const stXAnimationKey& key = *animation.key;
    Track track;
    const std::vector<float> seconds = KeySeconds(key, cycle, ticksPerSecond);
    const auto n = static_cast<size_t>(std::max(0, key.keyCount));
    std::vector<float> t(3 * n), r(4 * n), s(3 * n);
    bool warned = false;
    for (size_t k = 0; k < n; ++k) {
      GltfTrs trs;
      const TrsFit fit = GltfDecompose(key.matrixKeys[k], trs);
      if (fit != TrsFit::Exact && !warned) {
        WarnFit(fit, "key " + std::to_string(k) + " of animation '" + animation.name + "'");
        warned = true;
      }
      // Each rotation on the same side as the one before, so that the blend takes the shorter way round.
      if (k > 0) {
        const float* before = &r[4 * (k - 1)];
        // q and -q are the same rotation, and a negative dot product means that blending would go
        // the long way. After (0, 0, 0, 1) a key of (0, 0, 0, -1) gives -1 and is flipped, so
        // nothing turns. `before` is already corrected, so the choice carries along the keys.
        if (before[0] * trs.rotation[0] + before[1] * trs.rotation[1] + before[2] * trs.rotation[2] +
                before[3] * trs.rotation[3] <
            0.0f) {
          for (float& q : trs.rotation) {
            q = -q;
          }
        }
      }
      std::copy(trs.translation, trs.translation + 3, &t[3 * k]);
      std::copy(trs.rotation, trs.rotation + 4, &r[4 * k]);
      std::copy(trs.scale, trs.scale + 3, &s[3 * k]);
    }
    track.input = AddAccessor(seconds.data(), n, kFloat, "SCALAR", 1, 0, true);
    track.translation = AddAccessor(t.data(), n, kFloat, "VEC3", 3, 0);
    track.rotation = AddAccessor(r.data(), n, kFloat, "VEC4", 4, 0);
    track.scale = AddAccessor(s.data(), n, kFloat, "VEC3", 3, 0);
    return track;
  }

  // The frames `set` animates with a key, parents first.
  void AnimatedFrames(const stXFrame* frame, const stXAnimSet& set,
                      std::vector<std::pair<const stXFrame*, const stXAnimation*>>& out) {
    // The search goes by frame name, so two frames of the same name can give two pairs with one
    // animation.
    WalkFramesParentsFirst(frame, nullptr, [&](const stXFrame& f, const stXFrame*) {
      const stXAnimation* animation = FindAnimation(&set, f.name);
      if (animation != nullptr && animation->key != nullptr && animation->key->keyCount > 0) {
        out.emplace_back(&f, animation);
      }
    });
  }

  // Finds the frames the set drives, warns about its animations that drive none, and writes one
  // glTF animation with three channels per driven frame. A set that drives nothing is left out, as
  // glTF does not allow an animation without channels.
  void AddAnimation(const stXAnimSet& set) {
    std::vector<std::pair<const stXFrame*, const stXAnimation*>> animated;
    AnimatedFrames(&file_.rootFrame, set, animated);
    for (const stXAnimation* a = set.firstAnimation; a != nullptr; a = a->next) {
      const bool used =
          std::any_of(animated.begin(), animated.end(), [&](const auto& p) { return p.second == a; });
      if (!used) {
        Warn("animation '" + std::string(a->name) + "' of set '" + set.name + "' drives no frame (" +
             (a->key == nullptr || a->key->keyCount < 1 ? "it has no keys"
                                                        : "no frame is named '" + std::string(a->frameName) +
                                                              "', or an earlier animation drives it") +
             ") and is left out");
      }
    }
    if (animated.empty()) {
      Warn("animation set '" + std::string(set.name) + "' drives no frame and is left out");
      return;
    }
    const uint32_t ticksPerSecond = ConversionTicksPerSecond(file_, set);
    const double cycle = AnimationSetCycle(set, ticksPerSecond);
    std::map<const stXAnimation*, Track> tracks;
    std::string samplers, channels;
    int sampler = 0;
    for (const auto& [frame, animation] : animated) {
      // Frames that share an animation share its accessors, so its keys go into the buffer once.
      auto found = tracks.find(animation);
      if (found == tracks.end()) {
        found = tracks.emplace(animation, TrackOf(*animation, cycle, ticksPerSecond)).first;
      }
      const Track& track = found->second;
      const int node = nodeOfFrame_.at(frame);
      const std::pair<const char*, int> paths[3] = {
          {"translation", track.translation}, {"rotation", track.rotation}, {"scale", track.scale}};
      for (const auto& [path, output] : paths) {
        // Samplers and channels grow in step, so channel i uses sampler i: the second frame's
        // rotation is number 3 + 1 = 4. The running number also tells whether a comma is needed.
        samplers += (sampler > 0 ? "," : "");
        samplers += "{\"input\":" + std::to_string(track.input) + ",\"output\":" + std::to_string(output) +
                    ",\"interpolation\":\"LINEAR\"}";
        channels += (sampler > 0 ? "," : "");
        channels += "{\"sampler\":" + std::to_string(sampler) +
                    ",\"target\":{\"node\":" + std::to_string(node) + ",\"path\":\"" + path + "\"}}";
        ++sampler;
        ++output_.counts.channels;
      }
    }
    std::string animation = "{\"name\":";
    AppendString(animation, Utf8Name(set.name));
    animation += ",\"channels\":[" + channels + "],\"samplers\":[" + samplers + "]}";
    animations_.Add(std::move(animation));
  }

  // --- the files ---

  void Finish() {
    std::string json =
        "{\"asset\":{\"version\":\"2.0\",\"generator\":\"quelvar-convert\"},\"scene\":0,"
        "\"scenes\":[{\"name\":";
    AppendString(json, options_.sceneName);
    json += ",\"nodes\":[";
    for (size_t k = 0; k < sceneNodes_.size(); ++k) {
      json += (k > 0 ? "," : "") + std::to_string(sceneNodes_[k]);
    }
    json += "]}]";
    JsonArray nodes;
    for (Node& node : nodes_) {
      std::string text = std::move(node.body);
      if (!node.children.empty()) {
        text += ",\"children\":[";
        for (size_t k = 0; k < node.children.size(); ++k) {
          text += (k > 0 ? "," : "") + std::to_string(node.children[k]);
        }
        text += ']';
      }
      nodes.Add(text + "}");
    }
    nodes.AppendTo(json, "nodes");
    meshes_.AppendTo(json, "meshes");
    skins_.AppendTo(json, "skins");
    materials_.AppendTo(json, "materials");
    textures_.AppendTo(json, "textures");
    images_.AppendTo(json, "images");
    animations_.AppendTo(json, "animations");
    accessors_.AppendTo(json, "accessors");
    views_.AppendTo(json, "bufferViews");
    // Padded before its length goes into the JSON, so that the buffer's length and the length of
    // the .glb chunk are the same multiple of 4.
    while (bin_.size() % 4 != 0) {
      bin_ += '\0';
    }
    const std::string stem = options_.outputName.substr(0, options_.outputName.find_last_of('.'));
    if (!bin_.empty()) {
      json += ",\"buffers\":[{\"byteLength\":" + std::to_string(bin_.size());
      // The buffer of a .glb has no uri, which tells a reader to take the binary chunk.
      if (!options_.binary) {
        json += ",\"uri\":";
        AppendString(json, UriOf(stem + ".bin"));
      }
      json += "}]";
    }
    json += "}";
    output_.counts.nodes = static_cast<int>(nodes_.size());
    output_.counts.meshes = static_cast<int>(meshes_.items.size());
    output_.counts.skins = static_cast<int>(skins_.items.size());
    output_.counts.animations = static_cast<int>(animations_.items.size());
    output_.counts.materials = static_cast<int>(materials_.items.size());
    output_.counts.textures = static_cast<int>(textures_.items.size());
    // Image files were added while the materials were written. They are set aside here so that the
    // output's own name stands first in the list.
    std::vector<std::pair<std::string, std::string>> images = std::move(output_.files);
    output_.files.clear();
    if (options_.binary) {
      // A .glb chunk must end on a multiple of 4, and spaces keep the JSON valid: 1001 characters
      // become 1004.
      while (json.size() % 4 != 0) {
        json += ' ';
      }
      // The header and the JSON go in front of the buffer where it stands, so that the file is not a second
      // copy of the buffer beside the first.
      std::string prefix;
      const auto u32 = [&prefix](uint32_t v) {
        // The numbers in a .glb header are little-endian, and writing them byte by byte gives that
        // on any machine: 300 becomes 2C 01 00 00.
        for (int b = 0; b < 4; ++b) {
          prefix += static_cast<char>((v >> (8 * b)) & 0xff);
        }
      };
      // The file header takes 12 bytes and each chunk header 8: JSON of 1000 bytes and a buffer of
      // 2000 give 12 + 8 + 1000 + 8 + 2000 = 3028.
      const size_t total = 12 + 8 + json.size() + (bin_.empty() ? 0 : 8 + bin_.size());
      prefix += "glTF";
      u32(2);
      u32(static_cast<uint32_t>(total));
      u32(static_cast<uint32_t>(json.size()));
      prefix += "JSON";
      prefix += json;
      if (!bin_.empty()) {
        u32(static_cast<uint32_t>(bin_.size()));
        // The explicit length keeps the zero byte that belongs to the chunk type; without it the
        // string would end after three characters.
        prefix += std::string("BIN\0", 4);
      }
      std::string glb = std::move(bin_);
      glb.insert(0, prefix);
      output_.files.emplace_back(options_.outputName, std::move(glb));
    } else {
      output_.files.emplace_back(options_.outputName, std::move(json));
      if (!bin_.empty()) {
        output_.files.emplace_back(stem + ".bin", std::move(bin_));
      }
      for (auto& image : images) {
        output_.files.push_back(std::move(image));
      }
    }
  }

  const stXFile& file_;
  const GltfOptions& options_;
  GltfOutput& output_;
  TextureDirectory textureDirectory_;
  SceneLookup bones_;  // the skin records' bones by name
  // Filled by the frame walk. Skins and animations look nodes up here with at(), which throws for
  // a frame that has none.
  std::unordered_map<const stXFrame*, int> nodeOfFrame_;
  std::vector<std::pair<const stXMesh*, const stXFrame*>> skinnedMeshes_;
  std::unordered_map<std::string, int> textureOfPath_;
  std::unordered_map<std::string, int> usedImageNames_;
  std::unordered_map<std::string, int> missingTextures_;
  // Each node's JSON up to its children, and its children, put together at the end: joints may add helper
  // children to frames' nodes after the tree is made.
  struct Node {
    std::string body;
    std::vector<int> children;
  };
  std::vector<Node> nodes_;
  std::map<std::pair<const stXFrame*, int>, int> helperJoints_;
  std::vector<int> sceneNodes_;
  int root_ = 0;
  int defaultMaterial_ = -1;
  JsonArray meshes_, skins_, materials_, textures_, images_, animations_, accessors_, views_;
  // The single binary buffer. It only grows at its end while the scene is added, since the views
  // already written hold offsets into it.
  std::string bin_;
};

}  // namespace

uint32_t ConversionTicksPerSecond(const stXFile& file, const stXAnimSet& set) {
  return ChoosePlaybackRate(file, &set).ticksPerSecond;
}

// The builder fills `output` through a reference, so `output` is declared first and outlives it.
GltfOutput WriteGltf(const stXFile& file, const GltfOptions& options) {
  GltfOutput output;
  GltfBuilder builder(file, options, output);
  builder.Build();
  return output;
}

}  // namespace quelvar
