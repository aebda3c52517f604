#include "engine/core/math.h"

#include <cmath>

namespace eng {

Quat eulerDegrees(Vec3 d) {
  const Vec3 r = glm::radians(d);
  const Quat qx = glm::angleAxis(r.x, Vec3(1, 0, 0));
  const Quat qy = glm::angleAxis(r.y, Vec3(0, 1, 0));
  const Quat qz = glm::angleAxis(r.z, Vec3(0, 0, 1));
  // z first, then x, then y, all about the parent's axes.
  return qy * qx * qz;
}

Vec3 toEulerDegrees(const Quat& qIn) {
  const Quat q = glm::normalize(qIn);
  // Inverse of qy * qx * qz: read the rotation matrix m = Ry Rx Rz.
  const glm::mat3 m = glm::mat3_cast(q);
  // Column-major: m[col][row].
  const float sx = -m[2][1];  // row 1, col 2
  float x, y, z;
  if (std::fabs(sx) < 0.9999f) {
    x = std::asin(sx);
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {
    // Gimbal lock: put everything in y.
    x = sx > 0 ? glm::half_pi<float>() : -glm::half_pi<float>();
    y = std::atan2(-m[0][2], m[0][0]);
    z = 0.0f;
  }
  Vec3 e = glm::degrees(Vec3(x, y, z));
  for (int i = 0; i < 3; ++i) {
    e[i] = std::fmod(e[i], 360.0f);
    if (e[i] < 0) e[i] += 360.0f;
    if (e[i] >= 359.9995f) e[i] = 0.0f;
  }
  return e;
}

Quat angleAxis(float degrees, Vec3 axis) {
  return glm::angleAxis(glm::radians(degrees), glm::normalize(axis));
}

Quat lookRotation(Vec3 forward, Vec3 up) {
  if (glm::length(forward) < 1e-6f) return quatIdentity();
  const Vec3 f = glm::normalize(forward);
  Vec3 r = glm::cross(up, f);
  if (glm::length(r) < 1e-6f) r = glm::cross(Vec3(1, 0, 0), f);
  if (glm::length(r) < 1e-6f) r = glm::cross(Vec3(0, 0, 1), f);
  r = glm::normalize(r);
  const Vec3 u = glm::cross(f, r);
  glm::mat3 m(r, u, f);  // columns: x, y, z axes
  return glm::normalize(glm::quat_cast(m));
}

}  // namespace eng
