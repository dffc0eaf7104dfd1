// Posed meshes are lit as they stand: the whole frame driver drawing on the headless OpenGL back end, a
// quad facing the camera beside one that was modelled turned away (or scaled) and is brought to face the
// camera by its frame or by its bone. Both must come out in the same colour; a normal left in mesh space
// would light the second one by the direction it was modelled in.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/frame_driver.h"
#include "app/scripted_shell.h"
#include "parser/loader.h"
#include "platform/egl_context.h"
#include "platform/gl_direct3d.h"

namespace quelvar {
namespace {

constexpr int kSize = 100;

// A 3 x 3 row-vector matrix (p' = p x m) and its use on a point.
struct Linear {
  double m[3][3];
};

Linear Scale(double s) {
  return {{{s, 0, 0}, {0, s, 0}, {0, 0, s}}};
}

Linear Scaled(Linear a, double s) {
  for (auto& row : a.m) {
    for (double& v : row) {
      v *= s;
    }
  }
  return a;
}

Linear TurnAboutX(double degrees) {
  const double c = std::cos(degrees * M_PI / 180.0);
  const double s = std::sin(degrees * M_PI / 180.0);
  return {{{1, 0, 0}, {0, c, s}, {0, -s, c}}};
}

Linear TurnAboutY(double degrees) {
  const double c = std::cos(degrees * M_PI / 180.0);
  const double s = std::sin(degrees * M_PI / 180.0);
  return {{{c, 0, -s}, {0, 1, 0}, {s, 0, c}}};
}

struct Point {
  double x, y, z;
};

Point Times(const Point& p, const Linear& a) {
  return {p.x * a.m[0][0] + p.y * a.m[1][0] + p.z * a.m[2][0],
          p.x * a.m[0][1] + p.y * a.m[1][1] + p.z * a.m[2][1],
          p.x * a.m[0][2] + p.y * a.m[1][2] + p.z * a.m[2][2]};
}

std::string Numbers(std::initializer_list<double> values, const char* separator, const char* end) {
  std::string text;
  size_t k = 0;
  for (const double v : values) {
    char number[32];
    std::snprintf(number, sizeof number, "%.9f", v);  // the format has no exponents
    text += number;
    text += ++k < values.size() ? separator : end;
  }
  return text;
}

std::string MatrixText(const Linear& a) {
  return Numbers({a.m[0][0], a.m[0][1], a.m[0][2], 0, a.m[1][0], a.m[1][1], a.m[1][2], 0, a.m[2][0],
                  a.m[2][1], a.m[2][2], 0, 0, 0, 0, 1},
                 ",", ";;");
}

// A quad of 40 x 40 centred at (cx, 0, 0) facing the camera (normal (0, 0, -1), front faces clockwise on
// screen), written as it looks before `undo` is applied to it: its corners and normals are given moved by
// `undo`, the normals made unit again. With `boneName` its vertices all follow that bone with weight 1.
std::string QuadMesh(double cx, const Linear& undo, const char* boneName) {
  const Point corners[4] = {{cx - 20, 20, 0}, {cx + 20, 20, 0}, {cx + 20, -20, 0}, {cx - 20, -20, 0}};
  std::string text = "Mesh {\n4;\n";
  for (int k = 0; k < 4; ++k) {
    const Point p = Times(corners[k], undo);
    text += Numbers({p.x, p.y, p.z}, ";", k < 3 ? ";,\n" : ";;\n");
  }
  text += "2;\n3;0,1,2;,\n3;0,2,3;;\n";
  Point n = Times({0, 0, -1}, undo);
  const double length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
  n = {n.x / length, n.y / length, n.z / length};
  text += "MeshNormals {\n1;\n" + Numbers({n.x, n.y, n.z}, ";", ";;\n") + "2;\n3;0,0,0;,\n3;0,0,0;;\n}\n";
  text += "MeshMaterialList {\n1;\n2;\n0,\n0;\n{ Grey }\n}\n";
  if (boneName != nullptr) {
    text += "XSkinMeshHeader {\n1;\n1;\n1;\n}\n";
    text += std::string("SkinWeights {\n\"") + boneName + "\";\n4;\n0,1,2,3;\n1,1,1,1;\n" +
            MatrixText(Scale(1)) + "\n}\n";
  }
  return text + "}\n";
}

// The plain quad on the left, the quad of the case on the right, in a frame whose matrix is `pose` (or,
// with `skinned`, in the root frame, skinned to a bone whose matrix is `pose`).
std::string SceneText(const Linear& pose, const Linear& undo, bool skinned) {
  std::string text =
      "xof 0303txt 0032\nMaterial Grey {\n0.5;0.5;0.5;1;;\n0;\n0;0;0;;\n0;0;0;;\n}\n"
      "Frame Plain {\n" +
      QuadMesh(-40, Scale(1), nullptr) + "}\n";
  text += "Frame Posed {\nFrameTransformMatrix {\n" + MatrixText(pose) + "\n}\n";
  text += skinned ? "}\n" + QuadMesh(40, undo, "Posed") : QuadMesh(40, undo, nullptr) + "}\n";
  return text;
}

struct Probe {
  int plain[3];
  int posed[3];
};

// Draws the scene's first frame from the start camera and reads the centres of both quads. False when
// there is no headless OpenGL.
bool DrawAndProbe(const std::string& text, Probe& probe, std::string& problem) {
  auto context = EglContext::Create(kSize, kSize, problem);
  if (context == nullptr) {
    return false;
  }
  AppState app;
  const uint32_t framebuffer = context->Framebuffer();
  SetupDevice(app, [&](uint32_t) { return std::make_unique<GlDirect3D>(framebuffer, kSize, kSize); });
  app.scene = std::make_unique<stXFile>();
  const LoadReport report = LoadXFromMemory(app.device.get(), app.scene.get(), "posed.x", text);
  EXPECT_FALSE(report.HasErrors()) << text;
  app.viewWidth = kSize;
  app.viewHeight = kSize;
  ScriptedShell shell;
  RenderFrame(app, shell);
  const std::vector<uint8_t> pixels = context->ReadPixels();
  // The start camera sees x and y from -100 to 100 at z = 0: the quads' centres are at columns 30 and 70.
  for (int c = 0; c < 3; ++c) {
    probe.plain[c] = pixels[(static_cast<size_t>(kSize / 2) * kSize + 30) * 4 + c];
    probe.posed[c] = pixels[(static_cast<size_t>(kSize / 2) * kSize + 70) * 4 + c];
  }
  app.scene.reset();
  ReleaseDevice(app);
  return true;
}

TEST(PosedLighting, AQuadBroughtToFaceTheCameraIsLitAsOneModelledFacingIt) {
  const struct {
    const char* name;
    Linear pose;  // what the frame (or the bone) does
    Linear undo;  // how the quad is modelled: facing the camera, moved by the inverse of `pose`
    bool skinned;
  } cases[] = {
      {"frame turned 90 degrees about x (modelled facing down)", TurnAboutX(90), TurnAboutX(-90), false},
      {"frame turned 180 degrees about y (modelled facing away)", TurnAboutY(180), TurnAboutY(180), false},
      {"frame scaled by 0.003", Scale(0.003), Scale(1 / 0.003), false},
      {"frame turned 90 degrees about x and scaled by 0.003", Scaled(TurnAboutX(90), 0.003),
       Scaled(TurnAboutX(-90), 1 / 0.003), false},
      {"bone turned 90 degrees about x", TurnAboutX(90), TurnAboutX(-90), true},
  };
  for (const auto& c : cases) {
    Probe probe{};
    std::string problem;
    if (!DrawAndProbe(SceneText(c.pose, c.undo, c.skinned), probe, problem)) {
      GTEST_SKIP() << "no headless OpenGL context: " << problem;
    }
    // Lit grey 0.5 by the ambient state (0.39), the light's ambient (0.5) and its diffuse along the normal
    // (0.98): 0.94 of white. Lit by ambient light alone it would be 0.45.
    EXPECT_NEAR(239, probe.plain[0], 3) << c.name;
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(probe.plain[k], probe.posed[k], 2) << c.name << ", channel " << k;
    }
  }
}

}  // namespace
}  // namespace quelvar
