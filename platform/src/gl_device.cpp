#include "platform/gl_device.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>
#include <string>
#include <utility>

#include "image/image.h"

namespace quelvar {

// A texture of the OpenGL device. It tells its device when it goes, so the device never binds a deleted name;
// when the device goes first, the device deletes the name and the handle only waits for its Release.
class GlTexture final : public Texture {
 public:
  GlTexture(GlDevice* device, GLuint name, int width, int height)
      : device_(device), name_(name), width_(width), height_(height) {}

  int Width() const override { return width_; }
  int Height() const override { return height_; }
  void Release() override {
    if (device_ != nullptr) {
      device_->ForgetTexture(this);
      glDeleteTextures(1, &name_);
    }
    delete this;
  }

  GLuint Name() const { return name_; }
  void Orphan() {
    glDeleteTextures(1, &name_);
    device_ = nullptr;
    name_ = 0;
  }

 private:
  GlDevice* device_;
  GLuint name_;
  int width_;
  int height_;
};

namespace {

// The position bits of a vertex format as far as the back end tells them apart: D3DFVF_XYZ, or a
// pre-transformed or blended position, which it does not draw.
constexpr uint32_t kPositionMask = 0x00E;

// Where the flexible vertex format puts each element of a vertex, in bytes; -1 when absent.
struct VertexLayout {
  int normal = -1;
  int diffuse = -1;
  int texCoord = -1;
  uint32_t size = 0;
  bool drawable = false;  // untransformed positions, which is all the back end draws
};

VertexLayout LayoutOf(uint32_t vertexFormat) {
  VertexLayout layout;
  layout.drawable = (vertexFormat & kPositionMask) == D3DFVF_XYZ;
  uint32_t offset = 12;
  if (vertexFormat & D3DFVF_NORMAL) {
    layout.normal = static_cast<int>(offset);
    offset += 12;
  }
  if (vertexFormat & D3DFVF_PSIZE) {
    offset += 4;
  }
  if (vertexFormat & D3DFVF_DIFFUSE) {
    layout.diffuse = static_cast<int>(offset);
    offset += 4;
  }
  if (vertexFormat & D3DFVF_SPECULAR) {
    offset += 4;
  }
  const uint32_t textureCount = (vertexFormat & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
  if (textureCount > 0) {
    layout.texCoord = static_cast<int>(offset);
    offset += 8 * textureCount;  // two floats each
  }
  layout.size = offset;
  return layout;
}

GLenum BlendFactor(uint32_t blend) {
  switch (blend) {
    case D3DBLEND_ZERO:
      return GL_ZERO;
    case D3DBLEND_ONE:
      return GL_ONE;
    case D3DBLEND_SRCCOLOR:
      return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR:
      return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA:
      return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA:
      return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA:
      return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA:
      return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR:
      return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR:
      return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT:
      return GL_SRC_ALPHA_SATURATE;
    default:
      return GL_ONE;
  }
}

GLenum PolygonMode(uint32_t fillMode) {
  switch (fillMode) {
    case D3DFILL_POINT:
      return GL_POINT;
    case D3DFILL_WIREFRAME:
      return GL_LINE;
    default:
      return GL_FILL;
  }
}

// A texture-stage argument as a source of the combiner. At stage 0 the current colour is the diffuse colour;
// there is no specular colour, so it reads as black from the (zero) constant.
GLint CombinerSource(uint32_t argument) {
  switch (argument & D3DTA_SELECTMASK) {
    case D3DTA_TEXTURE:
      return GL_TEXTURE;
    case D3DTA_SPECULAR:
      return GL_CONSTANT;
    default:
      return GL_PRIMARY_COLOR;
  }
}

struct Combiner {
  GLint function;
  GLint source0;
  GLint source1;
};

Combiner CombinerFor(uint32_t operation, uint32_t argument1, uint32_t argument2) {
  switch (operation) {
    case D3DTOP_SELECTARG1:
      return {GL_REPLACE, CombinerSource(argument1), GL_PRIMARY_COLOR};
    case D3DTOP_SELECTARG2:
      return {GL_REPLACE, CombinerSource(argument2), GL_PRIMARY_COLOR};
    case D3DTOP_MODULATE:
      return {GL_MODULATE, CombinerSource(argument1), CombinerSource(argument2)};
    case D3DTOP_ADD:
      return {GL_ADD, CombinerSource(argument1), CombinerSource(argument2)};
    default:
      return {GL_REPLACE, GL_PRIMARY_COLOR, GL_PRIMARY_COLOR};
  }
}

// A colour packed as 0xAARRGGBB, in its bytes.
struct ArgbBytes {
  uint8_t r;
  uint8_t g;
  uint8_t b;
  uint8_t a;
};

ArgbBytes DecodeArgb(uint32_t argb) {
  return {static_cast<uint8_t>(argb >> 16), static_cast<uint8_t>(argb >> 8), static_cast<uint8_t>(argb),
          static_cast<uint8_t>(argb >> 24)};
}

// The same colour as red, green, blue and alpha from 0 to 1.
void ArgbFloats(uint32_t argb, GLfloat out[4]) {
  const ArgbBytes bytes = DecodeArgb(argb);
  out[0] = static_cast<GLfloat>(bytes.r) / 255.0f;
  out[1] = static_cast<GLfloat>(bytes.g) / 255.0f;
  out[2] = static_cast<GLfloat>(bytes.b) / 255.0f;
  out[3] = static_cast<GLfloat>(bytes.a) / 255.0f;
}

void ColorFloats(const ColorValue& color, GLfloat out[4]) {
  out[0] = color.r;
  out[1] = color.g;
  out[2] = color.b;
  out[3] = color.a;
}

}  // namespace

GlDevice::GlDevice(uint32_t framebuffer, int width, int height)
    : GlDevice([framebuffer] { return framebuffer; }, width, height) {}

GlDevice::GlDevice(FramebufferSource framebuffer, int width, int height)
    : framebuffer_(std::move(framebuffer)), width_(width), height_(height) {
  for (int stage = 0; stage < kMaxStages; ++stage) {
    auto& states = stageStates_[stage];
    states[D3DTSS_COLOROP] = stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
    states[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
    states[D3DTSS_COLORARG2] = D3DTA_CURRENT;
    states[D3DTSS_ALPHAOP] = stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
    states[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
    states[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
  }
}

GlDevice::~GlDevice() {
  for (Texture* texture : liveTextures_) {
    static_cast<GlTexture*>(texture)->Orphan();
  }
}

void GlDevice::Reset(const PresentParameters& parameters) {
  Change(kDirtyTarget);
  if (parameters.BackBufferWidth > 0 && parameters.BackBufferHeight > 0) {
    width_ = static_cast<int>(parameters.BackBufferWidth);
    height_ = static_cast<int>(parameters.BackBufferHeight);
  }
}

void GlDevice::Change(uint32_t dirtyGroups) {
  FlushLines();
  dirty_ |= dirtyGroups;
}

void GlDevice::SetRenderState(RenderState state, uint32_t value) {
  uint32_t* field = nullptr;
  switch (state) {
    case D3DRS_ZENABLE:
      field = &zEnable_;
      break;
    case D3DRS_FILLMODE:
      field = &fillMode_;
      break;
    case D3DRS_ZWRITEENABLE:
      field = &zWriteEnable_;
      break;
    case D3DRS_SRCBLEND:
      field = &srcBlend_;
      break;
    case D3DRS_DESTBLEND:
      field = &destBlend_;
      break;
    case D3DRS_CULLMODE:
      field = &cullMode_;
      break;
    case D3DRS_ALPHABLENDENABLE:
      field = &alphaBlendEnable_;
      break;
    case D3DRS_LIGHTING:
      field = &lighting_;
      break;
    case D3DRS_AMBIENT:
      field = &ambient_;
      break;
    case D3DRS_COLORVERTEX:
      field = &colorVertex_;
      break;
    case D3DRS_DIFFUSEMATERIALSOURCE:
      field = &diffuseMaterialSource_;
      break;
    case D3DRS_AMBIENTMATERIALSOURCE:
      field = &ambientMaterialSource_;
      break;
    case D3DRS_SPECULARENABLE:
      field = &specularEnable_;
      break;
    case QRS_TWOSIDEDLIGHTING:
      field = &twoSidedLighting_;
      break;
  }
  if (field == nullptr || *field == value) {
    return;
  }
  // The material's colours and the lights' specular term follow these states as well.
  Change(kDirtyRenderStates | kDirtyLights | kDirtyMaterial);
  *field = value;
}

void GlDevice::SetTransform(TransformState state, const Matrix& matrix) {
  Matrix* target = state == D3DTS_WORLD        ? &world_
                   : state == D3DTS_VIEW       ? &view_
                   : state == D3DTS_PROJECTION ? &projection_
                                               : nullptr;
  if (target == nullptr || *target == matrix) {
    return;
  }
  Change(kDirtyTransforms);
  *target = matrix;
}

void GlDevice::SetLight(uint32_t index, const Light& light) {
  if (index >= kMaxLights) {
    return;
  }
  Change(kDirtyLights);
  lights_[index].light = light;
}

void GlDevice::LightEnable(uint32_t index, bool enable) {
  if (index >= kMaxLights || lights_[index].enabled == enable) {
    return;
  }
  Change(kDirtyLights);
  lights_[index].enabled = enable;
}

void GlDevice::SetMaterial(const Material& material) {
  Change(kDirtyMaterial);
  material_ = material;
}

void GlDevice::SetTexture(uint32_t stage, Texture* texture) {
  if (stage != 0) {
    return;  // only stage 0 samples a texture
  }
  // A handle this device did not make (or has forgotten) binds nothing.
  GlTexture* ours = liveTextures_.count(texture) ? static_cast<GlTexture*>(texture) : nullptr;
  if (ours == texture_) {
    return;
  }
  Change(kDirtyTexturing);
  texture_ = ours;
}

void GlDevice::SetTextureStageState(uint32_t stage, TextureStageState state, uint32_t value) {
  if (stage >= kMaxStages || state < D3DTSS_COLOROP || state > D3DTSS_ALPHAARG2 ||
      stageStates_[stage][state] == value) {
    return;
  }
  Change(kDirtyTexturing);
  stageStates_[stage][state] = value;
}

void GlDevice::SetFVF(uint32_t vertexFormat) {
  if (vertexFormat == vertexFormat_) {
    return;
  }
  Change(kDirtyTexturing | kDirtyMaterial);  // a colour in the vertices may take the material's place
  vertexFormat_ = vertexFormat;
}

void GlDevice::ForgetTexture(GlTexture* texture) {
  if (texture_ == texture) {
    Change(kDirtyTexturing);
    texture_ = nullptr;
  }
  liveTextures_.erase(texture);
}

void GlDevice::ApplyState() {
  if (dirty_ & kDirtyTarget) {
    ApplyTarget();
  }
  if (dirty_ & kDirtyRenderStates) {
    ApplyRenderStates();
  }
  if (dirty_ & (kDirtyTransforms | kDirtyLights)) {
    ApplyTransforms();
  }
  if (dirty_ & kDirtyMaterial) {
    ApplyMaterial();
  }
  if (dirty_ & kDirtyTexturing) {
    ApplyTexturing();
  }
  dirty_ = 0;
}

// State that no Direct3D state of ours controls, set to what Direct3D 9 does by default; also undoes what a
// window toolkit sharing the context may have left behind (its programs, buffers, scissor).
void GlDevice::ApplyTarget() {
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_());
  glViewport(0, 0, width_, height_);
  glDepthRange(0.0, 1.0);
  glUseProgram(0);
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  glActiveTexture(GL_TEXTURE0);
  glClientActiveTexture(GL_TEXTURE0);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_STENCIL_TEST);
  glDisable(GL_ALPHA_TEST);
  glDisable(GL_FOG);
  glDisable(GL_DITHER);
  glDisable(GL_POLYGON_OFFSET_FILL);
  glDisable(GL_POLYGON_OFFSET_LINE);
  glDisable(GL_LINE_SMOOTH);
  glDisable(GL_POLYGON_SMOOTH);
  glLineWidth(1.0f);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glBlendEquation(GL_FUNC_ADD);
  glShadeModel(GL_SMOOTH);
  glDepthFunc(GL_LEQUAL);
  // Direct3D's front faces are the ones that are clockwise on screen; OpenGL's screen has the same
  // orientation (y up in normalised device coordinates in both), so its front faces are clockwise too.
  glFrontFace(GL_CW);
  // Normals are used as given (never renormalised). Two-sided lighting, the specular term and the colour
  // from the vertices follow their render states (ApplyRenderStates, ApplyMaterial).
  glDisable(GL_NORMALIZE);
  glDisable(GL_RESCALE_NORMAL);
  glDisable(GL_COLOR_MATERIAL);
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  const GLfloat black[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, black);
  glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, 1.0f);
  glTexEnvf(GL_TEXTURE_ENV, GL_ALPHA_SCALE, 1.0f);
  dirty_ |= kDirtyAll;
}

void GlDevice::ApplyRenderStates() {
  if (zEnable_ != 0) {
    glEnable(GL_DEPTH_TEST);
  } else {
    glDisable(GL_DEPTH_TEST);
  }
  glDepthMask(zWriteEnable_ != 0 ? GL_TRUE : GL_FALSE);
  glPolygonMode(GL_FRONT_AND_BACK, PolygonMode(fillMode_));
  if (alphaBlendEnable_ != 0) {
    glEnable(GL_BLEND);
  } else {
    glDisable(GL_BLEND);
  }
  glBlendFunc(BlendFactor(srcBlend_), BlendFactor(destBlend_));
  // Front faces are clockwise (see ApplyTarget): culling counter-clockwise triangles culls the back faces.
  if (cullMode_ == D3DCULL_CCW) {
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
  } else if (cullMode_ == D3DCULL_CW) {
    glEnable(GL_CULL_FACE);
    glCullFace(GL_FRONT);
  } else {
    glDisable(GL_CULL_FACE);
  }
  if (lighting_ != 0) {
    glEnable(GL_LIGHTING);
  } else {
    glDisable(GL_LIGHTING);
  }
  // The global ambient colour comes only from the ambient state (Direct3D's default is black; OpenGL's own
  // default of 0.2 grey must not add to it).
  GLfloat ambient[4];
  ArgbFloats(ambient_, ambient);
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
  // Lighting is one-sided unless asked otherwise; the back of a face then takes the flipped normal.
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, twoSidedLighting_ != 0 ? GL_TRUE : GL_FALSE);
  // Direct3D adds the specular colour after the texture stages, as OpenGL's separate specular colour does;
  // without the specular state there is no specular term at all.
  glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL,
                specularEnable_ != 0 ? GL_SEPARATE_SPECULAR_COLOR : GL_SINGLE_COLOR);
  // The highlight looks from the eye to each vertex, as Direct3D's local viewer (its default) does. OpenGL's
  // viewer at infinity would look along +Z of the eye space, which our left-handed view turns the other way.
  glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, specularEnable_ != 0 ? GL_TRUE : GL_FALSE);
}

void GlDevice::ApplyTransforms() {
  // Our matrices multiply row vectors and are stored row by row: that is the memory layout OpenGL expects of
  // a matrix for column vectors, so they load as they are. The projection maps depth to [0, 1]; OpenGL clips
  // depth to [-1, 1], so the depth column becomes 2 z - w.
  Matrix projection = projection_;
  for (int row = 0; row < 4; ++row) {
    projection.m[row][2] = 2.0f * projection_.m[row][2] - projection_.m[row][3];
  }
  glMatrixMode(GL_PROJECTION);
  glLoadMatrixf(&projection.m[0][0]);

  // Lights are given in world space and OpenGL transforms a light's position by the modelview matrix at the
  // time it is set: set them while the modelview holds the view alone, then apply the world (world x view,
  // the world applied first).
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixf(&view_.m[0][0]);
  ApplyLights();
  glMultMatrixf(&world_.m[0][0]);
}

void GlDevice::ApplyLights() {
  const GLfloat none[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  for (int i = 0; i < kMaxLights; ++i) {
    const GLenum name = GL_LIGHT0 + static_cast<GLenum>(i);
    const Light& light = lights_[i].light;
    if (!lights_[i].enabled || light.Type != D3DLIGHT_DIRECTIONAL) {
      glDisable(name);
      continue;
    }
    GLfloat color[4];
    ColorFloats(light.Diffuse, color);
    glLightfv(name, GL_DIFFUSE, color);
    ColorFloats(light.Ambient, color);
    glLightfv(name, GL_AMBIENT, color);
    if (specularEnable_ != 0) {
      ColorFloats(light.Specular, color);
      glLightfv(name, GL_SPECULAR, color);
    } else {
      glLightfv(name, GL_SPECULAR, none);
    }
    // A directional light shines along its direction; OpenGL takes the direction towards the light, w = 0,
    // and normalises it as Direct3D does.
    const GLfloat position[4] = {-light.Direction.x, -light.Direction.y, -light.Direction.z, 0.0f};
    glLightfv(name, GL_POSITION, position);
    glLightf(name, GL_SPOT_CUTOFF, 180.0f);
    glEnable(name);
  }
}

void GlDevice::ApplyMaterial() {
  // Colour material off first: while it is on, OpenGL takes the tracked colours from the vertices and would
  // overwrite the ones set here.
  glDisable(GL_COLOR_MATERIAL);
  GLfloat color[4];
  ColorFloats(material_.Diffuse, color);
  glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, color);
  ColorFloats(material_.Ambient, color);
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, color);
  ColorFloats(material_.Emissive, color);
  glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, color);
  const GLfloat none[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  if (specularEnable_ != 0) {
    ColorFloats(material_.Specular, color);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, color);
    // OpenGL's exponent ends at 128 (a larger one would be refused, leaving the last one in place).
    const float power = material_.Power > 0.0f ? (material_.Power < 128.0f ? material_.Power : 128.0f) : 0.0f;
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, power);
  } else {
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, none);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 0.0f);
  }
  // A colour in the vertices takes the place of the material's diffuse or ambient colour (or both) when the
  // states ask for it, as in Direct3D; without one in the vertex format the material's colours stay.
  const bool fromVertices = lighting_ != 0 && colorVertex_ != 0 && LayoutOf(vertexFormat_).diffuse >= 0;
  const bool diffuse = fromVertices && diffuseMaterialSource_ == D3DMCS_COLOR1;
  const bool ambient = fromVertices && ambientMaterialSource_ == D3DMCS_COLOR1;
  if (diffuse || ambient) {
    glColorMaterial(GL_FRONT_AND_BACK, diffuse && ambient ? GL_AMBIENT_AND_DIFFUSE
                                       : diffuse          ? GL_DIFFUSE
                                                          : GL_AMBIENT);
    glEnable(GL_COLOR_MATERIAL);
  }
}

// Stage 0 of the texture cascade as an OpenGL combiner. Without a texture, without texture coordinates or
// with the stage disabled, texturing is off and the lit (or vertex) colour passes unchanged.
void GlDevice::ApplyTexturing() {
  const auto& stage = stageStates_[0];
  const bool hasTexCoords = LayoutOf(vertexFormat_).texCoord >= 0;
  if (texture_ == nullptr || !hasTexCoords || stage[D3DTSS_COLOROP] == D3DTOP_DISABLE) {
    glDisable(GL_TEXTURE_2D);
    return;
  }
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, texture_->Name());
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
  const Combiner color = CombinerFor(stage[D3DTSS_COLOROP], stage[D3DTSS_COLORARG1], stage[D3DTSS_COLORARG2]);
  glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, color.function);
  glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_RGB, color.source0);
  glTexEnvi(GL_TEXTURE_ENV, GL_SRC1_RGB, color.source1);
  glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
  glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_SRC_COLOR);
  const Combiner alpha = CombinerFor(stage[D3DTSS_ALPHAOP], stage[D3DTSS_ALPHAARG1], stage[D3DTSS_ALPHAARG2]);
  glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, alpha.function);
  glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_ALPHA, alpha.source0);
  glTexEnvi(GL_TEXTURE_ENV, GL_SRC1_ALPHA, alpha.source1);
  glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA, GL_SRC_ALPHA);
  glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_ALPHA, GL_SRC_ALPHA);
}

void GlDevice::DrawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount, const void* vertices,
                               uint32_t stride) {
  const VertexLayout layout = LayoutOf(vertexFormat_);
  if (type != D3DPT_LINELIST || vertices == nullptr || !layout.drawable || stride < layout.size) {
    return;
  }
  // The lines join the ones drawn before with the same state; the caller may free its vertices on return.
  const auto* bytes = static_cast<const unsigned char*>(vertices);
  const size_t vertexCount = static_cast<size_t>(primitiveCount) * 2;
  for (size_t i = 0; i < vertexCount; ++i) {
    const unsigned char* vertex = bytes + i * stride;
    LineVertex line;
    std::memcpy(line.position, vertex, sizeof line.position);
    uint32_t argb = 0xFFFFFFFF;
    if (layout.diffuse >= 0) {
      std::memcpy(&argb, vertex + layout.diffuse, sizeof argb);
    }
    const ArgbBytes color = DecodeArgb(argb);
    line.color[0] = color.r;
    line.color[1] = color.g;
    line.color[2] = color.b;
    line.color[3] = color.a;
    pendingLines_.push_back(line);
  }
}

void GlDevice::FlushLines() {
  if (pendingLines_.empty()) {
    return;
  }
  ApplyState();
  const LineVertex* first = pendingLines_.data();
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(3, GL_FLOAT, sizeof(LineVertex), first->position);
  glEnableClientState(GL_COLOR_ARRAY);
  glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(LineVertex), first->color);
  glDisableClientState(GL_NORMAL_ARRAY);
  glNormal3f(0.0f, 0.0f, 0.0f);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(pendingLines_.size()));
  glDisableClientState(GL_COLOR_ARRAY);
  pendingLines_.clear();
}

void GlDevice::DrawIndexedPrimitiveUP(PrimitiveType type, uint32_t minVertexIndex, uint32_t numVertices,
                                      uint32_t primitiveCount, const void* indices, Format indexFormat,
                                      const void* vertices, uint32_t stride) {
  FlushLines();
  const VertexLayout layout = LayoutOf(vertexFormat_);
  if (type != D3DPT_TRIANGLELIST || indexFormat != D3DFMT_INDEX32 || indices == nullptr ||
      vertices == nullptr || primitiveCount == 0 || !layout.drawable || stride < layout.size) {
    return;
  }
  // OpenGL reads every vertex an index names: an index outside the range the caller vouched for would read
  // outside its array, so such a draw is refused whole.
  const auto* index = static_cast<const uint32_t*>(indices);
  const size_t indexCount = static_cast<size_t>(primitiveCount) * 3;
  const uint64_t end = static_cast<uint64_t>(minVertexIndex) + numVertices;
  for (size_t i = 0; i < indexCount; ++i) {
    if (index[i] < minVertexIndex || index[i] >= end) {
      return;
    }
  }
  ApplyState();
  const auto* bytes = static_cast<const unsigned char*>(vertices);
  const auto glStride = static_cast<GLsizei>(stride);
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(3, GL_FLOAT, glStride, bytes);
  if (layout.normal >= 0) {
    glEnableClientState(GL_NORMAL_ARRAY);
    glNormalPointer(GL_FLOAT, glStride, bytes + layout.normal);
  } else {
    glDisableClientState(GL_NORMAL_ARRAY);
    glNormal3f(0.0f, 0.0f, 0.0f);
  }
  // A vertex colour is stored as 0xAARRGGBB, its bytes in memory B, G, R, A. Without vertex colours
  // Direct3D's unlit colour is opaque white.
  if (layout.diffuse >= 0) {
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, glStride, bytes + layout.diffuse);
  } else {
    glDisableClientState(GL_COLOR_ARRAY);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  }
  if (layout.texCoord >= 0) {
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, glStride, bytes + layout.texCoord);
  } else {
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  }
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indexCount), GL_UNSIGNED_INT, indices);
  glDisableClientState(GL_COLOR_ARRAY);
}

void GlDevice::BeginScene() {
  FlushLines();
  dirty_ = kDirtyAll;
}

void GlDevice::Clear(uint32_t /*rectCount*/, uint32_t flags, uint32_t color, float z, uint32_t /*stencil*/) {
  FlushLines();
  ApplyState();
  GLbitfield mask = 0;
  if (flags & D3DCLEAR_TARGET) {
    GLfloat rgba[4];
    ArgbFloats(color, rgba);
    glClearColor(rgba[0], rgba[1], rgba[2], rgba[3]);
    mask |= GL_COLOR_BUFFER_BIT;
  }
  if (flags & D3DCLEAR_ZBUFFER) {
    // Direct3D clears depth whatever the depth-write state says; OpenGL honours the depth mask.
    glDepthMask(GL_TRUE);
    glClearDepth(z < 0.0f ? 0.0 : z > 1.0f ? 1.0 : z);
    mask |= GL_DEPTH_BUFFER_BIT;
  }
  if (mask != 0) {
    glClear(mask);
  }
  glDepthMask(zWriteEnable_ != 0 ? GL_TRUE : GL_FALSE);
}

void GlDevice::EndScene() {
  FlushLines();
}

void GlDevice::Present() {
  FlushLines();
  glFlush();
}

Texture* GlDevice::CreateTextureFromPixels(int width, int height, const std::vector<uint8_t>& rgba) {
  if (width <= 0 || height <= 0 ||
      rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
    return nullptr;
  }
  GLint limit = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &limit);
  if (width > limit || height > limit) {
    return nullptr;
  }
  FlushLines();
  while (glGetError() != GL_NO_ERROR) {
  }
  GLuint name = 0;
  glActiveTexture(GL_TEXTURE0);
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  // The drawing never sets a sampler state, so textures are sampled as Direct3D's defaults sample them: the
  // nearest texel, without mipmaps (OpenGL's default minifying filter wants a full mipmap chain and would
  // leave the texture incomplete, drawing nothing). Addressing wraps, as Direct3D's does by default.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
  // The first row uploaded is t = 0, which is where Direct3D puts v = 0: the top row of the image.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  dirty_ |= kDirtyTexturing;  // the binding of unit 0 changed under the recorded state
  if (glGetError() != GL_NO_ERROR) {
    glDeleteTextures(1, &name);
    return nullptr;
  }
  auto* texture = new GlTexture(this, name, width, height);
  liveTextures_.insert(texture);
  return texture;
}

Texture* GlDevice::CreateTextureFromFile(const char* path, std::string& problem) {
  if (path == nullptr) {
    problem = "no file name";
    return nullptr;
  }
  Image image;
  const bool decoded = LoadImageFile(path, image, problem);
  return CreateTextureFromImage(path, decoded ? &image : nullptr, problem);
}

Texture* GlDevice::CreateTextureFromImage(const char* path, const Image* image, std::string& problem) {
  if (path == nullptr) {
    problem = "no file name";
    return nullptr;
  }
  if (image == nullptr) {
    return nullptr;
  }
  Texture* texture = CreateTextureFromPixels(image->width, image->height, image->rgba);
  if (texture == nullptr) {
    problem = "OpenGL could not make a texture of " + std::to_string(image->width) + " x " +
              std::to_string(image->height) + " pixels";
  }
  return texture;
}

}  // namespace quelvar
