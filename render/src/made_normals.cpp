/*
 * Builds a copy of a mesh in which each corner has a finite normal. Vertices are first grouped
 * into points by position, and the faces meeting at each point are listed. Each corner then keeps
 * its file normal or sums the weighted normals of nearby faces at its point. Corners of one vertex
 * that end with different normals get separate vertices in the copy, and the source and chain
 * arrays made there carry the other vertex data and skin weights across.
 */
#include "made_normals.h"

#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace quelvar {
namespace {

struct Vec {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
};

// Widened before subtracting, so that small edges far from the origin keep their digits and the
// products and squares taken later stay inside the range of a double.
Vec Sub(const Vector3& a, const Vector3& b) {
  return {static_cast<double>(a.x) - b.x, static_cast<double>(a.y) - b.y, static_cast<double>(a.z) - b.z};
}

Vec Cross(const Vec& a, const Vec& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

double Dot(const Vec& a, const Vec& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}

// A position as a key: its bits, with -0 taken as 0.
struct PositionKey {
  uint32_t bits[3];
  // Comparing bits keeps equality in step with the hash, and lets a NaN position equal itself,
  // which a float comparison would not.
  bool operator==(const PositionKey& other) const { return std::memcmp(bits, other.bits, sizeof bits) == 0; }
};

struct PositionHash {
  size_t operator()(const PositionKey& key) const {
    return (static_cast<size_t>(key.bits[0]) * 73856093u) ^ (static_cast<size_t>(key.bits[1]) * 19349663u) ^
           (static_cast<size_t>(key.bits[2]) * 83492791u);
  }
};

// -0 and 0 are equal as floats but differ in their bits; without this step (-0, 1, 2) and (0, 1,
// 2) would be two points and leave a seam.
PositionKey KeyOf(const Vector3& p) {
  PositionKey key;
  const float values[3] = {p.x == 0.0f ? 0.0f : p.x, p.y == 0.0f ? 0.0f : p.y, p.z == 0.0f ? 0.0f : p.z};
  std::memcpy(key.bits, values, sizeof key.bits);
  return key;
}

bool SameBits(const Vector3& a, const Vector3& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

std::unique_ptr<stXMesh> MakeMeshWithNormals(const stXMesh& mesh) {
  const auto numVertices = static_cast<size_t>(mesh.numVertices);
  const auto numFaces = static_cast<size_t>(mesh.numFaces);
  const bool hasFileNormals = mesh.numFaceNormals >= 1;

  // Vertices at the same position are one point of the surface.
  std::vector<uint32_t> point(numVertices);
  {
    // A new position takes the map's size as its number, and a known one returns the number it
    // already has: positions A, B, A become points 0, 1, 0.
    std::unordered_map<PositionKey, uint32_t, PositionHash> points;
    points.reserve(numVertices);
    for (size_t v = 0; v < numVertices; ++v) {
      point[v] = points.emplace(KeyOf(mesh.vertices[v]), static_cast<uint32_t>(points.size())).first->second;
    }
  }
  // Each face's normal, its length twice its area (the winding that faces the viewer is clockwise, which in
  // left-handed coordinates gives the first edge crossed with the second), and its direction alone.
  std::vector<Vec> weighted(numFaces);
  std::vector<Vec> unit(numFaces);
  for (size_t f = 0; f < numFaces; ++f) {
    const stXFace& face = mesh.faces[f];
    const Vector3& a = mesh.vertices[face.vertexIndex[0]];
    const Vector3& b = mesh.vertices[face.vertexIndex[1]];
    const Vector3& c = mesh.vertices[face.vertexIndex[2]];
    weighted[f] = Cross(Sub(b, a), Sub(c, a));
    const double length = std::sqrt(Dot(weighted[f], weighted[f]));
    // A face without area, or with a length that is not finite, keeps a zero direction and gets a
    // zero weight, so it adds nothing to a neighbour's normal.
    if (length > 0.0 && std::isfinite(length)) {
      unit[f] = {weighted[f].x / length, weighted[f].y / length, weighted[f].z / length};
    } else {
      weighted[f] = {};
    }
  }
  // The faces at each point, in face order.
  std::vector<uint32_t> firstFace(numVertices + 1, 0);
  // Counts go one slot up so that the running sum below turns them into starts: 2, 1 and 3 corners
  // at points 0 to 2 give 0, 2, 3, 6. The faces at p are then facesAt[firstFace[p]] up to, but not
  // including, facesAt[firstFace[p + 1]]. Numbers beyond the last point have empty ranges.
  for (size_t f = 0; f < numFaces; ++f) {
    for (const int32_t v : mesh.faces[f].vertexIndex) {
      ++firstFace[point[static_cast<size_t>(v)] + 1];
    }
  }
  for (size_t p = 0; p < numVertices; ++p) {
    firstFace[p + 1] += firstFace[p];
  }
  std::vector<uint32_t> facesAt(firstFace[numVertices]);
  {
    // A copy of the starts serves as write positions, because firstFace itself is still needed to
    // read the ranges.
    std::vector<uint32_t> fill(firstFace.begin(), firstFace.end() - 1);
    for (size_t f = 0; f < numFaces; ++f) {
      for (const int32_t v : mesh.faces[f].vertexIndex) {
        facesAt[fill[point[static_cast<size_t>(v)]]++] = static_cast<uint32_t>(f);
      }
    }
  }

  // The normal of each corner.
  const double creaseCosine = std::cos(static_cast<double>(kCreaseAngleDegrees) * M_PI / 180.0);
  std::vector<Vector3> corners(3 * numFaces);
  for (size_t f = 0; f < numFaces; ++f) {
    const stXFace& face = mesh.faces[f];
    for (int j = 0; j < 3; ++j) {
      Vector3& corner = corners[3 * f + static_cast<size_t>(j)];
      if (hasFileNormals && IsUsableNormal(face.normal[j])) {
        corner = face.normal[j];
        continue;
      }
      const uint32_t p = point[static_cast<size_t>(face.vertexIndex[j])];
      const bool flat = Dot(unit[f], unit[f]) == 0.0;  // a face without area takes every face at the point
      Vec sum;
      // No face has this number. Since facesAt is in face order, two entries of one face at a
      // point stand next to each other, and remembering the last one is enough to find repeats.
      uint32_t previous = UINT32_MAX;
      for (uint32_t k = firstFace[p]; k < firstFace[p + 1]; ++k) {
        const uint32_t g = facesAt[k];
        if (g == previous) {
          continue;  // a face with two corners at the point counts once
        }
        previous = g;
        // A larger cosine means a smaller angle. Two faces at right angles have a product of 0 and
        // stay apart for any crease angle under 90 degrees, while a face with area passes against
        // itself.
        if (flat || Dot(unit[f], unit[g]) >= creaseCosine) {
          sum.x += weighted[g].x;
          sum.y += weighted[g].y;
          sum.z += weighted[g].z;
        }
      }
      const double length = std::sqrt(Dot(sum, sum));
      // When the sum cancels out or there is no area at the point, the corner gets a zero normal,
      // which is still finite.
      corner = length > 0.0 && std::isfinite(length)
                   ? Vector3{static_cast<float>(sum.x / length), static_cast<float>(sum.y / length),
                             static_cast<float>(sum.z / length)}
                   : Vector3{};
    }
  }

  // One vertex of the copy for each vertex and normal its corners have.
  std::vector<int32_t> firstSplit(numVertices, -1);
  // The copies of one vertex form a chain: firstSplit holds the newest, nextSplit leads to the one
  // before, and -1 ends it. If vertex 7 has corners with normals N, M, N, and N makes copy 0, then
  // M makes copy 1, the third corner finds 0 again, and the chain runs 1, 0.
  std::vector<int32_t> nextSplit;
  std::vector<uint32_t> source;
  std::vector<Vector3> splitNormal;
  std::vector<int32_t> cornerVertex(3 * numFaces);
  for (size_t c = 0; c < 3 * numFaces; ++c) {
    // Splitting goes by vertex, not by point, so vertices at one position keep their own texture
    // coordinates and colours. A vertex no face uses gets no copy.
    const auto v = static_cast<size_t>(mesh.faces[c / 3].vertexIndex[c % 3]);
    int32_t found = -1;
    for (int32_t s = firstSplit[v]; s != -1; s = nextSplit[static_cast<size_t>(s)]) {
      if (SameBits(splitNormal[static_cast<size_t>(s)], corners[c])) {
        found = s;
        break;
      }
    }
    if (found == -1) {
      found = static_cast<int32_t>(source.size());
      source.push_back(static_cast<uint32_t>(v));
      splitNormal.push_back(corners[c]);
      nextSplit.push_back(firstSplit[v]);
      firstSplit[v] = found;
    }
    cornerVertex[c] = found;
  }

  auto copy = std::make_unique<stXMesh>();
  const size_t count = source.size();
  copy->numVertices = static_cast<int32_t>(count);
  copy->vertices = std::make_unique<Vector3[]>(count);
  for (size_t s = 0; s < count; ++s) {
    copy->vertices[s] = mesh.vertices[source[s]];
  }
  if (mesh.numTexCoords >= 1 && mesh.texCoords != nullptr) {
    copy->numTexCoords = copy->numVertices;
    copy->texCoords = std::make_unique<Vector2[]>(count);
    for (size_t s = 0; s < count; ++s) {
      copy->texCoords[s] = mesh.texCoords[source[s]];
    }
  }
  if (mesh.vertexColors != nullptr) {
    copy->vertexColors = std::make_unique<ColorValue[]>(count);
    for (size_t s = 0; s < count; ++s) {
      copy->vertexColors[s] = mesh.vertexColors[source[s]];
    }
  }
  copy->numFaces = mesh.numFaces;
  // All corners sharing a vertex of the copy have the same normal, so the averaging in
  // BuildMeshDrawCache gives that normal back, apart from rounding.
  copy->numFaceNormals = mesh.numFaces;
  copy->faces = std::make_unique<stXFace[]>(numFaces);
  for (size_t f = 0; f < numFaces; ++f) {
    stXFace& face = copy->faces[f];
    face.materialIndex = mesh.faces[f].materialIndex;
    for (size_t j = 0; j < 3; ++j) {
      face.vertexIndex[j] = cornerVertex[3 * f + j];
      face.normal[j] = corners[3 * f + j];
    }
  }
  if (mesh.materialList != nullptr) {
    const stXMaterialList& list = *mesh.materialList;
    copy->materialList = std::make_unique<stXMaterialList>();
    // The counts are taken over even when there is no index array, so a list MaterialListFitsFaces
    // refuses for the mesh is refused for the copy too. Faces keep their order, so the numbers
    // still belong to them.
    copy->materialList->numMaterials = list.numMaterials;
    copy->materialList->numFaceIndexes = list.numFaceIndexes;
    if (list.faceIndexes != nullptr && list.numFaceIndexes > 0) {
      const auto n = static_cast<size_t>(list.numFaceIndexes);
      copy->materialList->faceIndexes = std::make_unique<int32_t[]>(n);
      std::memcpy(copy->materialList->faceIndexes.get(), list.faceIndexes.get(), n * sizeof(int32_t));
    }
  }
  for (const stXSkinWeights* record = mesh.skinWeights; record != nullptr; record = record->next) {
    std::vector<int32_t> indices;
    std::vector<float> weights;
    for (int32_t k = 0; k < record->numWeights; ++k) {
      const int32_t v = record->vertexIndices[k];
      // -1 stays outside whatever the copy's size; the old number might fall inside it, as the
      // copy can have more vertices.
      if (v < 0 || static_cast<size_t>(v) >= numVertices) {
        indices.push_back(-1);
        weights.push_back(record->weights[k]);
        continue;
      }
      // Each copy of the vertex gets the full weight, not a share: 0.5 on a vertex split in three
      // becomes three entries of 0.5. A vertex without a copy drops its entry.
      for (int32_t s = firstSplit[static_cast<size_t>(v)]; s != -1; s = nextSplit[static_cast<size_t>(s)]) {
        indices.push_back(s);
        weights.push_back(record->weights[k]);
      }
    }
    auto* split = new stXSkinWeights;
    std::memcpy(split->boneName, record->boneName, sizeof split->boneName);
    split->offsetMatrix = record->offsetMatrix;
    split->numWeights = static_cast<int32_t>(indices.size());
    split->vertexIndices = std::make_unique<int32_t[]>(indices.size());
    split->weights = std::make_unique<float[]>(weights.size());
    for (size_t k = 0; k < indices.size(); ++k) {
      split->vertexIndices[k] = indices[k];
      split->weights[k] = weights[k];
    }
    copy->AddSkinWeights(split);
  }
  return copy;
}

}  // namespace quelvar
