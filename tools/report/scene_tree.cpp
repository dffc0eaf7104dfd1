/*
 * Renders a scene as text for reading, either as an indented tree or as one line of totals. For
 * the tree, SceneTree drives a TreePrinter: its static helpers turn values into pieces of text,
 * and Line adds each finished line to the buffer. Frames come first, by recursion, then materials,
 * then animation sets. The summary builds no tree; it walks the frames once to add up meshes,
 * vertices and faces, and counts the remaining lists directly.
 */
#include "report/scene_tree.h"

#include <cstdint>

#include "platform/device.h"
#include "report/json_writer.h"
#include "scene/frame_walk.h"
#include "scene/stx_animation.h"
#include "scene/stx_file.h"
#include "scene/stx_material.h"
#include "scene/stx_mesh.h"

namespace quelvar {
namespace {

// Arrays longer than this show their first entries and a count of the rest.
constexpr int32_t kShownEntries = 4;

// Collects the tree's lines in out_. Only Line changes that buffer; Mesh and Frame go through it,
// and the static helpers return strings without touching it.
class TreePrinter {
 public:
  std::string& Out() { return out_; }

  // Two spaces for each level of depth. `depth` must not be negative, as the cast to size_t would
  // turn it into a huge count.
  void Line(int depth, const std::string& text) {
    out_.append(static_cast<size_t>(depth) * 2, ' ');
    out_ += text;
    out_ += '\n';
  }

  // `name` must not be null. It goes between the quotes as it is, with no escaping.
  static std::string Quoted(const char* name) { return std::string("'") + name + "'"; }

  // Shares AppendFloat with the JSON writer, so a number reads the same in both views, with NaN
  // shown as null and infinity as 1e999.
  static std::string Number(float value) {
    std::string text;
    AppendFloat(text, value);
    return text;
  }

  // Appends its pieces in order. Text built as "literal" + a temporary string inserts at the temporary's
  // front, which GCC 12 at -O3 misreads as an overlapping copy (-Wrestrict); appending says the same.
  template <typename... Pieces>
  static std::string Cat(const Pieces&... pieces) {
    // The fold below groups from the left, ((text += a) += b), and each += returns `text`, so
    // every piece lands at its end.
    std::string text;
    (text += ... += pieces);
    return text;
  }

  static std::string Vector(const Vector3& v) {
    return Cat("(", Number(v.x), ", ", Number(v.y), ", ", Number(v.z), ")");
  }

  static std::string MatrixText(const Matrix& matrix) {
    // The comparison decides between one word and sixteen numbers; a matrix that does not compare
    // equal to the identity is printed in full, as four rows parted by bars inside one pair of
    // brackets.
    if (matrix == Matrix::Identity()) {
      return "identity";
    }
    std::string text;
    for (int row = 0; row < 4; ++row) {
      text += row == 0 ? "[" : " | ";
      for (int column = 0; column < 4; ++column) {
        if (column > 0) {
          text += ' ';
        }
        text += Number(matrix.m[row][column]);
      }
    }
    return text + "]";
  }

  // Calls `item` with 0, 1 and so on for the entries shown, and joins the results with spaces. A
  // count of 6 shows entries 0 to 3 and then " ... (2 more)"; a count of 4 shows all four with no
  // tail, and 0 gives an empty text. `item` is not called for the entries left out, so long arrays
  // cost no more than short ones.
  template <typename Item>
  static std::string Shortened(int32_t count, Item item) {
    std::string text;
    const int32_t shown = count < kShownEntries ? count : kShownEntries;
    for (int32_t i = 0; i < shown; ++i) {
      if (i > 0) {
        text += ' ';
      }
      text += item(i);
    }
    if (count > shown) {
      text += " ... (" + std::to_string(count - shown) + " more)";
    }
    return text;
  }

  // `ordinal` is the mesh's place within its frame, counted from 0 by Frame. The heading gives all
  // four counts, zeros included, while the detail lines below it appear only for arrays that have
  // entries.
  void Mesh(int depth, const stXMesh& mesh, int ordinal) {
    Line(depth, "mesh " + std::to_string(ordinal) + ": " + std::to_string(mesh.numVertices) + " vertices, " +
                    std::to_string(mesh.numFaces) + " faces, " + std::to_string(mesh.numTexCoords) +
                    " texture coordinates, " + std::to_string(mesh.numFaceNormals) + " faces with normals");
    if (mesh.numVertices > 0) {
      Line(depth + 1, Cat("vertices ",
                          Shortened(mesh.numVertices, [&](int32_t i) { return Vector(mesh.vertices[i]); })));
    }
    if (mesh.numFaces > 0) {
      // The lambdas here capture by reference, which holds because Shortened calls them before it
      // returns and keeps none of them.
      Line(depth + 1, Cat("faces ", Shortened(mesh.numFaces, [&](int32_t f) {
                            const stXFace& face = mesh.faces[f];
                            return Cat("[", std::to_string(face.vertexIndex[0]), " ",
                                       std::to_string(face.vertexIndex[1]), " ",
                                       std::to_string(face.vertexIndex[2]), "]");
                          })));
    }
    if (mesh.numTexCoords > 0) {
      Line(depth + 1, Cat("texture coordinates ", Shortened(mesh.numTexCoords, [&](int32_t i) {
                            return Cat("(", Number(mesh.texCoords[i].u), ", ", Number(mesh.texCoords[i].v),
                                       ")");
                          })));
    }
    // The colours run parallel to the vertices, so numVertices is their count as well.
    if (mesh.vertexColors != nullptr && mesh.numVertices > 0) {
      Line(depth + 1, Cat("vertex colours ", Shortened(mesh.numVertices, [&](int32_t i) {
                            const ColorValue& c = mesh.vertexColors[i];
                            return Cat("(", Number(c.r), ", ", Number(c.g), ", ", Number(c.b), ", ",
                                       Number(c.a), ")");
                          })));
    }
    // Printed whenever a list exists, even one with no face indexes; the line then ends after
    // "face materials".
    if (mesh.materialList != nullptr) {
      const stXMaterialList& list = *mesh.materialList;
      Line(depth + 1, Cat("material list: ", std::to_string(list.numMaterials), " materials, face materials ",
                          Shortened(list.numFaceIndexes,
                                    [&](int32_t k) { return std::to_string(list.faceIndexes[k]); })));
    }
    for (const stXSkinWeights* record = mesh.skinWeights; record != nullptr; record = record->next) {
      Line(depth + 1, "skin weights for bone " + Quoted(record->boneName) + ": " +
                          std::to_string(record->numWeights) + " weights, offset " +
                          MatrixText(record->offsetMatrix));
    }
  }

  // Goes depth first: the frame's own line, its meshes, then each child with its whole subtree.
  // Depth grows by one per level, so a root at depth 1 is indented by 2 spaces, its meshes and
  // children by 4, and a mesh's details by 6.
  void Frame(int depth, const stXFrame& frame) {
    Line(depth, "frame " + Quoted(frame.name));
    // An identity matrix gets no line, so a frame shown without localMatrix has the identity
    // there.
    if (!(frame.localMatrix == Matrix::Identity())) {
      Line(depth + 1, "localMatrix " + MatrixText(frame.localMatrix));
    }
    // Starts again at 0 for each frame, so a mesh is identified by its frame and ordinal together.
    int ordinal = 0;
    for (const stXMesh* mesh = frame.firstMesh; mesh != nullptr; mesh = mesh->next) {
      Mesh(depth + 1, *mesh, ordinal++);
    }
    for (const stXFrame* child = frame.firstChild; child != nullptr; child = child->next) {
      Frame(depth + 1, *child);
    }
  }

 private:
  std::string out_;
};

// Totals for the whole scene, held in 64 bits so that adding up the counts of many meshes has
// ample room.
struct SceneCounts {
  int64_t frames = 0;
  int64_t meshes = 0;
  int64_t vertices = 0;
  int64_t faces = 0;
  int64_t materials = 0;
  int64_t animationSets = 0;
};

// The meshes of `frame` and of every frame below it, and those frames (not `frame` itself).
void CountFrame(const stXFrame& frame, SceneCounts& counts) {
  const auto countMeshes = [&counts](const stXFrame& f) {
    for (const stXMesh* mesh = f.firstMesh; mesh != nullptr; mesh = mesh->next) {
      ++counts.meshes;
      counts.vertices += mesh->numVertices;
      counts.faces += mesh->numFaces;
    }
  };
  // The walk starts below `frame`, so its own meshes are added here. A root with one mesh and two
  // childless child frames, each with one mesh, gives frames 2 and meshes 3.
  countMeshes(frame);
  WalkFramesInDrawingOrder(frame.firstChild, [&](const stXFrame& f) {
    ++counts.frames;
    countMeshes(f);
  });
}

}  // namespace

// Returns a copy of the printer's buffer, so the text outlives the local printer. Each line ends
// in a line break, the last one included.
std::string SceneTree(const stXFile& scene) {
  TreePrinter printer;
  printer.Line(
      0, "scene " + TreePrinter::Quoted(scene.name) + ", currentKey " + std::to_string(scene.currentKey));
  printer.Frame(1, scene.rootFrame);
  printer.Line(1, "materials (" + std::to_string(scene.MaterialCount()) + ")");
  for (const stXMaterial* material = scene.firstMaterial; material != nullptr; material = material->next) {
    std::string line = std::to_string(material->index) + " " + TreePrinter::Quoted(material->name) +
                       " faceColor (" + TreePrinter::Number(material->faceColor.r) + ", " +
                       TreePrinter::Number(material->faceColor.g) + ", " +
                       TreePrinter::Number(material->faceColor.b) + ", " +
                       TreePrinter::Number(material->faceColor.a) + ")";
    // Three outcomes: nothing without a texture, the name with its size such as (256x128) when the
    // texture object is there, and the name with "(not loaded)" when it is null.
    if (material->hasTexture) {
      line += " texture \"" + std::string(WholeTextureFileName(*material)) + "\"";
      line += material->texture != nullptr ? " (" + std::to_string(material->texture->Width()) + "x" +
                                                 std::to_string(material->texture->Height()) + ")"
                                           : " (not loaded)";
    }
    printer.Line(2, line);
  }
  // The heading with the count is printed before the sets, so the list is walked once to count and
  // again to print.
  int setCount = 0;
  for (const stXAnimSet* set = scene.firstAnimSet; set != nullptr; set = set->next) {
    ++setCount;
  }
  printer.Line(1, "animation sets (" + std::to_string(setCount) + ")");
  for (const stXAnimSet* set = scene.firstAnimSet; set != nullptr; set = set->next) {
    printer.Line(2, "set " + TreePrinter::Quoted(set->name));
    for (const stXAnimation* animation = set->firstAnimation; animation != nullptr;
         animation = animation->next) {
      // A key that holds no matrices reads "0 matrix keys", which keeps it apart from an animation
      // with no key at all.
      const std::string keys =
          animation->key != nullptr ? std::to_string(animation->key->keyCount) + " matrix keys" : "no key";
      printer.Line(3, "animation " + TreePrinter::Quoted(animation->name) + " drives frame " +
                          TreePrinter::Quoted(animation->frameName) + ": " + keys);
    }
  }
  return printer.Out();
}

// One line without a line break at its end. `counts` starts at zero, CountFrame fills the first
// four totals, and the material and animation set totals are filled here.
std::string SceneSummary(const stXFile& scene) {
  SceneCounts counts;
  CountFrame(scene.rootFrame, counts);
  counts.materials = scene.MaterialCount();
  for (const stXAnimSet* set = scene.firstAnimSet; set != nullptr; set = set->next) {
    ++counts.animationSets;
  }
  return "frames " + std::to_string(counts.frames) + ", meshes " + std::to_string(counts.meshes) +
         ", vertices " + std::to_string(counts.vertices) + ", faces " + std::to_string(counts.faces) +
         ", materials " + std::to_string(counts.materials) + ", animationSets " +
         std::to_string(counts.animationSets);
}

}  // namespace quelvar
