// Normals for a mesh that has none, or has some it cannot light with (NeedsMadeNormals, scene/mesh_drawn.h):
// Studio draws a copy of such a mesh whose
// normals are made from its faces. Each corner takes the faces that meet at its vertex's position (vertices
// at the same place count as one, so a seam of texture coordinates is no edge) at less than a crease angle
// from its own face, each weighted by its area: a hard edge stays hard, a curved surface is smooth. A vertex
// whose corners get different normals is split into one vertex per normal. A corner whose file normal is
// finite keeps it. The scene's own mesh is never changed.
#pragma once

#include <memory>

#include "scene/mesh_drawn.h"
#include "scene/stx_mesh.h"

namespace quelvar {

// The copy of `mesh` with a finite normal for every corner of every face (numFaceNormals equal to numFaces),
// vertices split where their corners' normals differ, and its texture coordinates, vertex colours, material
// list and skin weights following the split vertices. Expects the vertex and face arrays, every face index
// inside the mesh, texture coordinates (when there are any) for every vertex and normals (when there are
// any) for every face. A skin weight naming a vertex outside the mesh names one outside the copy too.
std::unique_ptr<stXMesh> MakeMeshWithNormals(const stXMesh& mesh);

}  // namespace quelvar
