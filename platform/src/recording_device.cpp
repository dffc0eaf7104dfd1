/*
 * Stands in for a graphics device by turning each call into a line of text, so that what a program
 * asked for can be read back without anything being drawn. The device methods format their
 * arguments through the naming helpers and append one entry to a shared list of calls; the two
 * draw methods then add decoded vertices to the entry they have just appended. Decoding depends on
 * the vertex format kept from the last SetFVF, so that call has to come before the draw. Textures
 * hold no pixels, only a size and a pointer to the device's count of live textures.
 */
#include "platform/recording_device.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "image/image.h"
#include "platform/float_text.h"

namespace quelvar {
namespace {

// Keeps the number beside the symbol, so D3DRS_ZENABLE, which is 7, reads "D3DRS_ZENABLE(7)". The
// naming functions below print a value they have no case for as the bare number, so nothing is
// lost from the record.
std::string Named(const char* name, uint32_t value) {
  return std::string(name) + "(" + std::to_string(value) + ")";
}

std::string Hex(uint32_t value) {
  // The longest text is "0x" and eight digits, 10 characters and the terminator, which fits in 16.
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

// "(a, b, c)", built by appending: "(" + a temporary string would insert at the temporary's front, which GCC
// 12 at -O3 misreads as an overlapping copy (-Wrestrict).
std::string Tuple(std::initializer_list<float> values) {
  std::string text = "(";
  for (const float value : values) {
    // Past the first value the text is longer than the opening parenthesis alone, which is how the
    // separator is left out before the first value without a counter.
    if (text.size() > 1) {
      text += ", ";
    }
    text += ShortestFloat(value);
  }
  text += ')';
  return text;
}

std::string Color(const ColorValue& c) {
  return Tuple({c.r, c.g, c.b, c.a});
}

std::string Vector(const Vector3& v) {
  return Tuple({v.x, v.y, v.z});
}

std::string MatrixText(const Matrix& m) {
  std::string text = "[";
  for (int k = 0; k < 16; ++k) {
    // A bar comes before elements 4, 8 and 12 and a space before the others, which splits the
    // sixteen numbers into four groups of four.
    text += (k == 0 ? "" : k % 4 == 0 ? " | " : " ") + ShortestFloat(m.At(k));
  }
  return text + "]";
}

// Matches the whole value, not its low bits: D3DTA_TEXTURE combined with a modifier bit such as
// 0x10 has no case here and prints as "18".
std::string TextureArgumentName(uint32_t value) {
  switch (value) {
    case D3DTA_DIFFUSE:
      return Named("D3DTA_DIFFUSE", value);
    case D3DTA_CURRENT:
      return Named("D3DTA_CURRENT", value);
    case D3DTA_TEXTURE:
      return Named("D3DTA_TEXTURE", value);
    case D3DTA_SPECULAR:
      return Named("D3DTA_SPECULAR", value);
    default:
      return std::to_string(value);
  }
}

std::string TextureOpName(uint32_t value) {
  switch (value) {
    case D3DTOP_DISABLE:
      return Named("D3DTOP_DISABLE", value);
    case D3DTOP_SELECTARG1:
      return Named("D3DTOP_SELECTARG1", value);
    case D3DTOP_MODULATE:
      return Named("D3DTOP_MODULATE", value);
    case D3DTOP_ADD:
      return Named("D3DTOP_ADD", value);
    default:
      return std::to_string(value);
  }
}

std::string PrimitiveName(uint32_t type) {
  switch (type) {
    case D3DPT_LINELIST:
      return Named("D3DPT_LINELIST", type);
    case D3DPT_TRIANGLELIST:
      return Named("D3DPT_TRIANGLELIST", type);
    default:
      return std::to_string(type);
  }
}

// Copies the bytes instead of casting the pointer, because a caller's vertex data need not be
// aligned for float and reading it through a float pointer would break the aliasing rules.
float FloatAt(const unsigned char* bytes, size_t offset) {
  float value;
  std::memcpy(&value, bytes + offset, sizeof value);
  return value;
}

// Textures of the recording device know only their size.
class RecordingTexture final : public Texture {
 public:
  // The count is raised here and lowered in Release, so it equals the number of textures created
  // and not yet released. It is reached through a pointer into the device, so the device must
  // outlive its textures.
  RecordingTexture(int width, int height, int* liveCount)
      : width_(width), height_(height), liveCount_(liveCount) {
    ++*liveCount_;
  }
  int Width() const override { return width_; }
  int Height() const override { return height_; }
  // The object deletes itself, so the pointer must not be used again after this call. The count is
  // lowered first, while the member that points to it still exists.
  void Release() override {
    --*liveCount_;
    delete this;
  }

 private:
  int width_;
  int height_;
  int* liveCount_;
};

}  // namespace

std::string RenderStateName(uint32_t state) {
  switch (state) {
    case D3DRS_ZENABLE:
      return Named("D3DRS_ZENABLE", state);
    case D3DRS_FILLMODE:
      return Named("D3DRS_FILLMODE", state);
    case D3DRS_ZWRITEENABLE:
      return Named("D3DRS_ZWRITEENABLE", state);
    case D3DRS_SRCBLEND:
      return Named("D3DRS_SRCBLEND", state);
    case D3DRS_DESTBLEND:
      return Named("D3DRS_DESTBLEND", state);
    case D3DRS_CULLMODE:
      return Named("D3DRS_CULLMODE", state);
    case D3DRS_ALPHABLENDENABLE:
      return Named("D3DRS_ALPHABLENDENABLE", state);
    case D3DRS_LIGHTING:
      return Named("D3DRS_LIGHTING", state);
    case D3DRS_AMBIENT:
      return Named("D3DRS_AMBIENT", state);
    case D3DRS_COLORVERTEX:
      return Named("D3DRS_COLORVERTEX", state);
    case D3DRS_DIFFUSEMATERIALSOURCE:
      return Named("D3DRS_DIFFUSEMATERIALSOURCE", state);
    case D3DRS_SPECULARENABLE:
      return Named("D3DRS_SPECULARENABLE", state);
    case D3DRS_AMBIENTMATERIALSOURCE:
      return Named("D3DRS_AMBIENTMATERIALSOURCE", state);
    case QRS_TWOSIDEDLIGHTING:
      return Named("QRS_TWOSIDEDLIGHTING", state);
    default:
      return std::to_string(state);
  }
}

// The meaning of a value depends on its state, so the state picks the set of names: 2 reads
// "D3DCULL_CW(2)" for the cull mode but "D3DFILL_WIREFRAME(2)" for the fill mode. The ambient
// colour is printed in hexadecimal, where each channel takes two digits.
std::string RenderStateValueName(uint32_t state, uint32_t value) {
  switch (state) {
    case D3DRS_ZENABLE:
      return value == D3DZB_TRUE ? Named("D3DZB_TRUE", value) : std::to_string(value);
    case D3DRS_SRCBLEND:
    case D3DRS_DESTBLEND:
      if (value == D3DBLEND_SRCALPHA) {
        return Named("D3DBLEND_SRCALPHA", value);
      }
      return value == D3DBLEND_INVSRCALPHA ? Named("D3DBLEND_INVSRCALPHA", value) : std::to_string(value);
    case D3DRS_CULLMODE:
      if (value == D3DCULL_NONE) {
        return Named("D3DCULL_NONE", value);
      }
      if (value == D3DCULL_CW) {
        return Named("D3DCULL_CW", value);
      }
      return value == D3DCULL_CCW ? Named("D3DCULL_CCW", value) : std::to_string(value);
    case D3DRS_FILLMODE:
      if (value == D3DFILL_POINT) {
        return Named("D3DFILL_POINT", value);
      }
      if (value == D3DFILL_WIREFRAME) {
        return Named("D3DFILL_WIREFRAME", value);
      }
      return value == D3DFILL_SOLID ? Named("D3DFILL_SOLID", value) : std::to_string(value);
    case D3DRS_DIFFUSEMATERIALSOURCE:
    case D3DRS_AMBIENTMATERIALSOURCE:
      if (value == D3DMCS_COLOR1) {
        return Named("D3DMCS_COLOR1", value);
      }
      return value == D3DMCS_MATERIAL ? Named("D3DMCS_MATERIAL", value) : std::to_string(value);
    case D3DRS_AMBIENT:
      return Hex(value);
    default:
      return std::to_string(value);
  }
}

std::string TransformStateName(uint32_t state) {
  switch (state) {
    case D3DTS_VIEW:
      return Named("D3DTS_VIEW", state);
    case D3DTS_PROJECTION:
      return Named("D3DTS_PROJECTION", state);
    case D3DTS_WORLD:
      return Named("D3DTS_WORLD", state);
    default:
      return std::to_string(state);
  }
}

std::string TextureStageStateName(uint32_t state) {
  switch (state) {
    case D3DTSS_COLOROP:
      return Named("D3DTSS_COLOROP", state);
    case D3DTSS_COLORARG1:
      return Named("D3DTSS_COLORARG1", state);
    case D3DTSS_COLORARG2:
      return Named("D3DTSS_COLORARG2", state);
    case D3DTSS_ALPHAOP:
      return Named("D3DTSS_ALPHAOP", state);
    case D3DTSS_ALPHAARG1:
      return Named("D3DTSS_ALPHAARG1", state);
    case D3DTSS_ALPHAARG2:
      return Named("D3DTSS_ALPHAARG2", state);
    default:
      return std::to_string(state);
  }
}

// Operations and arguments share the same small numbers, so the state has to decide between them:
// 2 is D3DTOP_SELECTARG1 for a colour operation and D3DTA_TEXTURE for a colour argument.
std::string TextureStageValueName(uint32_t state, uint32_t value) {
  if (state == D3DTSS_COLOROP || state == D3DTSS_ALPHAOP) {
    return TextureOpName(value);
  }
  return TextureArgumentName(value);
}

RecordingDevice::RecordingDevice() = default;
RecordingDevice::~RecordingDevice() = default;

// Each entry starts with empty vertex and colour lists. The draw methods rely on the new entry
// being the last one, as they fill it through calls_.back() right afterwards.
void RecordingDevice::Record(const char* name, std::string arguments) {
  calls_.push_back(RecordedCall{name, std::move(arguments), {}, {}});
}

void RecordingDevice::SetRenderState(RenderState state, uint32_t value) {
  Record("SetRenderState", RenderStateName(state) + ", " + RenderStateValueName(state, value));
}

void RecordingDevice::SetTransform(TransformState state, const Matrix& matrix) {
  Record("SetTransform", TransformStateName(state) + ", " + MatrixText(matrix));
}

void RecordingDevice::SetLight(uint32_t index, const Light& l) {
  Record("SetLight",
         std::to_string(index) + ", Type=" + std::to_string(l.Type) + " Diffuse=" + Color(l.Diffuse) +
             " Specular=" + Color(l.Specular) + " Ambient=" + Color(l.Ambient) + " Position=" +
             Vector(l.Position) + " Direction=" + Vector(l.Direction) + " Range=" + ShortestFloat(l.Range) +
             " Falloff=" + ShortestFloat(l.Falloff) + " Attenuation=(" + ShortestFloat(l.Attenuation0) +
             ", " + ShortestFloat(l.Attenuation1) + ", " + ShortestFloat(l.Attenuation2) +
             ") Theta=" + ShortestFloat(l.Theta) + " Phi=" + ShortestFloat(l.Phi));
}

void RecordingDevice::LightEnable(uint32_t index, bool enable) {
  Record("LightEnable", std::to_string(index) + ", " + (enable ? "TRUE" : "FALSE"));
}

void RecordingDevice::SetMaterial(const Material& m) {
  Record("SetMaterial", "Diffuse=" + Color(m.Diffuse) + " Ambient=" + Color(m.Ambient) +
                            " Specular=" + Color(m.Specular) + " Emissive=" + Color(m.Emissive) +
                            " Power=" + ShortestFloat(m.Power));
}

// The size is read during the call and the pointer is not kept, so the texture may be released
// later without affecting the record.
void RecordingDevice::SetTexture(uint32_t stage, Texture* texture) {
  std::string name = "null";
  if (texture != nullptr) {
    name = "texture " + std::to_string(texture->Width()) + "x" + std::to_string(texture->Height());
  }
  Record("SetTexture", std::to_string(stage) + ", " + name);
}

void RecordingDevice::SetTextureStageState(uint32_t stage, TextureStageState state, uint32_t value) {
  Record("SetTextureStageState", std::to_string(stage) + ", " + TextureStageStateName(state) + ", " +
                                     TextureStageValueName(state, value));
}

void RecordingDevice::SetFVF(uint32_t vertexFormat) {
  // Remembered because the draw calls receive raw bytes and a stride but no layout; this value
  // tells them how to read the vertices.
  vertexFormat_ = vertexFormat;
  char text[16];
  // Printed without padding, unlike the colours: position with diffuse, 0x002 and 0x040, gives
  // "0x42".
  std::snprintf(text, sizeof text, "0x%X", vertexFormat);
  Record("SetFVF", text);
}

void RecordingDevice::DrawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount, const void* vertices,
                                      uint32_t stride) {
  // The call is recorded before the checks below, so a draw whose vertices cannot be decoded still
  // appears, with its vertex lists empty.
  Record("DrawPrimitiveUP",
         PrimitiveName(type) + ", " + std::to_string(primitiveCount) + ", stride " + std::to_string(stride));
  // A line vertex is three floats of position in bytes 0 to 11 and a colour in bytes 12 to 15,
  // hence the minimum stride of 16. The format must match exactly, since a further component would
  // move the colour.
  constexpr uint32_t kLineFormat = D3DFVF_XYZ | D3DFVF_DIFFUSE;
  if (type != D3DPT_LINELIST || vertexFormat_ != kLineFormat || vertices == nullptr || stride < 16) {
    return;
  }
  RecordedCall& call = calls_.back();
  const auto* bytes = static_cast<const unsigned char*>(vertices);
  // A line list uses two vertices for each line, so 3 lines read 6 vertices.
  for (uint32_t i = 0; i < 2 * primitiveCount; ++i) {
    const size_t at = static_cast<size_t>(i) * stride;
    call.vertices.push_back({FloatAt(bytes, at), FloatAt(bytes, at + 4), FloatAt(bytes, at + 8)});
    uint32_t color;
    std::memcpy(&color, bytes + at + 12, sizeof color);
    call.lineColors.push_back(color);
  }
}

void RecordingDevice::DrawIndexedPrimitiveUP(PrimitiveType type, uint32_t minVertexIndex,
                                             uint32_t numVertices, uint32_t primitiveCount,
                                             const void* indices, Format indexFormat, const void* vertices,
                                             uint32_t stride) {
  Record("DrawIndexedPrimitiveUP", PrimitiveName(type) + ", " + std::to_string(minVertexIndex) + ", " +
                                       std::to_string(numVertices) + ", " + std::to_string(primitiveCount) +
                                       ", " +
                                       (indexFormat == D3DFMT_INDEX32 ? Named("D3DFMT_INDEX32", indexFormat)
                                                                      : std::to_string(indexFormat)) +
                                       ", stride " + std::to_string(stride));
  // Position and normal fill bytes 0 to 23. Without a colour the texture coordinate is at 24 and
  // the vertex ends at 32; with one, the colour is at 24, the coordinate at 28 and the end at 36.
  // These ends are the smallest strides accepted below.
  constexpr uint32_t kMeshFormat = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;
  constexpr uint32_t kColoredMeshFormat = kMeshFormat | D3DFVF_DIFFUSE;
  (void)indices;
  const bool colored = vertexFormat_ == kColoredMeshFormat;
  if ((vertexFormat_ != kMeshFormat && !colored) || vertices == nullptr || stride < (colored ? 36u : 32u)) {
    return;
  }
  RecordedCall& call = calls_.back();
  const auto* bytes = static_cast<const unsigned char*>(vertices);
  // The vertex pointer stands for vertex 0, so the range starts at minVertexIndex: with a minimum
  // of 4 and 3 vertices, numbers 4, 5 and 6 are read. They are stored in buffer order, each once,
  // whatever the indices say, so entry 0 of the list is vertex 4 here.
  for (uint32_t i = minVertexIndex; i < minVertexIndex + numVertices; ++i) {
    const size_t at = static_cast<size_t>(i) * stride;
    // Both formats give the same eight floats: position in 0 to 2, normal in 3 to 5, texture
    // coordinate in 6 and 7. A reader of the record needs no separate case for coloured meshes.
    std::vector<float> vertex(8);
    for (int k = 0; k < 6; ++k) {
      vertex[k] = FloatAt(bytes, at + 4 * static_cast<size_t>(k));
    }
    // The colour, when there is one, stands between the normal and the texture coordinate.
    const size_t uv = at + (colored ? 28 : 24);
    vertex[6] = FloatAt(bytes, uv);
    vertex[7] = FloatAt(bytes, uv + 4);
    call.vertices.push_back(std::move(vertex));
    // Colours go to their own list, in step with the vertices; for a mesh without colours that
    // list stays empty.
    if (colored) {
      uint32_t color;
      std::memcpy(&color, bytes + at + 24, sizeof color);
      call.lineColors.push_back(color);
    }
  }
}

void RecordingDevice::BeginScene() {
  Record("BeginScene", "");
}

// Only the target and depth bits are spelled out; the number in parentheses carries the full set.
// Both together read "D3DCLEAR_TARGET|D3DCLEAR_ZBUFFER(3)", and with neither bit the number stands
// alone.
void RecordingDevice::Clear(uint32_t rectCount, uint32_t flags, uint32_t color, float z, uint32_t stencil) {
  std::string flagText;
  if (flags & D3DCLEAR_TARGET) {
    flagText = "D3DCLEAR_TARGET";
  }
  if (flags & D3DCLEAR_ZBUFFER) {
    flagText += flagText.empty() ? "D3DCLEAR_ZBUFFER" : "|D3DCLEAR_ZBUFFER";
  }
  Record("Clear", std::to_string(rectCount) + ", " + flagText + "(" + std::to_string(flags) + "), " +
                      Hex(color) + ", " + ShortestFloat(z) + ", " + std::to_string(stencil));
}

void RecordingDevice::EndScene() {
  Record("EndScene", "");
}
void RecordingDevice::Present() {
  Record("Present", "");
}

// Only writes the parameters down: the remembered vertex format, the earlier calls and the texture
// count stay as they were.
void RecordingDevice::Reset(const PresentParameters& p) {
  Record("Reset",
         "BackBufferWidth=" + std::to_string(p.BackBufferWidth) + " BackBufferHeight=" +
             std::to_string(p.BackBufferHeight) + " BackBufferFormat=" + std::to_string(p.BackBufferFormat) +
             " BackBufferCount=" + std::to_string(p.BackBufferCount) +
             " MultiSampleType=" + std::to_string(p.MultiSampleType) +
             " SwapEffect=" + std::to_string(p.SwapEffect) + " Windowed=" + std::to_string(p.Windowed) +
             " EnableAutoDepthStencil=" + std::to_string(p.EnableAutoDepthStencil) +
             " AutoDepthStencilFormat=" + std::to_string(p.AutoDepthStencilFormat) + " Flags=" +
             std::to_string(p.Flags) + " PresentationInterval=" + std::to_string(p.PresentationInterval));
}

Texture* RecordingDevice::CreateTextureFromFile(const char* path, std::string& problem) {
  // The image is decoded as a texture would be, so the size is known and a damaged file fails here too.
  Image image;
  // Set on every call, so a message left from an earlier attempt does not survive a success. The
  // null test in the next statement comes before the load, so a null path never reaches the
  // decoder.
  problem = path == nullptr ? "no file name" : "";
  const bool decoded = path != nullptr && LoadImageFile(path, image, problem);
  return RecordTextureCreation(path, decoded ? &image : nullptr);
}

// Takes an image that is already decoded, null standing for one that could not be. Only a missing
// path sets the problem text here; with a null image the text stays as the caller passed it.
Texture* RecordingDevice::CreateTextureFromImage(const char* path, const Image* image, std::string& problem) {
  if (path == nullptr) {
    problem = "no file name";
    // Dropping the image sends a missing path down the failure branch, even when pixels were
    // supplied.
    image = nullptr;
  }
  return RecordTextureCreation(path, image);
}

// Both ways of creating a texture end here and are logged under the same name, so the record does
// not depend on which one was used. A null path is written as an empty pair of quotes, because
// building a string from a null pointer is undefined.
Texture* RecordingDevice::RecordTextureCreation(const char* path, const Image* image) {
  const std::string quotedPath = std::string("\"") + (path != nullptr ? path : "") + "\"";
  if (image == nullptr) {
    Record("CreateTextureFromFile", quotedPath + " -> null");
    return nullptr;
  }
  Record("CreateTextureFromFile",
         quotedPath + " -> texture " + std::to_string(image->width) + "x" + std::to_string(image->height));
  // The texture copies the two sizes, so the image may be freed once this returns. The caller owns
  // the result and gives it up through Release.
  return new RecordingTexture(image->width, image->height, &liveTextures_);
}

}  // namespace quelvar
