// Face ordering: after a load, the faces of every mesh are put in ascending order of material index, so the
// drawing makes one call per material. Runs once per load, never per frame.
#pragma once

namespace quelvar {

class stXBase;
class stXMesh;

// For a frame: every mesh of it, of the frames after it in its sibling chain, and of all their descendants;
// for a mesh: that mesh. Any other record (or null) is left alone.
void SortFacesByMaterial(stXBase* node);

// Orders one mesh's faces by the material indexes of its material list. The face records and the list's
// entries are exchanged together, so faceIndexes[k] stays equal to faces[k].materialIndex. A mesh without a
// material list, or with one of no face indexes, is left as it is; so are positions past the mesh's face
// count. The order is that of a plain exchange sort (not stable); the cost per face grows with the number of
// distinct indexes (at most 100 after a load) and the logarithm of the face count, not with the face count.
void SortMeshFacesByMaterial(stXMesh* mesh);

}  // namespace quelvar
