/*
 * Builds triangle meshes for the basic shapes and edits, merges and measures them. The builders
 * pass their corners through addQuad() to addTriangle(), which gives each triangle its own three
 * vertices and settles the winding; round shapes get there by spinning a profile in revolve().
 * Indices and submesh ranges refer to positions in the arrays, so the editing methods keep
 * triangle order. Edits that change the mesh raise its version, which also makes the cached bounds
 * stale. The registry fills itself with the built-in shapes when constructed.
 */
#include "engine/render/mesh.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>

#include <glm/gtc/matrix_transform.hpp>

namespace eng {

namespace {

// Constructors take ids from here, copies included, so two meshes never share one. Atomic because
// meshes may be made on several threads.
std::atomic<uint64_t> gNextMeshId{1};

constexpr float kPi = 3.14159265358979f;

// Appends one flat triangle whose front faces `outward` (the winding is swapped
// when it does not), skipping slivers such as the ones that meet at a pole.
void addTriangle(Mesh& m, Vec3 a, Vec3 b, Vec3 c, Vec2 ua, Vec2 ub, Vec2 uc, Vec3 outward) {
  Vec3 n = glm::cross(b - a, c - a);
  const float len = glm::length(n);
  // The cross product's length is twice the triangle's area; stopping here also avoids dividing by
  // zero below.
  if (len < 1e-9f) return;
  n /= len;
  // Just the sign matters, so `outward` need not be unit length. The uvs swap along with the
  // corners to keep the texture in place.
  if (glm::dot(n, outward) < 0.0f) {
    std::swap(b, c);
    std::swap(ub, uc);
    n = -n;
  }
  const auto base = static_cast<uint32_t>(m.positions.size());
  m.positions.insert(m.positions.end(), {a, b, c});
  m.normals.insert(m.normals.end(), {n, n, n});
  m.uvs.insert(m.uvs.end(), {ua, ub, uc});
  m.colors.insert(m.colors.end(), 3, Color(1.0f));
  m.indices.insert(m.indices.end(), {base, base + 1, base + 2});
}

// Splits the quad along a-c and asks `outward` at each half's centroid, so callers may give the
// corners in either winding.
void addQuad(Mesh& m, Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec2 ua, Vec2 ub, Vec2 uc, Vec2 ud,
             const std::function<Vec3(Vec3)>& outward) {
  addTriangle(m, a, b, c, ua, ub, uc, outward((a + b + c) / 3.0f));
  addTriangle(m, a, c, d, ua, uc, ud, outward((a + c + d) / 3.0f));
}

struct ProfilePoint {
  float radius;
  float y;
};

// Spins a profile (top to bottom) around y. `outward` gives the facing of a point.
Mesh revolve(const std::vector<ProfilePoint>& profile, int segments,
             const std::function<Vec3(Vec3)>& outward) {
  Mesh m;
  segments = std::clamp(segments, kMinMeshSegments, kMaxMeshSegments);
  auto at = [&](size_t i, int j) {
    // The modulo brings the last column back to angle 0 exactly, closing the seam without a
    // rounding gap. With 12 segments, j + 1 = 12 reuses column 0's position while u1 still reaches
    // 1.
    const float a = 2.0f * kPi * static_cast<float>(j % segments) / static_cast<float>(segments);
    return Vec3(profile[i].radius * std::cos(a), profile[i].y, profile[i].radius * std::sin(a));
  };
  const auto rows = static_cast<float>(profile.size() - 1);
  for (size_t i = 0; i + 1 < profile.size(); ++i) {
    for (int j = 0; j < segments; ++j) {
      const float u0 = static_cast<float>(j) / static_cast<float>(segments);
      const float u1 = static_cast<float>(j + 1) / static_cast<float>(segments);
      // v falls evenly per profile point, not by distance: a cylinder's four points get 1, 2/3,
      // 1/3 and 0.
      const float v0 = 1.0f - static_cast<float>(i) / rows;
      const float v1 = 1.0f - static_cast<float>(i + 1) / rows;
      addQuad(m, at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1), {u0, v0}, {u0, v1},
              {u1, v1}, {u1, v0}, outward);
    }
  }
  m.name = "revolved";
  return m;
}

}  // namespace

Bounds Bounds::transformed(const Mat4& m) const {
  Bounds out;
  // Without this the 1e30 sentinels of an empty box would be transformed into a huge real one.
  if (empty()) return out;
  for (int i = 0; i < 8; ++i) {
    // The bits of i choose min or max per axis: i = 5 gives max.x, min.y, max.z.
    const Vec3 c((i & 1) ? max.x : min.x, (i & 2) ? max.y : min.y, (i & 4) ? max.z : min.z);
    out.encapsulate(Vec3(m * Vec4(c, 1.0f)));
  }
  return out;
}

Mesh::Mesh() : id_(gNextMeshId++) {}
// The copy gets its own id and starts with no cached bounds.
Mesh::Mesh(const Mesh& o)
    : name(o.name),
      positions(o.positions),
      normals(o.normals),
      uvs(o.uvs),
      colors(o.colors),
      indices(o.indices),
      submeshes(o.submeshes),
      version(o.version),
      id_(gNextMeshId++) {}
Mesh& Mesh::operator=(const Mesh& o) {
  if (this != &o) {
    name = o.name;
    positions = o.positions;
    normals = o.normals;
    uvs = o.uvs;
    colors = o.colors;
    indices = o.indices;
    submeshes = o.submeshes;
    // The id stays, so the version must move on from this mesh's own value for caches keyed on the
    // id to notice the new content.
    ++version;
  }
  return *this;
}

Submesh Mesh::submesh(size_t i) const {
  if (submeshes.empty()) return {0, static_cast<uint32_t>(indices.size())};
  // An index past the end yields an empty range. With no submeshes, the line above returns the
  // whole list whatever i is.
  return i < submeshes.size() ? submeshes[i] : Submesh{};
}

Bounds Mesh::bounds() const {
  // The count check catches vertices added or removed without a version bump; moved vertices need
  // the bump.
  if (boundsVersion_ != 0 && boundsVersion_ == version && boundsCount_ == positions.size())
    return bounds_;
  Bounds b;
  for (const Vec3& p : positions) b.encapsulate(p);
  bounds_ = b;
  boundsVersion_ = version;
  boundsCount_ = positions.size();
  return b;
}

void Mesh::completeAttributes() {
  const size_t n = positions.size();
  // A length mismatch discards all normals and rebuilds them, whereas uvs and colours below keep
  // their existing entries and are cut or padded.
  if (normals.size() != n) {
    normals.assign(n, Vec3(0.0f));
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
      const Vec3 a = positions[indices[t]], b = positions[indices[t + 1]],
                 c = positions[indices[t + 2]];
      const Vec3 fn = glm::cross(b - a, c - a);
      // The cross product is added unnormalised, so larger triangles weigh more in a shared
      // vertex's normal.
      for (int k = 0; k < 3; ++k) normals[indices[t + k]] += fn;
    }
    for (Vec3& nn : normals) {
      const float len = glm::length(nn);
      // Vertices in no triangle, or whose face normals cancel out, get straight up instead of a
      // division by zero.
      nn = len > 1e-12f ? nn / len : Vec3(0, 1, 0);
    }
  }
  if (uvs.size() != n) uvs.resize(n, Vec2(0.0f));
  if (colors.size() != n) colors.resize(n, Color(1.0f));
}

void Mesh::makeFlat() {
  // Needed first: the loop reads normals, uvs and colours by vertex index.
  completeAttributes();
  Mesh out;
  out.positions.reserve(indices.size());
  for (size_t t = 0; t + 2 < indices.size(); t += 3) {
    const uint32_t i0 = indices[t], i1 = indices[t + 1], i2 = indices[t + 2];
    Vec3 n = glm::cross(positions[i1] - positions[i0], positions[i2] - positions[i0]);
    const float len = glm::length(n);
    // A triangle without area keeps its first corner's old normal. It is not dropped, since that
    // would shift the submesh ranges.
    n = len > 1e-12f ? n / len : normals[i0];
    for (uint32_t i : {i0, i1, i2}) {
      out.indices.push_back(static_cast<uint32_t>(out.positions.size()));
      out.positions.push_back(positions[i]);
      out.normals.push_back(n);
      out.uvs.push_back(uvs[i]);
      out.colors.push_back(colors[i]);
    }
  }
  // Index ranges keep their meaning: triangles stay in order, one index per corner.
  positions = std::move(out.positions);
  normals = std::move(out.normals);
  uvs = std::move(out.uvs);
  colors = std::move(out.colors);
  indices = std::move(out.indices);
  ++version;
}

void Mesh::setColor(Color c) {
  colors.assign(positions.size(), c);
  ++version;
}

Mesh flatShaded(const Mesh& m) {
  Mesh out = m;
  out.makeFlat();
  return out;
}

Mesh makeBox(Vec3 size) {
  Mesh m;
  const Vec3 h = size * 0.5f;
  // Each face: its normal and two in-plane axes.
  const Vec3 axes[6][3] = {{{1, 0, 0}, {0, 0, 1}, {0, 1, 0}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
                           {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
                           {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}}};
  for (const auto& f : axes) {
    const Vec3 n = f[0], u = f[1], v = f[2];
    // For size (2, 4, 6) the +x face has centre (1, 0, 0), du (0, 0, 3) and dv (0, 2, 0).
    const Vec3 c = n * h, du = u * h, dv = v * h;
    addQuad(m, c - du - dv, c + du - dv, c + du + dv, c - du + dv, {0, 0}, {1, 0}, {1, 1}, {0, 1},
            [n](Vec3) { return n; });
  }
  m.name = "Cube";
  return m;
}

Mesh makeSphere(float radius, int segments, int rings) {
  rings = std::clamp(rings, kMinMeshRings, kMaxMeshRings);
  std::vector<ProfilePoint> profile;
  for (int i = 0; i <= rings; ++i) {
    const float a = kPi * static_cast<float>(i) / static_cast<float>(rings);
    profile.push_back({radius * std::sin(a), radius * std::cos(a)});
  }
  // The sphere is centred on the origin, so a triangle's centroid is itself an outward direction.
  Mesh m = revolve(profile, segments, [](Vec3 p) { return p; });
  m.name = "Sphere";
  return m;
}

Mesh makeCapsule(float radius, float height, int segments, int capRings) {
  capRings = std::clamp(capRings, 1, kMaxMeshRings);
  // Half the length of the straight part. A height under 2 * radius gives 0, hence a sphere-like
  // shape of height 2 * radius.
  const float cy = std::max(height * 0.5f - radius, 0.0f);
  std::vector<ProfilePoint> profile;
  for (int i = 0; i <= capRings; ++i) {
    const float a = 0.5f * kPi * static_cast<float>(i) / static_cast<float>(capRings);
    profile.push_back({radius * std::sin(a), cy + radius * std::cos(a)});
  }
  // Starts again at the full radius, so the two middle points (radius, cy) and (radius, -cy) form
  // the side wall. When cy is 0 they coincide and addTriangle() drops that row.
  for (int i = capRings; i >= 0; --i) {
    const float a = 0.5f * kPi * static_cast<float>(i) / static_cast<float>(capRings);
    profile.push_back({radius * std::sin(a), -cy - radius * std::cos(a)});
  }
  Mesh m =
      revolve(profile, segments, [cy](Vec3 p) { return p - Vec3(0, std::clamp(p.y, -cy, cy), 0); });
  m.name = "Capsule";
  return m;
}

Mesh makeCylinder(float radius, float height, int segments) {
  const float h = height * 0.5f;
  // The outer points sit on the axis, so half of each cap quad has no area and is dropped. With 12
  // segments that leaves 12 + 24 + 12 = 48 triangles.
  const std::vector<ProfilePoint> profile = {{0, h}, {radius, h}, {radius, -h}, {0, -h}};
  Mesh m = revolve(profile, segments, [h](Vec3 p) {
    // Cap centroids lie at y = h or -h, wall centroids at h/3 or -h/3, so the height tells them
    // apart.
    if (p.y > h - 1e-4f) return Vec3(0, 1, 0);
    if (p.y < -h + 1e-4f) return Vec3(0, -1, 0);
    return Vec3(p.x, 0, p.z);
  });
  m.name = "Cylinder";
  return m;
}

Mesh makePlane(Vec2 size, int cells) {
  cells = std::clamp(cells, 1, kMaxPlaneCells);
  Mesh m;
  const auto fc = static_cast<float>(cells);
  for (int i = 0; i < cells; ++i) {
    for (int j = 0; j < cells; ++j) {
      const float u0 = static_cast<float>(i) / fc, u1 = static_cast<float>(i + 1) / fc;
      const float v0 = static_cast<float>(j) / fc, v1 = static_cast<float>(j + 1) / fc;
      // u and v run from 0 to 1 over the whole plane, so one texture spans all cells; size.y is
      // the extent along z.
      auto p = [&](float u, float v) { return Vec3((u - 0.5f) * size.x, 0, (v - 0.5f) * size.y); };
      addQuad(m, p(u0, v0), p(u1, v0), p(u1, v1), p(u0, v1), {u0, v0}, {u1, v0}, {u1, v1}, {u0, v1},
              [](Vec3) { return Vec3(0, 1, 0); });
    }
  }
  m.name = "Plane";
  return m;
}

Mesh makeQuad(Vec2 size) {
  Mesh m;
  const Vec2 h = size * 0.5f;
  addQuad(m, {-h.x, -h.y, 0}, {h.x, -h.y, 0}, {h.x, h.y, 0}, {-h.x, h.y, 0}, {0, 0}, {1, 0}, {1, 1},
          {0, 1}, [](Vec3) { return Vec3(0, 0, -1); });
  m.name = "Quad";
  return m;
}

void appendMesh(Mesh& dst, const Mesh& srcIn, const Mat4& transform, bool asSubmesh) {
  // Working on a copy leaves the source untouched by completeAttributes() and lets a mesh be
  // appended to itself.
  Mesh src = srcIn;
  src.completeAttributes();
  dst.completeAttributes();
  // The inverse transpose keeps normals perpendicular under uneven scale: scaling x by 2 turns
  // direction (1, 1, 0) into (0.5, 1, 0) before normalising.
  const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(transform)));
  const bool mirrored = glm::determinant(glm::mat3(transform)) < 0.0f;
  const auto base = static_cast<uint32_t>(dst.positions.size());
  for (size_t i = 0; i < src.positions.size(); ++i) {
    dst.positions.push_back(Vec3(transform * Vec4(src.positions[i], 1.0f)));
    const Vec3 n = normalMatrix * src.normals[i];
    const float len = glm::length(n);
    dst.normals.push_back(len > 1e-12f ? n / len : Vec3(0, 1, 0));
    dst.uvs.push_back(src.uvs[i]);
    dst.colors.push_back(src.colors[i]);
  }
  // An empty submesh list means "everything", so the existing triangles need an explicit range
  // before a second is added. Appending 12 indices to 36 gives {0, 36} and {36, 12}.
  if (asSubmesh && dst.submeshes.empty() && !dst.indices.empty())
    dst.submeshes.push_back({0, static_cast<uint32_t>(dst.indices.size())});
  const auto first = static_cast<uint32_t>(dst.indices.size());
  for (size_t t = 0; t + 2 < src.indices.size(); t += 3) {
    // A mirroring transform turns faces inside out unless the winding flips too.
    const uint32_t a = src.indices[t], b = src.indices[t + 1], c = src.indices[t + 2];
    dst.indices.insert(dst.indices.end(),
                       {base + a, base + (mirrored ? c : b), base + (mirrored ? b : c)});
  }
  const auto added = static_cast<uint32_t>(dst.indices.size()) - first;
  if (asSubmesh) {
    dst.submeshes.push_back({first, added});
  } else if (!dst.submeshes.empty()) {
    // Relies on the last submesh ending where dst's old indices end, as the new ones follow
    // directly.
    dst.submeshes.back().indexCount += added;
  }
  ++dst.version;
}

Mesh transformed(const Mesh& m, const Mat4& transform) {
  Mesh out;
  out.name = m.name;
  appendMesh(out, m, transform);
  // Appending to an empty mesh keeps the index order, so the source's ranges fit unchanged.
  out.submeshes = m.submeshes;
  return out;
}

Mat4 trs(Vec3 position, Quat rotation, Vec3 scale) {
  // Applied right to left: scale, then rotation, then translation, so the position is neither
  // scaled nor rotated.
  return glm::translate(Mat4(1.0f), position) * glm::mat4_cast(rotation) *
         glm::scale(Mat4(1.0f), scale);
}

MeshRegistry& MeshRegistry::global() {
  static MeshRegistry registry;
  return registry;
}

MeshRegistry::MeshRegistry() {
  add("Cube", std::make_shared<Mesh>(makeBox()));
  add("Sphere", std::make_shared<Mesh>(makeSphere()));
  add("Capsule", std::make_shared<Mesh>(makeCapsule()));
  add("Cylinder", std::make_shared<Mesh>(makeCylinder()));
  add("Plane", std::make_shared<Mesh>(makePlane()));
  add("Quad", std::make_shared<Mesh>(makeQuad()));
}

void MeshRegistry::add(const std::string& name, std::shared_ptr<Mesh> mesh) {
  // An unnamed mesh takes the first name it is added under; adding it again under another name
  // does not rename it.
  if (mesh && mesh->name.empty()) mesh->name = name;
  std::lock_guard lock(mutex_);
  meshes_[name] = std::move(mesh);
}

std::shared_ptr<Mesh> MeshRegistry::find(std::string_view name) const {
  std::lock_guard lock(mutex_);
  auto it = meshes_.find(name);
  return it == meshes_.end() ? nullptr : it->second;
}

void MeshRegistry::remove(std::string_view name) {
  std::lock_guard lock(mutex_);
  // Drops just the registry's reference; holders of the shared_ptr keep their mesh.
  if (auto it = meshes_.find(name); it != meshes_.end()) meshes_.erase(it);
}

std::vector<std::string> MeshRegistry::names() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (const auto& [n, m] : meshes_) out.push_back(n);
  return out;
}

}  // namespace eng
