// The readers of the templates the viewer reads, called by the template dispatch. Each follows the reader
// contract of template_dispatch.h: entered at its keyword, it returns at its template's closing brace. A
// reader whose template names its parent's type (a Mesh for MeshNormals, a Material for TextureFilename)
// checks it.
#pragma once

#include "parse_context.h"

namespace quelvar {

class stXAnimSet;
class stXAnimationKey;
class stXBase;
class stXFrame;
class stXMaterial;
class stXMesh;

// Frames: the frame's optional name and its body, whose templates are read with the frame as their parent.
void ParseFrame(stXParser& parser, stXFrame* frame);
// The sixteen values of a frame's local matrix, row by row, into the parent frame.
void ParseFrameTransformMatrix(stXParser& parser, stXBase* parent);

// A mesh's vertex list and face list (triangles only), then its nested templates.
void ParseMesh(stXParser& parser, stXMesh* mesh);
void ParseMeshNormals(stXParser& parser, stXBase* parent);
void ParseMeshTextureCoords(stXParser& parser, stXBase* parent);
// Extended reading: a colour for each vertex, and DeclData's packed vertex elements, which ApplyDeclData
// gives to the mesh when its body has ended, filling what its other templates did not give.
void ParseMeshVertexColors(stXParser& parser, stXBase* parent);
void ParseDeclData(stXParser& parser, stXBase* parent);
void ApplyDeclData(stXParser& parser, stXMesh* mesh);

// Materials. AddAndParseMaterial appends a new material to the file's list and reads it from the current
// token, the keyword "Material"; it is used for top-level materials and for those inside a material list.
stXMaterial* AddAndParseMaterial(stXParser& parser);
void ParseMaterial(stXParser& parser, stXMaterial* material);
void ParseTextureFilename(stXParser& parser, stXBase* parent);
void ParseMeshMaterialList(stXParser& parser, stXBase* parent);

// Skinning: only SkinWeights is kept.
void ParseSkinWeights(stXParser& parser, stXBase* parent);
void ParseXSkinMeshHeader(stXParser& parser, stXBase* parent);
void ParseVertexDuplicationIndices(stXParser& parser, stXBase* parent);

// Animations. The set is made and linked by the dispatch before ParseAnimationSet reads it.
void ParseAnimationSet(stXParser& parser, stXAnimSet* set);
void ParseAnimation(stXParser& parser, stXBase* parent);
void ParseAnimationOptions(stXParser& parser, stXAnimSet* set);
void ParseAnimationKey(stXParser& parser, stXAnimationKey* key);

// Effects and patches: checked and consumed, nothing kept.
void ParseEffectInstance(stXParser& parser, stXBase* parent);
void ParseEffectParamString(stXParser& parser, stXBase* parent);
void ParseEffectParamDWord(stXParser& parser, stXBase* parent);
void ParseEffectParamFloats(stXParser& parser, stXBase* parent);
void ParsePatch(stXParser& parser, stXBase* parent);
void ParsePatchMesh(stXParser& parser, stXBase* parent);

}  // namespace quelvar
