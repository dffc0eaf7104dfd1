/*
 * Checks a loaded scene against what the drawing can show and reports the differences, leaving the
 * scene itself unchanged. The walk goes through the frame tree from the root, and each mesh is
 * first tested for a reason to refuse it; one that passes is then examined for missing or unusable
 * normals and for vertex positions that are not finite. The materials are looked at once, after
 * the walk. Messages go into the load report, placed by a lookup from the record's address to its
 * position in the source. The table of materials by index has to be complete before the walk, as
 * the face checks read it.
 */
#include "scene_validation.h"

#include <cmath>
#include <string>
#include <unordered_set>
#include <vector>

#include "scene/drawing_limits.h"
#include "scene/stx_file.h"
#include "scene/stx_frame.h"
#include "scene/stx_material.h"
#include "scene/stx_mesh.h"

namespace quelvar {
namespace {

// Holds references to the sources, the file and the report, so it must not outlive them;
// ValidateScene uses it as a temporary for a single Run.
class Validation {
 public:
  Validation(const RecordSources& sources, const stXFile& file, LoadReport& report)
      : sources_(sources), file_(file), report_(report) {
    int32_t count = 0;
    for (const stXMaterial* m = file.firstMaterial; m != nullptr; m = m->next) {
      ++count;
    }
    // The table has one slot for each material, so an index outside 0 to count - 1 finds no slot,
    // and of two materials with the same index the first stays. With the indices 0, 1 and 1 the
    // count is 3 and slot 2 stays null, so a face using material 2 is reported as undefined.
    materialByIndex_.assign(static_cast<size_t>(count), nullptr);
    for (const stXMaterial* m = file.firstMaterial; m != nullptr; m = m->next) {
      if (m->index >= 0 && m->index < count && materialByIndex_[static_cast<size_t>(m->index)] == nullptr) {
        materialByIndex_[static_cast<size_t>(m->index)] = m;
      }
    }
  }

  void Run() {
    CheckChain(&file_.rootFrame);
    CheckTransparency();
  }

 private:
  // A record without an entry in the sources gets a default position, so its message is still
  // reported.
  SourcePosition PositionOf(const void* record) const {
    const auto found = sources_.find(record);
    return found != sources_.end() ? found->second.position : SourcePosition{};
  }

  std::string MeshName(const stXFrame& frame, const stXMesh& mesh) const {
    const auto found = sources_.find(&mesh);
    if (found != sources_.end() && !found->second.name.empty()) {
      return "mesh '" + found->second.name + "'";
    }
    // The root is recognised by its address, not its name: a mesh held directly by it belongs to
    // no frame of the file.
    if (&frame == &file_.rootFrame) {
      return "the top-level mesh";
    }
    return "the mesh in frame '" + std::string(frame.name) + "'";
  }

  void Warn(const void* record, std::string message) {
    report_.Add(Severity::Warning, PositionOf(record), std::move(message), DiagnosticTopic::Drawing);
  }

  // Siblings are walked by the loop and children by recursion, so the stack grows with the nesting
  // depth only. A frame's children are checked before its own meshes, which sets the order of the
  // warnings.
  void CheckChain(const stXFrame* first) {
    for (const stXFrame* f = first; f != nullptr; f = f->next) {
      CheckChain(f->firstChild);
      for (const stXMesh* mesh = f->firstMesh; mesh != nullptr; mesh = mesh->next) {
        CheckMesh(*f, *mesh);
      }
    }
  }

  // The names are gathered at the first question, so a file without skin weights never pays for
  // the walk. The flag, not an empty set, records that this was done.
  bool IsFrameName(const char* name) {
    if (!frameNamesFilled_) {
      frameNamesFilled_ = true;
      AddFrameNames(&file_.rootFrame);
    }
    return frameNames_.count(name) != 0;
  }

  void AddFrameNames(const stXFrame* first) {
    for (const stXFrame* f = first; f != nullptr; f = f->next) {
      frameNames_.insert(f->name);
      AddFrameNames(f->firstChild);
    }
  }

  // Why the drawing refuses the mesh, or empty when it draws it; the checks in the order the drawing makes
  // them. A skin record whose bone is missing is skipped by the drawing, and told about on its own.
  std::string RefusalOf(const stXFrame& frame, const stXMesh& mesh) {
    const int32_t numVertices = mesh.numVertices;
    const int32_t numFaces = mesh.numFaces;
    if (numVertices <= 0 || numFaces <= 0) {
      return "";  // nothing to draw (a load that stopped in the face list keeps the vertices alone)
    }
    // A count of 0 means that the mesh has none and passes; any other count must match exactly.
    // The same holds for the normals below.
    if (mesh.numTexCoords >= 1 && mesh.numTexCoords != numVertices) {
      return "its texture coordinates are for " + std::to_string(mesh.numTexCoords) +
             " vertices, but it has " + std::to_string(numVertices);
    }
    if (mesh.numFaceNormals >= 1 && mesh.numFaceNormals != numFaces) {
      return "its normals are for " + std::to_string(mesh.numFaceNormals) + " faces, but it has " +
             std::to_string(numFaces);
    }
    // CheckMesh relies on this test: it later indexes the vertices by face corner without a range
    // check.
    for (int32_t k = 0; k < numFaces; ++k) {
      for (const int32_t v : mesh.faces[k].vertexIndex) {
        if (v < 0 || v >= numVertices) {
          return "face " + std::to_string(k) + " uses vertex " + std::to_string(v) + ", but it has " +
                 std::to_string(numVertices) + " vertices";
        }
      }
    }
    if (mesh.skinWeights != nullptr) {
      // Counts the weight entries that name each vertex, across all records whose bone exists. The
      // weight's value is not looked at, so an entry of weight 0 counts too.
      std::vector<int32_t> influences(static_cast<size_t>(numVertices), 0);
      for (const stXSkinWeights* record = mesh.skinWeights; record != nullptr; record = record->next) {
        if (!IsFrameName(record->boneName)) {
          // This warning is added even when a later check refuses the mesh, and it then comes
          // before the refusal. A mesh refused by an earlier check never gets here.
          Warn(record, "the skin weights of " + MeshName(frame, mesh) + " name the bone '" +
                           record->boneName +
                           "', which no frame carries; the vertices they move stay with the mesh's frame");
          continue;
        }
        for (int32_t k = 0; k < record->numWeights; ++k) {
          const int32_t v = record->vertexIndices[k];
          if (v < 0 || v >= numVertices) {
            return "the skin weights of bone '" + std::string(record->boneName) + "' name vertex " +
                   std::to_string(v) + ", but it has " + std::to_string(numVertices) + " vertices";
          }
          if (++influences[static_cast<size_t>(v)] > kMaxInfluences) {
            return "vertex " + std::to_string(v) + " is moved by more than " +
                   std::to_string(kMaxInfluences) + " bones; at most " + std::to_string(kMaxInfluences) +
                   " can be drawn";
          }
        }
      }
    }
    if (mesh.materialList == nullptr) {
      return "";
    }
    const stXMaterialList& list = *mesh.materialList;
    if (list.numFaceIndexes != numFaces) {
      return "its material list gives " + std::to_string(list.numFaceIndexes) +
             " face material numbers for " + std::to_string(numFaces) + " faces";
    }
    const int32_t maxMaterialNumber = MaxDrawnMaterialNumber(file_.extendedReading, file_.MaterialCount());
    for (int32_t k = 0; k < list.numFaceIndexes; ++k) {
      const int32_t m = list.faceIndexes[k];
      // Negative numbers must be turned away here, before the cast to size_t below would make them
      // huge.
      if (m < 0 || m > maxMaterialNumber) {
        return "face " + std::to_string(k) + " uses material " + std::to_string(m) + "; at most " +
               std::to_string(maxMaterialNumber) + " can be drawn";
      }
      // A number within the drawing's limit can still lie past the file's materials or fall on an
      // index that none of them carries, so both are tested.
      if (static_cast<size_t>(m) >= materialByIndex_.size() ||
          materialByIndex_[static_cast<size_t>(m)] == nullptr) {
        return "face " + std::to_string(k) + " uses material " + std::to_string(m) +
               ", which the file does not define";
      }
    }
    return "";
  }

  void CheckMesh(const stXFrame& frame, const stXMesh& mesh) {
    const std::string refusal = RefusalOf(frame, mesh);
    if (!refusal.empty()) {
      Warn(&mesh, MeshName(frame, mesh) + " will not be drawn: " + refusal);
      return;
    }
    NoteMadeNormals(frame, mesh);
    // The drawing leaves out the faces that use a vertex whose position is not finite.
    const auto isFinite = [](const Vector3& p) {
      return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
    };
    int32_t firstVertex = -1;
    // Stops at the first vertex that is not finite: with vertices 0 to 6 finite and 7 infinite,
    // firstVertex becomes 7.
    for (int32_t v = 0; v < mesh.numVertices && firstVertex < 0; ++v) {
      firstVertex = isFinite(mesh.vertices[v]) ? -1 : v;
    }
    if (firstVertex < 0) {
      return;
    }
    int32_t leftOut = 0;
    for (int32_t k = 0; k < mesh.numFaces; ++k) {
      // The corners are in range here: a mesh with faces and vertices has passed the test in
      // RefusalOf, and one without vertices has already returned.
      const int32_t* corners = mesh.faces[k].vertexIndex;
      const bool finite = isFinite(mesh.vertices[corners[0]]) && isFinite(mesh.vertices[corners[1]]) &&
                          isFinite(mesh.vertices[corners[2]]);
      // A face counts once however many of its corners are affected; the total is 0 when no face
      // uses such a vertex.
      leftOut += finite ? 0 : 1;
    }
    Warn(&mesh, "vertex " + std::to_string(firstVertex) + " of " + MeshName(frame, mesh) +
                    " has a position that is not finite; the " + std::to_string(leftOut) +
                    " faces that use such vertices are left out of the drawing");
  }

  // What Studio lighting makes for the drawing, never written into the mesh: normals for a mesh without
  // them, or for corners whose normals are not finite.
  void NoteMadeNormals(const stXFrame& frame, const stXMesh& mesh) {
    if (mesh.numVertices <= 0 || mesh.numFaces <= 0) {
      return;
    }
    int32_t notFinite = 0;
    // Indexing the faces by this count holds because RefusalOf has refused a mesh whose count is
    // neither 0 nor its number of faces.
    for (int32_t k = 0; k < mesh.numFaceNormals; ++k) {
      for (const Vector3& n : mesh.faces[k].normal) {
        notFinite += std::isfinite(n.x) && std::isfinite(n.y) && std::isfinite(n.z) ? 0 : 1;
      }
    }
    std::string what;
    if (mesh.numFaceNormals < 1) {
      what = " has no normals";
    } else if (notFinite > 0) {
      what = " has " + std::to_string(notFinite) + " corner normal" + (notFinite == 1 ? "" : "s") +
             " that are not finite";
    } else {
      return;
    }
    // Built by hand because it goes into the report's separate studioNotes, which Warn does not
    // fill.
    Diagnostic note;
    note.severity = Severity::Note;
    const SourcePosition at = PositionOf(&mesh);
    note.line = at.line;
    note.column = at.column;
    note.offset = at.offset;
    note.topic = DiagnosticTopic::Drawing;
    note.message =
        MeshName(frame, mesh) + what +
        "; Studio lighting draws it with normals made from its faces (edges sharper than 60 degrees "
        "stay hard)";
    report_.studioNotes.push_back(std::move(note));
  }

  void CheckTransparency() {
    const stXMaterial* first = file_.firstMaterial;
    if (first == nullptr) {
      return;
    }
    for (const stXMaterial* m = first; m != nullptr; m = m->next) {
      // One material with alpha above 0 is enough to stay silent, whether or not a face uses it.
      // An alpha that is NaN fails this comparison and so counts as transparent.
      if (m->faceColor.a > 0.0f) {
        return;
      }
    }
    Warn(first,
         "every material of the file is fully transparent (alpha 0), so nothing drawn with them will be seen "
         "in Classic lighting; Studio lighting draws them opaque, and the T toggle at alpha 0.2");
  }

  const RecordSources& sources_;
  const stXFile& file_;
  LoadReport& report_;
  std::vector<const stXMaterial*> materialByIndex_;  // the first material of each index
  std::unordered_set<std::string> frameNames_;
  bool frameNamesFilled_ = false;
};

}  // namespace

void ValidateScene(const RecordSources& sources, const stXFile& file, LoadReport& report) {
  Validation(sources, file, report).Run();
}

}  // namespace quelvar
