// Geometry records: one stXMesh per Mesh template, with its triangles, its per-face material assignment and
// its skin weights. A mesh owns its arrays, its material list and its skin-weight records; it has no name.
//
// Invariants once a file has loaded (the readers keep them also when a load stops at an error): every
// vertexIndex is below numVertices; numFaceNormals is at most numFaces; with a material list whose
// numFaceIndexes is above 0, numFaceIndexes equals numFaces and faceIndexes[k] equals faces[k].materialIndex,
// the index of a material on the file's list.
#pragma once

#include <memory>

#include "platform/matrix.h"
#include "scene/stx_base.h"

namespace quelvar {

// One triangle: thirteen 32-bit words.
struct stXFace {
  int32_t materialIndex = 0;  // written only when the mesh has a material list
  int32_t vertexIndex[3] = {0, 0, 0};
  Vector3 normal[3];  // corner normals, written only for the first numFaceNormals faces
};

static_assert(sizeof(stXFace) == 13 * 4, "a face is thirteen 32-bit words");

struct stXMaterialList {
  int32_t numMaterials = 0;
  int32_t numFaceIndexes = 0;
  std::unique_ptr<int32_t[]> faceIndexes;
};

struct stXSkinWeights {
  stXSkinWeights();

  char boneName[kBoneNameLength];
  stXSkinWeights* next = nullptr;
  int32_t numWeights = 0;
  std::unique_ptr<int32_t[]> vertexIndices;
  std::unique_ptr<float[]> weights;
  Matrix offsetMatrix = Matrix::Identity();
};

class stXMesh : public stXBase {
 public:
  stXMesh() = default;
  ~stXMesh() override;

  int32_t GetTypeId() const override { return kTypeIdMesh; }

  // Appends a skin-weight record at the end of the skinWeights list, keeping file order.
  void AddSkinWeights(stXSkinWeights* record);

  stXMesh* next = nullptr;
  int32_t numVertices = 0;
  std::unique_ptr<Vector3[]> vertices;
  int32_t numFaces = 0;
  std::unique_ptr<stXFace[]> faces;
  int32_t numTexCoords = 0;
  std::unique_ptr<Vector2[]> texCoords;
  int32_t numFaceNormals = 0;
  // One colour per vertex (numVertices of them) when the file gives vertex colours, null otherwise; a vertex
  // the file gives no colour keeps opaque white.
  std::unique_ptr<ColorValue[]> vertexColors;
  stXSkinWeights* skinWeights = nullptr;
  std::unique_ptr<stXMaterialList> materialList;

 private:
  stXSkinWeights* lastSkinWeights_ = nullptr;
};

}  // namespace quelvar
