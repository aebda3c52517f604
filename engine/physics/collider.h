// Colliders: the shapes physics sees, and the surface material they share.
//
// A collider belongs to the nearest Rigidbody on its object or an ancestor (a
// compound body); without one it is static. Shapes scale with the transform's lossy
// scale. A disabled collider (or one on an inactive object) is out of the world; its
// touching pairs end with an exit event. Fields may be changed at any time; physics
// notices at the next step and rebuilds what depends on them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/reflect.h"

namespace eng {

class Rigidbody;
class Physics;

namespace detail {
struct ColliderState;
struct PhysicsImpl;
}  // namespace detail

/// Surface material. Two touching colliders use the average of their values.
struct PhysicMaterial {
  std::string name;
  /// Friction coefficient, 0 (ice) and up.
  float friction = 0.6f;
  /// Restitution 0..1: 0 no bounce, 1 keeps all speed.
  float bounciness = 0.0f;
};

/// The shape families physics builds.
enum class ShapeKind { Box, Sphere, Capsule, ConvexHull };

class Collider : public Component {
 public:
  Collider() = default;
  /// Copies the designer fields; the copy joins the world on its own.
  Collider(const Collider& other);
  ~Collider() override;

  /// A trigger reports overlaps (onTrigger*) and never pushes anything.
  bool isTrigger = false;
  /// Null: the default material (friction 0.6, no bounce).
  std::shared_ptr<PhysicMaterial> material;
  /// Offset of the shape in the object's local space (scaled with it).
  Vec3 center{0.0f};

  /// The body this collider is part of (nearest Rigidbody on this object or an
  /// ancestor), or nullptr for a static collider.
  Rigidbody* attachedRigidbody() const;
  /// World-space bounds of the shape as physics last built it (zero when not in the world).
  void bounds(Vec3& min, Vec3& max) const;

  virtual ShapeKind shapeKind() const = 0;

  void reflect(FieldVisitor& v) override;
  void onEnable() override;
  void onDisable() override;

 protected:
  friend class Physics;
  friend struct detail::PhysicsImpl;
  detail::ColliderState* state_ = nullptr;  // owned by Physics while registered
};

/// A box of `size` (full edge lengths, local units) around `center`.
class BoxCollider : public Collider {
  ENG_COMPONENT(BoxCollider)
 public:
  Vec3 size{1.0f};
  ShapeKind shapeKind() const override { return ShapeKind::Box; }
  void reflect(FieldVisitor& v) override;
};

class SphereCollider : public Collider {
  ENG_COMPONENT(SphereCollider)
 public:
  /// Local units; scaled by the largest axis of the lossy scale.
  float radius = 0.5f;
  ShapeKind shapeKind() const override { return ShapeKind::Sphere; }
  void reflect(FieldVisitor& v) override;
};

class CapsuleCollider : public Collider {
  ENG_COMPONENT(CapsuleCollider)
 public:
  float radius = 0.5f;
  /// Total length including both caps, local units; never less than 2 * radius.
  float height = 2.0f;
  /// Long axis: 0 x, 1 y, 2 z.
  int direction = 1;
  ShapeKind shapeKind() const override { return ShapeKind::Capsule; }
  void reflect(FieldVisitor& v) override;
};

/// The convex hull of `points` (local space), e.g. a render mesh's vertices.
class MeshCollider : public Collider {
  ENG_COMPONENT(MeshCollider)
 public:
  std::vector<Vec3> points;
  ShapeKind shapeKind() const override { return ShapeKind::ConvexHull; }
  void reflect(FieldVisitor& v) override;
};

}  // namespace eng
