// The interface system: pointer events in, one DrawList2D out per frame.
//
//   auto* input = world.emplace<eng::Input>();
//   auto* ui = world.emplace<eng::UiSystem>();      // after Input: reads its state
//   ui->setScreenSize({540, 960});                  // each frame from the drawable size
//   ui->setSink([&](const eng::DrawList2D& l) { renderer.submitOverlay(l); });
//
// beginFrame (World step 2, after Input's): applies the screen size to every root
// canvas (so hooks read current interface transforms), finds the pointer's target, delivers
// enter/exit/down/drag/up/click (pointer.h) and sets Input::pointerOverUi when the
// topmost raycast target under the pointer belongs to an interactive object (one
// with an enabled PointerHandler). render (step 10): refreshes widget visuals, lays
// out every root canvas and hands the list to the sink. The last list is kept.
#pragma once

#include <functional>
#include <vector>

#include "engine/core/world.h"
#include "engine/render/draw2d.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/pointer.h"

namespace eng {

class Selectable;

/// Projection for world-space canvases, usually from the main camera.
struct UiCamera {
  /// World point to window pixels (y down) and depth; depth <= 0 is behind.
  std::function<Vec3(Vec3)> worldToScreen;
  /// Origin and unit direction of the ray through a screen point.
  std::function<void(Vec2, Vec3&, Vec3&)> screenRay;
};

/// The pointer as one frame sees it (Input provides it; tests may pass their own).
struct PointerState {
  Vec2 position{0.0f};
  bool pressed = false;
  bool held = false;
  bool released = false;
};

class UiSystem : public System {
 public:
  using Sink = std::function<void(const DrawList2D&)>;

  void setSink(Sink sink) { sink_ = std::move(sink); }
  /// Window size in pixels; default 540x960.
  void setScreenSize(Vec2 pixels) { screenSize_ = pixels; }
  Vec2 screenSize() const { return screenSize_; }
  /// Window pixels at the bottom that overlay canvases leave free (a banner strip sits
  /// there); canvases with ignoreReservedArea still cover the whole window. 0 by default.
  void setReservedBottom(float pixels) { reservedBottom_ = pixels > 0.0f ? pixels : 0.0f; }
  float reservedBottom() const { return reservedBottom_; }
  void setCamera(UiCamera camera) { camera_ = std::move(camera); }
  const UiCamera& camera() const { return camera_; }

  void beginFrame(World& world) override;
  void render(World& world) override;

  /// Delivers one frame of pointer state (what beginFrame does with Input's).
  void processPointer(World& world, const PointerState& pointer);
  /// Builds the picture now, without calling the sink; with `only`, of the root canvases
  /// it keeps alone (a recorder drawing one panel of another world's interface).
  DrawList2D build(World& world, const std::function<bool(const Canvas&)>& only = {});
  const DrawList2D& lastDrawList() const { return last_; }

  /// The topmost raycast-target graphic under a screen point, or nullptr.
  Graphic* raycast(const World& world, Vec2 screenPoint) const;
  /// Every raycast-target graphic under the point, topmost first.
  std::vector<Graphic*> raycastAll(const World& world, Vec2 screenPoint) const;
  /// The object receiving pointer events under the point (see pointer.h), or nullptr.
  Object* handlerObjectAt(const World& world, Vec2 screenPoint) const;

  /// The pointer's current target, and the object that got the current press.
  Object* hovered() const { return hovered_.get(); }
  Object* pressed() const { return pressed_.get(); }
  /// As last written to Input::pointerOverUi.
  bool pointerOverUi() const { return overUi_; }

  /// Root canvases in draw order (active and enabled only).
  static std::vector<Canvas*> rootCanvases(const World& world);
  /// Calls fn for every drawable graphic of a canvas in draw order with the combined
  /// canvas-group state.
  static void forEachGraphic(const Canvas& canvas,
                             const std::function<void(Graphic&, const GroupState&)>& fn);

 private:
  void buildInto(World& world, DrawList2D& list, const std::function<bool(const Canvas&)>& only);
  template <class Fn>
  void forEachHit(const World& world, Vec2 point, Fn&& fn) const;
  void handOverToScrollView(const PointerEventData& e);
  Sink sink_;
  Vec2 screenSize_{540.0f, 960.0f};
  float reservedBottom_ = 0.0f;
  UiCamera camera_;
  DrawList2D last_;
  // Kept from frame to frame so a steady interface allocates nothing.
  DrawList2D next_;
  std::vector<Canvas*> canvases_;
  mutable std::vector<Canvas*> rayCanvases_;
  std::vector<Selectable*> selectables_;
  std::vector<Quad2D> scratchQuads_;
  std::vector<Vec4> scratchEffects_;
  std::vector<Ref<Object>> chainScratch_;
  Ref<Object> hovered_;
  std::vector<Ref<Object>> hoverChain_;  // the top hit's object and its ancestors
  Ref<Object> pressed_;
  Vec2 lastPosition_{0.0f};
  Vec2 pressPosition_{0.0f};
  bool overUi_ = false;
  bool havePosition_ = false;
};

}  // namespace eng
