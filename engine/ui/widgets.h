// Buttons, toggles and sliders.
//
// A Selectable tints its target graphic by state (normal, highlighted under the
// pointer, pressed, disabled) through Graphic::setTint, so the graphic's own colour
// stays the game's. It is interactable when its own flag is set and every canvas
// group above allows it. The UiSystem refreshes tints and widget visuals once per
// frame before drawing.
#pragma once

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/ui/graphic.h"
#include "engine/ui/pointer.h"

namespace eng {

struct ColorBlock {
  Color normal{1.0f};
  Color highlighted{0.96f, 0.96f, 0.96f, 1.0f};
  Color pressed{0.78f, 0.78f, 0.78f, 1.0f};
  Color disabled{0.78f, 0.78f, 0.78f, 0.5f};
};

class Selectable : public Component, public PointerHandler {
 public:
  bool interactable = true;
  /// Tinted by state. Defaults to the Graphic on this object when not set.
  Ref<Graphic> targetGraphic;
  ColorBlock colors;

  /// Own flag and every canvas group above (see canvas.h).
  bool isInteractable() const;
  bool isHovered() const { return hovered_; }
  bool isPressed() const { return pressed_; }
  Graphic* graphic() const;

  /// Pushes the state tint (and widget visuals) to the graphics. Called by the UiSystem.
  virtual void refreshVisuals();

  void onPointerEnter(const PointerEventData&) override { hovered_ = true; }
  void onPointerExit(const PointerEventData&) override { hovered_ = false; }
  void onPointerDown(const PointerEventData&) override { pressed_ = true; }
  void onPointerUp(const PointerEventData&) override { pressed_ = false; }
  void onDisable() override;

  void reflect(FieldVisitor& v) override;

 private:
  bool hovered_ = false;
  bool pressed_ = false;
};

/// Clicks when pressed and released over it while interactable.
class Button : public Selectable {
  ENG_COMPONENT(Button)

 public:
  Event<> onClick;

  void onPointerClick(const PointerEventData&) override;
  /// Clicks as if pressed and released (listeners run only when interactable).
  void press();
};

class ToggleGroup;

class Toggle : public Selectable {
  ENG_COMPONENT(Toggle)

 public:
  /// Shown while on (through its render alpha), hidden while off.
  Ref<Graphic> checkmark;
  /// At most one toggle of a group is on.
  Ref<ToggleGroup> group;
  Event<bool> onValueChanged;

  bool isOn() const { return isOn_; }
  /// Changes the state and notifies (listeners and the group) when it changed.
  void setIsOn(bool on);
  void setIsOnWithoutNotify(bool on);

  void onPointerClick(const PointerEventData&) override;
  void refreshVisuals() override;
  void reflect(FieldVisitor& v) override;

 private:
  void set(bool on, bool notify);
  bool isOn_ = true;
};

class ToggleGroup : public Component {
  ENG_COMPONENT(ToggleGroup)

 public:
  /// May the last toggle that is on be switched off by a click.
  bool allowSwitchOff = false;

  /// Every toggle in the world whose group is this one, in creation order.
  std::vector<Toggle*> toggles() const;
  bool anyTogglesOn() const;
  void setAllTogglesOff();
  void reflect(FieldVisitor& v) override;
};

enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

class Slider : public Selectable {
  ENG_COMPONENT(Slider)

 public:
  float minValue = 0.0f;
  float maxValue = 1.0f;
  bool wholeNumbers = false;
  SliderDirection direction = SliderDirection::LeftToRight;
  /// Stretched from the start to the value along the direction (anchors driven).
  Ref<RectTransform> fillRect;
  /// Placed at the value (anchors driven); its parent's rectangle is the drag area.
  Ref<RectTransform> handleRect;
  Event<float> onValueChanged;
  /// The press on the slider ended (the finger lifted, over the slider or not), with
  /// the value it ended on: what should be kept once per drag, not at every step.
  Event<float> onDragEnd;

  float value() const { return value_; }
  /// Clamps to [min, max], rounds when wholeNumbers, notifies when it changed.
  void setValue(float v);
  void setValueWithoutNotify(float v);
  /// 0..1 between min and max.
  float normalizedValue() const;
  void setNormalizedValue(float n);

  void onPointerDown(const PointerEventData& e) override;
  void onPointerDrag(const PointerEventData& e) override;
  void onPointerUp(const PointerEventData& e) override;
  bool takesDrag() const override { return true; }
  void refreshVisuals() override;
  void reflect(FieldVisitor& v) override;

 private:
  void set(float v, bool notify);
  void dragTo(Vec2 screenPoint);
  float value_ = 0.0f;
};

/// A vertical list that the finger drags up and down inside this object's rectangle
/// (put a RectMask on the same object to cut what lies outside). `content` is anchored
/// to the top of this rectangle with its pivot at its top edge; its anchored y runs from
/// 0 (top shown) to its height minus this rectangle's (bottom shown).
///
/// A press on a button inside the content still clicks it when the finger stays put;
/// once it moves more than `dragThreshold` screen pixels from the press, the UiSystem
/// hands the press to the scroll view: the button is released without a click and the
/// content follows the finger from where the press began.
class ScrollView : public Component, public PointerHandler {
  ENG_COMPONENT(ScrollView)

 public:
  Ref<RectTransform> content;
  /// Screen pixels a press on a child moves before it becomes a scroll.
  float dragThreshold = 12.0f;

  /// The content's anchored y, clamped into [0, maxScroll()].
  float scrollY() const;
  void setScrollY(float y);
  /// How far the content can move: its height minus the view's, at least 0.
  float maxScroll() const;

  /// Starts following the finger from `screenPoint` (the press, or where it was handed
  /// over).
  void beginDrag(Vec2 screenPoint);
  void onPointerDown(const PointerEventData& e) override { beginDrag(e.position); }
  void onPointerDrag(const PointerEventData& e) override;
  bool takesDrag() const override { return true; }
  void reflect(FieldVisitor& v) override;

 private:
  bool localPoint(Vec2 screenPoint, Vec2& out) const;
  Vec2 last_{0.0f};
  bool dragging_ = false;
};

}  // namespace eng
