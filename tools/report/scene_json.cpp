/*
 * Walks a loaded scene from its root frame down and hands every field to a JsonWriter, which takes
 * care of commas, indents and escapes. WriteLoadJson wraps one file's diagnostics around
 * WriteSceneJson, which writes the frame tree, then the materials, then the animation sets. Linked
 * lists become arrays in list order, and most missing parts become null, so their keys stay
 * present. The scene is only read, and the order of the calls here is the order of the keys in the
 * output.
 */
#include "report/scene_json.h"

#include "platform/device.h"
#include "scene/stx_animation.h"
#include "scene/stx_file.h"
#include "scene/stx_material.h"
#include "scene/stx_mesh.h"

namespace quelvar {
namespace {

// One flat inline array of sixteen numbers, in the order in which At counts them, with no nesting
// by row.
void WriteMatrix(JsonWriter& json, const Matrix& matrix) {
  json.BeginArray(true);
  for (int k = 0; k < 16; ++k) {
    json.Float(matrix.At(k));
  }
  json.EndArray();
}

void WriteVector(JsonWriter& json, const Vector3& v) {
  json.BeginArray(true);
  json.Float(v.x);
  json.Float(v.y);
  json.Float(v.z);
  json.EndArray();
}

// `f` indexes mesh.faces directly, so it must lie below numFaces. The object is opened inline,
// which keeps the arrays inside it on the same line although they are begun without the inline
// flag.
void WriteFace(JsonWriter& json, const stXMesh& mesh, int32_t f) {
  const stXFace& face = mesh.faces[f];
  json.BeginObject(true);
  json.Key("materialIndex");
  // A face's material index is written only from a material list with face indexes.
  if (mesh.materialList != nullptr && mesh.materialList->numFaceIndexes > 0) {
    json.Int(face.materialIndex);
  } else {
    json.Null();
  }
  json.Key("vertexIndex");
  json.BeginArray();
  for (const int32_t index : face.vertexIndex) {
    json.Int(index);
  }
  json.EndArray();
  json.Key("normal");
  // Normals cover the first numFaceNormals faces. With 5 faces and numFaceNormals 2, faces 0 and 1
  // get arrays and faces 2 to 4 get null.
  if (f < mesh.numFaceNormals) {
    json.BeginArray();
    for (const Vector3& normal : face.normal) {
      WriteVector(json, normal);
    }
    json.EndArray();
  } else {
    json.Null();
  }
  json.EndObject();
}

// Writes this mesh alone; WriteFrame follows the `next` links. Each count is written beside its
// array and also bounds the loop over it, so the arrays must hold at least as many entries as
// their counts say.
void WriteMesh(JsonWriter& json, const stXMesh& mesh) {
  json.BeginObject();
  json.Key("numVertices");
  json.Int(mesh.numVertices);
  json.Key("vertices");
  json.BeginArray();
  for (int32_t i = 0; i < mesh.numVertices; ++i) {
    WriteVector(json, mesh.vertices[i]);
  }
  json.EndArray();
  json.Key("numFaces");
  json.Int(mesh.numFaces);
  json.Key("faces");
  json.BeginArray();
  for (int32_t f = 0; f < mesh.numFaces; ++f) {
    WriteFace(json, mesh, f);
  }
  json.EndArray();
  json.Key("numTexCoords");
  json.Int(mesh.numTexCoords);
  json.Key("texCoords");
  json.BeginArray();
  for (int32_t i = 0; i < mesh.numTexCoords; ++i) {
    json.BeginArray(true);
    json.Float(mesh.texCoords[i].u);
    json.Float(mesh.texCoords[i].v);
    json.EndArray();
  }
  json.EndArray();
  if (mesh.vertexColors != nullptr) {
    // Only for a mesh that has them (the extended reading reads them), so that other scenes' JSON stays as
    // it was.
    json.Key("vertexColors");
    json.BeginArray();
    // Colours have no count of their own: there is one for each vertex, in vertex order.
    for (int32_t i = 0; i < mesh.numVertices; ++i) {
      const ColorValue& color = mesh.vertexColors[i];
      json.BeginArray(true);
      json.Float(color.r);
      json.Float(color.g);
      json.Float(color.b);
      json.Float(color.a);
      json.EndArray();
    }
    json.EndArray();
  }
  json.Key("numFaceNormals");
  json.Int(mesh.numFaceNormals);
  json.Key("materialList");
  // A mesh without a list gets null, while a list without face indexes gets an object whose
  // faceIndexes is an empty array, so a reader can tell the two apart.
  if (mesh.materialList == nullptr) {
    json.Null();
  } else {
    const stXMaterialList& list = *mesh.materialList;
    json.BeginObject();
    json.Key("numMaterials");
    json.Int(list.numMaterials);
    json.Key("numFaceIndexes");
    json.Int(list.numFaceIndexes);
    json.Key("faceIndexes");
    json.BeginArray(true);
    for (int32_t k = 0; k < list.numFaceIndexes; ++k) {
      json.Int(list.faceIndexes[k]);
    }
    json.EndArray();
    json.EndObject();
  }
  json.Key("skinWeights");
  json.BeginArray();
  // One object per record, in list order. vertexIndices and weights are parallel: entry k of one
  // belongs to entry k of the other, and numWeights bounds both. A mesh without skin weights gives
  // an empty array.
  for (const stXSkinWeights* record = mesh.skinWeights; record != nullptr; record = record->next) {
    json.BeginObject();
    json.Key("boneName");
    json.String(record->boneName);
    json.Key("numWeights");
    json.Int(record->numWeights);
    json.Key("vertexIndices");
    json.BeginArray(true);
    for (int32_t k = 0; k < record->numWeights; ++k) {
      json.Int(record->vertexIndices[k]);
    }
    json.EndArray();
    json.Key("weights");
    json.BeginArray(true);
    for (int32_t k = 0; k < record->numWeights; ++k) {
      json.Float(record->weights[k]);
    }
    json.EndArray();
    json.Key("offsetMatrix");
    WriteMatrix(json, record->offsetMatrix);
    json.EndObject();
  }
  json.EndArray();
  json.EndObject();
}

// Writes a frame and, by recursion, everything below it. The `next` links are followed by the
// parent's loop over its children, so a call covers one frame's subtree and not its siblings.
void WriteFrame(JsonWriter& json, const stXFrame& frame) {
  json.BeginObject();
  json.Key("name");
  json.String(frame.name);
  json.Key("localMatrix");
  WriteMatrix(json, frame.localMatrix);
  json.Key("bindMatrix");
  WriteMatrix(json, frame.bindMatrix);
  json.Key("poseMatrix");
  WriteMatrix(json, frame.poseMatrix);
  json.Key("meshes");
  json.BeginArray();
  for (const stXMesh* mesh = frame.firstMesh; mesh != nullptr; mesh = mesh->next) {
    WriteMesh(json, *mesh);
  }
  json.EndArray();
  json.Key("children");
  json.BeginArray();
  for (const stXFrame* child = frame.firstChild; child != nullptr; child = child->next) {
    WriteFrame(json, *child);
  }
  json.EndArray();
  json.EndObject();
}

// The file name is written whatever hasTexture says. hasTexture true with a null texture describes
// a material that names a texture for which no texture object is held.
void WriteMaterial(JsonWriter& json, const stXMaterial& material) {
  json.BeginObject();
  json.Key("index");
  json.Int(material.index);
  json.Key("name");
  json.String(material.name);
  json.Key("faceColor");
  json.BeginArray(true);
  json.Float(material.faceColor.r);
  json.Float(material.faceColor.g);
  json.Float(material.faceColor.b);
  json.Float(material.faceColor.a);
  json.EndArray();
  json.Key("hasTexture");
  json.Bool(material.hasTexture);
  json.Key("textureFileName");
  json.String(WholeTextureFileName(material));
  json.Key("texture");
  // Of a texture object only the size goes into the JSON, never its pixels.
  if (material.texture == nullptr) {
    json.Null();
  } else {
    json.BeginObject();
    json.Key("width");
    json.Int(material.texture->Width());
    json.Key("height");
    json.Int(material.texture->Height());
    json.EndObject();
  }
  json.EndObject();
}

void WriteAnimSet(JsonWriter& json, const stXAnimSet& set) {
  json.BeginObject();
  json.Key("name");
  json.String(set.name);
  json.Key("animations");
  json.BeginArray();
  for (const stXAnimation* animation = set.firstAnimation; animation != nullptr;
       animation = animation->next) {
    json.BeginObject();
    json.Key("name");
    json.String(animation->name);
    json.Key("frameName");
    json.String(animation->frameName);
    json.Key("key");
    // Three states stay distinct: no key gives null, a key without matrixKeys gives its keyCount
    // beside an empty array, and a key without keyTimes gives null for the times alone.
    if (animation->key == nullptr) {
      json.Null();
    } else {
      json.BeginObject();
      json.Key("keyCount");
      json.Int(animation->key->keyCount);
      json.Key("matrixKeys");
      json.BeginArray();
      // The null test sits in the loop condition, so the array is still opened and closed when
      // there are no matrices, and keyCount may then differ from the array's length.
      for (int32_t k = 0; k < animation->key->keyCount && animation->key->matrixKeys != nullptr; ++k) {
        WriteMatrix(json, animation->key->matrixKeys[k]);
      }
      json.EndArray();
      json.Key("keyTimes");
      if (animation->key->keyTimes == nullptr) {
        json.Null();
      } else {
        json.BeginArray();
        for (int32_t k = 0; k < animation->key->keyCount; ++k) {
          json.Int(animation->key->keyTimes[k]);
        }
        json.EndArray();
      }
      json.EndObject();
    }
    json.EndObject();
  }
  json.EndArray();
  json.EndObject();
}

}  // namespace

// Writes one complete object, so the writer must be at a place where a value may stand: at the
// top, in an array, or just after a Key, as in WriteLoadJson.
void WriteSceneJson(JsonWriter& json, const stXFile& scene) {
  json.BeginObject();
  json.Key("name");
  json.String(scene.name);
  json.Key("currentKey");
  json.Int(scene.currentKey);
  json.Key("rootFrame");
  WriteFrame(json, scene.rootFrame);
  json.Key("materials");
  json.BeginArray();
  for (const stXMaterial* material = scene.firstMaterial; material != nullptr; material = material->next) {
    WriteMaterial(json, *material);
  }
  json.EndArray();
  json.Key("animationSets");
  json.BeginArray();
  for (const stXAnimSet* set = scene.firstAnimSet; set != nullptr; set = set->next) {
    WriteAnimSet(json, *set);
  }
  json.EndArray();
  json.Key("ticksPerSecond");
  json.Int(scene.ticksPerSecond);
  json.EndObject();
}

// `path` must not be null, since its length is taken when it becomes a string_view. `scene` may be
// null.
void WriteLoadJson(JsonWriter& json, const char* path, const LoadReport& report, const stXFile* scene,
                   float animationTime) {
  json.BeginObject();
  json.Key("path");
  json.String(path);
  json.Key("ok");
  // This follows the report alone and not `scene`: a load with errors can still carry a scene, and
  // then "ok" is false beside a full "scene" object.
  json.Bool(!report.HasErrors());
  json.Key("diagnostics");
  json.BeginArray();
  for (const Diagnostic& diagnostic : report.diagnostics) {
    json.BeginObject();
    json.Key("severity");
    json.String(SeverityName(diagnostic.severity));
    json.Key("line");
    json.Int(diagnostic.line);
    json.Key("column");
    json.Int(diagnostic.column);
    // Without an offset the key is left out altogether, not written as null, so readers must test
    // for its presence.
    if (diagnostic.HasOffset()) {
      json.Key("offset");  // a binary file's diagnostics: the byte offset, with line and column 0
      json.Int(diagnostic.offset);
    }
    json.Key("message");
    json.String(diagnostic.message);
    json.EndObject();
  }
  json.EndArray();
  json.Key("animationTime");
  // Follows the writer's rule for floats, so a NaN time would appear as null.
  json.Float(animationTime);
  json.Key("scene");
  if (scene != nullptr) {
    WriteSceneJson(json, *scene);
  } else {
    json.Null();
  }
  json.EndObject();
}

}  // namespace quelvar
