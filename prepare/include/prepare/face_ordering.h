// Face ordering: after a load, the faces of every mesh are put in ascending order of material index, so the
// drawing makes one call per material. Runs once per load, never per frame.
#pragma once

namespace quelvar {

class stXBase;
class stXMesh;

// For a frame: every mesh of it, of the frames after it in its sibling chain, and of all their descendants;
// for a mesh: that mesh. Any other record (or null) is left alone.
void SortFacesByMaterial(stXBase* node);

// Orders one mesh's faces by the material indexes of its material list, exactly as an exchange sort of the
// list orders them (ascending, but not stable: for 1, 1, 0 the faces come out third, second, first). The face
// records and the list's entries move together, so faceIndexes[k] stays equal to faces[k].materialIndex. A
// mesh without a material list, or with one of no face indexes, is left as it is; so are positions past the
// mesh's face count. Takes O(n log n) time for n faces (an ascending list is left at once) and about 60 bytes
// of temporary memory per face.
void SortMeshFacesByMaterial(stXMesh* mesh);

}  // namespace quelvar
