// The renderer against the recording device: device setup and its fallbacks, lines, markers and the light,
// the camera, and the calls that draw a scene.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/direct3d.h"
#include "platform/matrix_math.h"
#include "platform/recording_device.h"
#include "pose/skinning.h"
#include "render/camera.h"
#include "render/device_setup.h"
#include "render/draw_scratch.h"
#include "render/draw_vertex.h"
#include "render/lines_and_light.h"
#include "render/scene_drawing.h"
#include "scene/mesh_drawn.h"
#include "scene/stx_file.h"
#include "scene/stx_material.h"
#include "scene/stx_mesh.h"
#include "support/reference_skinning.h"

namespace quelvar {
namespace {

std::vector<std::string> Texts(const RecordingDevice& device) {
  std::vector<std::string> texts;
  for (const RecordedCall& call : device.Calls()) {
    texts.push_back(call.Text());
  }
  return texts;
}

std::vector<std::string> Names(const RecordingDevice& device) {
  std::vector<std::string> names;
  for (const RecordedCall& call : device.Calls()) {
    names.push_back(call.name);
  }
  return names;
}

int Count(const RecordingDevice& device, const std::string& name) {
  int count = 0;
  for (const RecordedCall& call : device.Calls()) {
    count += call.name == name ? 1 : 0;
  }
  return count;
}

TEST(DeviceSetup, FallsBackToTheReferenceDeviceAndSetsTheFixedStates) {
  DeviceSlots slots;
  RecordingDirect3D* d3d = nullptr;
  SetupDevice(slots, [&](uint32_t version) {
    EXPECT_EQ(32u, version);
    auto made =
        std::make_unique<RecordingDirect3D>([](DeviceType type, uint32_t) { return type == D3DDEVTYPE_REF; });
    d3d = made.get();
    return made;
  });
  ASSERT_NE(nullptr, slots.device);
  ASSERT_EQ(3u, d3d->Attempts().size());
  EXPECT_EQ(D3DDEVTYPE_HAL, d3d->Attempts()[0].type);
  EXPECT_EQ(0x80u, d3d->Attempts()[0].behaviorFlags);
  EXPECT_EQ(D3DDEVTYPE_HAL, d3d->Attempts()[1].type);
  EXPECT_EQ(0x20u, d3d->Attempts()[1].behaviorFlags);
  EXPECT_EQ(D3DDEVTYPE_REF, d3d->Attempts()[2].type);
  EXPECT_EQ(0x20u, d3d->Attempts()[2].behaviorFlags);
  const PresentParameters& p = d3d->Attempts()[2].parameters;
  EXPECT_EQ(RecordingDirect3D::kDisplayFormat, p.BackBufferFormat);
  EXPECT_EQ(1u, p.BackBufferCount);
  EXPECT_EQ(1u, p.SwapEffect);
  EXPECT_EQ(1u, p.Windowed);
  EXPECT_EQ(1u, p.EnableAutoDepthStencil);
  EXPECT_EQ(80u, p.AutoDepthStencilFormat);
  EXPECT_EQ(0u, p.BackBufferWidth);
  EXPECT_EQ(0u, p.PresentationInterval);
  const auto& device = static_cast<RecordingDevice&>(*slots.device);
  EXPECT_EQ((std::vector<std::string>{
                "SetRenderState D3DRS_LIGHTING(137), 0",
                "SetRenderState D3DRS_ALPHABLENDENABLE(27), 1",
                "SetRenderState D3DRS_SRCBLEND(19), D3DBLEND_SRCALPHA(5)",
                "SetRenderState D3DRS_DESTBLEND(20), D3DBLEND_INVSRCALPHA(6)",
                "SetRenderState D3DRS_ZENABLE(7), D3DZB_TRUE(1)",
                "SetRenderState D3DRS_ZWRITEENABLE(14), 1",
            }),
            Texts(device));
  EXPECT_TRUE(ReleaseDevice(slots));
  EXPECT_EQ(nullptr, slots.device);
  EXPECT_EQ(nullptr, slots.d3d);
}

// A resize resets the device with the setup's settings and the new back buffer size, and nothing else.
TEST(DeviceSetup, ResetsTheDeviceWithTheNewBackBufferSize) {
  DeviceSlots slots;
  SetupDevice(slots, [](uint32_t) { return std::make_unique<RecordingDirect3D>(); });
  auto& device = static_cast<RecordingDevice&>(*slots.device);
  device.ClearCalls();
  ResetDevice(slots, 640, 480);
  EXPECT_EQ((std::vector<std::string>{"Reset BackBufferWidth=640 BackBufferHeight=480 BackBufferFormat=22 "
                                      "BackBufferCount=1 MultiSampleType=0 SwapEffect=1 Windowed=1 "
                                      "EnableAutoDepthStencil=1 AutoDepthStencilFormat=80 Flags=0 "
                                      "PresentationInterval=0"}),
            Texts(device));
  DeviceSlots none;
  EXPECT_TRUE(ResetDevice(none, 640, 480));  // no device: nothing to reset
}

TEST(DeviceSetup, GoesOnWithoutADevice) {
  DeviceSlots slots;
  EXPECT_TRUE(SetupDevice(slots, [](uint32_t) {
    return std::make_unique<RecordingDirect3D>([](DeviceType, uint32_t) { return false; });
  }));
  EXPECT_EQ(nullptr, slots.device);
  EXPECT_NE(nullptr, slots.d3d);
  // The first attempt that succeeds is the last one made.
  DeviceSlots hardware;
  RecordingDirect3D* d3d = nullptr;
  SetupDevice(hardware, [&](uint32_t) {
    auto made = std::make_unique<RecordingDirect3D>();
    d3d = made.get();
    return made;
  });
  EXPECT_EQ(1u, d3d->Attempts().size());
}

TEST(Lines, SetEverythingTheyNeedOnEachCall) {
  RecordingDevice device;
  DrawLine(&device, {1, 2, 3}, {4, 5, 6}, 0xFFFFFF00);
  EXPECT_EQ((std::vector<std::string>{
                "SetTransform D3DTS_WORLD(256), [1 0 0 0 | 0 1 0 0 | 0 0 1 0 | 0 0 0 1]",
                "SetTextureStageState 0, D3DTSS_COLOROP(1), D3DTOP_SELECTARG1(2)",
                "SetTextureStageState 0, D3DTSS_COLORARG1(2), D3DTA_DIFFUSE(0)",
                "SetRenderState D3DRS_LIGHTING(137), 0",
                "SetTexture 0, null",
                "SetFVF 0x42",
                "DrawPrimitiveUP D3DPT_LINELIST(2), 1, stride 16",
            }),
            Texts(device));
  const RecordedCall& draw = device.Calls().back();
  ASSERT_EQ(2u, draw.vertices.size());
  EXPECT_EQ((std::vector<float>{4, 5, 6}), draw.vertices[1]);
  EXPECT_EQ(0xFFFFFF00u, draw.lineColors[0]);
}

TEST(Lines, AxisMarkersDrawThreeLinesAlongXYAndZ) {
  RecordingDevice device;
  DrawAxisMarker(&device, {1, 2, 3}, 0.5f, 0xFF00FF00);
  ASSERT_EQ(3, Count(device, "DrawPrimitiveUP"));
  std::vector<std::vector<float>> ends;
  for (const RecordedCall& call : device.Calls()) {
    for (const auto& vertex : call.vertices) {
      ends.push_back(vertex);
    }
  }
  const std::vector<std::vector<float>> expected = {{0.5f, 2, 3}, {1.5f, 2, 3}, {1, 1.5f, 3},
                                                    {1, 2.5f, 3}, {1, 2, 2.5f}, {1, 2, 3.5f}};
  EXPECT_EQ(expected, ends);
  device.ClearCalls();
  DrawAxisMarker(&device, {0, 0, 0}, 0.0f, 0xFF00FF00);
  EXPECT_EQ(3, Count(device, "DrawPrimitiveUP"));
}

TEST(Light, IsTheOneDirectionalLightWithGlobalAmbient) {
  RecordingDevice device;
  SetupLight(&device);
  EXPECT_EQ((std::vector<std::string>{
                "SetLight 0, Type=3 Diffuse=(1, 1, 1, 0) Specular=(0, 0, 0, 0) Ambient=(0.5, 0.5, 0.5, 0) "
                "Position=(0, 0, -500) Direction=(0, 0.2, 1) Range=5000 Falloff=0 Attenuation=(0.1, 0, 0) "
                "Theta=0 Phi=0",
                "LightEnable 0, TRUE",
                "SetRenderState D3DRS_LIGHTING(137), 1",
                "SetRenderState D3DRS_AMBIENT(139), 0xFF646464",
            }),
            Texts(device));
}

TEST(Camera, StartsAHundredUnitsBeforeTheOrigin) {
  CameraState camera;
  RecordingDevice device;
  UpdateCamera(camera, 300, 200, &device);
  const Vector3 eye = CameraEye(camera);
  EXPECT_FLOAT_EQ(0.0f, eye.x);
  EXPECT_FLOAT_EQ(-100.0f, eye.z);
  EXPECT_EQ(1.0f, camera.cameraDirection.z);
  EXPECT_EQ((std::vector<std::string>{"SetTransform", "SetTransform"}), Names(device));
  EXPECT_NE(std::string::npos, device.Calls()[0].arguments.find("D3DTS_VIEW(2)"));
  EXPECT_NE(std::string::npos, device.Calls()[1].arguments.find("D3DTS_PROJECTION(3)"));
}

TEST(Camera, ProjectionAspectIsTheViewsWidthOverItsHeight) {
  // A square view and a view without a size (the trace's) keep the projection of an aspect of exactly 1.
  const struct {
    int32_t width, height;
    float aspect;
  } cases[] = {{0, 0, 1.0f},     {600, 600, 1.0f}, {1, 1, 1.0f},
               {400, 200, 2.0f}, {200, 400, 0.5f}, {1000, 655, 1000.0f / 655.0f},
               {640, 0, 1.0f}};
  for (const auto& c : cases) {
    CameraState camera;
    camera.viewWidth = c.width;
    camera.viewHeight = c.height;
    RecordingDevice device;
    UpdateCamera(camera, 0, 0, &device);
    RecordingDevice expected;
    expected.SetTransform(D3DTS_PROJECTION, MatrixPerspectiveFovLH(1.5707964f, c.aspect, 0.05f, 90000.0f));
    ASSERT_EQ(2u, device.Calls().size());
    EXPECT_EQ(expected.Calls()[0].Text(), device.Calls()[1].Text()) << c.width << "x" << c.height;
  }
}

TEST(Camera, MeasuresEveryDragFromTheAnchor) {
  CameraState camera;
  UpdateCamera(camera, 300, 200, nullptr);
  // Left button, 100 pixels to the left: a yaw of 0.5 radian from the direction at the anchor.
  camera.leftButtonDown = true;
  UpdateCamera(camera, 200, 200, nullptr);
  EXPECT_NEAR(std::sin(0.5), camera.cameraDirection.x, 1e-6);
  EXPECT_NEAR(std::cos(0.5), camera.cameraDirection.z, 1e-6);
  UpdateCamera(camera, 300, 200, nullptr);  // back at the anchor: the direction is restored exactly
  EXPECT_EQ(0.0f, camera.cameraDirection.x);
  EXPECT_EQ(1.0f, camera.cameraDirection.z);
  camera.leftButtonDown = false;

  // Right button, 50 pixels up: the zoom grows by 0.5 and the eye is 50 units further away.
  UpdateCamera(camera, 300, 200, nullptr);
  camera.rightButtonDown = true;
  UpdateCamera(camera, 300, 150, nullptr);
  EXPECT_FLOAT_EQ(1.5f, camera.cameraZoom);
  EXPECT_FLOAT_EQ(-150.0f, CameraEye(camera).z);
  camera.rightButtonDown = false;

  // Both buttons, 10 right and 10 down: the target moves by (-1, +1, 0).
  UpdateCamera(camera, 300, 200, nullptr);
  camera.leftButtonDown = camera.rightButtonDown = true;
  UpdateCamera(camera, 310, 210, nullptr);
  EXPECT_FLOAT_EQ(-1.0f, camera.cameraTarget.x);
  EXPECT_FLOAT_EQ(1.0f, camera.cameraTarget.y);
  EXPECT_EQ(0.0f, camera.cameraTarget.z);
}

// A skin record that moves one vertex with the whole weight of the bone named.
stXSkinWeights* WholeWeight(const char* boneName, int32_t vertex) {
  auto* record = new stXSkinWeights;
  SetName(record->boneName, boneName);
  record->numWeights = 1;
  record->vertexIndices = std::make_unique<int32_t[]>(1);
  record->weights = std::make_unique<float[]>(1);
  record->vertexIndices[0] = vertex;
  record->weights[0] = 1.0f;
  return record;
}

// A quad of two triangles on z = 0, with corner normals, texture coordinates and the given face materials.
std::unique_ptr<stXMesh> Quad(const std::vector<int32_t>& faceMaterials) {
  auto mesh = std::make_unique<stXMesh>();
  mesh->numVertices = 4;
  mesh->vertices = std::make_unique<Vector3[]>(4);
  mesh->vertices[1] = {1, 0, 0};
  mesh->vertices[2] = {1, 1, 0};
  mesh->vertices[3] = {0, 1, 0};
  const auto faces = static_cast<int32_t>(faceMaterials.size());
  mesh->numFaces = faces;
  mesh->faces = std::make_unique<stXFace[]>(faceMaterials.size());
  for (int32_t f = 0; f < faces; ++f) {
    const int32_t corners[2][3] = {{0, 1, 2}, {0, 2, 3}};
    for (int j = 0; j < 3; ++j) {
      mesh->faces[f].vertexIndex[j] = corners[f % 2][j];
    }
  }
  if (!faceMaterials.empty() && faceMaterials[0] >= 0) {
    mesh->materialList = std::make_unique<stXMaterialList>();
    mesh->materialList->numMaterials = 2;
    mesh->materialList->numFaceIndexes = faces;
    mesh->materialList->faceIndexes = std::make_unique<int32_t[]>(faceMaterials.size());
    for (int32_t f = 0; f < faces; ++f) {
      mesh->materialList->faceIndexes[f] = faceMaterials[f];
      mesh->faces[f].materialIndex = faceMaterials[f];
    }
  }
  return mesh;
}

TEST(SceneDrawing, DrawsAMeshWithoutMaterialsInOpaqueRed) {
  stXFile scene;
  auto* frame = new stXFrame;
  frame->poseMatrix.m[3][0] = 10.0f;  // the frame's pose moves every vertex
  scene.rootFrame.AddChildFrame(frame);
  frame->AddMesh(Quad({-1, -1}).release());
  RecordingDevice device;
  DrawToggles toggles;
  toggles.translucent = true;  // no effect without a material list
  DrawFrameTree(&device, scene, &scene.rootFrame, toggles);
  EXPECT_EQ((std::vector<std::string>{
                "SetTransform D3DTS_WORLD(256), [1 0 0 0 | 0 1 0 0 | 0 0 1 0 | 0 0 0 1]",
                "SetRenderState D3DRS_LIGHTING(137), 1",
                "SetRenderState D3DRS_CULLMODE(22), D3DCULL_CCW(3)",
                "SetTexture 0, null",
                "SetFVF 0x112",
                "SetMaterial Diffuse=(1, 0, 0, 1) Ambient=(1, 0, 0, 1) Specular=(0, 0, 0, 0) "
                "Emissive=(0, 0, 0, 0) Power=0",
                "DrawIndexedPrimitiveUP D3DPT_TRIANGLELIST(4), 0, 4, 2, D3DFMT_INDEX32(102), stride 148",
            }),
            Texts(device));
  const RecordedCall& draw = device.Calls().back();
  ASSERT_EQ(4u, draw.vertices.size());
  EXPECT_EQ(11.0f, draw.vertices[2][0]);
  EXPECT_EQ(1.0f, draw.vertices[2][1]);
  EXPECT_EQ(0.0f, draw.vertices[2][3]) << "no normals: a zero normal";
}

TEST(SceneDrawing, DrawsOneCallPerRunOfAMaterial) {
  stXFile scene;
  stXMaterial* red = scene.AddMaterial();
  red->faceColor = {1, 0, 0, 1};
  stXMaterial* blue = scene.AddMaterial();
  blue->faceColor = {0, 0, 1, 0.5f};
  scene.rootFrame.AddMesh(Quad({0, 0, 1, 1, 0}).release());
  RecordingDevice device;
  DrawToggles toggles;
  toggles.translucent = true;
  DrawFrameTree(&device, scene, &scene.rootFrame, toggles);
  std::vector<std::string> draws;
  std::vector<std::string> materials;
  for (const RecordedCall& call : device.Calls()) {
    if (call.name == "DrawIndexedPrimitiveUP") {
      draws.push_back(call.arguments);
    } else if (call.name == "SetMaterial") {
      materials.push_back(call.arguments.substr(0, call.arguments.find(" Specular")));
    }
  }
  EXPECT_EQ((std::vector<std::string>{
                "D3DPT_TRIANGLELIST(4), 0, 4, 2, D3DFMT_INDEX32(102), stride 148",
                "D3DPT_TRIANGLELIST(4), 0, 4, 2, D3DFMT_INDEX32(102), stride 148",
                "D3DPT_TRIANGLELIST(4), 0, 4, 1, D3DFMT_INDEX32(102), stride 148",
            }),
            draws);
  EXPECT_EQ((std::vector<std::string>{
                "Diffuse=(1, 0, 0, 0.2) Ambient=(1, 0, 0, 0.2)",
                "Diffuse=(0, 0, 1, 0.2) Ambient=(0, 0, 1, 0.2)",
                "Diffuse=(1, 0, 0, 0.2) Ambient=(1, 0, 0, 0.2)",
            }),
            materials);
  // The texture stages are set once, before the first run.
  EXPECT_EQ(10, Count(device, "SetTextureStageState"));
}

float Length(const Vector3& v) {
  return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// A normal turned as the motion `basis` (row vectors: p' = p x basis) turns a surface: by the inverse of
// the transpose, worked out here by elimination, then scaled back to its own length.
Vector3 TurnedLikeTheSurface(const double (&basis)[3][3], const Vector3& normal) {
  // Solve basis x t = n for t: t = basis^-1 n, which as a row vector is n x basis^-T.
  double a[3][4];
  const double n[3] = {normal.x, normal.y, normal.z};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      a[r][c] = basis[r][c];
    }
    a[r][3] = n[r];
  }
  for (int pivot = 0; pivot < 3; ++pivot) {
    int best = pivot;
    for (int r = pivot + 1; r < 3; ++r) {
      best = std::fabs(a[r][pivot]) > std::fabs(a[best][pivot]) ? r : best;
    }
    std::swap(a[pivot], a[best]);
    for (int r = 0; r < 3; ++r) {
      if (r != pivot) {
        const double f = a[r][pivot] / a[pivot][pivot];
        for (int c = pivot; c < 4; ++c) {
          a[r][c] -= f * a[pivot][c];
        }
      }
    }
  }
  const double t[3] = {a[0][3] / a[0][0], a[1][3] / a[1][1], a[2][3] / a[2][2]};
  const double scale =
      std::sqrt((n[0] * n[0] + n[1] * n[1] + n[2] * n[2]) / (t[0] * t[0] + t[1] * t[1] + t[2] * t[2]));
  return {static_cast<float>(t[0] * scale), static_cast<float>(t[1] * scale),
          static_cast<float>(t[2] * scale)};
}

// The drawn vertices as the drawing defines them vertex by vertex: each named by a record the blend of its
// bone-moved positions, each other one moved by its frame's pose (bit for bit); the corner normals averaged
// in face order and turned by the same motion, the weighted bone matrices or the pose, keeping their length
// (to float rounding); the texture coordinates as given. Random data, with records of an unknown bone too.
TEST(SceneDrawing, DrawsEachVertexAtItsPoseOrTheBlendOfItsBones) {
  std::mt19937 random(5);
  std::uniform_real_distribution<float> value(-3.0f, 3.0f);
  stXFile scene;
  auto* frame = new stXFrame;
  auto* bone = new stXFrame;
  SetName(bone->name, "Bone");
  for (int k = 0; k < 16; ++k) {
    frame->poseMatrix.At(k) = value(random);
    bone->poseMatrix.At(k) = value(random);
  }
  frame->poseMatrix.m[3][3] = bone->poseMatrix.m[3][3] = 10.0f;
  scene.rootFrame.AddChildFrame(frame);
  scene.rootFrame.AddChildFrame(bone);
  constexpr int32_t kVertices = 30;
  constexpr int32_t kFaces = 25;
  auto* mesh = new stXMesh;
  mesh->numVertices = kVertices;
  mesh->vertices = std::make_unique<Vector3[]>(kVertices);
  mesh->numTexCoords = kVertices;
  mesh->texCoords = std::make_unique<Vector2[]>(kVertices);
  for (int32_t i = 0; i < kVertices; ++i) {
    mesh->vertices[i] = {value(random), value(random), value(random)};
    mesh->texCoords[i] = {value(random), value(random)};
  }
  mesh->numFaces = kFaces;
  mesh->numFaceNormals = kFaces;
  mesh->faces = std::make_unique<stXFace[]>(kFaces);
  for (int32_t k = 0; k < kFaces; ++k) {
    for (int j = 0; j < 3; ++j) {
      mesh->faces[k].vertexIndex[j] = static_cast<int32_t>(random() % (kVertices - 5));  // the last 5 unnamed
      mesh->faces[k].normal[j] = {value(random), value(random), value(random)};
    }
  }
  for (const char* boneName : {"Bone", "Missing", "Bone"}) {
    auto* record = new stXSkinWeights;
    SetName(record->boneName, boneName);
    record->numWeights = 12;
    record->vertexIndices = std::make_unique<int32_t[]>(12);
    record->weights = std::make_unique<float[]>(12);
    for (int32_t k = 0; k < 12; ++k) {
      record->vertexIndices[k] = 2 * k;
      record->weights[k] = value(random);
    }
    record->offsetMatrix.m[3][0] = value(random);
    mesh->AddSkinWeights(record);
  }
  frame->AddMesh(mesh);

  // The vertex-by-vertex definition.
  std::vector<DrawVertex> expected(kVertices);
  for (int32_t i = 0; i < kVertices; ++i) {
    expected[i].position = mesh->vertices[i];
    expected[i].influenceCount = 0;
  }
  for (int32_t k = 0; k < kFaces; ++k) {
    for (int j = 0; j < 3; ++j) {
      DrawVertex& vertex = expected[mesh->faces[k].vertexIndex[j]];
      vertex.normal.x += mesh->faces[k].normal[j].x;
      vertex.normal.y += mesh->faces[k].normal[j].y;
      vertex.normal.z += mesh->faces[k].normal[j].z;
      ++vertex.influenceCount;
    }
  }
  for (DrawVertex& vertex : expected) {
    if (vertex.influenceCount > 0) {
      const float r = 1.0f / static_cast<float>(vertex.influenceCount);
      vertex.normal = {vertex.normal.x * r, vertex.normal.y * r, vertex.normal.z * r};
      vertex.influenceCount = 0;
    }
  }
  // The motion of each vertex's normal: the weighted upper 3 x 3 of its records' offset x bone pose.
  std::vector<std::array<std::array<double, 3>, 3>> bases(kVertices);
  for (const stXSkinWeights* record = mesh->skinWeights; record != nullptr; record = record->next) {
    testing::ApplySkinWeights(scene, *mesh, expected.data(), *record, nullptr);
    if (std::string_view(record->boneName) == "Bone") {
      const Matrix combined = MatrixMultiply(record->offsetMatrix, bone->poseMatrix);
      for (int32_t k = 0; k < record->numWeights; ++k) {
        for (int r = 0; r < 3; ++r) {
          for (int c = 0; c < 3; ++c) {
            bases[record->vertexIndices[k]][r][c] += record->weights[k] * combined.m[r][c];
          }
        }
      }
    }
  }
  for (int32_t i = 0; i < kVertices; ++i) {
    DrawVertex& vertex = expected[i];
    double basis[3][3];
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) {
        basis[r][c] = vertex.influenceCount == 0 ? frame->poseMatrix.m[r][c] : bases[i][r][c];
      }
    }
    const bool named = vertex.influenceCount != 0;
    if (!named) {
      vertex.position = Vec3TransformCoord(vertex.position, frame->poseMatrix);
    } else {
      testing::BlendInfluences(vertex);
    }
    const float length = Length(vertex.normal);
    vertex.normal = length == 0.0f ? vertex.normal : TurnedLikeTheSurface(basis, vertex.normal);
  }

  RecordingDevice device;
  DrawFrameTree(&device, scene, &scene.rootFrame, DrawToggles{});
  const RecordedCall& draw = device.Calls().back();
  ASSERT_EQ("DrawIndexedPrimitiveUP", draw.name);
  ASSERT_EQ(static_cast<size_t>(kVertices), draw.vertices.size());
  for (int32_t i = 0; i < kVertices; ++i) {
    const std::vector<float>& drawn = draw.vertices[i];
    const float position[3] = {expected[i].position.x, expected[i].position.y, expected[i].position.z};
    const float uv[2] = {mesh->texCoords[i].u, mesh->texCoords[i].v};
    EXPECT_EQ(0, std::memcmp(position, drawn.data(), sizeof position)) << "vertex " << i;
    EXPECT_EQ(0, std::memcmp(uv, drawn.data() + 6, sizeof uv)) << "vertex " << i;
    const Vector3& normal = expected[i].normal;
    const float tolerance = 1e-4f * (Length(normal) + 1e-6f);
    EXPECT_NEAR(normal.x, drawn[3], tolerance) << "vertex " << i;
    EXPECT_NEAR(normal.y, drawn[4], tolerance) << "vertex " << i;
    EXPECT_NEAR(normal.z, drawn[5], tolerance) << "vertex " << i;
  }
}

// Among frames of one name, a record's bone is the one the search by name finds first: a frame's children
// before the frame, its subtree before its later siblings.
TEST(SceneDrawing, TakesTheBoneTheSearchByNameFindsFirst) {
  stXFile scene;
  const float offsets[3] = {1.0f, 2.0f, 3.0f};  // parent, child, later sibling
  stXFrame* frames[3];
  for (int k = 0; k < 3; ++k) {
    frames[k] = new stXFrame;
    SetName(frames[k]->name, "Bone");
    frames[k]->poseMatrix.m[3][0] = offsets[k];
  }
  scene.rootFrame.AddChildFrame(frames[0]);
  frames[0]->AddChildFrame(frames[1]);
  scene.rootFrame.AddChildFrame(frames[2]);
  auto mesh = Quad({-1, -1});
  mesh->AddSkinWeights(WholeWeight("Bone", 2));
  stXMesh* drawn = mesh.get();
  scene.rootFrame.AddMesh(mesh.release());
  RecordingDevice device;
  DrawFrameTree(&device, scene, &scene.rootFrame, DrawToggles{});
  ASSERT_EQ(4u, device.Calls().back().vertices.size());
  EXPECT_EQ(drawn->vertices[2].x + 2.0f, device.Calls().back().vertices[2][0]);
  device.ClearCalls();
  DrawMesh(&device, scene, scene.rootFrame, *drawn, DrawToggles{});
  EXPECT_EQ(drawn->vertices[2].x + 2.0f, device.Calls().back().vertices[2][0]);
}

TEST(SceneDrawing, AveragesCornerNormalsAndDrawsThemBeforeTheTriangles) {
  stXFile scene;
  auto mesh = Quad({-1, -1});
  mesh->numFaceNormals = 2;
  for (int f = 0; f < 2; ++f) {
    for (int j = 0; j < 3; ++j) {
      mesh->faces[f].normal[j] = f == 0 ? Vector3{0, 0, 1} : Vector3{0, 1, 0};
    }
  }
  scene.rootFrame.AddMesh(mesh.release());
  RecordingDevice device;
  DrawToggles toggles;
  toggles.showNormals = true;
  DrawFrameTree(&device, scene, &scene.rootFrame, toggles);
  EXPECT_EQ(4, Count(device, "DrawPrimitiveUP"));
  EXPECT_EQ("DrawIndexedPrimitiveUP", device.Calls().back().name);
  const RecordedCall& draw = device.Calls().back();
  // Vertex 0 is a corner of both faces: the mean of (0,0,1) and (0,1,0), not renormalised.
  EXPECT_EQ((std::vector<float>{0, 0, 0, 0, 0.5f, 0.5f, 0, 0}), draw.vertices[0]);
  EXPECT_EQ((std::vector<float>{1, 0, 0, 0, 0, 1, 0, 0}), draw.vertices[1]);
  // The normal line of vertex 0 runs from its position along its normal.
  bool found = false;
  for (const RecordedCall& call : device.Calls()) {
    if (call.name == "DrawPrimitiveUP" && call.vertices[0] == std::vector<float>{0, 0, 0}) {
      EXPECT_EQ((std::vector<float>{0, 0.5f, 0.5f}), call.vertices[1]);
      EXPECT_EQ(0xFFFFFF00u, call.lineColors[0]);
      found = true;
    }
  }
  EXPECT_TRUE(found);
}

// A frame's pose turns the normals of its mesh as it turns the surface (the inverse transpose of its 3 x 3)
// and they keep their length; a 3 x 3 without an inverse leaves them as they are in mesh space.
TEST(SceneDrawing, TurnsNormalsWithTheFramesPoseKeepingTheirLength) {
  const struct {
    const char* name;
    float diagonal[3];
    float turnAboutZ;  // a quarter turn, after the diagonal
    Vector3 normal;
    Vector3 expected;
  } cases[] = {
      {"stretched along x", {2, 1, 1}, 0, {0.6f, 0.8f, 0}, {0.3f / 0.8544004f, 0.8f / 0.8544004f, 0}},
      {"mirrored in x", {-1, 1, 1}, 0, {0.6f, 0.8f, 0}, {-0.6f, 0.8f, 0}},
      {"a short normal, a quarter turn about z", {1, 1, 1}, 1, {0, 0.5f, 0}, {-0.5f, 0, 0}},
      {"a zero normal, a quarter turn about z", {1, 1, 1}, 1, {0, 0, 0}, {0, 0, 0}},
      {"flattened along z: no inverse", {1, 1, 0}, 0, {0, 0.6f, 0.8f}, {0, 0.6f, 0.8f}},
      {"shrunk to a point", {0, 0, 0}, 1, {0, 0.6f, 0.8f}, {0, 0.6f, 0.8f}},
  };
  for (const auto& c : cases) {
    stXFile scene;
    auto* frame = new stXFrame;
    for (int k = 0; k < 3; ++k) {
      frame->poseMatrix.m[k][k] = c.diagonal[k];
    }
    if (c.turnAboutZ != 0) {  // (x, y) -> (-y, x)
      Matrix turn{};
      turn.m[0][1] = 1;
      turn.m[1][0] = -1;
      turn.m[2][2] = turn.m[3][3] = 1;
      frame->poseMatrix = MatrixMultiply(frame->poseMatrix, turn);
    }
    scene.rootFrame.AddChildFrame(frame);
    auto mesh = Quad({-1, -1});
    mesh->numFaceNormals = 2;
    for (stXFace& face : std::span(mesh->faces.get(), 2)) {
      for (Vector3& normal : face.normal) {
        normal = c.normal;
      }
    }
    frame->AddMesh(mesh.release());
    RecordingDevice device;
    DrawFrameTree(&device, scene, &scene.rootFrame, DrawToggles{});
    const std::vector<float>& drawn = device.Calls().back().vertices[0];
    EXPECT_NEAR(c.expected.x, drawn[3], 1e-6f) << c.name;
    EXPECT_NEAR(c.expected.y, drawn[4], 1e-6f) << c.name;
    EXPECT_NEAR(c.expected.z, drawn[5], 1e-6f) << c.name;
  }
}

// What a draw keeps from frame to frame is made when the tables are built. A mesh changed since is drawn
// as it is now, never from what was kept for it; and the frames after the first give the same calls.
TEST(SceneDrawing, DrawsAMeshChangedSinceTheTablesAsItIsNow) {
  stXFile scene;
  auto* bone = new stXFrame;
  SetName(bone->name, "Bone");
  bone->poseMatrix.m[3][1] = 5.0f;
  scene.rootFrame.AddChildFrame(bone);
  auto mesh = Quad({-1, -1});
  mesh->AddSkinWeights(WholeWeight("Bone", 3));
  stXMesh* drawn = mesh.get();
  scene.rootFrame.AddMesh(mesh.release());
  DrawTables tables;
  tables.Build(scene);
  DrawScratch scratch;
  RecordingDevice device;
  for (int frame = 0; frame < 2; ++frame) {
    device.ClearCalls();
    DrawFrameTree(&device, tables, &scene.rootFrame, DrawToggles{}, scratch);
    EXPECT_EQ("D3DPT_TRIANGLELIST(4), 0, 4, 2, D3DFMT_INDEX32(102), stride 148",
              device.Calls().back().arguments);
    EXPECT_EQ(6.0f, device.Calls().back().vertices[3][1]) << "vertex 3 follows its bone";
  }
  drawn->numVertices = 3;  // a vertex fewer: the skin record and a face now name one outside the mesh
  device.ClearCalls();
  DrawFrameTree(&device, tables, &scene.rootFrame, DrawToggles{}, scratch);
  EXPECT_EQ(0, Count(device, "DrawIndexedPrimitiveUP"));
}

// A skin record that names a vertex outside the mesh ends the mesh's draw for the frame: the bones of the
// records before it and its own are drawn (B toggle), later ones and the triangles are not.
TEST(SceneDrawing, StopsAtTheFirstSkinRecordThatDoesNotFitTheMesh) {
  stXFile scene;
  for (const char* name : {"A", "B", "C"}) {
    auto* bone = new stXFrame;
    SetName(bone->name, name);
    scene.rootFrame.AddChildFrame(bone);
  }
  auto mesh = Quad({-1, -1});
  for (const char* name : {"A", "Missing", "B", "C"}) {
    mesh->AddSkinWeights(
        WholeWeight(name, std::string_view(name) == "B" ? 4 : 0));  // B's is outside the mesh
  }
  scene.rootFrame.AddMesh(mesh.release());
  RecordingDevice device;
  DrawToggles toggles;
  toggles.showBones = true;
  DrawFrameTree(&device, scene, &scene.rootFrame, toggles);
  EXPECT_EQ(0, Count(device, "DrawIndexedPrimitiveUP"));
  EXPECT_EQ(6, Count(device, "DrawPrimitiveUP")) << "the axis markers of A and B, three lines each";
}

// A mesh with a corner outside it and a skin record that does not fit: without normals the drawing meets the
// skin first (the bones are drawn, the normal overlay not), with normals the corners (neither is drawn); the
// answer the load's check words names the fault the drawing meets.
TEST(SceneDrawing, MeetsTheSkinBeforeTheCornersOnlyWithoutNormals) {
  for (const bool normals : {false, true}) {
    stXFile scene;
    auto* bone = new stXFrame;
    SetName(bone->name, "A");
    scene.rootFrame.AddChildFrame(bone);
    auto mesh = Quad({-1, -1});
    mesh->numFaceNormals = normals ? 2 : 0;
    mesh->faces[1].vertexIndex[2] = 7;
    mesh->AddSkinWeights(WholeWeight("A", 9));
    const stXMesh* drawn = mesh.get();
    scene.rootFrame.AddMesh(mesh.release());
    SceneLookup lookup;
    lookup.Build(scene);
    EXPECT_EQ(normals ? MeshFault::FaceVertexOutside : MeshFault::SkinVertexOutside,
              WhetherMeshIsDrawn(*drawn, lookup).fault);
    RecordingDevice device;
    DrawToggles toggles;
    toggles.showBones = true;
    toggles.showNormals = true;
    DrawFrameTree(&device, scene, &scene.rootFrame, toggles);
    EXPECT_EQ(0, Count(device, "DrawIndexedPrimitiveUP")) << normals;
    EXPECT_EQ(normals ? 0 : 3, Count(device, "DrawPrimitiveUP")) << "the marker of A alone, " << normals;
  }
}

TEST(SceneDrawing, SkipsMeshesWhoseRecordsDisagree) {
  RecordingDevice device;
  const DrawToggles toggles;
  {
    stXFile scene;  // vertices but no faces: nothing at all
    auto mesh = Quad({});
    scene.rootFrame.AddMesh(mesh.release());
    DrawFrameTree(&device, scene, &scene.rootFrame, toggles);
    EXPECT_TRUE(device.Calls().empty());
  }
  {
    stXFile scene;  // a face material number without a material
    scene.AddMaterial();
    scene.rootFrame.AddMesh(Quad({0, 1}).release());
    DrawFrameTree(&device, scene, &scene.rootFrame, toggles);
    EXPECT_EQ(1, Count(device, "DrawIndexedPrimitiveUP")) << "the run drawn before the bad number";
  }
  device.ClearCalls();
  {
    stXFile scene;  // texture coordinates for another number of vertices
    auto mesh = Quad({-1, -1});
    mesh->numTexCoords = 3;
    mesh->texCoords = std::make_unique<Vector2[]>(3);
    scene.rootFrame.AddMesh(mesh.release());
    DrawFrameTree(&device, scene, &scene.rootFrame, toggles);
    EXPECT_EQ(0, Count(device, "DrawIndexedPrimitiveUP"));
  }
}

// A face with a corner whose position is not finite is left out: its three indexes name one finite vertex,
// so it covers no pixel, and the calls and their counts stay those of the mesh.
TEST(SceneDrawing, LeavesOutTheFacesOfAVertexThatIsNotFinite) {
  stXFile scene;
  auto mesh = Quad({-1, -1, -1});
  mesh->faces[2] = stXFace{-1, {1, 2, 3}, {}};  // a face without the vertex that goes
  mesh->vertices[0] = {std::nanf(""), 0.0f, 0.0f};
  const stXMesh* drawn = mesh.get();
  scene.rootFrame.AddMesh(mesh.release());
  DrawTables tables;
  tables.Build(scene);
  const MeshDrawCache* cache = tables.FindMeshCache(*drawn);
  ASSERT_NE(nullptr, cache);
  EXPECT_EQ((std::vector<uint32_t>{1, 1, 1, 1, 1, 1, 1, 2, 3}), cache->indices);
  RecordingDevice device;
  DrawScratch scratch;
  DrawFrameTree(&device, tables, &scene.rootFrame, DrawToggles{}, scratch);
  EXPECT_EQ("D3DPT_TRIANGLELIST(4), 0, 4, 3, D3DFMT_INDEX32(102), stride 148",
            device.Calls().back().arguments);
}

}  // namespace
}  // namespace quelvar
