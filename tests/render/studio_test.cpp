// The two lightings and the opening view as pixel facts: the whole frame driver drawing small models on the
// headless OpenGL back end, in Classic and in Studio, read back and measured. Each test says what it shows;
// without a usable EGL context they skip and say why. Set QUELVAR_TEST_IMAGES to a folder to get every
// picture there as a PNG named after its test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "app/frame_driver.h"
#include "app/scripted_shell.h"
#include "image/png_writer.h"
#include "parser/loader.h"
#include "platform/direct3d.h"
#include "platform/egl_context.h"
#include "platform/gl_direct3d.h"
#include "platform/recording_device.h"
#include "render/scene_drawing.h"
#include "scene/stx_file.h"
#include "scene/stx_mesh.h"

namespace quelvar {
namespace {

struct Rgb {
  int r = 0;
  int g = 0;
  int b = 0;
  int Brightness() const { return r + g + b; }
};

bool IsClear(const Rgb& c) {
  return c.r == 88 && c.g == 88 && c.b == 88;
}
bool IsTargetMarker(const Rgb& c) {
  return c.r == 0 && c.g == 255 && c.b == 0;
}
bool IsBone(const Rgb& c) {
  return c.r == 255 && c.g == 0 && c.b == 255;
}

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;

  Rgb At(int x, int y) const {
    const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
    return {p[0], p[1], p[2]};
  }
};

// What the model covers: the pixels that are neither the clear colour nor the target marker's green.
struct Coverage {
  int left = 0, right = -1, top = 0, bottom = -1;
  int count = 0;
  bool touchesEdge = false;
  int Width() const { return right - left + 1; }
  int Height() const { return bottom - top + 1; }
};

Coverage Measure(const Picture& picture, const std::function<bool(const Rgb&)>& counts = {}) {
  Coverage c;
  c.left = picture.width;
  c.top = picture.height;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const Rgb p = picture.At(x, y);
      if (counts ? !counts(p) : IsClear(p) || IsTargetMarker(p)) {
        continue;
      }
      ++c.count;
      c.left = std::min(c.left, x);
      c.right = std::max(c.right, x);
      c.top = std::min(c.top, y);
      c.bottom = std::max(c.bottom, y);
      c.touchesEdge = c.touchesEdge || x == 0 || y == 0 || x == picture.width - 1 || y == picture.height - 1;
    }
  }
  return c;
}

struct DrawRequest {
  Lighting lighting = Lighting::Studio;
  bool fit = false;
  std::string toggles;
  int frames = 1;
  int width = 160;
  int height = 120;
  std::function<void(stXFile&)> prepare;  // changes the scene after its load
  UpAxis up = UpAxis::Y;
};

std::string TestName() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  return std::string(info->test_suite_name()) + "-" + info->name();
}

// Loads `text` and draws it as quelvar-render does; an empty picture (and `problem`) without EGL.
Picture Draw(const std::string& text, const DrawRequest& request, std::string& problem,
             const std::string& label = "") {
  auto context = EglContext::Create(request.width, request.height, problem);
  if (context == nullptr) {
    return {};
  }
  Picture picture;
  {
    AppState app;
    const uint32_t framebuffer = context->Framebuffer();
    SetupDevice(app, [&](uint32_t) {
      return std::make_unique<GlDirect3D>(framebuffer, request.width, request.height);
    });
    app.lighting = request.lighting;
    app.upAxis = request.up;
    app.scene = std::make_unique<stXFile>();
    const LoadReport report = LoadXFromMemory(app.device.get(), app.scene.get(), "model.x", text);
    EXPECT_FALSE(report.HasErrors()) << (report.diagnostics.empty() ? "" : report.diagnostics[0].message);
    if (request.prepare) {
      request.prepare(*app.scene);
    }
    RebuildSceneTables(app);
    SwitchTogglesOn(app, request.toggles);
    app.framePending = request.fit;
    if (request.fit && ShowsSkeletonOnOpen(*app.scene)) {
      app.showBones = true;
    }
    app.viewWidth = request.width;
    app.viewHeight = request.height;
    ScriptedShell shell;
    for (int i = 0; i < request.frames; ++i) {
      RenderFrame(app, shell);
    }
    picture = {request.width, request.height, context->ReadPixels()};
    app.scene.reset();
    ReleaseDevice(app);
  }
  if (const char* folder = std::getenv("QUELVAR_TEST_IMAGES")) {
    std::string ignored;
    WritePng(std::string(folder) + "/" + TestName() + label + ".png", picture.width, picture.height,
             picture.rgba, ignored);
  }
  return picture;
}

#define DRAW_OR_SKIP(picture, text, request, label)                      \
  std::string problem_##picture;                                         \
  const Picture picture = Draw(text, request, problem_##picture, label); \
  if (picture.width == 0) {                                              \
    GTEST_SKIP() << "no headless OpenGL: " << problem_##picture;         \
  }

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6f", value);
  return text;
}

std::string Point(double x, double y, double z) {
  return Number(x) + ";" + Number(y) + ";" + Number(z) + ";";
}

// A mesh of the points and triangles given, with one material (`material` in the Material template's words,
// or none when empty) and the corner normals given (none when empty).
std::string MeshText(const std::vector<std::string>& points, const std::vector<std::string>& faces,
                     const std::string& material = "", const std::vector<std::string>& normals = {},
                     const std::vector<std::string>& normalFaces = {}) {
  std::string text = "xof 0303txt 0032\nMesh {\n" + std::to_string(points.size()) + ";\n";
  for (size_t i = 0; i < points.size(); ++i) {
    text += points[i] + (i + 1 < points.size() ? ",\n" : ";\n");
  }
  text += std::to_string(faces.size()) + ";\n";
  for (size_t i = 0; i < faces.size(); ++i) {
    text += "3;" + faces[i] + ";" + (i + 1 < faces.size() ? ",\n" : ";\n");
  }
  if (!normals.empty()) {
    text += "MeshNormals {\n" + std::to_string(normals.size()) + ";\n";
    for (size_t i = 0; i < normals.size(); ++i) {
      text += normals[i] + (i + 1 < normals.size() ? ",\n" : ";\n");
    }
    text += std::to_string(normalFaces.size()) + ";\n";
    for (size_t i = 0; i < normalFaces.size(); ++i) {
      text += "3;" + normalFaces[i] + ";" + (i + 1 < normalFaces.size() ? ",\n" : ";\n");
    }
    text += "}\n";
  }
  if (!material.empty()) {
    text += "MeshMaterialList {\n1;\n" + std::to_string(faces.size()) + ";\n";
    for (size_t i = 0; i < faces.size(); ++i) {
      text += std::string("0") + (i + 1 < faces.size() ? ",\n" : ";\n");
    }
    text += "Material {\n" + material + "\n}\n}\n";
  }
  return text + "}\n";
}

// A white material at diffuse 1 with the alpha given, no specular, no emission.
std::string WhiteMaterial(double alpha = 1.0) {
  return "1.000000;1.000000;1.000000;" + Number(alpha) + ";;\n0.000000;\n0.0;0.0;0.0;;\n0.0;0.0;0.0;;";
}

// A square of half-size `half` at z = 0 facing the start camera (clockwise on its screen), or wound the
// other way round.
std::string FacingSquare(double half, bool backwards, const std::string& material = WhiteMaterial()) {
  const std::vector<std::string> points = {Point(-half, -half, 0), Point(-half, half, 0),
                                           Point(half, half, 0), Point(half, -half, 0)};
  return MeshText(
      points,
      backwards ? std::vector<std::string>{"0,2,1", "0,3,2"} : std::vector<std::string>{"0,1,2", "0,2,3"},
      material);
}

// A box of half-size `half` about the origin, eight shared corners, wound to face outwards, without
// normals.
std::string BoxText(double hx, double hy, double hz, const std::string& material = "") {
  std::vector<std::string> points;
  for (int i = 0; i < 8; ++i) {
    points.push_back(Point((i & 1) ? hx : -hx, (i & 2) ? hy : -hy, (i & 4) ? hz : -hz));
  }
  // Clockwise seen from outside.
  const std::vector<std::string> faces = {"0,2,3", "0,3,1", "4,5,7", "4,7,6", "0,1,5", "0,5,4",
                                          "2,6,7", "2,7,3", "0,4,6", "0,6,2", "1,3,7", "1,7,5"};
  return MeshText(points, faces, material);
}

TEST(Studio, DrawsAndLightsAQuadWoundTheOtherWayThatClassicCulls) {
  // Seen from the start camera, the square is counter-clockwise on the screen: Classic culls it. Studio draws
  // it, and lights its back with the flipped normal: the made normal points away from the camera (the
  // winding's front), flipped it faces the key light at the camera, so the square is bright.
  const std::string text = FacingSquare(50, true);
  DrawRequest request;
  request.lighting = Lighting::Classic;
  DRAW_OR_SKIP(classic, text, request, "-classic");
  EXPECT_EQ(0, Measure(classic).count);
  request.lighting = Lighting::Studio;
  DRAW_OR_SKIP(studio, text, request, "-studio");
  // The square spans 3/8 of the width and 1/2 of the height from the start camera: 60 x 60 pixels.
  EXPECT_GT(Measure(studio).count, 3400);
  const Rgb centre = studio.At(95, 70);
  EXPECT_GT(centre.r, 150) << centre.r;
  EXPECT_LT(centre.r, 250) << centre.r;
}

TEST(Studio, AWhiteMaterialShowsDistinctShadesWhereClassicBlowsOut) {
  // Two faces of a white material at diffuse 1, one facing the camera, one turned 60 degrees about Y, with
  // their normals given. Classic's light and ambients saturate both to white; Studio keeps both below white
  // and apart.
  const double c = std::cos(60 * M_PI / 180.0);
  const double s = std::sin(60 * M_PI / 180.0);
  const std::vector<std::string> points = {Point(-50, -30, 0),        Point(-50, 30, 0),
                                           Point(0, 30, 0),           Point(0, -30, 0),
                                           Point(40 * c, 30, 40 * s), Point(40 * c, -30, 40 * s)};
  const std::vector<std::string> faces = {"0,1,2", "0,2,3", "3,2,4", "3,4,5"};
  const std::vector<std::string> normals = {Point(0, 0, -1), Point(s, 0, -c)};
  const std::vector<std::string> normalFaces = {"0,0,0", "0,0,0", "1,1,1", "1,1,1"};
  const std::string text = MeshText(points, faces, WhiteMaterial(), normals, normalFaces);
  DrawRequest request;
  request.lighting = Lighting::Classic;
  DRAW_OR_SKIP(classic, text, request, "-classic");
  const Rgb flatClassic = classic.At(60, 60);
  const Rgb turnedClassic = classic.At(88, 60);
  EXPECT_GE(flatClassic.r, 250);
  EXPECT_GE(turnedClassic.r, 250);
  request.lighting = Lighting::Studio;
  DRAW_OR_SKIP(studio, text, request, "-studio");
  const Rgb flat = studio.At(60, 60);
  const Rgb turned = studio.At(88, 60);
  EXPECT_LT(flat.r, 245);
  EXPECT_LT(turned.r, 245);
  EXPECT_GT(flat.r - turned.r, 30) << flat.r << " " << turned.r;
  EXPECT_GT(turned.r, 60);
}

TEST(Studio, LightsTheMaterialsSpecularColourWithItsPower) {
  // A grey square facing the camera: its specular colour and power add a highlight from the key light at the
  // camera; a power of 0 (which files give beside a specular colour) adds none.
  const auto square = [](const char* power) {
    return FacingSquare(50, false,
                        std::string("0.5;0.5;0.5;1.0;;\n") + power + ";\n1.0;1.0;1.0;;\n0.0;0.0;0.0;;");
  };
  DrawRequest request;
  DRAW_OR_SKIP(shiny, square("10.0"), request, "-10");
  DRAW_OR_SKIP(dull, square("0.0"), request, "-0");
  DRAW_OR_SKIP(plain, FacingSquare(50, false, "0.5;0.5;0.5;1.0;;\n0.0;\n0.0;0.0;0.0;;\n0.0;0.0;0.0;;"),
               request, "-none");
  // Beside the middle, where the target's cross stands. (The lighting is per vertex: the four corners' light
  // is spread over the face.)
  EXPECT_GT(shiny.At(83, 63).r, plain.At(83, 63).r + 20) << shiny.At(83, 63).r << " " << plain.At(83, 63).r;
  EXPECT_LT(shiny.At(83, 63).r, 250);
  EXPECT_EQ(dull.At(83, 63).r, plain.At(83, 63).r);
}

TEST(Studio, AQuadLyingFlatFillsTheOpeningView) {
  // A square in the XZ plane: the opening view looks onto its broad side from above, never along its edge,
  // and the framing makes its projected box fill most of the view's limiting side.
  const std::vector<std::string> points = {Point(-1, 0, -1), Point(-1, 0, 1), Point(1, 0, 1),
                                           Point(1, 0, -1)};
  const std::string text = MeshText(points, {"0,1,2", "0,2,3"}, WhiteMaterial());
  for (const Lighting lighting : {Lighting::Classic, Lighting::Studio}) {
    DrawRequest request;
    request.lighting = lighting;
    request.fit = true;
    DRAW_OR_SKIP(picture, text, request, lighting == Lighting::Studio ? "-studio" : "-classic");
    const Coverage covered = Measure(picture);
    EXPECT_GE(covered.Height(), 120 * 0.6);
    EXPECT_LE(covered.Height(), 120 * 0.85);
    EXPECT_GT(covered.count, 160 * 120 / 4);
    EXPECT_FALSE(covered.touchesEdge);
  }
}

TEST(Studio, FramesATinyCubeAndAHugePlaneWholeAndUnclipped) {
  // A cube 0.01 units across is nearer than the fixed near plane of 0.05 would allow once framed, and a plane
  // 100,000 units wide reaches past the fixed far plane of 90000: the framing's planes follow the model, so
  // both are drawn whole, with a closed outline inside the picture.
  struct Case {
    const char* label;
    std::string text;
    double minimumFill;  // of the outline's box
  };
  const std::vector<std::string> plane = {Point(-5e4, 0, -5e4), Point(-5e4, 0, 5e4), Point(5e4, 0, 5e4),
                                          Point(5e4, 0, -5e4)};
  const Case cases[] = {{"-cube", BoxText(0.005, 0.005, 0.005), 0.55},
                        {"-plane", MeshText(plane, {"0,1,2", "0,2,3"}, WhiteMaterial()), 0.45}};
  for (const Case& c : cases) {
    for (const Lighting lighting : {Lighting::Classic, Lighting::Studio}) {
      DrawRequest request;
      request.lighting = lighting;
      request.fit = true;
      DRAW_OR_SKIP(picture, c.text, request,
                   std::string(c.label) + (lighting == Lighting::Studio ? "-studio" : "-classic"));
      const Coverage covered = Measure(picture);
      const std::string what = std::string(c.label) + (lighting == Lighting::Studio ? " studio" : " classic");
      EXPECT_GE(std::max(covered.Width() / 160.0, covered.Height() / 120.0), 0.6) << what;
      EXPECT_FALSE(covered.touchesEdge) << what;
      EXPECT_GE(covered.count, c.minimumFill * covered.Width() * covered.Height()) << what;
    }
  }
}

TEST(Studio, DrawsAFileOfFullyTransparentMaterialsOpaque) {
  const std::string text = FacingSquare(50, false, WhiteMaterial(0.0));
  DrawRequest request;
  request.lighting = Lighting::Classic;
  DRAW_OR_SKIP(classic, text, request, "-classic");
  EXPECT_EQ(0, Measure(classic).count);
  request.lighting = Lighting::Studio;
  DRAW_OR_SKIP(studio, text, request, "-studio");
  EXPECT_GT(Measure(studio).count, 3400);
  EXPECT_GT(studio.At(90, 70).r, 120);
}

TEST(Studio, VertexColoursMultiplyTheDiffuseColour) {
  // The left corners red, the right ones blue, on a yellow-white material (1, 1, 0.5): the left of the
  // square is red, the right a darker blue (blue times 0.5); Classic draws the material alone.
  DrawRequest request;
  request.prepare = [](stXFile& scene) {
    stXMesh* mesh = scene.rootFrame.firstMesh;
    ASSERT_NE(nullptr, mesh);
    mesh->vertexColors = std::make_unique<ColorValue[]>(4);
    mesh->vertexColors[0] = mesh->vertexColors[1] = {1.0f, 0.0f, 0.0f, 1.0f};
    mesh->vertexColors[2] = mesh->vertexColors[3] = {0.0f, 0.0f, 1.0f, 1.0f};
  };
  const std::string text = FacingSquare(50, false, "1.0;1.0;0.5;1.0;;\n0.0;\n0.0;0.0;0.0;;\n0.0;0.0;0.0;;");
  request.lighting = Lighting::Studio;
  DRAW_OR_SKIP(studio, text, request, "-studio");
  const Rgb left = studio.At(56, 70);
  const Rgb right = studio.At(104, 70);
  EXPECT_GT(left.r, 100);
  EXPECT_LT(left.b, 20);
  EXPECT_LT(left.g, 10);
  EXPECT_GT(right.b, 40);
  EXPECT_LT(right.r, 20);
  EXPECT_LT(right.b, left.r);
  // Colours all zero, alpha included, are what exporters write for none: the material shows as it is.
  DrawRequest zeros = request;
  zeros.prepare = [](stXFile& scene) {
    scene.rootFrame.firstMesh->vertexColors = std::make_unique<ColorValue[]>(4);
  };
  DRAW_OR_SKIP(none, text, zeros, "-zeros");
  EXPECT_GT(none.At(56, 70).g, 120);
  EXPECT_EQ(none.At(56, 70).g, none.At(104, 70).g);
  request.lighting = Lighting::Classic;
  DRAW_OR_SKIP(classic, text, request, "-classic");
  const Rgb plain = classic.At(56, 70);
  EXPECT_EQ(plain.r, classic.At(104, 70).r);
  EXPECT_GT(plain.g, 200);
}

TEST(Studio, MadeNormalsKeepAHardEdgeHardAndAGentleOneSmooth) {
  // Two squares sharing an edge along Y, without normals: the right one turned away by 70 degrees (past the
  // crease angle) or by 30. At 70 degrees each side is shaded alone, so the left square is one shade up to
  // the edge; at 30 the edge's normals are shared, so the two sides meet in one shade.
  const auto hinge = [](double degrees) {
    const double c = std::cos(degrees * M_PI / 180.0);
    const double s = std::sin(degrees * M_PI / 180.0);
    const std::vector<std::string> points = {Point(-40, -40, 0),        Point(-40, 40, 0),
                                             Point(0, 40, 0),           Point(0, -40, 0),
                                             Point(40 * c, 40, 40 * s), Point(40 * c, -40, 40 * s)};
    return MeshText(points, {"0,1,2", "0,2,3", "3,2,4", "3,4,5"}, WhiteMaterial());
  };
  DrawRequest request;
  {
    // The left square spans columns 56 to 80, the right one 80 to 86 (at 70 degrees) or 97 (at 30).
    DRAW_OR_SKIP(hard, hinge(70), request, "-70");
    const int far = hard.At(60, 70).Brightness();
    const int nearEdge = hard.At(78, 70).Brightness();
    EXPECT_NEAR(far, nearEdge, 6);
    EXPECT_GT(nearEdge - hard.At(83, 70).Brightness(), 60) << nearEdge << " " << hard.At(83, 70).Brightness();
  }
  {
    DRAW_OR_SKIP(gentle, hinge(30), request, "-30");
    const int leftOfEdge = gentle.At(79, 70).Brightness();
    const int rightOfEdge = gentle.At(81, 70).Brightness();
    EXPECT_NEAR(leftOfEdge, rightOfEdge, 8);
    EXPECT_GT(gentle.At(57, 70).Brightness() - gentle.At(95, 70).Brightness(), 20)
        << gentle.At(57, 70).Brightness() << " " << gentle.At(95, 70).Brightness();
  }
}

TEST(Studio, TheUpAxisStandsAModelBuiltZUpUpright) {
  // A post four units along Z and half a unit across: lying along the view's depth with Y up, so its
  // outline is about as wide as high; standing with Z up, three times as high as wide at least.
  const std::string post = BoxText(0.25, 0.25, 2, WhiteMaterial());
  DrawRequest request;
  request.fit = true;
  DRAW_OR_SKIP(lying, post, request, "-y");
  request.up = UpAxis::Z;
  DRAW_OR_SKIP(standing, post, request, "-z");
  const Coverage y = Measure(lying);
  const Coverage z = Measure(standing);
  EXPECT_LT(y.Height(), 2 * y.Width());
  EXPECT_GT(z.Height(), 3 * z.Width());
  EXPECT_GE(z.Height(), 120 * 0.7);
}

// Frames only: a root, a spine of two frames up and an arm out to the side.
const char* const kSkeleton =
    "xof 0303txt 0032\n"
    "Frame Hips {\n FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }\n"
    " Frame Spine {\n  FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,10,0,1;; }\n"
    "  Frame Head {\n   FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,8,0,1;; }\n  }\n"
    "  Frame Arm {\n   FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 7,0,0,1;; }\n  }\n"
    " }\n"
    "}\n";

TEST(Studio, AFileWithoutMeshesOpensWithItsSkeletonFramed) {
  for (const Lighting lighting : {Lighting::Classic, Lighting::Studio}) {
    DrawRequest request;
    request.lighting = lighting;
    request.fit = true;
    DRAW_OR_SKIP(picture, kSkeleton, request, lighting == Lighting::Studio ? "-studio" : "-classic");
    const Coverage bones = Measure(picture, IsBone);
    EXPECT_GT(bones.count, 60);
    EXPECT_GE(bones.Height(), 120 * 0.6);
    EXPECT_FALSE(bones.touchesEdge);
  }
}

TEST(Studio, TheBonesAreDrawnOverAnOpaqueMesh) {
  // A box around a skeleton's joints: Studio's B overlay shows through it.
  std::string text = kSkeleton;
  const std::string box = BoxText(12, 20, 12, WhiteMaterial());
  text += box.substr(box.find("Mesh"));
  DrawRequest request;
  request.fit = true;
  request.toggles = "B";
  DRAW_OR_SKIP(picture, text, request, "");
  EXPECT_GT(Measure(picture, IsBone).count, 30);
  EXPECT_GT(Measure(picture).count, 160 * 120 / 5);  // the box is there
}

// The vertices Studio draws a scene's meshes with, from the recording device: each draw's vertices as
// position, normal and uv.
std::vector<std::vector<float>> StudioVertices(stXFile& scene) {
  RecordingDevice device;
  DrawTables tables;
  tables.Build(scene, true);
  DrawScratch scratch;
  DrawToggles toggles;
  toggles.lighting = Lighting::Studio;
  DrawFrameTree(&device, tables, &scene.rootFrame, toggles, scratch);
  std::vector<std::vector<float>> vertices;
  for (const RecordedCall& call : device.Calls()) {
    if (call.name == "DrawIndexedPrimitiveUP") {
      vertices.insert(vertices.end(), call.vertices.begin(), call.vertices.end());
    }
  }
  return vertices;
}

TEST(Studio, MakesNormalsForTheDrawingAloneSplittingVerticesAtHardEdges) {
  // A box of eight shared corners and no normals: each corner meets three faces at right angles, so Studio
  // draws 24 vertices, each with the unit normal of its face. The scene's mesh keeps no normals.
  stXFile box;
  RecordingDevice loading;
  ASSERT_FALSE(LoadXFromMemory(&loading, &box, "box.x", BoxText(1, 2, 3)).HasErrors());
  const std::vector<std::vector<float>> drawn = StudioVertices(box);
  ASSERT_EQ(24u, drawn.size());
  for (const std::vector<float>& v : drawn) {
    const float along[3] = {std::fabs(v[3]), std::fabs(v[4]), std::fabs(v[5])};
    EXPECT_FLOAT_EQ(1.0f, along[0] + along[1] + along[2]);
    EXPECT_FLOAT_EQ(1.0f, std::max({along[0], along[1], along[2]}));
    // Outwards: the normal's axis points the way the corner lies on it.
    for (int axis = 0; axis < 3; ++axis) {
      EXPECT_GE(v[axis] * v[3 + axis], 0.0f);
    }
  }
  EXPECT_EQ(0, box.rootFrame.firstMesh->numFaceNormals);
  // A corner normal that is not finite is made too; the finite ones stay as the file gives them.
  stXFile square;
  const std::vector<std::string> normals = {Point(0, 0, -1)};
  ASSERT_FALSE(LoadXFromMemory(&loading, &square, "square.x",
                               MeshText({Point(-1, -1, 0), Point(-1, 1, 0), Point(1, 1, 0), Point(1, -1, 0)},
                                        {"0,1,2", "0,2,3"}, "", normals, {"0,0,0", "0,0,0"}))
                   .HasErrors());
  stXMesh& mesh = *square.rootFrame.firstMesh;
  mesh.faces[1].normal[2] = {std::nanf(""), 0.0f, 0.0f};
  // A zero normal, which the extended reading leaves where a file's normal was not finite, is made as well.
  mesh.faces[0].normal[1] = {0.0f, 0.0f, 0.0f};
  for (const std::vector<float>& v : StudioVertices(square)) {
    EXPECT_FLOAT_EQ(-1.0f, v[5]);
  }
  EXPECT_TRUE(std::isnan(mesh.faces[1].normal[2].x));
}

TEST(Studio, GoesThroughTheDeviceAndClassicNeverSetsItsStates) {
  // What Studio asks of the device is recorded: the fill light, the specular term, two-sided lighting, no
  // culling. A Classic frame sets none of it, and a Classic frame after a Studio one switches it off.
  AppState app;
  SetupDevice(app, [](uint32_t) { return std::make_unique<RecordingDirect3D>(); });
  auto& device = static_cast<RecordingDevice&>(*app.device);
  app.scene = std::make_unique<stXFile>();
  ASSERT_FALSE(
      LoadXFromMemory(app.device.get(), app.scene.get(), "square.x", FacingSquare(1, false)).HasErrors());
  ScriptedShell shell;
  const auto trace = [&] {
    std::string text;
    for (const RecordedCall& call : device.Calls()) {
      text += call.Text() + "\n";
    }
    device.ClearCalls();
    return text;
  };
  RebuildSceneTables(app);
  trace();
  RenderFrame(app, shell);
  const std::string classic = trace();
  for (const char* absent :
       {"LightEnable 1", "D3DRS_SPECULARENABLE", "QRS_TWOSIDEDLIGHTING", "D3DCULL_NONE"}) {
    EXPECT_EQ(std::string::npos, classic.find(absent)) << absent;
  }
  app.lighting = Lighting::Studio;
  RenderFrame(app, shell);
  const std::string studio = trace();
  for (const char* present :
       {"LightEnable 1, TRUE", "SetRenderState D3DRS_SPECULARENABLE(29), 1",
        "SetRenderState QRS_TWOSIDEDLIGHTING(65536), 1", "SetRenderState D3DRS_CULLMODE(22), D3DCULL_NONE(1)",
        "SetRenderState D3DRS_AMBIENT(139), 0xFF1A1A1A"}) {
    EXPECT_NE(std::string::npos, studio.find(present)) << present;
  }
  app.lighting = Lighting::Classic;
  RenderFrame(app, shell);
  const std::string back = trace();
  EXPECT_NE(std::string::npos, back.find("LightEnable 1, FALSE"));
  EXPECT_NE(std::string::npos, back.find("SetRenderState D3DRS_SPECULARENABLE(29), 0"));
  EXPECT_NE(std::string::npos, back.find("SetRenderState QRS_TWOSIDEDLIGHTING(65536), 0"));
  // From then on Classic's frames are what they were before Studio was drawn.
  RenderFrame(app, shell);
  EXPECT_EQ(classic, trace());
  app.scene.reset();
  ReleaseDevice(app);
}

}  // namespace
}  // namespace quelvar
