/*
 * Turns a camera's fields and transform into a pixel viewport, view and projection matrices, and
 * conversions between world and screen points. Nothing is cached, so a changed field or a resized
 * screen counts at the next call. The viewport gives the aspect, the aspect gives the drawn field
 * of view, and projecting and unprojecting both read these, which keeps the two directions in
 * agreement.
 */
#include "engine/render/camera.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/world.h"
#include "engine/render/renderer.h"

namespace eng {

PixelRect Camera::pixelRect() const {
  Vec2 size = (targetTexture && targetTexture->width > 0 && targetTexture->height > 0)
                  ? Vec2(static_cast<float>(targetTexture->width),
                         static_cast<float>(targetTexture->height))
                  : screenSize(world());
  return {rect.x * size.x, rect.y * size.y, rect.z * size.x, rect.w * size.y};
}

float Camera::aspect() const {
  const PixelRect r = pixelRect();
  return r.height > 0.0f ? r.width / r.height : 1.0f;
}

float Camera::drawnFieldOfView() const {
  const float a = aspect();
  if (fitAspect <= 0.0f || a <= 0.0f || a >= fitAspect) return fieldOfView;
  // Visible height grows with the tangent of the half angle, so scaling the tangent by fitAspect /
  // a keeps the width. At 60 degrees, fitAspect 1.6 and aspect 0.8, tan 30 = 0.577 doubles to
  // 1.155, giving about 98 degrees.
  const float halfTan = std::tan(glm::radians(fieldOfView) * 0.5f) * fitAspect / a;
  return glm::degrees(2.0f * std::atan(halfTan));
}

Mat4 Camera::viewMatrix() const {
  // Camera space keeps the transform's axes (x right, y up, z forward) and drops scale.
  const Mat4 camToWorld =
      glm::translate(Mat4(1.0f), transform().position()) * glm::mat4_cast(transform().rotation());
  return glm::inverse(camToWorld);
}

Mat4 Camera::projectionMatrix() const {
  // A near plane of 0 would flatten all perspective depth to one value, and far equal to near
  // would divide by zero.
  const float n = std::max(nearClipPlane, 1e-4f);
  const float f = std::max(farClipPlane, n + 1e-3f);
  if (orthographic) {
    const float h = orthographicSize, w = orthographicSize * aspect();
    return glm::orthoLH_NO(-w, w, -h, h, n, f);
  }
  return glm::perspectiveLH_NO(glm::radians(drawnFieldOfView()), aspect(), n, f);
}

Vec3 Camera::worldToScreenPoint(Vec3 world) const {
  const Vec4 v = viewMatrix() * Vec4(world, 1.0f);
  const Vec4 clip = projectionMatrix() * v;
  // In perspective, w is 0 for a point level with the camera. Points behind it keep their negative
  // w, so their x and y come out mirrored; the negative z returned tells them apart.
  const float w = std::fabs(clip.w) < 1e-12f ? 1e-12f : clip.w;
  const Vec2 ndc = Vec2(clip) / w;
  const PixelRect r = pixelRect();
  return {r.x + (ndc.x * 0.5f + 0.5f) * r.width, r.y + (0.5f - ndc.y * 0.5f) * r.height, v.z};
}

Vec3 Camera::screenToWorldPoint(Vec3 screen) const {
  const PixelRect r = pixelRect();
  const float nx = r.width > 0 ? (screen.x - r.x) / r.width * 2.0f - 1.0f : 0.0f;
  const float ny = r.height > 0 ? 1.0f - (screen.y - r.y) / r.height * 2.0f : 0.0f;
  const float z = screen.z;
  Vec3 local;
  if (orthographic) {
    local = {nx * orthographicSize * aspect(), ny * orthographicSize, z};
  } else {
    const float t = std::tan(glm::radians(drawnFieldOfView()) * 0.5f);
    local = {nx * z * t * aspect(), ny * z * t, z};
  }
  return transform().position() + transform().rotation() * local;
}

CameraRay Camera::screenPointToRay(Vec2 screen) const {
  // Two depths on the same pixel give the direction for both projections: perspective rays fan
  // out, orthographic ones stay parallel.
  const Vec3 a = screenToWorldPoint(Vec3(screen, nearClipPlane));
  const Vec3 b = screenToWorldPoint(Vec3(screen, nearClipPlane + 1.0f));
  return {a, glm::normalize(b - a)};
}

Camera* Camera::main(const World& world) {
  return world.findActive<Camera>(
      [](const Camera& c) { return c.object().compareTag("MainCamera"); });
}

void Camera::reflect(FieldVisitor& v) {
  field(v, "fieldOfView", fieldOfView);
  field(v, "fitAspect", fitAspect);
  field(v, "nearClipPlane", nearClipPlane);
  field(v, "farClipPlane", farClipPlane);
  field(v, "orthographic", orthographic);
  field(v, "orthographicSize", orthographicSize);
  field(v, "clearFlags", clearFlags);
  field(v, "backgroundColor", backgroundColor);
  field(v, "depth", depth);
  // The mask is visited as an int with the same bits, so all layers shows as -1.
  int mask = static_cast<int>(cullingMask);
  field(v, "cullingMask", mask);
  cullingMask = static_cast<uint32_t>(mask);
  field(v, "targetTexture", targetTexture);
  field(v, "rect", rect);
}

void Light::reflect(FieldVisitor& v) {
  field(v, "type", type);
  field(v, "color", color);
  field(v, "intensity", intensity);
}

}  // namespace eng
