// A device that needs no GPU and no display: it keeps every call made through the Device interface, in order,
// with its arguments, so tests can assert on what the drawing code did and quelvar-inspect can print a trace.
//
// Draw calls keep a copy of the vertices they were given (positions, normals, texture coordinates and any
// colours of mesh vertices; positions and colours of line vertices), since the caller frees its arrays right
// after the call.
#pragma once

#include <string>
#include <vector>

#include "platform/device.h"

namespace quelvar {

struct RecordedCall {
  std::string name;       // the operation, e.g. "SetRenderState"
  std::string arguments;  // e.g. "D3DRS_LIGHTING(137), 1"
  // Draws: the vertices as drawn, each as its floats (mesh: x y z nx ny nz u v; line: x y z and the colour).
  std::vector<std::vector<float>> vertices;
  // The ARGB colour of each vertex: of lines, and of triangles drawn with a colour in their vertices.
  std::vector<uint32_t> lineColors;

  std::string Text() const { return arguments.empty() ? name : name + " " + arguments; }
};

class RecordingDevice final : public Device {
 public:
  RecordingDevice();
  ~RecordingDevice() override;

  const std::vector<RecordedCall>& Calls() const { return calls_; }
  void ClearCalls() { calls_.clear(); }
  // Textures made and not yet released.
  int LiveTextures() const { return liveTextures_; }

  void SetRenderState(RenderState state, uint32_t value) override;
  void SetTransform(TransformState state, const Matrix& matrix) override;
  void SetLight(uint32_t index, const Light& light) override;
  void LightEnable(uint32_t index, bool enable) override;
  void SetMaterial(const Material& material) override;
  void SetTexture(uint32_t stage, Texture* texture) override;
  void SetTextureStageState(uint32_t stage, TextureStageState state, uint32_t value) override;
  void SetFVF(uint32_t vertexFormat) override;
  void DrawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount, const void* vertices,
                       uint32_t stride) override;
  void DrawIndexedPrimitiveUP(PrimitiveType type, uint32_t minVertexIndex, uint32_t numVertices,
                              uint32_t primitiveCount, const void* indices, Format indexFormat,
                              const void* vertices, uint32_t stride) override;
  void BeginScene() override;
  void Clear(uint32_t rectCount, uint32_t flags, uint32_t color, float z, uint32_t stencil) override;
  void EndScene() override;
  void Present() override;
  void Reset(const PresentParameters& parameters) override;
  Texture* CreateTextureFromFile(const char* path, std::string& problem) override;
  // Recorded as CreateTextureFromFile of the same path: the trace shows one texture creation per material,
  // however its pixels were decoded.
  Texture* CreateTextureFromImage(const char* path, const Image* image, std::string& problem) override;

 private:
  void Record(const char* name, std::string arguments);
  Texture* RecordTextureCreation(const char* path, const Image* image);

  std::vector<RecordedCall> calls_;
  int liveTextures_ = 0;
  uint32_t vertexFormat_ = 0;
};

// Names of the enum values in traces: "D3DRS_LIGHTING(137)"; unknown values are given as their number.
std::string RenderStateName(uint32_t state);
std::string RenderStateValueName(uint32_t state, uint32_t value);
std::string TransformStateName(uint32_t state);
std::string TextureStageStateName(uint32_t state);
std::string TextureStageValueName(uint32_t state, uint32_t value);

}  // namespace quelvar
