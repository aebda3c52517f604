// CPU meshes and the procedural builders the low-poly look is made of.
//
// A Mesh is plain data: vertex arrays of equal length, triangle indices, and
// optional submeshes (one material each). The GL renderer uploads it on first use
// and again whenever `version` changes. Builders produce flat-shaded meshes (each
// triangle has its own three vertices and a face normal), which is what gives the
// faceted look; use flatShaded() on any mesh built by hand.
//
// Winding: a triangle's front face is the side its normal cross(b - a, c - a)
// points to. Builders and the renderers both follow this.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"

namespace eng {

/// Axis-aligned box; empty (min > max) when default-constructed.
struct Bounds {
  Vec3 min{1e30f};
  Vec3 max{-1e30f};
  bool empty() const { return min.x > max.x; }
  Vec3 center() const { return (min + max) * 0.5f; }
  Vec3 size() const { return empty() ? Vec3(0.0f) : max - min; }
  void encapsulate(Vec3 p) {
    min = glm::min(min, p);
    max = glm::max(max, p);
  }
  /// The bounds of this box after a transform (the box of its eight moved corners).
  Bounds transformed(const Mat4& m) const;
};

/// A range of `indices` drawn with one material.
struct Submesh {
  uint32_t firstIndex = 0;
  uint32_t indexCount = 0;
};

class Mesh {
 public:
  Mesh();
  Mesh(const Mesh& other);
  Mesh& operator=(const Mesh& other);

  std::string name;
  std::vector<Vec3> positions;
  std::vector<Vec3> normals;  // same length as positions (or empty: computed flat on upload)
  std::vector<Vec2> uvs;      // same length or empty
  std::vector<Color> colors;  // same length or empty (white)
  std::vector<uint32_t> indices;
  /// Empty: the whole index list is one submesh.
  std::vector<Submesh> submeshes;
  /// Bump after editing the arrays so GPU copies refresh.
  uint64_t version = 1;

  /// Unique for the life of the process; GPU caches key on it (never on the address).
  uint64_t id() const { return id_; }
  size_t vertexCount() const { return positions.size(); }
  size_t triangleCount() const { return indices.size() / 3; }
  /// At least one.
  size_t submeshCount() const { return submeshes.empty() ? 1 : submeshes.size(); }
  Submesh submesh(size_t i) const;
  /// The box of the positions; kept until `version` changes (or the positions are
  /// resized), so bump the version after moving vertices.
  Bounds bounds() const;

  /// Fills missing normals, uvs and colours so every array has vertexCount entries.
  void completeAttributes();
  /// Recomputes per-face normals in place; vertices shared by several triangles
  /// are split so every triangle is flat.
  void makeFlat();
  /// Sets every vertex colour.
  void setColor(Color c);

 private:
  uint64_t id_;
  mutable uint64_t boundsVersion_ = 0;  // 0: not computed
  mutable size_t boundsCount_ = 0;
  mutable Bounds bounds_;
};

/// A flat-shaded copy of any mesh.
Mesh flatShaded(const Mesh& m);

// ---- Builders. All are centred on the origin, white, flat-shaded. ------------
// Counts are clamped to the ranges below: past them a mesh only grows (128 segments
// are already smooth at any size on screen), and a huge count would take gigabytes.

/// Segments around the axis of spheres, capsules and cylinders.
inline constexpr int kMinMeshSegments = 3;
inline constexpr int kMaxMeshSegments = 128;
/// Rings of a sphere from pole to pole, and of each capsule cap.
inline constexpr int kMinMeshRings = 2;
inline constexpr int kMaxMeshRings = 128;
/// Cells along each side of a plane.
inline constexpr int kMaxPlaneCells = 256;

/// A box of `size` (full extents).
Mesh makeBox(Vec3 size = Vec3(1.0f));
/// A UV sphere; `segments` around y, `rings` from pole to pole.
Mesh makeSphere(float radius = 0.5f, int segments = 12, int rings = 8);
/// A capsule along y; `height` is the full height including both caps (at least 2 * radius).
Mesh makeCapsule(float radius = 0.5f, float height = 2.0f, int segments = 12, int capRings = 3);
/// A cylinder along y, capped.
Mesh makeCylinder(float radius = 0.5f, float height = 2.0f, int segments = 12);
/// A plane in x-z facing +y, split into cells x cells squares.
Mesh makePlane(Vec2 size = Vec2(10.0f), int cells = 1);
/// A quad in x-y facing -z (towards a camera that looks along +z), uv (0,0) bottom-left.
Mesh makeQuad(Vec2 size = Vec2(1.0f));

/// Appends `src` moved by `transform` (normals follow) to `dst`. With `asSubmesh`
/// the appended triangles become a new submesh (drawn with their own material);
/// otherwise they join dst's last submesh.
void appendMesh(Mesh& dst, const Mesh& src, const Mat4& transform = Mat4(1.0f),
                bool asSubmesh = false);
/// A copy of `m` moved by `transform`.
Mesh transformed(const Mesh& m, const Mat4& transform);
/// Placement matrix from position, rotation and scale.
Mat4 trs(Vec3 position, Quat rotation = quatIdentity(), Vec3 scale = Vec3(1.0f));

/// Meshes by name, shared. The built-in shapes "Cube", "Sphere", "Capsule",
/// "Cylinder", "Plane" and "Quad" are always there (unit sized like their builders'
/// defaults). Thread-safe.
class MeshRegistry {
 public:
  /// The process-wide registry.
  static MeshRegistry& global();

  MeshRegistry();
  /// Adds or replaces under `name` (also sets mesh->name when it is empty).
  void add(const std::string& name, std::shared_ptr<Mesh> mesh);
  /// nullptr when the name is unknown.
  std::shared_ptr<Mesh> find(std::string_view name) const;
  bool contains(std::string_view name) const { return find(name) != nullptr; }
  void remove(std::string_view name);
  std::vector<std::string> names() const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::shared_ptr<Mesh>, std::less<>> meshes_;
};

}  // namespace eng
