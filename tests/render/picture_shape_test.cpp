// The picture keeps its shape: the whole frame driver drawing on the headless OpenGL back end, a unit sphere
// in views of several shapes. Its outline must be as wide as it is high whatever the view's shape.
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

// A unit sphere about the origin: `rings` bands of `segments` quads, each two triangles.
std::string UnitSphereText(int rings, int segments) {
  std::string vertices;
  int vertexCount = 0;
  for (int ring = 0; ring <= rings; ++ring) {
    const double polar = M_PI * ring / rings;
    for (int segment = 0; segment < segments; ++segment) {
      const double azimuth = 2.0 * M_PI * segment / segments;
      char text[96];
      std::snprintf(text, sizeof text, "%s%.6f;%.6f;%.6f;", vertexCount > 0 ? ",\n" : "",
                    std::sin(polar) * std::cos(azimuth), std::cos(polar),
                    std::sin(polar) * std::sin(azimuth));
      vertices += text;
      ++vertexCount;
    }
  }
  std::string faces;
  int faceCount = 0;
  for (int ring = 0; ring < rings; ++ring) {
    for (int segment = 0; segment < segments; ++segment) {
      const int a = ring * segments + segment;
      const int b = ring * segments + (segment + 1) % segments;
      const int c = a + segments;
      const int d = b + segments;
      faces += (faceCount > 0 ? ",\n" : "") + std::string("3;") + std::to_string(a) + "," +
               std::to_string(b) + "," + std::to_string(d) + ";,\n3;" + std::to_string(a) + "," +
               std::to_string(d) + "," + std::to_string(c) + ";";
      faceCount += 2;
    }
  }
  return "xof 0303txt 0032\nMesh {\n" + std::to_string(vertexCount) + ";\n" + vertices + ";\n" +
         std::to_string(faceCount) + ";\n" + faces + ";\n}\n";
}

struct Outline {
  int width = 0;
  int height = 0;
};

// Draws the sphere from 2.5 units away into a view of `width` x `height` and measures what is not the clear
// colour. Null size when there is no headless OpenGL.
Outline DrawSphere(int width, int height, std::string& problem) {
  auto context = EglContext::Create(width, height, problem);
  if (context == nullptr) {
    return {};
  }
  AppState app;
  const uint32_t framebuffer = context->Framebuffer();
  SetupDevice(app, [&](uint32_t) { return std::make_unique<GlDirect3D>(framebuffer, width, height); });
  app.scene = std::make_unique<stXFile>();
  const LoadReport report =
      LoadXFromMemory(app.device.get(), app.scene.get(), "sphere.x", UnitSphereText(24, 48));
  EXPECT_FALSE(report.HasErrors());
  app.viewWidth = width;
  app.viewHeight = height;
  app.cameraZoom = 0.025f;
  ScriptedShell shell;
  RenderFrame(app, shell);
  const std::vector<uint8_t> pixels = context->ReadPixels();
  int left = width, right = -1, top = height, bottom = -1;
  for (int row = 0; row < height; ++row) {
    for (int column = 0; column < width; ++column) {
      const uint8_t* p = &pixels[(static_cast<size_t>(row) * width + column) * 4];
      if (p[0] != 88 || p[1] != 88 || p[2] != 88) {
        left = std::min(left, column);
        right = std::max(right, column);
        top = std::min(top, row);
        bottom = std::max(bottom, row);
      }
    }
  }
  app.scene.reset();
  ReleaseDevice(app);
  return right < 0 ? Outline{} : Outline{right - left + 1, bottom - top + 1};
}

TEST(PictureShape, AUnitSphereIsRoundInViewsOfEveryShape) {
  // The field of view is vertical. Seen from 2.5 units, the sphere's outline spans tan(asin(1 / 2.5)) =
  // 0.436 of the view's height, across and down alike, however wide or narrow the view is.
  const struct {
    int width, height;
    int expectedDiameter;
  } cases[] = {{400, 200, 87}, {200, 400, 175}, {200, 200, 87}};
  for (const auto& c : cases) {
    std::string problem;
    const Outline outline = DrawSphere(c.width, c.height, problem);
    if (!problem.empty()) {
      GTEST_SKIP() << "no headless OpenGL context: " << problem;
    }
    const std::string view = std::to_string(c.width) + "x" + std::to_string(c.height);
    EXPECT_NEAR(c.expectedDiameter, outline.width, 3) << view;
    EXPECT_NEAR(c.expectedDiameter, outline.height, 3) << view;
    EXPECT_NEAR(outline.width, outline.height, 2) << view;
  }
}

}  // namespace
}  // namespace quelvar
