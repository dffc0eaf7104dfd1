// Pixel tests of the OpenGL device, rendered headless through EGL: each test sets the states the renderer
// sets (device setup, camera, light, mesh and line states), draws, and probes pixels of the picture read
// back. Expected colours are worked out by hand from Direct3D's fixed-function equations; a probe allows a
// step or two of rounding. Without a usable EGL context the tests skip and say why.
//
// Set QUELVAR_TEST_IMAGES to a folder to get every probed picture there as a PNG named after its test.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <array>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "image/image.h"
#include "image/png_writer.h"
#include "platform/egl_context.h"
#include "platform/gl_device.h"

namespace quelvar {
namespace {

constexpr int kSize = 64;
constexpr uint32_t kClearColor = 0xFF585858;
constexpr int kTolerance = 2;

struct Rgb {
  int r;
  int g;
  int b;
};

std::ostream& operator<<(std::ostream& out, const Rgb& c) {
  return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

constexpr Rgb kClearRgb = {88, 88, 88};

// The mesh vertex of the scene drawing: 148 bytes, of which the device reads position, normal and uv.
struct MeshVertex {
  Vector3 position;
  Vector3 normal;
  Vector2 uv;
  unsigned char influences[116] = {};
};
static_assert(sizeof(MeshVertex) == 148);

struct LineVertex {
  Vector3 position;
  uint32_t color;
};
static_assert(sizeof(LineVertex) == 16);

using Corners = std::array<Vector3, 3>;

// With the camera below (eye at z = -100 looking along +z, +y up, a 90-degree field of view), a point (x, y,
// 0) lands at x / 100, y / 100 in normalised device coordinates; the handedness test checks that +x is right
// and +y is up in the picture.
Corners ClockwiseOnScreen(float cx, float cy, float z, float half) {
  return {Vector3{cx - half, cy + half, z}, Vector3{cx + half, cy + half, z}, Vector3{cx, cy - half, z}};
}

Corners CounterClockwiseOnScreen(float cx, float cy, float z, float half) {
  const Corners c = ClockwiseOnScreen(cx, cy, z, half);
  return {c[0], c[2], c[1]};
}

// World coordinate of the centre of a pixel column or row (from the top) at z = 0, so lines can be put
// exactly on pixel centres.
float XOfColumn(int column) {
  return ((column + 0.5f) / (kSize / 2.0f) - 1.0f) * 100.0f;
}
float YOfRow(int row) {
  return (1.0f - (row + 0.5f) / (kSize / 2.0f)) * 100.0f;
}

// The camera of the viewer's first frame: left-handed look-at from (0, 0, -100) at the origin with +y up, and
// a left-handed perspective with a vertical field of view of pi/2, aspect 1, near 0.05, far 90000.
Matrix ViewMatrix() {
  Matrix view = Matrix::Identity();
  view.m[3][2] = 100.0f;  // -dot(z axis (0, 0, 1), eye (0, 0, -100))
  return view;
}

Matrix ProjectionMatrix() {
  const float zn = 0.05f;
  const float zf = 90000.0f;
  Matrix projection;
  projection.m[0][0] = 1.0f;  // cot(fov / 2) / aspect
  projection.m[1][1] = 1.0f;  // cot(fov / 2)
  projection.m[2][2] = zf / (zf - zn);
  projection.m[2][3] = 1.0f;
  projection.m[3][2] = -zn * zf / (zf - zn);
  return projection;
}

ColorValue Color(float r, float g, float b, float a = 1.0f) {
  return ColorValue{r, g, b, a};
}

// The fixed states of device setup, in their order.
void SetUpDevice(Device& device) {
  device.SetRenderState(D3DRS_LIGHTING, 0);
  device.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
  device.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  device.SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
  device.SetRenderState(D3DRS_ZWRITEENABLE, 1);
}

// The viewer's light: the record, light 0 enabled, lighting on and, unless told otherwise, the global
// ambient.
void SetUpLight(Device& device, bool setAmbient = true) {
  Light light;
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Diffuse = Color(1.0f, 1.0f, 1.0f, 0.0f);
  light.Ambient = Color(0.5f, 0.5f, 0.5f, 0.0f);
  light.Position = Vector3{0.0f, 0.0f, -500.0f};
  light.Direction = Vector3{0.0f, 0.2f, 1.0f};
  light.Range = 5000.0f;
  light.Attenuation0 = 0.1f;
  device.SetLight(0, light);
  device.LightEnable(0, true);
  device.SetRenderState(D3DRS_LIGHTING, 1);
  if (setAmbient) {
    device.SetRenderState(D3DRS_AMBIENT, 0xFF646464);
  }
}

// The states the scene drawing sets for a mesh with a material list, then the material itself.
void SetMeshStates(Device& device, const ColorValue& diffuse, const ColorValue& ambient,
                   Texture* texture = nullptr) {
  device.SetTransform(D3DTS_WORLD, Matrix::Identity());
  device.SetRenderState(D3DRS_LIGHTING, 1);
  device.SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  device.SetTexture(0, nullptr);
  device.SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1);
  device.SetRenderState(D3DRS_COLORVERTEX, 0);
  device.SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL);
  device.SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TEXTURE);
  device.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  device.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  device.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  device.SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  device.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_ADD);
  device.SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_CURRENT);
  device.SetTextureStageState(1, D3DTSS_ALPHAARG2, D3DTA_SPECULAR);
  device.SetTextureStageState(2, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
  Material material;
  material.Diffuse = diffuse;
  material.Ambient = ambient;
  device.SetMaterial(material);
  device.SetTexture(0, texture);
}

void DrawTriangle(Device& device, const Corners& corners, Vector3 normal, Vector2 uv = {}) {
  MeshVertex vertices[3];
  for (int i = 0; i < 3; ++i) {
    vertices[i].position = corners[i];
    vertices[i].normal = normal;
    vertices[i].uv = uv;
  }
  const uint32_t indices[3] = {0, 1, 2};
  device.DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 3, 1, indices, D3DFMT_INDEX32, vertices,
                                sizeof(MeshVertex));
}

// A line as the overlays draw it: everything it needs set on each call.
void DrawLine(Device& device, Vector3 from, Vector3 to, uint32_t color) {
  device.SetTransform(D3DTS_WORLD, Matrix::Identity());
  device.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  const LineVertex vertices[2] = {{from, color}, {to, color}};
  device.SetRenderState(D3DRS_LIGHTING, 0);
  device.SetTexture(0, nullptr);
  device.SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
  device.DrawPrimitiveUP(D3DPT_LINELIST, 1, vertices, sizeof(LineVertex));
}

constexpr Vector3 kTowardsCamera = {0.0f, 0.0f, -1.0f};
constexpr Vector3 kAwayFromCamera = {0.0f, 0.0f, 1.0f};

class GlDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string problem;
    context_ = EglContext::Create(kSize, kSize, problem);
    if (context_ == nullptr) {
      GTEST_SKIP() << "no headless OpenGL context: " << problem;
    }
    device_ = std::make_unique<GlDevice>(context_->Framebuffer(), kSize, kSize);
    SetUpStates(*device_);
  }

  // Device setup, then camera, light and fill mode as the frame driver sets them before a frame.
  static void SetUpStates(Device& device, bool setAmbient = true) {
    SetUpDevice(device);
    device.SetTransform(D3DTS_VIEW, ViewMatrix());
    device.SetTransform(D3DTS_PROJECTION, ProjectionMatrix());
    SetUpLight(device, setAmbient);
    device.SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
  }

  static void BeginFrame(Device& device) {
    device.BeginScene();
    device.Clear(0, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClearColor, 1.0f, 0);
  }
  void BeginFrame() { BeginFrame(*device_); }

  // Ends the frame and reads the picture back (saving it when asked to).
  void Finish(Device& device, const std::string& suffix = "") {
    device.EndScene();
    device.Present();
    pixels_ = context_->ReadPixels();
    if (const char* folder = std::getenv("QUELVAR_TEST_IMAGES")) {
      const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
      std::string name = std::string(info->test_suite_name()) + "." + info->name() + suffix;
      for (char& c : name) {
        c = std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' ? c : '_';
      }
      std::string problem;
      WritePng(std::string(folder) + "/" + name + ".png", kSize, kSize, pixels_, problem);
    }
  }
  void Finish(const std::string& suffix = "") { Finish(*device_, suffix); }

  Rgb At(int column, int row) const {
    const uint8_t* p = &pixels_[(static_cast<size_t>(row) * kSize + static_cast<size_t>(column)) * 4];
    return {p[0], p[1], p[2]};
  }
  int AlphaAt(int column, int row) const {
    return pixels_[(static_cast<size_t>(row) * kSize + static_cast<size_t>(column)) * 4 + 3];
  }

  static bool Near(const Rgb& a, const Rgb& b) {
    return std::abs(a.r - b.r) <= kTolerance && std::abs(a.g - b.g) <= kTolerance &&
           std::abs(a.b - b.b) <= kTolerance;
  }

  void ExpectPixel(int column, int row, const Rgb& expected, const std::string& what) const {
    const Rgb found = At(column, row);
    EXPECT_TRUE(Near(found, expected))
        << what << ": pixel (" << column << ", " << row << ") is " << found << ", expected " << expected;
  }

  std::unique_ptr<EglContext> context_;
  std::unique_ptr<GlDevice> device_;
  std::vector<uint8_t> pixels_;
};

TEST_F(GlDeviceTest, ClearFillsColourAndAlpha) {
  BeginFrame();
  Finish();
  for (int row = 0; row < kSize; ++row) {
    for (int column = 0; column < kSize; ++column) {
      ASSERT_TRUE(Near(At(column, row), kClearRgb))
          << "(" << column << ", " << row << ") " << At(column, row);
      ASSERT_EQ(255, AlphaAt(column, row));
    }
  }
}

TEST_F(GlDeviceTest, UnlitLinesShowTheirColourInDrawOrder) {
  // A horizontal line on the centres of row 20 in 0xFF102030 (red 16, green 32, blue 48), then a vertical one
  // in green through column 40: the crossing shows the later line.
  BeginFrame();
  const float y = YOfRow(20);
  const float x = XOfColumn(40);
  DrawLine(*device_, {-50.0f, y, 0.0f}, {50.0f, y, 0.0f}, 0xFF102030);
  DrawLine(*device_, {x, -50.0f, 0.0f}, {x, 50.0f, 0.0f}, 0xFF00FF00);
  Finish();

  ExpectPixel(32, 20, {16, 32, 48}, "horizontal line");
  ExpectPixel(40, 40, {0, 255, 0}, "vertical line");
  ExpectPixel(40, 20, {0, 255, 0}, "crossing");
  int covered = 0;
  for (int row = 0; row < kSize; ++row) {
    covered += Near(At(32, row), kClearRgb) ? 0 : 1;
  }
  EXPECT_EQ(1, covered) << "a one-pixel line crosses column 32 once";
}

// Reset takes the back buffer's new size as the viewport (a window resized): lines across the whole view then
// reach only the columns of the smaller back buffer, and the whole width again once reset back.
TEST_F(GlDeviceTest, ResetTakesTheNewBackBufferSize) {
  // Horizontal lines across the whole view (200 units wide at this depth), a unit apart, reach every column
  // of the viewport.
  auto drawLines = [&] {
    BeginFrame();
    for (int y = -99; y <= 99; ++y) {
      DrawLine(*device_, {-100.0f, static_cast<float>(y), 0.0f}, {100.0f, static_cast<float>(y), 0.0f},
               0xFF00FF00);
    }
    Finish();
  };
  auto covered = [&](int column) {
    int count = 0;
    for (int row = 0; row < kSize; ++row) {
      count += Near(At(column, row), kClearRgb) ? 0 : 1;
    }
    return count;
  };
  PresentParameters parameters;
  parameters.BackBufferWidth = kSize / 2;
  parameters.BackBufferHeight = kSize / 2;
  device_->Reset(parameters);
  drawLines();
  EXPECT_GT(covered(kSize / 4), 0);
  EXPECT_EQ(0, covered(3 * kSize / 4)) << "outside the smaller back buffer";

  parameters.BackBufferWidth = kSize;
  parameters.BackBufferHeight = kSize;
  device_->Reset(parameters);
  drawLines();
  EXPECT_GT(covered(kSize / 4), 0);
  EXPECT_GT(covered(3 * kSize / 4), 0);
}

TEST_F(GlDeviceTest, EachLineKeepsTheStateItWasDrawnWith) {
  // The same red at alpha 0x33 (0.2) on rows 20 and 40, blending switched off in between: only the first
  // blends (0.2 x 255 + 0.8 x 88 = 121.4; 0.8 x 88 = 70.4).
  BeginFrame();
  DrawLine(*device_, {-50.0f, YOfRow(20), 0.0f}, {50.0f, YOfRow(20), 0.0f}, 0x33FF0000);
  device_->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
  DrawLine(*device_, {-50.0f, YOfRow(40), 0.0f}, {50.0f, YOfRow(40), 0.0f}, 0x33FF0000);
  Finish();
  ExpectPixel(32, 20, {121, 70, 70}, "line drawn while blending");
  ExpectPixel(32, 40, {255, 0, 0}, "line drawn after blending was switched off");
}

TEST_F(GlDeviceTest, ClearAfterLinesRemovesThem) {
  BeginFrame();
  DrawLine(*device_, {-50.0f, YOfRow(20), 0.0f}, {50.0f, YOfRow(20), 0.0f}, 0xFFFF0000);
  device_->Clear(0, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClearColor, 1.0f, 0);
  Finish();
  ExpectPixel(32, 20, kClearRgb, "line drawn before the clear");
}

// Direct3D's lighting of one directional light, no specular term:
//   colour = material ambient x (global ambient + light ambient) + material diffuse x light diffuse x max(0,
//   N.L)
// clamped to 1, with L the unit vector towards the light: -(0, 0.2, 1) / 1.019804 = (0, -0.196116,
// -0.980581). Global ambient 0x64 = 100/255 = 0.392157 and light ambient 0.5 sum to 0.892157 (227.5 of 255).
TEST_F(GlDeviceTest, LitTriangleFollowsTheLightingEquation) {
  struct Case {
    const char* name;
    ColorValue diffuse;
    ColorValue ambient;
    Vector3 normal;
    Rgb expected;
    ColorValue specular = {};
  };
  const Case cases[] = {
      // 0.892157 + 0.980581 clamps to 1.
      {"red facing the light", Color(1, 0, 0), Color(1, 0, 0), kTowardsCamera, {255, 0, 0}},
      // N.L < 0: ambient only, 0.892157.
      {"red facing away", Color(1, 0, 0), Color(1, 0, 0), kAwayFromCamera, {228, 0, 0}},
      {"zero normal is lit by ambient only", Color(1, 0, 0), Color(1, 0, 0), {0, 0, 0}, {228, 0, 0}},
      // Diffuse lights green by 0.980581 (250.0), ambient lights blue by 0.892157.
      {"diffuse and ambient kept apart", Color(0, 1, 0), Color(0, 0, 1), kTowardsCamera, {0, 250, 228}},
      // 0.5 x 0.892157 + 0.5 x 0.980581 = 0.936369 (238.8).
      {"half grey", Color(0.5f, 0.5f, 0.5f), Color(0.5f, 0.5f, 0.5f), kTowardsCamera, {239, 239, 239}},
      // N = (0, -1, 0): N.L = 0.196116 (50.0); N = (0, 1, 0): N.L < 0.
      {"normal down, towards the light", Color(1, 1, 1), Color(0, 0, 0), {0, -1, 0}, {50, 50, 50}},
      {"normal up, away from the light", Color(1, 1, 1), Color(0, 0, 0), {0, 1, 0}, {0, 0, 0}},
      // Direct3D adds no specular term unless asked to, whatever the material's specular colour.
      {"material specular is ignored",
       Color(1, 1, 1),
       Color(0, 0, 0),
       {0, -1, 0},
       {50, 50, 50},
       Color(1, 1, 1)},
      // Normals are not renormalised: 0.5 x 0.980581 = 0.490291 (125.0).
      {"short normal", Color(1, 1, 1), Color(0, 0, 0), {0, 0, -0.5f}, {125, 125, 125}},
  };
  for (const Case& c : cases) {
    BeginFrame();
    SetMeshStates(*device_, c.diffuse, c.ambient);
    Material material;
    material.Diffuse = c.diffuse;
    material.Ambient = c.ambient;
    material.Specular = c.specular;
    material.Power = 1.0f;
    device_->SetMaterial(material);
    DrawTriangle(*device_, ClockwiseOnScreen(0, 0, 0, 80), c.normal);
    Finish(std::string("_") + c.name);
    ExpectPixel(32, 32, c.expected, c.name);
    EXPECT_EQ(255, AlphaAt(32, 32)) << c.name;
  }
}

TEST_F(GlDeviceTest, GlobalAmbientComesOnlyFromTheAmbientState) {
  // A device whose ambient state was never set has Direct3D's default, black: an ambient-lit red triangle
  // gets the light's ambient 0.5 alone (127.5), not OpenGL's default global ambient of 0.2 on top.
  GlDevice fresh(context_->Framebuffer(), kSize, kSize);
  SetUpStates(fresh, /*setAmbient=*/false);
  BeginFrame(fresh);
  SetMeshStates(fresh, Color(1, 0, 0), Color(1, 0, 0));
  DrawTriangle(fresh, ClockwiseOnScreen(0, 0, 0, 80), kAwayFromCamera);
  Finish(fresh);
  ExpectPixel(32, 32, {128, 0, 0}, "ambient-lit red without a global ambient");
}

TEST_F(GlDeviceTest, BeginSceneRestoresTheStateAfterOtherUsersOfTheContext) {
  // Between two frames of the same drawing, something else uses the context (as a window toolkit does) and
  // leaves its own state behind: wireframe, no lighting, no depth test, no global ambient.
  auto drawFrame = [this](const std::string& suffix) {
    BeginFrame();
    SetMeshStates(*device_, Color(1, 0, 0), Color(1, 0, 0));
    DrawTriangle(*device_, ClockwiseOnScreen(0, 0, 0, 80), kAwayFromCamera);
    Finish(suffix);
  };
  drawFrame("_before");
  ExpectPixel(32, 32, {228, 0, 0}, "first frame");

  GlDevice other(context_->Framebuffer(), kSize, kSize);
  other.SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
  other.SetRenderState(D3DRS_LIGHTING, 0);
  other.SetRenderState(D3DRS_ZENABLE, 0);
  other.SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1);
  BeginFrame(other);
  DrawTriangle(other, ClockwiseOnScreen(0, 0, 0, 80), kTowardsCamera);
  Finish(other, "_other");

  drawFrame("_after");
  ExpectPixel(32, 32, {228, 0, 0}, "same frame after the other user");
}

TEST_F(GlDeviceTest, CullModesCullByWindingOnScreen) {
  struct Case {
    uint32_t cullMode;
    bool clockwise;
    bool drawn;
  };
  const Case cases[] = {
      {D3DCULL_CCW, false, false}, {D3DCULL_CCW, true, true}, {D3DCULL_NONE, false, true},
      {D3DCULL_NONE, true, true},  {D3DCULL_CW, true, false}, {D3DCULL_CW, false, true},
  };
  for (const Case& c : cases) {
    const std::string name = "cull mode " + std::to_string(c.cullMode) +
                             (c.clockwise ? ", clockwise" : ", counter-clockwise") + " on screen";
    BeginFrame();
    SetMeshStates(*device_, Color(1, 0, 0), Color(1, 0, 0));
    device_->SetRenderState(D3DRS_CULLMODE, c.cullMode);
    DrawTriangle(*device_,
                 c.clockwise ? ClockwiseOnScreen(0, 0, 0, 80) : CounterClockwiseOnScreen(0, 0, 0, 80),
                 kTowardsCamera);
    Finish();
    ExpectPixel(32, 32, c.drawn ? Rgb{255, 0, 0} : kClearRgb, name);
  }
}

TEST_F(GlDeviceTest, PositiveXIsRightAndPositiveYIsUp) {
  // Red around (+50, 0, 0) and green around (0, +50, 0): they land at x = 0.5 and y = 0.5 in device
  // coordinates, which is column 48 of the middle row and row 16 (from the top) of the middle column.
  BeginFrame();
  SetMeshStates(*device_, Color(1, 0, 0), Color(1, 0, 0));
  device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  DrawTriangle(*device_, ClockwiseOnScreen(50, 0, 0, 15), kTowardsCamera);
  SetMeshStates(*device_, Color(0, 1, 0), Color(0, 1, 0));
  device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  DrawTriangle(*device_, ClockwiseOnScreen(0, 50, 0, 15), kTowardsCamera);
  Finish();
  ExpectPixel(48, 31, {255, 0, 0}, "+x on the right");
  ExpectPixel(15, 31, kClearRgb, "nothing on the left");
  ExpectPixel(32, 15, {0, 255, 0}, "+y at the top");
  ExpectPixel(32, 48, kClearRgb, "nothing at the bottom");
}

// A camera at (-100, 0, 0) looking at the origin: the left-handed look-at turns world -z to the right of the
// picture, +y up. The light keeps shining along (0, 0.2, 1) in the world, and the world matrix applies before
// the view.
TEST_F(GlDeviceTest, LightAndWorldStayInWorldSpaceWhenTheCameraTurns) {
  Matrix view;
  view.m[0][2] = 1.0f;   // view z = world x + 100
  view.m[1][1] = 1.0f;   // view y = world y
  view.m[2][0] = -1.0f;  // view x = -world z
  view.m[3][2] = 100.0f;
  view.m[3][3] = 1.0f;
  // A triangle in the plane x = 0, clockwise as the camera sees it (picture x is -z).
  const float h = 20.0f;
  const Corners facingCamera = {Vector3{0, h, h}, Vector3{0, h, -h}, Vector3{0, -h, 0}};
  struct Case {
    const char* name;
    Vector3 normal;
    Matrix world;
    int column;
    Rgb expected;
  };
  Matrix towardsPictureRight = Matrix::Identity();
  towardsPictureRight.m[3][2] = -50.0f;  // world -z, which this camera shows on the right
  const Case cases[] = {
      // N = (-1, 0, 0) faces the camera but is square to the light: ambient only.
      {"normal towards the camera", {-1, 0, 0}, Matrix::Identity(), 32, {228, 0, 0}},
      // N = (0, 0, -1) faces where the light comes from: fully lit.
      {"normal towards the light", {0, 0, -1}, Matrix::Identity(), 32, {255, 0, 0}},
      // Moved by the world matrix 50 along -z, then viewed: x = 0.5 in device coordinates, column 48.
      {"world moves the triangle right", {0, 0, -1}, towardsPictureRight, 48, {255, 0, 0}},
      {"world moves it off the middle", {0, 0, -1}, towardsPictureRight, 32, kClearRgb},
  };
  for (const Case& c : cases) {
    device_->SetTransform(D3DTS_VIEW, view);
    BeginFrame();
    SetMeshStates(*device_, Color(1, 0, 0), Color(1, 0, 0));
    device_->SetTransform(D3DTS_WORLD, c.world);
    DrawTriangle(*device_, facingCamera, c.normal);
    Finish(std::string("_") + c.name);
    ExpectPixel(c.column, 32, c.expected, c.name);
  }
}

TEST_F(GlDeviceTest, DepthStatesDecideWhichTriangleShows) {
  // Red is drawn first, blue second; the camera is at z = -100, so a smaller z is nearer.
  struct Case {
    const char* name;
    uint32_t zEnable;
    uint32_t zWrite;
    float firstZ;
    float secondZ;
    Rgb expected;
  };
  const Rgb red = {255, 0, 0};
  const Rgb blue = {0, 0, 255};
  const Case cases[] = {
      {"nearer drawn first stays in front", 1, 1, -10, 10, red},
      {"nearer drawn second covers", 1, 1, 10, -10, blue},
      {"equal depth passes with less-or-equal", 1, 1, 0, 0, blue},
      {"without depth writes a farther draw shows", 1, 0, -10, 10, blue},
      {"without the depth test the later draw shows", 0, 1, -10, 10, blue},
  };
  for (const Case& c : cases) {
    BeginFrame();
    device_->SetRenderState(D3DRS_ZENABLE, c.zEnable);
    device_->SetRenderState(D3DRS_ZWRITEENABLE, c.zWrite);
    SetMeshStates(*device_, Color(1, 0, 0), Color(1, 0, 0));
    DrawTriangle(*device_, ClockwiseOnScreen(0, 0, c.firstZ, 60), kTowardsCamera);
    SetMeshStates(*device_, Color(0, 0, 1), Color(0, 0, 1));
    DrawTriangle(*device_, ClockwiseOnScreen(0, 0, c.secondZ, 60), kTowardsCamera);
    Finish(std::string("_") + c.name);
    ExpectPixel(32, 32, c.expected, c.name);
  }
}

TEST_F(GlDeviceTest, NearPlaneClips) {
  // The projection maps view depth 0.05 (the near plane) to 0; a triangle at view depth 0.03 lies in front of
  // it and is clipped, one at 0.06 is drawn.
  struct Case {
    float viewDepth;
    bool drawn;
  };
  for (const Case& c : {Case{0.03f, false}, Case{0.06f, true}}) {
    BeginFrame();
    SetMeshStates(*device_, Color(1, 0, 0), Color(1, 0, 0));
    DrawTriangle(*device_, ClockwiseOnScreen(0, 0, c.viewDepth - 100.0f, 0.02f), kTowardsCamera);
    Finish();
    ExpectPixel(32, 32, c.drawn ? Rgb{255, 0, 0} : kClearRgb, "view depth " + std::to_string(c.viewDepth));
  }
}

TEST_F(GlDeviceTest, ClearResetsDepthEvenWithDepthWritesOff) {
  BeginFrame();
  SetMeshStates(*device_, Color(1, 0, 0), Color(1, 0, 0));
  DrawTriangle(*device_, ClockwiseOnScreen(0, 0, -50, 60), kTowardsCamera);
  device_->SetRenderState(D3DRS_ZWRITEENABLE, 0);
  device_->Clear(0, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClearColor, 1.0f, 0);
  device_->SetRenderState(D3DRS_ZWRITEENABLE, 1);
  SetMeshStates(*device_, Color(0, 0, 1), Color(0, 0, 1));
  DrawTriangle(*device_, ClockwiseOnScreen(0, 0, 50, 60), kTowardsCamera);
  Finish();
  ExpectPixel(32, 32, {0, 0, 255}, "a far triangle after the clear");
}

TEST_F(GlDeviceTest, BlendingBySourceAlpha) {
  // Red at alpha 0.2 over the clear grey: 0.2 x 255 + 0.8 x 88 = 121.4 in red, 0.8 x 88 = 70.4 in the others.
  const Rgb blended = {121, 70, 70};
  const float lineY = YOfRow(20);
  struct Case {
    const char* name;
    uint32_t blendEnable;
    bool line;
    Rgb expected;
  };
  const Case cases[] = {
      {"lit triangle with material alpha 0.2", 1, false, blended},
      {"line with colour alpha 0x33", 1, true, blended},
      {"blending off draws opaque", 0, false, {255, 0, 0}},
  };
  for (const Case& c : cases) {
    BeginFrame();
    device_->SetRenderState(D3DRS_ALPHABLENDENABLE, c.blendEnable);
    int row = 32;
    if (c.line) {
      DrawLine(*device_, {-50.0f, lineY, 0.0f}, {50.0f, lineY, 0.0f}, 0x33FF0000);
      row = 20;
    } else {
      SetMeshStates(*device_, Color(1, 0, 0, 0.2f), Color(1, 0, 0, 0.2f));
      DrawTriangle(*device_, ClockwiseOnScreen(0, 0, 0, 80), kTowardsCamera);
    }
    Finish(std::string("_") + c.name);
    ExpectPixel(32, row, c.expected, c.name);
  }
}

TEST_F(GlDeviceTest, TextureModulatesTheLitColourAndAlpha) {
  // Texels, rows from the top: red, green / blue, white at alpha 128.
  const std::vector<uint8_t> texels = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 128};
  Texture* texture = device_->CreateTextureFromPixels(2, 2, texels);
  ASSERT_NE(nullptr, texture);
  EXPECT_EQ(2, texture->Width());
  EXPECT_EQ(2, texture->Height());

  // A white material facing away from the light is lit 0.892157 (227.5). Each triangle reads one place of the
  // texture (the same uv at all three corners); textures are sampled at the nearest texel, as Direct3D
  // samples them by default.
  struct Case {
    const char* name;
    Vector2 uv;
    bool bound;
    float materialAlpha;
    Rgb expected;
  };
  const Case cases[] = {
      {"top left texel", {0.25f, 0.25f}, true, 1.0f, {228, 0, 0}},
      {"top right texel", {0.75f, 0.25f}, true, 1.0f, {0, 228, 0}},
      {"bottom left texel", {0.25f, 0.75f}, true, 1.0f, {0, 0, 228}},
      // Alpha 128/255 = 0.502: 0.502 x 227.5 + 0.498 x 88 = 158.0.
      {"texel alpha blends", {0.75f, 0.75f}, true, 1.0f, {158, 158, 158}},
      // Alpha 0.5 x 0.502 = 0.251: 0.251 x 227.5 + 0.749 x 88 = 123.0.
      {"texel alpha times material alpha", {0.75f, 0.75f}, true, 0.5f, {123, 123, 123}},
      {"addressing wraps", {1.25f, -0.75f}, true, 1.0f, {228, 0, 0}},
      {"the nearest texel, not a blend", {0.45f, 0.25f}, true, 1.0f, {228, 0, 0}},
      {"no texture: the lit colour unchanged", {0.25f, 0.25f}, false, 1.0f, {228, 228, 228}},
  };
  for (const Case& c : cases) {
    BeginFrame();
    const ColorValue white = Color(1, 1, 1, c.materialAlpha);
    SetMeshStates(*device_, white, white, c.bound ? texture : nullptr);
    DrawTriangle(*device_, ClockwiseOnScreen(0, 0, 0, 80), kAwayFromCamera, c.uv);
    Finish(std::string("_") + c.name);
    ExpectPixel(32, 32, c.expected, c.name);
  }
  texture->Release();
  EXPECT_EQ(0, device_->LiveTextures());
}

TEST_F(GlDeviceTest, TextureHandles) {
  const std::vector<uint8_t> red = {255, 0, 0, 255};
  EXPECT_EQ(nullptr, device_->CreateTextureFromPixels(0, 1, {}));
  EXPECT_EQ(nullptr, device_->CreateTextureFromPixels(-1, 1, red));
  EXPECT_EQ(nullptr, device_->CreateTextureFromPixels(2, 1, red)) << "too few bytes for 2 x 1";
  EXPECT_EQ(nullptr, device_->CreateTextureFromPixels(1 << 20, 1, red));
  EXPECT_EQ(0, device_->LiveTextures());

  // Released while bound: later draws are untextured instead of sampling a deleted texture.
  BeginFrame();
  Texture* bound = device_->CreateTextureFromPixels(1, 1, {0, 0, 255, 255});
  ASSERT_NE(nullptr, bound);
  SetMeshStates(*device_, Color(1, 1, 1), Color(1, 1, 1), bound);
  bound->Release();
  EXPECT_EQ(0, device_->LiveTextures());
  DrawTriangle(*device_, ClockwiseOnScreen(0, 0, 0, 80), kAwayFromCamera, {0.5f, 0.5f});
  Finish();
  ExpectPixel(32, 32, {228, 228, 228}, "draw after releasing the bound texture");

  // A handle that outlives its device can still be released.
  Texture* outliving = device_->CreateTextureFromPixels(1, 1, red);
  ASSERT_NE(nullptr, outliving);
  device_.reset();
  EXPECT_EQ(1, outliving->Width());
  outliving->Release();
}

TEST_F(GlDeviceTest, TextureFromAnImageFile) {
  // mkdtemp replaces the X's in place with the name of the folder it made.
  std::string folder = (std::filesystem::temp_directory_path() / "quelvar-gl-test-XXXXXX").string();
  ASSERT_NE(nullptr, mkdtemp(folder.data()));
  const std::string path = folder + "/texels.png";
  // Rows from the top: red, green / blue, white.
  const std::vector<uint8_t> texels = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
  std::string problem;
  ASSERT_TRUE(WritePng(path, 2, 2, texels, problem)) << problem;

  Texture* texture = device_->CreateTextureFromFile(path.c_str(), problem);
  EXPECT_EQ(nullptr, device_->CreateTextureFromFile((folder + "/missing.png").c_str(), problem));
  EXPECT_NE(std::string::npos, problem.find("cannot open the image file")) << problem;
  // The same from pixels decoded beforehand; a refused decode keeps its reason.
  Image decoded;
  ASSERT_TRUE(LoadImageFile(path, decoded, problem)) << problem;
  std::filesystem::remove_all(folder);
  Texture* fromPixels = device_->CreateTextureFromImage(path.c_str(), &decoded, problem);
  ASSERT_NE(nullptr, fromPixels);
  EXPECT_EQ(2, fromPixels->Width());
  fromPixels->Release();
  problem = "the PNG data could not be decoded";
  EXPECT_EQ(nullptr, device_->CreateTextureFromImage(path.c_str(), nullptr, problem));
  EXPECT_EQ("the PNG data could not be decoded", problem);
  ASSERT_NE(nullptr, texture);
  EXPECT_EQ(2, texture->Width());
  EXPECT_EQ(2, texture->Height());

  // The top right texel, modulated by the ambient-lit white (227.5).
  BeginFrame();
  SetMeshStates(*device_, Color(1, 1, 1), Color(1, 1, 1), texture);
  DrawTriangle(*device_, ClockwiseOnScreen(0, 0, 0, 80), kAwayFromCamera, {0.75f, 0.25f});
  Finish();
  ExpectPixel(32, 32, {0, 228, 0}, "top right texel of the file");
  texture->Release();
  EXPECT_EQ(0, device_->LiveTextures());
}

TEST_F(GlDeviceTest, WireframeLeavesTheInsideClear) {
  BeginFrame();
  SetMeshStates(*device_, Color(1, 0, 0), Color(1, 0, 0));
  device_->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
  DrawTriangle(*device_, ClockwiseOnScreen(0, 0, 0, 80), kTowardsCamera);
  Finish();
  ExpectPixel(32, 32, kClearRgb, "inside");
  // The top edge runs along y = 80, row 6.4 from the top: column 32 meets it near row 6, and nowhere else
  // above the middle.
  int edgeRows = 0;
  for (int row = 0; row < 32; ++row) {
    if (Near(At(32, row), {255, 0, 0})) {
      EXPECT_NEAR(6, row, 1);
      ++edgeRows;
    }
  }
  EXPECT_EQ(1, edgeRows);
}

TEST(EglContext, RefusesAnEmptyFramebuffer) {
  std::string problem;
  EXPECT_EQ(nullptr, EglContext::Create(0, 16, problem));
  EXPECT_NE(std::string::npos, problem.find("0x16 is not positive")) << problem;
}

}  // namespace
}  // namespace quelvar
