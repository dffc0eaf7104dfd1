/*
 * Checks a loaded scene for what the drawing will refuse, leave out or replace, and records the
 * findings in the load's report without changing the scene. ValidateScene makes one Validation for
 * the call, which walks the meshes and then looks at the material list as a whole. A mesh is first
 * tested for refusal; only one that passes goes on to the checks of its normals and vertex
 * positions. Findings get their place from a map keyed by record address, so that map has to
 * describe the same scene object that is checked.
 */
#include "validation/scene_validation.h"

#include <cmath>
#include <string>
#include <vector>

#include "platform/float_text.h"
#include "scene/frame_walk.h"
#include "scene/mesh_drawn.h"
#include "scene/stx_file.h"
#include "scene/stx_frame.h"
#include "scene/stx_material.h"
#include "scene/stx_mesh.h"

namespace quelvar {
namespace {

// Holds references to its three inputs, which must outlive it. The lookup and the working memory
// carry over from mesh to mesh, so one object serves one file.
class Validation {
 public:
  Validation(const RecordSources& sources, const stXFile& file, LoadReport& report)
      : sources_(sources), file_(file), report_(report) {
    lookup_.BuildMaterials(file);
  }

  void Run() {
    // Warnings about meshes come out in the order the walk visits them; the one about the whole
    // file follows them.
    WalkMeshesInDrawingOrder(&file_.rootFrame,
                             [this](const stXFrame& frame, const stXMesh& mesh) { CheckMesh(frame, mesh); });
    CheckTransparency();
  }

 private:
  // A record the map doesn't hold gets a default position, so its finding is still reported, only
  // without a place.
  SourcePosition PositionOf(const void* record) const {
    const auto found = sources_.find(record);
    return found != sources_.end() ? found->second.position : SourcePosition{};
  }

  // Tries the mesh's own name first, then recognises the root frame by its address, and otherwise
  // falls back on the name of the frame that holds the mesh.
  std::string MeshName(const stXFrame& frame, const stXMesh& mesh) const {
    const auto found = sources_.find(&mesh);
    if (found != sources_.end() && !found->second.name.empty()) {
      return "mesh '" + found->second.name + "'";
    }
    if (&frame == &file_.rootFrame) {
      return "the top-level mesh";
    }
    return "the mesh in frame '" + std::string(frame.name) + "'";
  }

  void Warn(const void* record, std::string message) {
    report_.Add(Severity::Warning, PositionOf(record), std::move(message), DiagnosticTopic::Drawing);
  }

  // The skin records before `last` (all of them for none) whose bone no frame carries: the drawing skips
  // each, and the vertices it names stay with the mesh's frame.
  void WarnOfMissingBones(const stXFrame& frame, const stXMesh& mesh, const stXSkinWeights* last) {
    // `last` itself is excluded and must be null or a record of this mesh's list, or the loop
    // would miss its end. With records A, B, C and `last` at B, only A is looked up.
    for (const stXSkinWeights* record = mesh.skinWeights; record != last; record = record->next) {
      if (lookup_.FindBone(record->boneName) == nullptr) {
        Warn(record, "the skin weights of " + MeshName(frame, mesh) + " name the bone '" + record->boneName +
                         "', which no frame carries; the vertices they move stay with the mesh's frame");
      }
    }
  }

  // Why the drawing refuses the mesh (WhetherMeshIsDrawn), or empty when it draws it. The skin records
  // whose bone is missing are told about on their own, once the mesh's faces fit its vertices.
  std::string RefusalOf(const stXFrame& frame, const stXMesh& mesh) {
    // Has to come before WhetherMeshIsDrawn, which is handed the lookup. The flag keeps later
    // skinned meshes from building the bones again.
    if (mesh.skinWeights != nullptr && !bonesBuilt_) {
      lookup_.BuildBones(file_);  // at the first skin record: most files of many frames have none
      bonesBuilt_ = true;
    }
    const MeshDrawn drawn = WhetherMeshIsDrawn(mesh, lookup_, influenceCounts_);
    const auto count = [](int32_t n) { return std::to_string(n); };
    const std::string vertices = count(mesh.numVertices);
    const std::string faces = count(mesh.numFaces);
    // A mesh without vertices or faces is sent to the default case whatever its fault, so its
    // bones aren't reported. The switch on the message below uses the fault unchanged.
    switch (HasVerticesAndFaces(mesh) ? drawn.fault : MeshFault::MissingArrays) {
      case MeshFault::None:
      case MeshFault::MaterialListMismatch:
      case MeshFault::MaterialNotDrawn:
      case MeshFault::MaterialUndefined:
        WarnOfMissingBones(frame, mesh, nullptr);
        break;
      case MeshFault::SkinVertexOutside:
      case MeshFault::TooManyInfluences:
        // Stops short of the record at fault, which the refusal itself names.
        WarnOfMissingBones(frame, mesh, drawn.skinRecord);
        break;
      default:
        break;
    }
    switch (drawn.fault) {
      case MeshFault::None:
        return "";
      case MeshFault::MissingArrays:
        return "its vertex or face array is missing";
      case MeshFault::TexCoordsMismatch:
        return "its texture coordinates are for " + count(mesh.numTexCoords) + " vertices, but it has " +
               vertices;
      case MeshFault::NormalsMismatch:
        return "its normals are for " + count(mesh.numFaceNormals) + " faces, but it has " + faces;
      case MeshFault::FaceVertexOutside:
        return "face " + count(drawn.face) + " uses vertex " + count(drawn.vertex) + ", but it has " +
               vertices + " vertices";
      case MeshFault::SkinVertexOutside:
        return "the skin weights of bone '" + std::string(drawn.skinRecord->boneName) + "' name vertex " +
               count(drawn.vertex) + ", but it has " + vertices + " vertices";
      case MeshFault::TooManyInfluences:
        return "vertex " + count(drawn.vertex) + " is moved by more than " + count(kMaxInfluences) +
               " bones; at most " + count(kMaxInfluences) + " can be drawn";
      case MeshFault::MaterialListMismatch:
        return "its material list gives " + count(mesh.materialList->numFaceIndexes) +
               " face material numbers for " + faces + " faces";
      case MeshFault::MaterialNotDrawn:
        return "face " + count(drawn.face) + " uses material " + count(drawn.material) + "; at most " +
               count(lookup_.MaxMaterialNumber()) + " can be drawn";
      case MeshFault::MaterialUndefined:
        return "face " + count(drawn.face) + " uses material " + count(drawn.material) +
               ", which the file does not define";
    }
    // Reached only by a fault value that has no case above; the empty text makes CheckMesh treat
    // the mesh as drawn.
    return "";
  }

  void CheckMesh(const stXFrame& frame, const stXMesh& mesh) {
    // Warnings about missing bones are added inside this call, so they precede the refusal of the
    // same mesh.
    const std::string refusal = RefusalOf(frame, mesh);
    if (!refusal.empty()) {
      Warn(&mesh, MeshName(frame, mesh) + " will not be drawn: " + refusal);
      return;
    }
    NoteMadeNormals(frame, mesh);
    // The drawing leaves out the faces that use a vertex whose position is not finite.
    int32_t firstVertex = -1;
    // Ends at the first position that is not finite: if vertices 0 and 1 are finite and 2 is not,
    // firstVertex becomes 2. It stays -1 when all are finite, which spares the pass over the
    // faces.
    for (int32_t v = 0; v < mesh.numVertices && firstVertex < 0; ++v) {
      firstVertex = IsFinitePosition(mesh.vertices[v]) ? -1 : v;
    }
    if (firstVertex < 0) {
      return;
    }
    // Counts faces, not corners: a face with two such vertices adds one. The count is 0 when no
    // face uses them.
    int32_t leftOut = 0;
    for (int32_t k = 0; k < mesh.numFaces; ++k) {
      leftOut += FaceCornersAreFinite(mesh, k) ? 0 : 1;
    }
    Warn(&mesh, "vertex " + std::to_string(firstVertex) + " of " + MeshName(frame, mesh) +
                    " has a position that is not finite; the " + std::to_string(leftOut) +
                    " faces that use such vertices are left out of the drawing");
  }

  // What Studio lighting makes for the drawing, never written into the mesh: normals for a mesh without
  // them, or with corner normals it cannot light with (NeedsMadeNormals).
  void NoteMadeNormals(const stXFrame& frame, const stXMesh& mesh) {
    if (!HasVerticesAndFaces(mesh) || !NeedsMadeNormals(mesh)) {
      return;
    }
    int32_t notFinite = 0;
    int32_t zero = 0;
    // Bounded by the number of face normals but indexes the faces, so it relies on CheckMesh
    // having returned already for a NormalsMismatch.
    for (int32_t k = 0; k < mesh.numFaceNormals; ++k) {
      for (const Vector3& n : mesh.faces[k].normal) {
        const bool finite = std::isfinite(n.x) && std::isfinite(n.y) && std::isfinite(n.z);
        notFinite += finite ? 0 : 1;
        // Requiring `finite` keeps the two counts apart: (NaN, 0, 0) adds to notFinite only. Their
        // sum therefore counts no corner twice, 2 and 3 giving "5 corner normals".
        zero += finite && !IsUsableNormal(n) ? 1 : 0;
      }
    }
    const auto corners = [](int32_t count) {
      return std::to_string(count) + " corner normal" + (count == 1 ? "" : "s");
    };
    std::string what;
    // Tested first because a mesh without normals leaves both counts at 0 and would otherwise be
    // described as having "0 corner normals that are not finite".
    if (mesh.numFaceNormals < 1) {
      what = " has no normals";
    } else if (zero == 0) {
      what = " has " + corners(notFinite) + " that are not finite";
    } else if (notFinite == 0) {
      what = " has " + corners(zero) + " of length zero";
    } else {
      what = " has " + corners(notFinite + zero) + " that are not finite or of length zero";
    }
    // Filled in by hand because it goes to the report's separate list of Studio notes, not through
    // Add as the warnings do.
    Diagnostic note;
    note.severity = Severity::Note;
    const SourcePosition at = PositionOf(&mesh);
    note.line = at.line;
    note.column = at.column;
    note.offset = at.offset;
    note.topic = DiagnosticTopic::Drawing;
    note.message = MeshName(frame, mesh) + what +
                   "; Studio lighting draws it with normals made from its faces (edges sharper than " +
                   std::to_string(static_cast<int>(kCreaseAngleDegrees)) + " degrees stay hard)";
    report_.studioNotes.push_back(std::move(note));
  }

  void CheckTransparency() {
    const stXMaterial* first = file_.firstMaterial;
    if (first == nullptr) {
      return;
    }
    for (const stXMaterial* m = first; m != nullptr; m = m->next) {
      // One material with alpha above 0 is enough to drop the warning: alphas 0, 0 and 0.5 return
      // at the third. A negative or NaN alpha fails the comparison and counts as transparent.
      if (m->faceColor.a > 0.0f) {
        return;
      }
    }
    // Given once for the whole file, at the place of the first material.
    Warn(first,
         "every material of the file is fully transparent (alpha 0), so nothing drawn with them will be seen "
         "in Classic lighting; Studio lighting draws them opaque, and the T toggle at alpha " +
             ShortestFloat(kTranslucentAlpha));
  }

  const RecordSources& sources_;
  const stXFile& file_;
  LoadReport& report_;
  SceneLookup lookup_;  // its materials from the start, its bones once a skin record needs them
  bool bonesBuilt_ = false;
  std::vector<uint8_t> influenceCounts_;  // working memory of WhetherMeshIsDrawn
};

}  // namespace

void ValidateScene(const RecordSources& sources, const stXFile& file, LoadReport& report) {
  Validation(sources, file, report).Run();
}

}  // namespace quelvar
