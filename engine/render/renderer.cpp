/*
 * Turns a world into one sorted draw list per camera and hands the lists to a backend's draw().
 * planFrame gathers the active components into scratch lists, culls them against each camera's
 * frustum and sorts what is left; render() plans into passes_, copies the outcome into the frame
 * record and only then draws. The scratch lists belong to the renderer and are refilled even by
 * the const planFrame, so two plans must not run at once on one renderer. Separate functions build
 * ribbon and particle triangles for a backend to draw.
 */
#include "engine/render/renderer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/small_sort.h"
#include "engine/render/line_renderer.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"

namespace eng {

namespace {

// The six planes of a view-projection matrix, pointing inwards.
struct Frustum {
  // Normal in xyz, offset in w: a point q is on the inner side when dot(xyz, q) + w >= 0.
  Vec4 planes[6];
  explicit Frustum(const Mat4& m) {
    // GLM matrices are indexed by column, so the transpose makes t[i] row i. Clip x is row 0 times
    // the point and clip w is row 3, so -w <= x <= w becomes the planes row 3 + row 0 and row 3 -
    // row 0.
    const glm::mat4 t = glm::transpose(m);
    planes[0] = t[3] + t[0];
    planes[1] = t[3] - t[0];
    planes[2] = t[3] + t[1];
    planes[3] = t[3] - t[1];
    planes[4] = t[3] + t[2];
    planes[5] = t[3] - t[2];
    for (Vec4& p : planes) p /= glm::length(Vec3(p));
  }
  bool touches(const Bounds& b) const {
    if (b.empty()) return false;
    const Vec3 c = b.center(), e = b.size() * 0.5f;
    for (const Vec4& p : planes) {
      // The box's reach along the plane normal. Half extents (1, 2, 3) against normal (0.6, 0.8,
      // 0) give 0.6 + 1.6 = 2.2, so the box is culled once its centre is more than 2.2 behind the
      // plane. A box outside near a frustum corner may still pass, which costs a draw but loses
      // nothing visible.
      const float r = e.x * std::fabs(p.x) + e.y * std::fabs(p.y) + e.z * std::fabs(p.z);
      if (glm::dot(Vec3(p), c) + p.w < -r) return false;
    }
    return true;
  }
};

Bounds boundsOf(const std::vector<Vec3>& pts, float pad) {
  Bounds b;
  for (const Vec3& p : pts) b.encapsulate(p);
  if (!b.empty()) {
    b.min -= Vec3(pad);
    b.max += Vec3(pad);
  }
  return b;
}

bool visibleTo(const Camera& cam, const Component& c) {
  return c.isActiveAndEnabled() && cam.seesLayer(c.object().layer());
}

}  // namespace

bool FrameRecord::Pass::drew(const Component* c) const {
  for (const Ref<Component>& r : drawn)
    if (r.get() == c) return true;
  return false;
}

Renderer::Renderer() = default;
Renderer::~Renderer() = default;

void Renderer::setDrawableSize(int w, int h) {
  width_ = std::max(w, 1);
  height_ = std::max(h, 1);
}

const Light* Renderer::mainLight(const World& world) {
  const Light* best = nullptr;
  // Returning false keeps the search going, so every active light is compared; on equal intensity
  // the first one visited stays.
  world.findActive<Light>([&](const Light& l) {
    if (l.type == LightType::Directional && (best == nullptr || l.intensity > best->intensity))
      best = &l;
    return false;
  });
  return best;
}

std::vector<CameraPass> Renderer::planFrame(World& world) const {
  std::vector<CameraPass> passes;
  planFrame(world, passes);
  return passes;
}

void Renderer::planFrame(World& world, std::vector<CameraPass>& passes) const {
  // Every list here is kept from frame to frame: a steady frame plans without
  // allocating.
  std::vector<Camera*>& cameras = scratch_->cameras;
  world.activeComponentsInto(cameras);
  // Texture cameras first so the screen cameras (and the overlay) can show them.
  stableSortSmall(cameras.begin(), cameras.end(), [](const Camera* a, const Camera* b) {
    const bool ta = a->targetTexture != nullptr, tb = b->targetTexture != nullptr;
    // The target decides before depth: a texture camera at depth 5 still runs before a screen
    // camera at depth 0.
    if (ta != tb) return ta;
    return a->depth < b->depth;
  });

  auto& meshes = scratch_->meshes;
  auto& lines = scratch_->lines;
  auto& trails = scratch_->trails;
  auto& systems = scratch_->systems;
  world.activeComponentsInto(meshes);
  world.activeComponentsInto(lines);
  world.activeComponentsInto(trails);
  world.activeComponentsInto(systems);
  std::vector<Vec3>& pts = scratch_->points;

  // Surviving passes keep last frame's values along with their room, so each field has to be set
  // again below.
  passes.resize(cameras.size());
  for (size_t ci = 0; ci < cameras.size(); ++ci) {
    Camera* cam = cameras[ci];
    CameraPass& pass = passes[ci];
    pass.items.clear();
    pass.camera = cam;
    pass.view = cam->viewMatrix();
    pass.projection = cam->projectionMatrix();
    pass.eye = cam->transform().position();
    pass.viewport = cam->pixelRect();
    pass.target = cam->targetTexture;
    const Frustum frustum(pass.projection * pass.view);
    // The sort below takes a larger value as farther away, so view-space z must grow away from the
    // eye.
    auto eyeDepth = [&](Vec3 p) { return (pass.view * Vec4(p, 1.0f)).z; };

    for (MeshRenderer* mr : meshes) {
      if (!visibleTo(*cam, *mr) || !mr->mesh || mr->mesh->indices.empty()) continue;
      const Bounds wb = mr->worldBounds();
      if (!frustum.touches(wb)) continue;
      const Mat4 model = mr->transform().localToWorld();
      for (size_t s = 0; s < mr->mesh->submeshCount(); ++s) {
        DrawItem it;
        it.kind = DrawItem::Kind::Mesh;
        it.component = mr;
        it.mesh = mr->mesh.get();
        it.submesh = mr->mesh->submesh(s);
        // Skipping an empty submesh still advances s, so later submeshes keep their own material
        // slots.
        if (it.submesh.indexCount == 0) continue;
        it.material = mr->materialFor(s).get();
        it.model = model;
        it.queue = it.material ? it.material->effectiveRenderQueue() : 2000;
        it.transparent = it.material && it.material->transparent();
        // Submeshes share the whole mesh's centre, so those with the same queue and transparency
        // tie on depth and draw in submesh order.
        it.depth = eyeDepth(wb.center());
        pass.items.push_back(it);
      }
    }
    auto addLoose = [&](Component* c, DrawItem::Kind kind, const Material* m, const Bounds& b) {
      if (!frustum.touches(b)) return;
      DrawItem it;
      it.kind = kind;
      it.component = c;
      it.material = m;
      it.queue = m ? m->effectiveRenderQueue() : 3000;
      it.transparent = m ? m->transparent() : true;
      it.depth = eyeDepth(b.center());
      pass.items.push_back(it);
    };
    for (LineRenderer* lr : lines) {
      if (!visibleTo(*cam, *lr) || lr->positions.size() < 2) continue;
      // pts is shared by all lines and trails, so the bounds must be taken before the next one
      // refills it.
      lr->worldPositionsInto(pts);
      addLoose(lr, DrawItem::Kind::Line, lr->material.get(),
               boundsOf(pts, std::max(lr->startWidth, lr->endWidth)));
    }
    for (TrailRenderer* tr : trails) {
      if (!visibleTo(*cam, *tr)) continue;
      tr->drawPointsInto(pts);
      if (pts.size() < 2) continue;
      addLoose(tr, DrawItem::Kind::Trail, tr->material.get(),
               boundsOf(pts, std::max(tr->startWidth, tr->endWidth)));
    }
    for (ParticleSystem* ps : systems) {
      if (!visibleTo(*cam, *ps) || ps->particleCount() == 0) continue;
      Bounds b;
      float maxSize = 0.0f;
      for (const Particle& p : ps->particles()) {
        b.encapsulate(ps->worldPosition(p));
        // Padding by the largest full size covers a quad at any rotation: at size 2 a corner lies
        // about 1.41 from the centre, within the padding of 2.
        maxSize = std::max(maxSize, ps->currentSize(p));
      }
      if (!b.empty()) {
        b.min -= Vec3(maxSize);
        b.max += Vec3(maxSize);
      }
      addLoose(ps, DrawItem::Kind::Particles, ps->material.get(), b);
    }

    // Stable by the order planned in, without stable_sort's scratch buffer.
    for (size_t i = 0; i < pass.items.size(); ++i) pass.items[i].order = static_cast<uint32_t>(i);
    std::sort(pass.items.begin(), pass.items.end(), [](const DrawItem& a, const DrawItem& b) {
      // Transparency outranks the queue: a transparent item in queue 2500 draws after an opaque
      // one in queue 3000.
      if (a.transparent != b.transparent) return !a.transparent;
      if (a.queue != b.queue) return a.queue < b.queue;
      if (a.depth != b.depth) return a.transparent ? a.depth > b.depth : a.depth < b.depth;
      return a.order < b.order;
    });
  }
}

void Renderer::render(World& world) {
  std::vector<CameraPass>& passes = passes_;
  planFrame(world, passes);
  // The record is refilled in place, keeping its lists' room.
  record_.frame = world.time().frameCount;
  record_.passes.resize(passes.size());
  for (size_t i = 0; i < passes.size(); ++i) {
    const CameraPass& p = passes[i];
    FrameRecord::Pass& rp = record_.passes[i];
    rp.camera = p.camera;
    rp.toTexture = p.target != nullptr;
    rp.drawn.clear();
    for (const DrawItem& it : p.items) rp.drawn.emplace_back(it.component);
  }
  record_.overlayQuads = overlay_.quads.size();
  draw(world, passes);
  // What the passes point at may be gone by the next frame; the room stays.
  for (CameraPass& p : passes) p.target.reset();
}

bool HeadlessRenderer::screenshot(const std::string&) {
  return false;
}

void HeadlessRenderer::draw(World&, const std::vector<CameraPass>&) {
  // Taken before the sink runs, so a capture requested from inside the sink stays pending for the
  // next frame.
  FrameCapture capture = takeCapture();
  if (!capture.sink) return;
  std::vector<uint8_t> black(static_cast<size_t>(capture.width) * capture.height * 4, 0);
  for (size_t i = 3; i < black.size(); i += 4) black[i] = 255;
  capture.sink(std::move(black));
}

void Renderer::captureNextFrame(FrameCapture capture) {
  // A rejected request leaves an earlier pending one in place.
  if (capture.width <= 0 || capture.height <= 0 || !capture.sink) return;
  capture_ = std::move(capture);
}

Vec2 screenSize(const World& world) {
  if (const Renderer* r = world.get<Renderer>())
    return {static_cast<float>(r->width()), static_cast<float>(r->height())};
  return {1080.0f, 1920.0f};
}

std::vector<ColoredVertex> buildRibbon(const std::vector<Vec3>& pts, float startWidth,
                                       float endWidth, Color startColor, Color endColor, Vec3 eye) {
  std::vector<ColoredVertex> out;
  if (pts.size() < 2) return out;
  const size_t n = pts.size();
  std::vector<Vec3> left(n), right(n);
  std::vector<Color> colors(n);
  for (size_t i = 0; i < n; ++i) {
    // Runs by point index, not by length: with points at 0, 1 and 10 the middle one gets t = 0.5.
    // The early return for fewer than two points keeps n - 1 from being zero.
    const float t = static_cast<float>(i) / static_cast<float>(n - 1);
    Vec3 along = (i + 1 < n ? pts[i + 1] : pts[i]) - (i > 0 ? pts[i - 1] : pts[i]);
    // Neighbours that coincide give no direction, so a fixed axis stands in.
    if (glm::length(along) < 1e-6f) along = Vec3(1, 0, 0);
    Vec3 side = glm::cross(along, eye - pts[i]);
    const float len = glm::length(side);
    // The cross product vanishes when the ribbon points straight at the eye; dividing by that
    // length would give NaN vertices.
    side = len > 1e-6f ? side / len : Vec3(0, 1, 0);
    const float half = 0.5f * (startWidth + (endWidth - startWidth) * t);
    left[i] = pts[i] - side * half;
    right[i] = pts[i] + side * half;
    colors[i] = glm::mix(startColor, endColor, t);
  }
  for (size_t i = 0; i + 1 < n; ++i) {
    const float v0 = static_cast<float>(i) / static_cast<float>(n - 1);
    const float v1 = static_cast<float>(i + 1) / static_cast<float>(n - 1);
    const ColoredVertex a{left[i], {0, v0}, colors[i]}, b{right[i], {1, v0}, colors[i]};
    const ColoredVertex c{right[i + 1], {1, v1}, colors[i + 1]},
        d{left[i + 1], {0, v1}, colors[i + 1]};
    out.insert(out.end(), {a, b, c, a, c, d});
  }
  return out;
}

std::vector<ColoredVertex> buildParticleQuads(const ParticleSystem& ps, Vec3 right, Vec3 up) {
  std::vector<ColoredVertex> out;
  out.reserve(ps.particles().size() * 6);
  for (const Particle& p : ps.particles()) {
    const Vec3 c = ps.worldPosition(p);
    const float h = 0.5f * ps.currentSize(p);
    const float a = glm::radians(p.rotation), ca = std::cos(a), sa = std::sin(a);
    // Both axes turn together and stay perpendicular: at 90 degrees r becomes up * h and u becomes
    // -right * h.
    const Vec3 r = (right * ca + up * sa) * h, u = (up * ca - right * sa) * h;
    const Color col = ps.currentColor(p);
    const ColoredVertex v0{c - r - u, {0, 0}, col}, v1{c + r - u, {1, 0}, col};
    const ColoredVertex v2{c + r + u, {1, 1}, col}, v3{c - r + u, {0, 1}, col};
    out.insert(out.end(), {v0, v1, v2, v0, v2, v3});
  }
  return out;
}

}  // namespace eng
