/*
 * Chooses materials and world bounds for mesh renderers, and turns lines and trails into lists of
 * world points for drawing. A mesh renderer shares its materials until material() is asked for a
 * private copy of the first. Trails gather points in lateUpdate, which also drops expired ones,
 * while drawing only reads them.
 */
#include "engine/render/mesh_renderer.h"

#include "engine/render/line_renderer.h"

#include "engine/core/world.h"

namespace eng {

// Clearing the flag makes the next material() call copy the new material instead of handing out
// the shared one for editing.
void MeshRenderer::setSharedMaterial(std::shared_ptr<Material> m) {
  if (sharedMaterials.empty()) {
    sharedMaterials.push_back(std::move(m));
  } else {
    sharedMaterials[0] = std::move(m);
  }
  if (!instanced_.empty()) instanced_[0] = false;
}

// Only the first slot is ever copied, once; later calls return that same copy.
std::shared_ptr<Material> MeshRenderer::material() {
  if (sharedMaterials.empty() || !sharedMaterials[0]) return nullptr;
  if (instanced_.size() < sharedMaterials.size()) instanced_.resize(sharedMaterials.size(), false);
  if (!instanced_[0]) {
    sharedMaterials[0] = sharedMaterials[0]->instantiate();
    instanced_[0] = true;
  }
  return sharedMaterials[0];
}

// With fewer materials than submeshes the last one repeats: given two, submesh 5 uses index 1. The
// static empty pointer gives the reference something lasting to refer to.
const std::shared_ptr<Material>& MeshRenderer::materialFor(size_t submesh) const {
  static const std::shared_ptr<Material> none;
  if (sharedMaterials.empty()) return none;
  return sharedMaterials[std::min(submesh, sharedMaterials.size() - 1)];
}

// Recomputed only when the mesh, its version, its vertex count or the transform's version differs
// from the cached key. Vertices moved without a version bump therefore leave the old box.
Bounds MeshRenderer::worldBounds() const {
  if (!mesh) return {};
  WorldBoundsCache& c = boundsCache_;
  const uint64_t tv = transform().drawVersion();
  if (c.meshId != mesh->id() || c.meshVersion != mesh->version ||
      c.meshVertices != mesh->positions.size() || c.transformVersion != tv) {
    c.meshId = mesh->id();
    c.meshVersion = mesh->version;
    c.meshVertices = mesh->positions.size();
    c.transformVersion = tv;
    c.bounds = mesh->bounds().transformed(transform().localToWorld());
  }
  return c.bounds;
}

void MeshRenderer::reflect(FieldVisitor& v) {
  field(v, "mesh", mesh);
  field(v, "materials", sharedMaterials);
}

void LineRenderer::setPosition(int i, Vec3 p) {
  if (i >= 0 && i < positionCount()) positions[static_cast<size_t>(i)] = p;
}

Vec3 LineRenderer::getPosition(int i) const {
  return (i >= 0 && i < positionCount()) ? positions[static_cast<size_t>(i)] : Vec3(0.0f);
}

std::vector<Vec3> LineRenderer::worldPositions() const {
  std::vector<Vec3> out;
  worldPositionsInto(out);
  return out;
}

void LineRenderer::worldPositionsInto(std::vector<Vec3>& out) const {
  out.assign(positions.begin(), positions.end());
  if (!useWorldSpace)
    for (Vec3& p : out) p = transform().transformPoint(p);
  // Two points are not closed, as the ribbon would only run back over itself.
  if (loop && out.size() > 2) out.push_back(out.front());
}

void LineRenderer::reflect(FieldVisitor& v) {
  field(v, "positions", positions);
  field(v, "useWorldSpace", useWorldSpace);
  field(v, "loop", loop);
  field(v, "startWidth", startWidth);
  field(v, "endWidth", endWidth);
  field(v, "startColor", startColor);
  field(v, "endColor", endColor);
  field(v, "material", material);
}

std::vector<Vec3> TrailRenderer::drawPoints() const {
  std::vector<Vec3> out;
  drawPointsInto(out);
  return out;
}

void TrailRenderer::drawPointsInto(std::vector<Vec3>& out) const {
  out.clear();
  out.reserve(points_.size() + 1);
  for (const Point& p : points_) out.push_back(p.position);
  if (emitting) {
    const Vec3 head = transform().position();
    // Skips a head that sits on the last recorded point, which would add a segment without length
    // or direction.
    if (out.empty() || glm::length(head - out.back()) > 1e-5f) out.push_back(head);
  }
}

// Points are stored oldest first, so the scan stops at the first live one. With `time` 1 and now
// 5.0, a birth of 3.8 goes and one of 4.0 stays. Expiry comes before the emitting check, so a
// stopped trail still fades out.
void TrailRenderer::lateUpdate() {
  const double now = world().time().time;
  size_t dead = 0;
  while (dead < points_.size() && now - points_[dead].birth > static_cast<double>(time)) ++dead;
  points_.erase(points_.begin(), points_.begin() + static_cast<std::ptrdiff_t>(dead));
  if (!emitting) return;
  const Vec3 p = transform().position();
  if (points_.empty() || glm::length(p - points_.back().position) >= minVertexDistance)
    points_.push_back({p, now});
}

void TrailRenderer::reflect(FieldVisitor& v) {
  field(v, "time", time);
  field(v, "startWidth", startWidth);
  field(v, "endWidth", endWidth);
  field(v, "startColor", startColor);
  field(v, "endColor", endColor);
  field(v, "minVertexDistance", minVertexDistance);
  field(v, "emitting", emitting);
  field(v, "material", material);
}

}  // namespace eng
