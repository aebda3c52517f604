// A procedural animator: named parameters choose a named pose, blended over time.
//
// A pose maps bone names (descendants of the animator's object, found by name) to
// local rotations in Euler degrees. The controller's rules pick the pose each frame,
// first match wins:
//   trigger  the trigger parameter was set: play `pose` for `holdSeconds`, consuming it
//   bool     while the bool parameter is true: `pose`
//   int, float  index `poses` by the parameter's value (rounded, clamped)
// With no match the controller's defaultPose plays. Switching blends every bone of
// the old and new pose from where it is to the new rotation over blendSeconds.
// Bones named in no pose are never touched. The animator runs on the frame clock.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/reflect.h"

namespace eng {

struct AnimatorPose {
  std::string name;
  /// Parallel lists: bone name -> local rotation, Euler degrees (see eulerDegrees).
  std::vector<std::string> bones;
  std::vector<Vec3> rotations;
};

struct AnimatorRule {
  enum class Kind { Trigger, Bool, Int, Float };
  Kind kind = Kind::Bool;
  std::string parameter;
  /// Trigger and Bool rules.
  std::string pose;
  /// Int and Float rules: the value indexes this list.
  std::vector<std::string> poses;
  /// Trigger rules: how long the pose plays before the rules choose again.
  float holdSeconds = 1.0f;
};

/// A shared asset: the poses and rules of one kind of animated body.
struct AnimatorController {
  std::string defaultPose;
  float blendSeconds = 0.25f;
  std::vector<AnimatorPose> poses;
  std::vector<AnimatorRule> rules;

  const AnimatorPose* findPose(std::string_view name) const;
  /// Parses
  ///   {"defaultPose": "idle", "blendSeconds": 0.2,
  ///    "poses": {"idle": {"arm": [0, 0, 10]}, ...},
  ///    "rules": [{"trigger": "attack", "pose": "hit", "hold": 0.5},
  ///              {"bool": "terrified", "pose": "cower"},
  ///              {"float": "idleValue", "poses": ["idle", "idle2"]}]}
  /// Returns null and fills `error` (naming the place) when the document is not valid,
  /// including a rule or default naming a pose that does not exist.
  static std::shared_ptr<AnimatorController> fromJson(std::string_view text, std::string* error);
};

class Animator;

/// Reacts to the poses an animator plays: a component on the animator's object that
/// names the poses (states) it is attached to. After the animator poses the bones in a
/// frame, it calls onStateExit on the behaviours of the pose it left and onStateEnter on
/// those of the pose it entered (when it switched), then onStateUpdate on those of the
/// pose playing. Only enabled behaviours on an active object are called.
class StateMachineBehaviour : public Component {
 public:
  /// The poses this behaviour is attached to; empty: every pose.
  std::vector<std::string> states;

  bool coversState(std::string_view pose) const;
  virtual void onStateEnter(Animator& /*animator*/) {}
  virtual void onStateUpdate(Animator& /*animator*/) {}
  virtual void onStateExit(Animator& /*animator*/) {}
  void reflect(FieldVisitor& v) override;
};

class Animator : public Component {
  ENG_COMPONENT(Animator)
 public:
  std::shared_ptr<AnimatorController> controller;
  /// Multiplies the blend and hold clocks.
  float speed = 1.0f;

  void setBool(std::string_view name, bool v) { bools_[std::string(name)] = v; }
  void setFloat(std::string_view name, float v) { floats_[std::string(name)] = v; }
  void setInteger(std::string_view name, int v) { ints_[std::string(name)] = v; }
  /// Stays set until a trigger rule consumes it or resetTrigger.
  void setTrigger(std::string_view name) { triggers_[std::string(name)] = true; }
  void resetTrigger(std::string_view name) { triggers_[std::string(name)] = false; }
  /// Unset parameters read as false / 0.
  bool getBool(std::string_view name) const;
  float getFloat(std::string_view name) const;
  int getInteger(std::string_view name) const;
  bool getTrigger(std::string_view name) const;

  /// The pose being played or blended to ("" before the first update).
  const std::string& currentPose() const { return current_; }
  /// 0..1 progress of the blend into currentPose.
  float blendProgress() const { return blend_; }
  /// Evaluates the rules and poses the bones by `seconds` (update() calls it).
  void advance(float seconds);

  void update() override;
  void reflect(FieldVisitor& v) override;

 private:
  Object* bone(const std::string& name);
  void enterPose(const std::string& name);
  void notifyStates(const std::string& previous);

  std::unordered_map<std::string, bool> bools_;
  std::unordered_map<std::string, float> floats_;
  std::unordered_map<std::string, int> ints_;
  std::unordered_map<std::string, bool> triggers_;
  std::unordered_map<std::string, Ref<Object>> bones_;
  std::string current_;
  float blend_ = 1.0f;
  float hold_ = 0.0f;  // seconds left of a triggered pose
  std::vector<std::pair<Ref<Object>, Quat>> from_;
  std::vector<std::pair<Ref<Object>, Quat>> to_;
};

}  // namespace eng
