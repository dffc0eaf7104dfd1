#include "convert/x_writer.h"

#include <zlib.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>

#include "parser/number_conversion.h"
#include "scene/frame_walk.h"
#include "scene/stx_animation.h"
#include "scene/stx_file.h"
#include "scene/stx_material.h"
#include "scene/stx_mesh.h"

namespace quelvar {
namespace {

// The characters a text file may hold, and the exact reading's limits, as its readers check them.
constexpr std::string_view kFileCharacters =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890\\,.:;{} \t\r\n<>-\"[]_/";
constexpr int32_t kCountLimit = 100000;  // vertices, faces, normals, texture coordinates, weights
constexpr int32_t kMaterialCountLimit = 1000;
constexpr int32_t kMaterialNumberLimit = 100;
constexpr int32_t kSkinVertexLimit = 10000;
constexpr int32_t kKeyLimit = 10000;
constexpr size_t kWordLimit = 126;
constexpr size_t kBoneNameLimit = 62;
constexpr int kNestingLimit = 512;

bool InFileSet(char c) {
  return c != '\0' && kFileCharacters.find(c) != std::string_view::npos;
}

// Where the templates go: the text with its separators, or the binary token stream.
class XSink {
 public:
  virtual ~XSink() = default;
  virtual void Keyword(std::string_view keyword) = 0;  // a template's keyword, starting a line
  virtual void ObjectName(std::string_view name) = 0;  // after the keyword
  virtual void Open() = 0;                             // '{' ending the keyword's line
  virtual void Close() = 0;                            // '}' on a line of its own
  virtual void Reference(std::string_view name) = 0;   // "{name}" on a line of its own
  virtual void String(std::string_view text) = 0;      // a quoted string followed by ';'
  virtual void Integer(int64_t value) = 0;
  virtual void Float(float value) = 0;
  virtual void Mark(char mark) = 0;  // ',' or ';' between data; nothing in a binary stream
  virtual void Line() = 0;           // a data line ends
};

class TextSink final : public XSink {
 public:
  explicit TextSink(std::string& out) : out_(out) { out_ += "xof 0303txt 0032\n"; }

  void Keyword(std::string_view keyword) override {
    Indent();
    out_ += keyword;
  }
  void ObjectName(std::string_view name) override {
    out_ += ' ';
    AppendName(name);
  }
  void Open() override {
    out_ += " {\n";
    ++depth_;
  }
  void Close() override {
    --depth_;
    Indent();
    out_ += "}\n";
  }
  void Reference(std::string_view name) override {
    Indent();
    out_ += '{';
    AppendName(name);
    out_ += "}\n";
  }
  void String(std::string_view text) override {
    StartData();
    out_ += '"';
    out_ += text;
    out_ += "\";";
  }
  void Integer(int64_t value) override {
    StartData();
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out_.append(buffer, result.ptr);
  }
  void Float(float value) override {
    StartData();
    out_ += StrictFloatText(value);
  }
  void Mark(char mark) override { out_ += mark; }
  void Line() override {
    out_ += '\n';
    lineOpen_ = false;
  }

 private:
  void Indent() { out_.append(static_cast<size_t>(depth_), ' '); }
  void StartData() {
    if (!lineOpen_) {
      Indent();
      lineOpen_ = true;
    }
  }
  // A bare word where the tokenizer reads it back as the same name; a quoted string otherwise (a word of
  // number characters alone would be a number, a delimiter would end it, a leading '"' or '/' starts a
  // string or a comment).
  void AppendName(std::string_view name) {
    bool bare = !name.empty() && name.front() != '"' && name.front() != '/';
    bool numberOnly = true;
    for (const char c : name) {
      bare = bare && std::string_view("{},;: \t\r\n\"").find(c) == std::string_view::npos;
      numberOnly = numberOnly && std::string_view("-0123456789.").find(c) != std::string_view::npos;
    }
    if (bare && !numberOnly) {
      out_ += name;
    } else {
      out_ += '"';
      out_ += name;
      out_ += '"';
    }
  }

  std::string& out_;
  int depth_ = 0;
  bool lineOpen_ = false;
};

// The binary stream: names as NAME tokens, strings as STRING tokens ended by ';', runs of integers and of
// floats as one INTEGER_LIST or FLOAT_LIST each, as exporters write them; the separators are left out.
class BinarySink final : public XSink {
 public:
  explicit BinarySink(std::string& out) : out_(out) { out_ += "xof 0303bin 0032"; }
  ~BinarySink() override { Flush(); }

  void Keyword(std::string_view keyword) override { Name(keyword); }
  void ObjectName(std::string_view name) override { Name(name); }
  void Open() override { Token(10); }
  void Close() override { Token(11); }
  void Reference(std::string_view name) override {
    Token(10);
    Name(name);
    Token(11);
  }
  void String(std::string_view text) override {
    Token(2);
    U32(static_cast<uint32_t>(text.size()));
    out_ += text;
    Token(20);
  }
  void Integer(int64_t value) override {
    if (value < 0) {
      // An integer list holds unsigned values, which the reading takes past the signed range as saturated;
      // a negative number (a key time before 0) goes in a float list, which the reading takes as its value.
      Float(static_cast<float>(value));
      return;
    }
    if (!floats_.empty()) {
      Flush();
    }
    integers_.push_back(static_cast<uint32_t>(value));
  }
  void Float(float value) override {
    if (!integers_.empty()) {
      Flush();
    }
    floats_.push_back(std::bit_cast<uint32_t>(value));
  }
  void Mark(char) override {}
  void Line() override {}

 private:
  void Name(std::string_view text) {
    Token(1);
    U32(static_cast<uint32_t>(text.size()));
    out_ += text;
  }
  void Token(uint16_t kind) {
    Flush();
    U16(kind);
  }
  void Flush() {
    if (!integers_.empty()) {
      U16(6);
      WriteList(integers_);
    }
    if (!floats_.empty()) {
      U16(7);
      WriteList(floats_);
    }
  }
  void WriteList(std::vector<uint32_t>& values) {
    U32(static_cast<uint32_t>(values.size()));
    for (const uint32_t value : values) {
      U32(value);
    }
    values.clear();
  }
  void U16(uint16_t value) {
    out_ += static_cast<char>(value & 0xff);
    out_ += static_cast<char>(value >> 8);
  }
  void U32(uint32_t value) {
    U16(static_cast<uint16_t>(value & 0xffff));
    U16(static_cast<uint16_t>(value >> 16));
  }

  std::string& out_;
  std::vector<uint32_t> integers_;
  std::vector<uint32_t> floats_;
};

struct NormalKey {
  uint32_t bits[3];
  bool operator==(const NormalKey& other) const { return std::memcmp(bits, other.bits, sizeof bits) == 0; }
};

struct NormalKeyHash {
  size_t operator()(const NormalKey& key) const {
    uint64_t h = 1469598103934665603ull;
    for (const uint32_t b : key.bits) {
      h = (h ^ b) * 1099511628211ull;
    }
    return static_cast<size_t>(h);
  }
};

NormalKey KeyOf(const Vector3& n) {
  return {{std::bit_cast<uint32_t>(n.x), std::bit_cast<uint32_t>(n.y), std::bit_cast<uint32_t>(n.z)}};
}

// The corner normals of a mesh as MeshNormals lists them: each distinct normal once, and the three indexes
// of each face that has normals.
struct NormalList {
  std::vector<Vector3> normals;
  std::vector<int32_t> cornerIndex;  // 3 per face with normals
};

NormalList ListNormals(const stXMesh& mesh) {
  NormalList list;
  std::unordered_map<NormalKey, int32_t, NormalKeyHash> seen;
  list.cornerIndex.reserve(3 * static_cast<size_t>(mesh.numFaceNormals));
  for (int32_t f = 0; f < mesh.numFaceNormals; ++f) {
    for (const Vector3& n : mesh.faces[f].normal) {
      const auto [at, added] = seen.try_emplace(KeyOf(n), static_cast<int32_t>(list.normals.size()));
      if (added) {
        list.normals.push_back(n);
      }
      list.cornerIndex.push_back(at->second);
    }
  }
  return list;
}

// A mesh's material list as written: the distinct materials its faces use, in the order of first use, as
// the slots of the list, and each face's slot.
struct MaterialSlots {
  std::vector<int32_t> materials;  // file-wide index of each slot
  std::vector<int32_t> faceSlot;
};

MaterialSlots SlotsOf(const stXMesh& mesh) {
  MaterialSlots slots;
  const stXMaterialList& list = *mesh.materialList;
  std::unordered_map<int32_t, int32_t> slotOf;
  slots.faceSlot.reserve(static_cast<size_t>(list.numFaceIndexes));
  for (int32_t k = 0; k < list.numFaceIndexes; ++k) {
    const int32_t material = list.faceIndexes[k];
    const auto [at, added] = slotOf.try_emplace(material, static_cast<int32_t>(slots.materials.size()));
    if (added) {
      slots.materials.push_back(material);
    }
    slots.faceSlot.push_back(at->second);
  }
  return slots;
}

class XWriter {
 public:
  XWriter(const stXFile& file, bool text, XWriteResult& result) : file_(file), text_(text), result_(result) {}

  // The checks of the text form, before anything is written, so that an error leaves no half file.
  void CheckStrict() {
    NameMaterials();
    PlaceMaterials();
    for (const stXMaterial* m = file_.firstMaterial; m != nullptr; m = m->next) {
      const ColorValue& c = m->faceColor;
      for (const float v : {c.r, c.g, c.b, c.a}) {
        if (!(v >= 0.0f && v <= 1.0f)) {
          Error("material '" + std::string(m->name) + "': a face colour component of " + StrictFloatText(v) +
                " lies outside 0 to 1");
          break;
        }
      }
      for (const float v : {m->power, m->specularColor.r, m->specularColor.g, m->specularColor.b,
                            m->emissiveColor.r, m->emissiveColor.g, m->emissiveColor.b}) {
        if (!std::isfinite(v)) {
          Error("material '" + std::string(m->name) + "' has a colour or power that is not a finite number");
          break;
        }
      }
      if (m->hasTexture &&
          (WholeTextureFileName(*m)[0] == '\0' || std::strlen(WholeTextureFileName(*m)) > kWordLimit)) {
        Error("material '" + std::string(m->name) + "': its texture file name must have 1 to 126 characters");
      }
    }
    CheckFrames(&file_.rootFrame, 0);
    for (const stXAnimSet* set = file_.firstAnimSet; set != nullptr; set = set->next) {
      for (const stXAnimation* a = set->firstAnimation; a != nullptr; a = a->next) {
        if (a->key == nullptr || a->key->keyCount < 1) {
          continue;  // left out with a warning when written
        }
        const std::string where = "animation '" + std::string(a->name) + "' of set '" + set->name + "'";
        if (a->key->keyCount >= kKeyLimit) {
          Error(where + " has " + std::to_string(a->key->keyCount) + " keys; the text form holds 9999");
        }
        for (int32_t k = 0; k < a->key->keyCount; ++k) {
          if (!AllWithin(&a->key->matrixKeys[k].m[0][0], 16, -999999.0f, 9999999.0f)) {
            Error(where + ": key " + std::to_string(k) + " has a value outside -999999 to 9999999");
            break;
          }
        }
      }
    }
  }

  void Write(XSink& sink) {
    sink_ = &sink;
    NameMaterials();
    PlaceMaterials();
    for (size_t k = 0; k < materials_.size(); ++k) {
      if (topLevelBefore_[k] == 0) {
        WriteMaterial(*materials_[k]);
      }
    }
    if (file_.ticksPerSecond > 0) {
      sink.Keyword("AnimTicksPerSecond");
      sink.Open();
      sink.Integer(file_.ticksPerSecond);
      sink.Mark(';');
      sink.Line();
      sink.Close();
    }
    int item = 0;
    const auto materialsBefore = [&](int next) {
      for (size_t k = 0; k < materials_.size(); ++k) {
        if (next > 0 && topLevelBefore_[k] == next) {
          WriteMaterial(*materials_[k]);
        }
      }
    };
    for (const stXMesh* mesh = file_.rootFrame.firstMesh; mesh != nullptr; mesh = mesh->next) {
      materialsBefore(item++);
      WriteMesh(*mesh);
    }
    for (const stXFrame* child = file_.rootFrame.firstChild; child != nullptr; child = child->next) {
      materialsBefore(item++);
      WriteFrame(*child);
    }
    materialsBefore(item);
    for (const stXAnimSet* set = file_.firstAnimSet; set != nullptr; set = set->next) {
      WriteAnimationSet(*set);
    }
  }

 private:
  void Error(std::string message) { result_.errors.push_back(std::move(message)); }
  void Warn(std::string message) { result_.warnings.push_back(std::move(message)); }

  static bool AllFinite(const float* values, size_t count) {
    for (size_t i = 0; i < count; ++i) {
      if (!std::isfinite(values[i])) {
        return false;
      }
    }
    return true;
  }

  static bool AllWithin(const float* values, size_t count, float lowest, float highest) {
    for (size_t i = 0; i < count; ++i) {
      if (!(values[i] > lowest && values[i] < highest)) {
        return false;
      }
    }
    return true;
  }

  // A name as this form writes it, with a warning when the text form changes it.
  std::string Written(const char* name, const char* what, size_t limit = kWordLimit) {
    std::string written = name;
    if (!text_) {
      return written;
    }
    written = StrictTextName(written);
    if (written.size() > limit) {
      written.resize(limit);
    }
    if (written != name && warnedNames_.emplace(what + std::string(":") + name, true).second) {
      Warn(std::string(what) + " '" + name + "' is written '" + written +
           "': the text form holds only its character set and " + std::to_string(limit) + " characters");
    }
    return written;
  }

  // The names the materials are written and referenced by. References find the first material of a name
  // in any letter case, so a later material whose name matches an earlier one so is given a name of its own.
  // Where each material is written so that the reading puts it back at its place in the file's list and
  // every reference finds it. References find the first material of a name in any letter case among those
  // read so far; exporters write materials of one name inline in the material lists of the meshes that use
  // them. So: every material at the top level, before the first top-level frame or mesh whose meshes use it,
  // except where a material of its name comes before it: then inline in the list of the mesh that uses it
  // first, if the order of the list allows; if it does not, such materials are given names of their own.
  bool PlanMaterials() {
    const size_t count = materials_.size();
    topLevelBefore_.assign(count, -1);
    inlineIn_.assign(count, nullptr);
    std::vector<std::string> lowerNames;
    for (const stXMaterial* m : materials_) {
      lowerNames.push_back(LowerCase(m->name));
    }
    std::vector<bool> collides(count, false);
    for (size_t k = 0; k < count; ++k) {
      for (size_t j = 0; j < k && !collides[k]; ++j) {
        collides[k] = lowerNames[j] == lowerNames[k];
      }
    }
    // The top-level items in the order they are written, each with its meshes in that order.
    std::vector<std::vector<const stXMesh*>> items;
    for (const stXMesh* mesh = file_.rootFrame.firstMesh; mesh != nullptr; mesh = mesh->next) {
      items.push_back({mesh});
    }
    for (const stXFrame* child = file_.rootFrame.firstChild; child != nullptr; child = child->next) {
      items.emplace_back();
      MeshesOf(child, items.back());
    }
    std::vector<int> firstItem(count, static_cast<int>(items.size()));
    for (size_t t = items.size(); t-- > 0;) {
      for (const stXMesh* mesh : items[t]) {
        if (mesh->materialList != nullptr) {
          for (const int32_t material : SlotsOf(*mesh).materials) {
            firstItem[static_cast<size_t>(material)] = static_cast<int>(t);
          }
        }
      }
    }
    size_t next = 0;
    std::vector<bool> written(count, false);
    for (size_t t = 0; t <= items.size(); ++t) {
      // A material that a reference by name would not find waits for its mesh, unless no mesh uses it.
      while (next < count &&
             (t == items.size() || !collides[next] || firstItem[next] == static_cast<int>(items.size()))) {
        topLevelBefore_[next] = static_cast<int>(t);
        written[next++] = true;
      }
      if (t == items.size()) {
        break;
      }
      for (const stXMesh* mesh : items[t]) {
        if (mesh->materialList == nullptr) {
          continue;
        }
        for (const int32_t slot : SlotsOf(*mesh).materials) {
          const auto material = static_cast<size_t>(slot);
          if (!written[material]) {
            if (material != next) {
              return false;
            }
            inlineIn_[material] = mesh;
            written[next++] = true;
            continue;
          }
          for (size_t j = 0; j < material; ++j) {
            if (written[j] && lowerNames[j] == lowerNames[material]) {
              return false;  // the reference would find material j
            }
          }
        }
      }
    }
    return true;
  }

  static std::string LowerCase(std::string s) {
    for (char& c : s) {
      c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return s;
  }

  // The meshes of `frame` and of every frame below it, in the order they are written (parents first).
  static void MeshesOf(const stXFrame* frame, std::vector<const stXMesh*>& out) {
    const auto add = [&out](const stXFrame& f, const stXFrame*) {
      for (const stXMesh* mesh = f.firstMesh; mesh != nullptr; mesh = mesh->next) {
        out.push_back(mesh);
      }
    };
    add(*frame, nullptr);
    WalkFramesParentsFirst(frame->firstChild, frame, add);
  }

  void PlaceMaterials() {
    if (planned_) {
      return;
    }
    planned_ = true;
    if (!PlanMaterials()) {
      // Every material at the top level, under names that references find.
      topLevelBefore_.assign(materials_.size(), 0);
      inlineIn_.assign(materials_.size(), nullptr);
      materialNames_.clear();
      NameMaterials(true);
    }
  }

  void NameMaterials(bool unique = false) {
    if (materials_.empty()) {
      for (const stXMaterial* m = file_.firstMaterial; m != nullptr; m = m->next) {
        materials_.push_back(m);
      }
    }
    if (!materialNames_.empty() || file_.firstMaterial == nullptr) {
      return;
    }
    std::unordered_map<std::string, int> taken;
    const auto lower = [](std::string s) {
      for (char& c : s) {
        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
      }
      return s;
    };
    for (const stXMaterial* m = file_.firstMaterial; m != nullptr; m = m->next) {
      std::string name = Written(m->name, "material name");
      if (unique && taken.count(lower(name)) != 0) {
        std::string own;
        for (int n = 2;; ++n) {
          own = name + "_" + std::to_string(n);
          if (taken.count(lower(own)) == 0) {
            break;
          }
        }
        Warn("material '" + std::string(m->name) + "' (number " + std::to_string(m->index) +
             ") is written '" + own +
             "': an earlier material has its name in some letter case, and a "
             "reference finds the first");
        name = own;
      }
      taken.emplace(lower(name), 1);
      materialNames_.push_back(name);
    }
  }

  void CheckFrames(const stXFrame* frame, int depth) {
    // Frame in frame down to the mesh, its material list, an inline material and its texture name.
    if (depth + 5 > kNestingLimit) {
      Error("frame '" + std::string(frame->name) + "' is nested " + std::to_string(depth) +
            " frames deep; the text form holds templates 512 deep");
      return;
    }
    if (!AllFinite(&frame->localMatrix.m[0][0], 16)) {
      Error("the matrix of frame '" + std::string(frame->name) + "' has a value that is not a finite number");
    }
    for (const stXMesh* mesh = frame->firstMesh; mesh != nullptr; mesh = mesh->next) {
      CheckMesh(*mesh, frame->name);
    }
    for (const stXFrame* child = frame->firstChild; child != nullptr; child = child->next) {
      CheckFrames(child, depth + 1);
    }
  }

  void CheckMesh(const stXMesh& mesh, const char* frameName) {
    const std::string where = "the mesh of frame '" + std::string(frameName) + "'";
    const auto count = [&](int32_t n, int32_t limit, const char* what) {
      if (n >= limit) {
        Error(where + " has " + std::to_string(n) + " " + what + "; the text form holds " +
              std::to_string(limit - 1));
      }
    };
    count(mesh.numVertices, kCountLimit, "vertices");
    count(mesh.numFaces, kCountLimit, "faces");
    count(mesh.numTexCoords, kCountLimit, "texture coordinates");
    if (mesh.numFaceNormals > 0) {
      const NormalList normals = ListNormals(mesh);
      count(static_cast<int32_t>(normals.normals.size()), kCountLimit, "distinct normals");
      if (!AllWithin(&normals.normals[0].x, 3 * normals.normals.size(), -99999.0f, 999999.0f)) {
        Error(where + " has a normal component outside -99999 to 999999");
      }
    }
    if (mesh.numTexCoords > 0 &&
        !AllWithin(&mesh.texCoords[0].u, 2 * static_cast<size_t>(mesh.numTexCoords), -99999.0f, 99999.0f)) {
      Error(where + " has a texture coordinate outside -99999 to 99999");
    }
    for (int32_t i = 0; i < mesh.numVertices; ++i) {
      const Vector3& p = mesh.vertices[i];
      if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
        Error(where + ": vertex " + std::to_string(i) + " is not a finite point");
        break;
      }
    }
    if (mesh.vertexColors != nullptr &&
        !AllFinite(&mesh.vertexColors[0].r, 4 * static_cast<size_t>(mesh.numVertices))) {
      Error(where + " has a vertex colour that is not a finite number");
    }
    if (mesh.materialList != nullptr) {
      const stXMaterialList& list = *mesh.materialList;
      if (list.numMaterials < 1) {
        Error(where + " has a material list of no materials; the text form's lists hold 1 to 999");
      }
      if (list.numMaterials >= kMaterialCountLimit) {
        Error(where + " declares " + std::to_string(list.numMaterials) +
              " materials; the text form holds 999");
      }
      const MaterialSlots slots = SlotsOf(mesh);
      const auto used = static_cast<int32_t>(slots.materials.size());
      if (used > kMaterialNumberLimit) {
        Error(where + " uses " + std::to_string(used) + " materials; the text form numbers 100 in a mesh");
      } else if (used > list.numMaterials) {
        Error(where + " uses " + std::to_string(used) + " materials but its list declares " +
              std::to_string(list.numMaterials));
      }
    }
    for (const stXSkinWeights* skin = mesh.skinWeights; skin != nullptr; skin = skin->next) {
      const std::string bone = "the skin weights of bone '" + std::string(skin->boneName) + "' in " + where;
      if (std::strlen(skin->boneName) > kBoneNameLimit) {
        Error(bone + ": a bone name has at most 62 characters in the text form");
      }
      if (skin->numWeights >= kCountLimit) {
        Error(bone + " hold " + std::to_string(skin->numWeights) +
              " weights; the text form holds 1 to 99999");
      }
      for (int32_t k = 0; k < skin->numWeights; ++k) {
        if (skin->vertexIndices[k] < 0 || skin->vertexIndices[k] >= kSkinVertexLimit) {
          Error(bone + " name vertex " + std::to_string(skin->vertexIndices[k]) +
                "; the text form names vertices 0 to 9999");
          break;
        }
      }
      if (!AllFinite(skin->weights.get(), static_cast<size_t>(skin->numWeights)) ||
          !AllFinite(&skin->offsetMatrix.m[0][0], 16)) {
        Error(bone + " have a weight or an offset matrix value that is not a finite number");
      }
    }
  }

  void WriteMaterial(const stXMaterial& m) {
    XSink& s = *sink_;
    lastWrittenMaterial_ = m.index;
    s.Keyword("Material");
    s.ObjectName(materialNames_[static_cast<size_t>(m.index)]);
    s.Open();
    for (const float v : {m.faceColor.r, m.faceColor.g, m.faceColor.b, m.faceColor.a}) {
      s.Float(v);
      s.Mark(';');
    }
    s.Mark(';');
    s.Line();
    s.Float(m.power);
    s.Mark(';');
    s.Line();
    for (const ColorValue* c : {&m.specularColor, &m.emissiveColor}) {
      for (const float v : {c->r, c->g, c->b}) {
        s.Float(v);
        s.Mark(';');
      }
      s.Mark(';');
      s.Line();
    }
    if (m.hasTexture) {
      s.Keyword("TextureFilename");
      s.Open();
      // The name whole: a binary string holds any length, the text form checked it above.
      s.String(Written(WholeTextureFileName(m), "texture file name"));
      s.Line();
      s.Close();
    }
    s.Close();
  }

  void WriteMatrix(const Matrix& matrix) {
    for (int k = 0; k < 16; ++k) {
      sink_->Float(matrix.At(k));
      sink_->Mark(k < 15 ? ',' : ';');
    }
  }

  void WriteFrame(const stXFrame& frame) {
    XSink& s = *sink_;
    s.Keyword("Frame");
    s.ObjectName(Written(frame.name, "frame name"));
    s.Open();
    // A frame's body begins with a template, so the matrix is written also when it is the identity.
    s.Keyword("FrameTransformMatrix");
    s.Open();
    WriteMatrix(frame.localMatrix);
    s.Mark(';');
    s.Line();
    s.Close();
    for (const stXMesh* mesh = frame.firstMesh; mesh != nullptr; mesh = mesh->next) {
      WriteMesh(*mesh);
    }
    for (const stXFrame* child = frame.firstChild; child != nullptr; child = child->next) {
      WriteFrame(*child);
    }
    s.Close();
  }

  // A list of `count` items written by `item`, each followed by "," and the last by ";"; an empty list is
  // its ";" alone.
  template <typename Item>
  void WriteList(int32_t count, Item item) {
    for (int32_t i = 0; i < count; ++i) {
      item(i);
      sink_->Mark(i + 1 < count ? ',' : ';');
      sink_->Line();
    }
    if (count == 0) {
      sink_->Mark(';');
      sink_->Line();
    }
  }

  void WriteMesh(const stXMesh& mesh) {
    XSink& s = *sink_;
    s.Keyword("Mesh");
    s.Open();
    s.Integer(mesh.numVertices);
    s.Mark(';');
    s.Line();
    WriteList(mesh.numVertices, [&](int32_t i) {
      const Vector3& p = mesh.vertices[i];
      for (const float v : {p.x, p.y, p.z}) {
        s.Float(v);
        s.Mark(';');
      }
    });
    s.Integer(mesh.numFaces);
    s.Mark(';');
    s.Line();
    WriteList(mesh.numFaces, [&](int32_t f) {
      const int32_t* v = mesh.faces[f].vertexIndex;
      s.Integer(3);
      s.Mark(';');
      s.Integer(v[0]);
      s.Mark(',');
      s.Integer(v[1]);
      s.Mark(',');
      s.Integer(v[2]);
      s.Mark(';');
    });
    if (mesh.numFaceNormals > 0) {
      const NormalList normals = ListNormals(mesh);
      s.Keyword("MeshNormals");
      s.Open();
      s.Integer(static_cast<int64_t>(normals.normals.size()));
      s.Mark(';');
      s.Line();
      WriteList(static_cast<int32_t>(normals.normals.size()), [&](int32_t i) {
        const Vector3& n = normals.normals[static_cast<size_t>(i)];
        for (const float v : {n.x, n.y, n.z}) {
          s.Float(v);
          s.Mark(';');
        }
      });
      s.Integer(mesh.numFaceNormals);
      s.Mark(';');
      s.Line();
      WriteList(mesh.numFaceNormals, [&](int32_t f) {
        const int32_t* k = &normals.cornerIndex[3 * static_cast<size_t>(f)];
        s.Integer(3);
        s.Mark(';');
        s.Integer(k[0]);
        s.Mark(',');
        s.Integer(k[1]);
        s.Mark(',');
        s.Integer(k[2]);
        s.Mark(';');
      });
      s.Close();
    }
    if (mesh.numTexCoords > 0) {
      s.Keyword("MeshTextureCoords");
      s.Open();
      s.Integer(mesh.numTexCoords);
      s.Mark(';');
      s.Line();
      WriteList(mesh.numTexCoords, [&](int32_t i) {
        s.Float(mesh.texCoords[i].u);
        s.Mark(';');
        s.Float(mesh.texCoords[i].v);
        s.Mark(';');
      });
      s.Close();
    }
    if (mesh.vertexColors != nullptr && mesh.numVertices > 0) {
      s.Keyword("MeshVertexColors");
      s.Open();
      s.Integer(mesh.numVertices);
      s.Mark(';');
      s.Line();
      WriteList(mesh.numVertices, [&](int32_t i) {
        const ColorValue& c = mesh.vertexColors[i];
        s.Integer(i);
        s.Mark(';');
        for (const float v : {c.r, c.g, c.b, c.a}) {
          s.Float(v);
          s.Mark(';');
        }
        s.Mark(';');
      });
      s.Close();
    }
    if (mesh.materialList != nullptr) {
      WriteMaterialList(mesh);
    }
    for (const stXSkinWeights* skin = mesh.skinWeights; skin != nullptr; skin = skin->next) {
      if (skin->numWeights < 1 && text_) {
        Warn("the skin weights of bone '" + std::string(skin->boneName) +
             "' move no vertex and are left out: the text form's SkinWeights hold at least one weight");
        continue;
      }
      s.Keyword("SkinWeights");
      s.Open();
      s.String(Written(skin->boneName, "bone name", kBoneNameLimit));
      s.Line();
      s.Integer(skin->numWeights);
      s.Mark(';');
      s.Line();
      for (int32_t k = 0; k < skin->numWeights; ++k) {
        s.Integer(skin->vertexIndices[k]);
        s.Mark(k + 1 < skin->numWeights ? ',' : ';');
      }
      s.Line();
      for (int32_t k = 0; k < skin->numWeights; ++k) {
        s.Float(skin->weights[k]);
        s.Mark(k + 1 < skin->numWeights ? ',' : ';');
      }
      s.Line();
      WriteMatrix(skin->offsetMatrix);
      s.Mark(';');
      s.Line();
      s.Close();
    }
    s.Close();
  }

  void WriteMaterialList(const stXMesh& mesh) {
    XSink& s = *sink_;
    const stXMaterialList& list = *mesh.materialList;
    const MaterialSlots slots = SlotsOf(mesh);
    s.Keyword("MeshMaterialList");
    s.Open();
    s.Integer(list.numMaterials);
    s.Mark(';');
    s.Line();
    s.Integer(list.numFaceIndexes);
    s.Mark(';');
    s.Line();
    for (int32_t k = 0; k < list.numFaceIndexes; ++k) {
      s.Integer(slots.faceSlot[static_cast<size_t>(k)]);
      if (k + 1 < list.numFaceIndexes) {
        s.Mark(',');
      }
      if (k % 32 == 31) {
        s.Line();
      }
    }
    s.Mark(';');
    s.Line();
    // The slots the faces use, by reference; a list of fewer entries than it declares ends at its '}'.
    for (const int32_t material : slots.materials) {
      if (inlineIn_[static_cast<size_t>(material)] == &mesh) {
        WriteMaterial(*materials_[static_cast<size_t>(material)]);
      } else {
        s.Reference(materialNames_[static_cast<size_t>(material)]);
      }
    }
    // A list that declares more materials than its faces use gets the rest as references to its last one,
    // which no face names: the binary reading holds a declared count to the entries that follow it. A list
    // whose faces use none (a mesh without faces) refers to the last material written before it.
    const int32_t filler = !slots.materials.empty() ? slots.materials.back() : lastWrittenMaterial_;
    if (filler >= 0) {
      for (auto k = static_cast<int32_t>(slots.materials.size()); k < list.numMaterials; ++k) {
        s.Reference(materialNames_[static_cast<size_t>(filler)]);
      }
    }
    s.Close();
  }

  void WriteAnimationSet(const stXAnimSet& set) {
    XSink& s = *sink_;
    s.Keyword("AnimationSet");
    s.ObjectName(Written(set.name, "animation set name"));
    s.Open();
    for (const stXAnimation* a = set.firstAnimation; a != nullptr; a = a->next) {
      if (a->key == nullptr || a->key->keyCount < 1) {
        Warn("animation '" + std::string(a->name) + "' of set '" + set.name +
             "' has no keys and is left out: an Animation holds one AnimationKey of at least one key");
        continue;
      }
      const stXAnimationKey& key = *a->key;
      s.Keyword("Animation");
      s.ObjectName(Written(a->name, "animation name"));
      s.Open();
      s.Reference(Written(a->frameName, "frame reference"));
      s.Keyword("AnimationKey");
      s.Open();
      s.Integer(4);
      s.Mark(';');
      s.Line();
      s.Integer(key.keyCount);
      s.Mark(';');
      s.Line();
      for (int32_t k = 0; k < key.keyCount; ++k) {
        if (key.keyTimes != nullptr) {
          s.Integer(key.keyTimes[k]);
        } else if (text_) {
          // Keys kept without times were written with times that are not whole numbers; such times read
          // back as none.
          s.Float(static_cast<float>(k) + 0.5f);
        } else {
          // A binary time is always a whole number: times that decrease, which the playback takes for none
          // and spaces the keys evenly, as it does keys without times.
          s.Integer(key.keyCount - 1 - k);
        }
        s.Mark(';');
        s.Integer(16);
        s.Mark(';');
        WriteMatrix(key.matrixKeys[k]);
        s.Mark(';');
        s.Mark(k + 1 < key.keyCount ? ',' : ';');
        s.Line();
      }
      s.Close();
      s.Close();
    }
    s.Close();
  }

  const stXFile& file_;
  const bool text_;
  XWriteResult& result_;
  XSink* sink_ = nullptr;
  std::vector<std::string> materialNames_;
  std::vector<const stXMaterial*> materials_;  // by index
  std::vector<int> topLevelBefore_;            // the top-level item a material is written before; -1 inline
  std::vector<const stXMesh*> inlineIn_;       // the mesh whose list holds it inline
  int32_t lastWrittenMaterial_ = -1;           // the index of the material written last, -1 before the first
  bool planned_ = false;
  std::unordered_map<std::string, bool> warnedNames_;
};

void AppendU16(std::string& out, uint32_t value) {
  out += static_cast<char>(value & 0xff);
  out += static_cast<char>((value >> 8) & 0xff);
}

}  // namespace

std::string StrictTextName(std::string_view name) {
  std::string written(name);
  for (char& c : written) {
    if (!InFileSet(c) || c == '"') {
      c = '_';
    }
  }
  return written;
}

std::string StrictFloatText(float value) {
  char buffer[160];
  const auto reads = [&](const char* end) {
    const float back = ParseDecimal(buffer, static_cast<size_t>(end - buffer));
    return std::bit_cast<uint32_t>(back) == std::bit_cast<uint32_t>(value);
  };
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  if (result.ec == std::errc() && reads(result.ptr)) {
    return std::string(buffer, result.ptr);
  }
  // The readings round through a double; where the shortest digits fall the other way, more digits do.
  for (int precision = 1; precision <= 120; ++precision) {
    result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, precision);
    if (result.ec == std::errc() && reads(result.ptr)) {
      return std::string(buffer, result.ptr);
    }
  }
  return std::string(buffer, result.ptr);
}

XWriteResult WriteXFile(const stXFile& file, XFormat format) {
  XWriteResult result;
  const bool text = format == XFormat::Text;
  XWriter writer(file, text, result);
  if (text) {
    writer.CheckStrict();
    if (!result.errors.empty()) {
      return result;
    }
    result.warnings.clear();  // the writing gives them again
    XWriter again(file, text, result);
    TextSink sink(result.bytes);
    again.Write(sink);
    return result;
  }
  {
    BinarySink sink(result.bytes);
    writer.Write(sink);
  }
  if (format == XFormat::Compressed) {
    result.bytes = CompressBinaryX(result.bytes);
  }
  return result;
}

std::string CompressBinaryX(std::string_view binaryFile) {
  constexpr size_t kHeader = 16;
  constexpr size_t kBlock = 32768;
  const std::string_view tokens = binaryFile.substr(std::min(kHeader, binaryFile.size()));
  std::string out = "xof 0303bzip0032";
  const auto size = static_cast<uint32_t>(binaryFile.size());
  AppendU16(out, size & 0xffff);
  AppendU16(out, size >> 16);
  std::string deflated;
  for (size_t start = 0; start < tokens.size(); start += kBlock) {
    const std::string_view data = tokens.substr(start, kBlock);
    z_stream z = {};
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    if (start > 0) {
      // Each block may refer back into the output of the blocks before it, as the readers inflate them.
      const size_t dictionary = std::min(start, kBlock);
      deflateSetDictionary(&z, reinterpret_cast<const Bytef*>(tokens.data() + start - dictionary),
                           static_cast<uInt>(dictionary));
    }
    deflated.assign(deflateBound(&z, static_cast<uLong>(data.size())) + 16, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(deflated.data());
    z.avail_out = static_cast<uInt>(deflated.size());
    deflate(&z, Z_FINISH);
    deflated.resize(deflated.size() - z.avail_out);
    deflateEnd(&z);
    AppendU16(out, static_cast<uint32_t>(data.size()));
    AppendU16(out, static_cast<uint32_t>(deflated.size() + 2));
    out += "CK";
    out += deflated;
  }
  return out;
}

}  // namespace quelvar
