// The engine's math vocabulary: GLM vectors and quaternions, colours as vec4.
// Angles in the engine API are degrees unless a name says radians.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/quaternion.hpp>

namespace eng {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;
/// Linear 0..1 components, r g b a.
using Color = glm::vec4;

inline Quat quatIdentity() {
  return Quat(1.0f, 0.0f, 0.0f, 0.0f);
}

/// Rotation from Euler angles in degrees, applied z, then x, then y (the usual game-engine order).
Quat eulerDegrees(Vec3 degrees);
inline Quat eulerDegrees(float x, float y, float z) {
  return eulerDegrees(Vec3(x, y, z));
}
/// Euler angles in degrees (each 0..360) of a rotation, the inverse of eulerDegrees.
Vec3 toEulerDegrees(const Quat& q);
/// Rotation of `degrees` about `axis`.
Quat angleAxis(float degrees, Vec3 axis);
/// Rotation whose forward (+z) looks along `forward` with `up` as up.
Quat lookRotation(Vec3 forward, Vec3 up = Vec3(0, 1, 0));

}  // namespace eng
