// A drawing device that discards every call, so a benchmark of a frame measures the CPU work of the code
// above the device and nothing of a back end.
#pragma once

#include "platform/device.h"

namespace quelvar::bench {

class NullDevice : public Device {
 public:
  void SetRenderState(RenderState, uint32_t) override {}
  void SetTransform(TransformState, const Matrix&) override {}
  void SetLight(uint32_t, const Light&) override {}
  void LightEnable(uint32_t, bool) override {}
  void SetMaterial(const Material&) override {}
  void SetTexture(uint32_t, Texture*) override {}
  void SetTextureStageState(uint32_t, TextureStageState, uint32_t) override {}
  void SetFVF(uint32_t) override {}
  void DrawPrimitiveUP(PrimitiveType, uint32_t, const void*, uint32_t) override {}
  void DrawIndexedPrimitiveUP(PrimitiveType, uint32_t, uint32_t, uint32_t, const void*, Format, const void*,
                              uint32_t) override {}
  void BeginScene() override {}
  void Clear(uint32_t, uint32_t, uint32_t, float, uint32_t) override {}
  void EndScene() override {}
  void Present() override {}
  void Reset(const PresentParameters&) override {}
  Texture* CreateTextureFromFile(const char*, std::string& problem) override {
    problem = "the benchmark device makes no textures";
    return nullptr;
  }
};

}  // namespace quelvar::bench
