/*
 * Draws plain coloured lines and sets the device's lights. The line functions change device states
 * and do not put them back, so a caller sets its own states afterwards. The studio setup uses
 * lights 0 and 1, and LeaveStudioLight must follow it before drawing with SetupLight's single
 * light.
 */
#include "render/lines_and_light.h"

#include "platform/matrix_math.h"

namespace quelvar {

void DrawLine(Device* device, const Vector3& from, const Vector3& to, uint32_t color) {
  if (device == nullptr) {
    return;
  }
  // The end points are already in world space, so a world matrix left from earlier must not move
  // them.
  device->SetTransform(D3DTS_WORLD, Matrix::Identity());
  // Selecting the diffuse argument alone shows the line's colour unmixed with a texture.
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  const LineVertex vertices[2] = {{from, color}, {to, color}};
  device->SetRenderState(D3DRS_LIGHTING, 0);
  device->SetTexture(0, nullptr);
  device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
  device->DrawPrimitiveUP(D3DPT_LINELIST, 1, vertices, sizeof(LineVertex));
}

void DrawAxisMarker(Device* device, const Vector3& center, float halfLength, uint32_t color) {
  const float h = halfLength;
  DrawLine(device, {center.x - h, center.y, center.z}, {center.x + h, center.y, center.z}, color);
  DrawLine(device, {center.x, center.y - h, center.z}, {center.x, center.y + h, center.z}, color);
  DrawLine(device, {center.x, center.y, center.z - h}, {center.x, center.y, center.z + h}, color);
}

void SetupLight(Device* device) {
  if (device == nullptr) {
    return;
  }
  Light light;
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Diffuse = {1.0f, 1.0f, 1.0f, 0.0f};
  light.Ambient = {0.5f, 0.5f, 0.5f, 0.0f};
  light.Position = {0.0f, 0.0f, -500.0f};
  light.Direction = {0.0f, 0.2f, 1.0f};  // the device normalises it
  light.Range = 5000.0f;
  light.Attenuation0 = 0.1f;
  device->SetLight(0, light);
  device->LightEnable(0, true);
  device->SetRenderState(D3DRS_LIGHTING, 1);
  // This adds 100/255, about 0.39, to the light's own 0.5 ambient.
  device->SetRenderState(D3DRS_AMBIENT, 0xFF646464);
}

void SetupStudioLight(Device* device, const Vector3& viewDirection, const Vector3& up) {
  if (device == nullptr) {
    return;
  }
  Light key;
  key.Type = D3DLIGHT_DIRECTIONAL;
  key.Diffuse = {0.65f, 0.65f, 0.65f, 0.0f};
  key.Specular = {0.35f, 0.35f, 0.35f, 0.0f};
  key.Direction = Vec3Normalize(viewDirection);
  device->SetLight(0, key);
  device->LightEnable(0, true);
  Light fill;
  fill.Type = D3DLIGHT_DIRECTIONAL;
  fill.Diffuse = {0.25f, 0.25f, 0.25f, 0.0f};
  // Mostly downwards, leaning along the view: a view of (0, 0, 1) with up (0, 1, 0) gives (0, -1,
  // 0.3) before normalising.
  fill.Direction = Vec3Normalize(
      {key.Direction.x * 0.3f - up.x, key.Direction.y * 0.3f - up.y, key.Direction.z * 0.3f - up.z});
  device->SetLight(1, fill);
  device->LightEnable(1, true);
  device->SetRenderState(D3DRS_LIGHTING, 1);
  // 0x1A is about 0.1, so key, fill and ambient (0.65 + 0.25 + 0.1) add up to about full light at
  // most.
  device->SetRenderState(D3DRS_AMBIENT, 0xFF1A1A1A);
}

void LeaveStudioLight(Device* device) {
  if (device == nullptr) {
    return;
  }
  // Light 0 stays on, since SetupLight overwrites it. The two states below are those
  // SetStudioMeshStates turns on.
  device->LightEnable(1, false);
  device->SetRenderState(D3DRS_SPECULARENABLE, 0);
  device->SetRenderState(QRS_TWOSIDEDLIGHTING, 0);
}

}  // namespace quelvar
