// The check at the end of every load: each condition under which the drawing or the skinning would leave a
// part of the scene unseen is reported beforehand, as a warning at the record it concerns, so that no model
// disappears without a word. Whether a mesh is drawn is answered by WhetherMeshIsDrawn (scene/mesh_drawn.h),
// which the drawing acts on too.
#pragma once

#include "parser/diagnostic.h"
#include "parser/record_sources.h"

namespace quelvar {

class stXFile;

// Walks the scene as it stands after its textures and the face ordering, and adds a warning for every mesh
// the drawing will not draw (with the first reason, in the order the drawing meets them), every skin-weight
// record whose bone no frame carries, and a file whose every material is fully transparent. `sources` gives
// where the records were read.
void ValidateScene(const RecordSources& sources, const stXFile& file, LoadReport& report);

}  // namespace quelvar
