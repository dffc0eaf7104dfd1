// The OpenGL back end of the drawing device: Direct3D 9's fixed-function states mapped one to one onto
// OpenGL's fixed-function pipeline (compatibility profile), drawing from client memory.
//
// It draws on whatever OpenGL context is current: the headless EglContext, or a window's context. It never
// assumes framebuffer 0: the framebuffer to draw into is given at construction, as a name or as a function
// asked for it at every frame (a window's framebuffer object is made anew when the window is resized), and
// the back buffer's size is given at construction and changed by Reset.
//
// The setters only record the state, as Direct3D keeps it, starting from Direct3D 9's defaults (lighting on,
// counter-clockwise triangles culled, depth test on with less-or-equal, blending off, solid fill, no global
// ambient, stage 0 modulating texture by diffuse). The recorded state reaches OpenGL when something is drawn
// or cleared; BeginScene sends all of it again, so whatever else used the context between frames (a window
// toolkit composing its widgets) cannot change the picture. So the setters may be called with no context
// current; BeginScene to Present, CreateTexture*, Texture::Release and the destructor need the device's
// context current.
//
// Consecutive line draws that share all state are merged into one OpenGL draw; they reach the framebuffer at
// the latest on the next state change, triangle draw, Clear, EndScene or Present, in the order they were
// made.
//
// What the renderer never uses is not mapped: only stage 0 of the texture cascade takes part (stage 1's
// colour operation is taken as disabled; texture argument modifiers are ignored), line draws take positions
// and colours only and triangle draws positions, normals, a diffuse colour and texture coordinates only,
// only directional lights shine, the specular term (with D3DRS_SPECULARENABLE) uses a local viewer and a
// power of at most 128, there is no stencil, and Clear always clears the whole target. Unsupported
// primitive types, index formats and pre-transformed vertices draw nothing. Vertex colours take the place of
// the material's diffuse and ambient colours (D3DRS_COLORVERTEX with D3DMCS_COLOR1 sources) only while
// lighting is on; unlit triangles show them as they are.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <unordered_set>
#include <vector>

#include "platform/device.h"

namespace quelvar {

class GlTexture;

class GlDevice final : public Device {
 public:
  // Gives the OpenGL framebuffer name to draw into (0 only where the context's default framebuffer is really
  // the target); asked when a frame begins.
  using FramebufferSource = std::function<uint32_t()>;

  // Draws into `framebuffer`, using all of its width x height pixels as the viewport.
  GlDevice(uint32_t framebuffer, int width, int height);
  GlDevice(FramebufferSource framebuffer, int width, int height);
  // Frees the textures still alive; their handles stay valid for Release, which then only frees the handle.
  ~GlDevice() override;
  GlDevice(const GlDevice&) = delete;
  GlDevice& operator=(const GlDevice&) = delete;

  // Uploads width x height RGBA8 pixels, rows from the top of the image (v = 0) down. Null when the size is
  // not positive, exceeds the implementation's texture limit, or `rgba` does not hold width x height x 4
  // bytes.
  Texture* CreateTextureFromPixels(int width, int height, const std::vector<uint8_t>& rgba);
  // Textures made and not yet released.
  int LiveTextures() const { return static_cast<int>(liveTextures_.size()); }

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
  // Takes the back buffer's width and height (when both are above 0) as the viewport's size from the next
  // draw or clear; the other settings do not apply to this back end.
  void Reset(const PresentParameters& parameters) override;
  // Decodes the image file (any format LoadImageFile reads) and uploads it as CreateTextureFromPixels does;
  // null when the file is missing or cannot be decoded.
  Texture* CreateTextureFromFile(const char* path, std::string& problem) override;
  Texture* CreateTextureFromImage(const char* path, const Image* image, std::string& problem) override;

  static constexpr int kMaxLights = 8;
  static constexpr int kMaxStages = 8;

 private:
  friend class GlTexture;

  // A line vertex as OpenGL reads it: position, then the colour as bytes R, G, B, A.
  struct LineVertex {
    float position[3];
    uint8_t color[4];
  };

  struct LightSlot {
    Light light;
    bool enabled = false;
  };

  // Groups of recorded state that have changed since they were last sent to OpenGL.
  enum Dirty : uint32_t {
    kDirtyTarget = 1u << 0,  // framebuffer, viewport and the state no Direct3D state controls
    kDirtyRenderStates = 1u << 1,
    kDirtyTransforms = 1u << 2,
    kDirtyLights = 1u << 3,
    kDirtyMaterial = 1u << 4,
    kDirtyTexturing = 1u << 5,
    kDirtyAll = (1u << 6) - 1,
  };

  // Draws the merged lines; called before anything that could change what they look like.
  void FlushLines();
  // Records that a group of state is about to change: the lines drawn so far keep the old state.
  void Change(uint32_t dirtyGroups);
  // Sends the changed state to OpenGL before a draw or clear.
  void ApplyState();
  void ApplyTarget();
  void ApplyRenderStates();
  void ApplyTransforms();
  void ApplyLights();
  void ApplyMaterial();
  void ApplyTexturing();
  void ForgetTexture(GlTexture* texture);

  FramebufferSource framebuffer_;
  int width_;
  int height_;
  uint32_t dirty_ = kDirtyAll;

  // Render states by number, with Direct3D 9's defaults for the ones the back end maps.
  uint32_t zEnable_ = D3DZB_TRUE;
  uint32_t fillMode_ = D3DFILL_SOLID;
  uint32_t zWriteEnable_ = 1;
  uint32_t srcBlend_ = D3DBLEND_ONE;
  uint32_t destBlend_ = D3DBLEND_ZERO;
  uint32_t cullMode_ = D3DCULL_CCW;
  uint32_t alphaBlendEnable_ = 0;
  uint32_t lighting_ = 1;
  uint32_t ambient_ = 0;  // black, 0xAARRGGBB
  uint32_t colorVertex_ = 1;
  uint32_t diffuseMaterialSource_ = D3DMCS_COLOR1;
  uint32_t ambientMaterialSource_ = D3DMCS_MATERIAL;
  uint32_t specularEnable_ = 0;
  uint32_t twoSidedLighting_ = 0;

  Matrix world_ = Matrix::Identity();
  Matrix view_ = Matrix::Identity();
  Matrix projection_ = Matrix::Identity();
  std::array<LightSlot, kMaxLights> lights_{};
  Material material_{};
  GlTexture* texture_ = nullptr;  // stage 0
  // Texture stage states 1 to 6 (colour and alpha operations and arguments) of each stage; index 0 unused.
  std::array<std::array<uint32_t, 7>, kMaxStages> stageStates_{};
  uint32_t vertexFormat_ = 0;

  std::vector<LineVertex> pendingLines_;
  std::unordered_set<Texture*> liveTextures_;  // made here and not yet released
};

}  // namespace quelvar
