// The drawing device: our stand-in for the Direct3D 9 device that the renderer draws through, with the
// operations the renderer uses under their Direct3D 9 names and our own enums carrying the same numbers.
//
// Everything above platform/ talks to a Device and never to OpenGL or EGL directly, so the scene, the parser
// and the tools run on machines without a GPU. Back ends: the recording device (every call kept in order, for
// tests and traces) and the OpenGL device (fixed-function pipeline, headless through EGL or on a window's
// context).
//
// No result of a drawing operation is examined by its callers; a back end that cannot do something does
// nothing. Texture is the handle a material owns; it is made by the device and freed through Release.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "image/image.h"
#include "platform/matrix.h"

namespace quelvar {

enum RenderState : uint32_t {
  D3DRS_ZENABLE = 7,
  D3DRS_FILLMODE = 8,
  D3DRS_ZWRITEENABLE = 14,
  D3DRS_SRCBLEND = 19,
  D3DRS_DESTBLEND = 20,
  D3DRS_CULLMODE = 22,
  D3DRS_ALPHABLENDENABLE = 27,
  D3DRS_SPECULARENABLE = 29,
  D3DRS_LIGHTING = 137,
  D3DRS_AMBIENT = 139,
  D3DRS_COLORVERTEX = 141,
  D3DRS_DIFFUSEMATERIALSOURCE = 145,
  D3DRS_AMBIENTMATERIALSOURCE = 147,
  // A state of our own, beyond Direct3D 9's (which lights the front of a face only): non-zero lights the back
  // of a triangle that is drawn (not culled) with its normal flipped, so both sides of a face are lit alike.
  // Off by default.
  QRS_TWOSIDEDLIGHTING = 0x10000,
};

enum TransformState : uint32_t {
  D3DTS_VIEW = 2,
  D3DTS_PROJECTION = 3,
  D3DTS_WORLD = 256,
};

enum TextureStageState : uint32_t {
  D3DTSS_COLOROP = 1,
  D3DTSS_COLORARG1 = 2,
  D3DTSS_COLORARG2 = 3,
  D3DTSS_ALPHAOP = 4,
  D3DTSS_ALPHAARG1 = 5,
  D3DTSS_ALPHAARG2 = 6,
};

// Values of the texture-stage operations and arguments.
enum TextureOp : uint32_t {
  D3DTOP_DISABLE = 1,
  D3DTOP_SELECTARG1 = 2,
  D3DTOP_SELECTARG2 = 3,
  D3DTOP_MODULATE = 4,
  D3DTOP_ADD = 7,
};

enum TextureArgument : uint32_t {
  D3DTA_DIFFUSE = 0,
  D3DTA_CURRENT = 1,
  D3DTA_TEXTURE = 2,
  D3DTA_SPECULAR = 4,
  D3DTA_SELECTMASK = 0x0F,  // the argument without its modifier bits
};

// Values of render states.
enum RenderStateValue : uint32_t {
  D3DZB_FALSE = 0,
  D3DZB_TRUE = 1,
  D3DBLEND_ZERO = 1,
  D3DBLEND_ONE = 2,
  D3DBLEND_SRCCOLOR = 3,
  D3DBLEND_INVSRCCOLOR = 4,
  D3DBLEND_SRCALPHA = 5,
  D3DBLEND_INVSRCALPHA = 6,
  D3DBLEND_DESTALPHA = 7,
  D3DBLEND_INVDESTALPHA = 8,
  D3DBLEND_DESTCOLOR = 9,
  D3DBLEND_INVDESTCOLOR = 10,
  D3DBLEND_SRCALPHASAT = 11,
  D3DCULL_NONE = 1,
  D3DCULL_CW = 2,
  D3DCULL_CCW = 3,
  D3DFILL_POINT = 1,
  D3DFILL_WIREFRAME = 2,
  D3DFILL_SOLID = 3,
  D3DMCS_MATERIAL = 0,
  D3DMCS_COLOR1 = 1,
};

enum PrimitiveType : uint32_t {
  D3DPT_LINELIST = 2,
  D3DPT_TRIANGLELIST = 4,
};

enum Format : uint32_t {
  D3DFMT_D16 = 80,
  D3DFMT_INDEX32 = 102,
};

// Flexible vertex format bits.
enum VertexFormat : uint32_t {
  D3DFVF_XYZ = 0x002,
  D3DFVF_NORMAL = 0x010,
  D3DFVF_PSIZE = 0x020,
  D3DFVF_DIFFUSE = 0x040,
  D3DFVF_SPECULAR = 0x080,
  D3DFVF_TEX1 = 0x100,
  D3DFVF_TEXCOUNT_MASK = 0xF00,
  D3DFVF_TEXCOUNT_SHIFT = 8,
};

enum ClearFlags : uint32_t {
  D3DCLEAR_TARGET = 1,
  D3DCLEAR_ZBUFFER = 2,
};

enum LightType : uint32_t {
  D3DLIGHT_DIRECTIONAL = 3,
};

enum DeviceType : uint32_t {
  D3DDEVTYPE_HAL = 1,
  D3DDEVTYPE_REF = 2,
};

enum CreateFlags : uint32_t {
  D3DCREATE_SOFTWARE_VERTEXPROCESSING = 0x20,
  D3DCREATE_MIXED_VERTEXPROCESSING = 0x80,
};

enum SwapEffect : uint32_t {
  D3DSWAPEFFECT_DISCARD = 1,
};

inline constexpr uint32_t D3D_SDK_VERSION = 32;
inline constexpr uint32_t D3DADAPTER_DEFAULT = 0;

// A light: the fields of Direct3D 9's light record, in its order.
struct Light {
  uint32_t Type = 0;
  ColorValue Diffuse;
  ColorValue Specular;
  ColorValue Ambient;
  Vector3 Position;
  Vector3 Direction;
  float Range = 0.0f;
  float Falloff = 0.0f;
  float Attenuation0 = 0.0f;
  float Attenuation1 = 0.0f;
  float Attenuation2 = 0.0f;
  float Theta = 0.0f;
  float Phi = 0.0f;
};

// A material as handed to the device: Diffuse, Ambient and Emissive light the triangles, and Specular with
// Power when D3DRS_SPECULARENABLE is on.
struct Material {
  ColorValue Diffuse;
  ColorValue Ambient;
  ColorValue Specular;
  ColorValue Emissive;
  float Power = 0.0f;
};

// The presentation settings of device creation and Reset that apply to our back ends. A back buffer width or
// height of 0 takes the size of the device's window (or keeps the size it has, on Reset).
struct PresentParameters {
  uint32_t BackBufferWidth = 0;
  uint32_t BackBufferHeight = 0;
  uint32_t BackBufferFormat = 0;
  uint32_t BackBufferCount = 0;
  uint32_t MultiSampleType = 0;
  uint32_t SwapEffect = 0;
  uint32_t Windowed = 0;
  uint32_t EnableAutoDepthStencil = 0;
  uint32_t AutoDepthStencilFormat = 0;
  uint32_t Flags = 0;
  uint32_t PresentationInterval = 0;
};

class Texture {
 public:
  virtual ~Texture() = default;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  // Frees the texture; the handle must not be used afterwards.
  virtual void Release() = 0;
};

class Device {
 public:
  virtual ~Device() = default;

  virtual void SetRenderState(RenderState state, uint32_t value) = 0;
  virtual void SetTransform(TransformState state, const Matrix& matrix) = 0;
  virtual void SetLight(uint32_t index, const Light& light) = 0;
  virtual void LightEnable(uint32_t index, bool enable) = 0;
  virtual void SetMaterial(const Material& material) = 0;
  virtual void SetTexture(uint32_t stage, Texture* texture) = 0;
  virtual void SetTextureStageState(uint32_t stage, TextureStageState state, uint32_t value) = 0;
  virtual void SetFVF(uint32_t vertexFormat) = 0;
  // Lines from user memory: `primitiveCount` lines of two vertices each, `stride` bytes apart.
  virtual void DrawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount, const void* vertices,
                               uint32_t stride) = 0;
  // Triangles from user memory: `primitiveCount` triangles of indices into `numVertices` vertices.
  virtual void DrawIndexedPrimitiveUP(PrimitiveType type, uint32_t minVertexIndex, uint32_t numVertices,
                                      uint32_t primitiveCount, const void* indices, Format indexFormat,
                                      const void* vertices, uint32_t stride) = 0;
  virtual void BeginScene() = 0;
  virtual void Clear(uint32_t rectCount, uint32_t flags, uint32_t color, float z, uint32_t stencil) = 0;
  virtual void EndScene() = 0;
  virtual void Present() = 0;
  // Takes new presentation settings, chiefly the back buffer's size when the window has been resized; the
  // device's states, transforms, lights and textures stay as they were. Call outside BeginScene/EndScene.
  virtual void Reset(const PresentParameters& parameters) = 0;

  // Creates a texture from an image file; null when the file is missing or cannot be decoded, with the
  // reason in `problem`.
  virtual Texture* CreateTextureFromFile(const char* path, std::string& problem) = 0;
  // Creates the texture of the image file at `path` from its pixels, decoded beforehand (texture loading
  // decodes a file's images on several threads and hands them over in order): `image` holds them, or is null
  // when the file could not be decoded, with the reason already in `problem`. The texture and the problem are
  // those CreateTextureFromFile gives for the same file. A device that decodes its files itself need not
  // override this: the file is then read again.
  virtual Texture* CreateTextureFromImage(const char* path, [[maybe_unused]] const Image* image,
                                          std::string& problem) {
    return CreateTextureFromFile(path, problem);
  }
};

}  // namespace quelvar
