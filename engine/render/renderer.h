// The renderer interface and its headless twin.
//
// Add exactly one renderer to a world, registered as Renderer so cameras can find
// the screen size:
//   auto* r = eng::addRenderer(world, std::make_unique<eng::HeadlessRenderer>());
// Each frame (World step 10, System::render) it draws every enabled camera on an
// active object: cameras with a target texture first, then the rest, each group in
// increasing Camera::depth (ties in creation order). A camera draws the enabled
// renderers (mesh, line, trail, particle) whose object is active, whose layer it
// sees and whose bounds touch its view. Opaque materials draw first (render queue,
// then near to far), then transparent ones (queue, then far to near). Last comes
// the 2D overlay of submitOverlay(), in list order, alpha blended.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/ref.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/draw2d.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"

namespace eng {

class MeshRenderer;
class LineRenderer;
class TrailRenderer;
class ParticleSystem;

/// Scene-wide look. Colours are the sRGB values a designer picks.
struct RenderSettings {
  /// Light from the sky side and from the ground side (a soft hemisphere).
  Color ambientSky{0.55f, 0.55f, 0.62f, 1.0f};
  Color ambientGround{0.32f, 0.28f, 0.26f, 1.0f};
  bool fog = true;
  Color fogColor{0.80f, 0.78f, 0.82f, 1.0f};
  /// Fog starts at this distance from the eye and is full at fogEnd.
  float fogStart = 18.0f;
  float fogEnd = 70.0f;
  /// Fraction of the fog colour at fogEnd (soft fog never hides things entirely).
  float fogDensity = 0.6f;
};

/// One thing to draw in one camera pass.
struct DrawItem {
  enum class Kind { Mesh, Line, Trail, Particles };
  Kind kind = Kind::Mesh;
  Component* component = nullptr;      // valid during the frame only
  const Mesh* mesh = nullptr;          // Kind::Mesh
  Submesh submesh;                     // Kind::Mesh
  const Material* material = nullptr;  // null: the kind's default look
  Mat4 model{1.0f};
  int queue = 2000;
  bool transparent = false;
  /// Eye-space depth of the item's centre, for sorting.
  float depth = 0.0f;
  /// Where the item was planned among its pass's, the tie-break that keeps the order stable.
  uint32_t order = 0;
};

/// What one camera draws this frame, in order.
struct CameraPass {
  Camera* camera = nullptr;  // valid during the frame only
  Mat4 view{1.0f};
  Mat4 projection{1.0f};
  Vec3 eye{0.0f};
  PixelRect viewport;
  std::shared_ptr<Texture> target;  // null: the screen
  std::vector<DrawItem> items;
};

/// The last frame, kept for tests and tools (Refs, so it is safe to read later).
struct FrameRecord {
  struct Pass {
    Ref<Camera> camera;
    bool toTexture = false;
    /// Every drawn component (one entry per submesh for meshes), in draw order.
    std::vector<Ref<Component>> drawn;
    bool drew(const Component* c) const;
  };
  int64_t frame = -1;
  std::vector<Pass> passes;
  size_t overlayQuads = 0;
};

class Renderer : public System {
 public:
  Renderer();
  ~Renderer() override;

  /// The window's drawable size in pixels, told each frame by the window driver.
  void setDrawableSize(int width, int height);
  int width() const { return width_; }
  int height() const { return height_; }

  /// The 2D list drawn over the 3D picture; kept until the next submit.
  void submitOverlay(const DrawList2D& list) { overlay_ = list; }
  const DrawList2D& overlay() const { return overlay_; }

  /// Writes the last drawn frame as a PNG. False when nothing was written.
  virtual bool screenshot(const std::string& path) = 0;

  /// A copy of one drawn frame, for the frames of a clip.
  struct FrameCapture {
    /// Size of the copy in pixels (the frame is scaled to it).
    int width = 0;
    int height = 0;
    /// Gets the copy, RGBA8 rows from the top, opaque, on the drawing thread right after
    /// the frame is drawn.
    std::function<void(std::vector<uint8_t>&& rgba)> sink;
  };
  /// Copies the next frame drawn, once: its 3D picture and its overlay up to
  /// DrawList2D::capturedQuads (the rest of the overlay is drawn after the copy is taken).
  /// A later request before that frame replaces this one. The headless renderer, which
  /// draws nothing, hands a black frame of the size asked, so the count and timing of a
  /// clip's frames can be tested without a GPU. Ignored when the size is not positive.
  void captureNextFrame(FrameCapture capture);
  bool capturePending() const { return static_cast<bool>(capture_.sink); }
  /// Drops a capture asked for and not yet drawn.
  void cancelCapture() { capture_ = FrameCapture{}; }

  RenderSettings settings;

  /// Plans the frame (cameras, culling, order), keeps the record, then draws.
  void render(World& world) override;
  const FrameRecord& lastFrame() const { return record_; }

  /// The cameras and items of a frame, as render() plans them.
  std::vector<CameraPass> planFrame(World& world) const;
  /// The same into `passes`, reusing the room its lists already have.
  void planFrame(World& world, std::vector<CameraPass>& passes) const;
  /// The brightest enabled directional light, or nullptr.
  static const Light* mainLight(const World& world);

 protected:
  virtual void draw(World& world, const std::vector<CameraPass>& passes) = 0;
  /// The capture asked for this frame, handed over once (empty sink when none).
  FrameCapture takeCapture() { return std::exchange(capture_, FrameCapture{}); }

 private:
  int width_ = 1080;
  int height_ = 1920;
  DrawList2D overlay_;
  FrameCapture capture_;
  FrameRecord record_;
  std::vector<CameraPass> passes_;
  struct Scratch {
    std::vector<Camera*> cameras;
    std::vector<MeshRenderer*> meshes;
    std::vector<LineRenderer*> lines;
    std::vector<TrailRenderer*> trails;
    std::vector<ParticleSystem*> systems;
    std::vector<Vec3> points;
  };
  std::unique_ptr<Scratch> scratch_ = std::make_unique<Scratch>();
};

/// Keeps every component's state and plans frames exactly like the GL renderer, but
/// draws nothing. screenshot() writes no file and returns false.
class HeadlessRenderer : public Renderer {
 public:
  bool screenshot(const std::string& path) override;

 protected:
  void draw(World&, const std::vector<CameraPass>&) override;
};

/// Adds a renderer to the world under the Renderer type and returns it.
template <class R>
R* addRenderer(World& world, std::unique_ptr<R> renderer) {
  R* raw = renderer.get();
  world.add<Renderer>(std::move(renderer));
  return raw;
}

/// Pixel size of the screen: the world's renderer's drawable size, or 1080 x 1920
/// (portrait) when the world has no renderer.
Vec2 screenSize(const World& world);

// ---- Geometry the GL renderer builds each frame (plain data, testable). ----

struct ColoredVertex {
  Vec3 position;
  Vec2 uv;
  Color color;
};

/// A camera-facing ribbon through `points` (triangle list, 6 vertices per segment).
std::vector<ColoredVertex> buildRibbon(const std::vector<Vec3>& points, float startWidth,
                                       float endWidth, Color startColor, Color endColor, Vec3 eye);
/// One camera-facing quad per particle (triangle list), `right` and `up` the
/// camera's axes.
std::vector<ColoredVertex> buildParticleQuads(const ParticleSystem& ps, Vec3 right, Vec3 up);

}  // namespace eng
