/*
 * Turns named parameters into a blended bone pose, using rules loaded from JSON. fromJson checks a
 * whole document up front, so advance can follow pose names and indexes without checking them
 * again. Each advance picks a pose in a fixed order: a set trigger, a running hold, the other
 * rules, then the default. A change of pose records start and end rotations per bone, which every
 * advance then slerps between, and the state behaviours are told last, once the bones are posed.
 */
#include "engine/puppet/animator.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

namespace eng {

// The pointer points into `poses`, so it holds only until that list is changed. Of two poses with
// one name, the first is found.
const AnimatorPose* AnimatorController::findPose(std::string_view name) const {
  for (const AnimatorPose& p : poses)
    if (p.name == name) return &p;
  return nullptr;
}

// Poses are read before the default and the rules are checked, because both are validated by
// looking names up in the controller built so far. Any failure drops that controller and returns
// null, so a caller never gets a half-filled one.
std::shared_ptr<AnimatorController> AnimatorController::fromJson(std::string_view text,
                                                                 std::string* error) {
  auto fail = [error](const std::string& what) {
    if (error) *error = what;
    return std::shared_ptr<AnimatorController>();
  };
  // With exceptions turned off, malformed text comes back as a discarded value, which the next
  // line turns into an error.
  nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return fail("not a JSON object");
  auto c = std::make_shared<AnimatorController>();
  if (doc.contains("defaultPose")) {
    if (!doc["defaultPose"].is_string()) return fail("defaultPose: expected a pose name");
    c->defaultPose = doc["defaultPose"].get<std::string>();
  }
  if (doc.contains("blendSeconds")) {
    if (!doc["blendSeconds"].is_number()) return fail("blendSeconds: expected a number");
    c->blendSeconds = doc["blendSeconds"].get<float>();
  }
  if (doc.contains("poses")) {
    if (!doc["poses"].is_object()) return fail("poses: expected an object of poses");
    for (auto& [name, bones] : doc["poses"].items()) {
      if (!bones.is_object()) return fail("poses/" + name + ": expected an object of bones");
      AnimatorPose pose;
      pose.name = name;
      for (auto& [bone, rot] : bones.items()) {
        if (!rot.is_array() || rot.size() != 3 || !rot[0].is_number() || !rot[1].is_number() ||
            !rot[2].is_number())
          return fail("poses/" + name + "/" + bone + ": expected [x, y, z] degrees");
        pose.bones.push_back(bone);
        pose.rotations.emplace_back(rot[0].get<float>(), rot[1].get<float>(), rot[2].get<float>());
      }
      c->poses.push_back(std::move(pose));
    }
  }
  auto known = [&](const std::string& p) { return c->findPose(p) != nullptr; };
  if (!c->defaultPose.empty() && !known(c->defaultPose))
    return fail("defaultPose: no pose named '" + c->defaultPose + "'");
  if (doc.contains("rules")) {
    if (!doc["rules"].is_array()) return fail("rules: expected a list");
    int i = 0;
    for (auto& r : doc["rules"]) {
      std::string where = "rules/" + std::to_string(i++);
      if (!r.is_object()) return fail(where + ": expected an object");
      AnimatorRule rule;
      static const std::pair<const char*, AnimatorRule::Kind> kinds[] = {
          {"trigger", AnimatorRule::Kind::Trigger},
          {"bool", AnimatorRule::Kind::Bool},
          {"int", AnimatorRule::Kind::Int},
          {"float", AnimatorRule::Kind::Float}};
      bool found = false;
      for (auto& [key, kind] : kinds)
        if (r.contains(key) && r[key].is_string()) {
          rule.kind = kind;
          rule.parameter = r[key].get<std::string>();
          found = true;
        }
      if (!found)
        return fail(where + ": expected one of trigger, bool, int, float naming a parameter");
      if (rule.kind == AnimatorRule::Kind::Trigger || rule.kind == AnimatorRule::Kind::Bool) {
        if (r.contains("pose") && !r["pose"].is_string())
          return fail(where + "/pose: expected a pose name");
        // A missing pose becomes an empty name, so the lookup below reports it as an unknown pose.
        rule.pose = r.contains("pose") ? r["pose"].get<std::string>() : std::string();
        if (!known(rule.pose)) return fail(where + ": no pose named '" + rule.pose + "'");
      } else {
        if (!r.contains("poses") || !r["poses"].is_array() || r["poses"].empty())
          return fail(where + ": expected a non-empty list of poses");
        for (auto& p : r["poses"]) {
          if (!p.is_string() || !known(p.get<std::string>()))
            return fail(where + ": unknown pose " + p.dump());
          rule.poses.push_back(p.get<std::string>());
        }
      }
      if (r.contains("hold")) {
        if (!r["hold"].is_number()) return fail(where + "/hold: expected seconds");
        rule.holdSeconds = r["hold"].get<float>();
      }
      c->rules.push_back(std::move(rule));
    }
  }
  return c;
}

// Looks up without inserting, which operator[] would do, so reading an unset parameter leaves the
// map alone and gives false or 0.
template <class M>
static auto lookup(const M& m, std::string_view name) -> typename M::mapped_type {
  auto it = m.find(std::string(name));
  return it == m.end() ? typename M::mapped_type{} : it->second;
}

bool Animator::getBool(std::string_view name) const {
  return lookup(bools_, name);
}
float Animator::getFloat(std::string_view name) const {
  return lookup(floats_, name);
}
int Animator::getInteger(std::string_view name) const {
  return lookup(ints_, name);
}
bool Animator::getTrigger(std::string_view name) const {
  return lookup(triggers_, name);
}

void Animator::reflect(FieldVisitor& v) {
  field(v, "controller", controller);
  field(v, "speed", speed);
}

// Caches the deep search by name. A null entry is searched for again, so a bone that was missing
// earlier can still be found the next time a pose naming it is entered.
Object* Animator::bone(const std::string& name) {
  auto it = bones_.find(name);
  if (it != bones_.end() && it->second) return it->second.get();
  Object* o = object().findDeep(name);
  bones_[name] = Ref<Object>(o);
  return o;
}

// Needs a controller, which advance has checked. `from_` and `to_` are filled together so that one
// index means the same bone in both. Starting from the current rotation lets a pose interrupt an
// unfinished blend without a jump.
void Animator::enterPose(const std::string& name) {
  current_ = name;
  blend_ = 0.0f;
  from_.clear();
  to_.clear();
  const AnimatorPose* pose = controller->findPose(name);
  if (!pose) return;
  // Bones of the previous pose that the new one does not name keep their rotation.
  for (size_t i = 0; i < pose->bones.size(); ++i)
    if (Object* b = bone(pose->bones[i])) {
      from_.emplace_back(b, b->transform().localRotation());
      to_.emplace_back(b, eulerDegrees(pose->rotations[i]));
    }
}

bool StateMachineBehaviour::coversState(std::string_view pose) const {
  return states.empty() || std::find(states.begin(), states.end(), pose) != states.end();
}

void StateMachineBehaviour::reflect(FieldVisitor& v) {
  field(v, "states", states);
}

void Animator::notifyStates(const std::string& previous) {
  // Gathered before any hook runs, so a hook that adds or removes components does not disturb the
  // loop; one added now is first called on the next advance.
  std::vector<Ref<Component>> behaviours;
  object().forEachComponent<StateMachineBehaviour>(
      [&](StateMachineBehaviour& b) { behaviours.emplace_back(&b); });
  if (behaviours.empty()) return;
  // Each call may switch others off (or remove them): ask again before each.
  auto each = [&](const std::string& pose, void (StateMachineBehaviour::*hook)(Animator&)) {
    for (const Ref<Component>& r : behaviours) {
      auto* b = static_cast<StateMachineBehaviour*>(r.get());
      if (b != nullptr && b->isActiveAndEnabled() && b->coversState(pose)) (b->*hook)(*this);
    }
  };
  if (previous != current_) {
    // Before the first pose there is nothing to leave, yet a behaviour with no states listed would
    // match the empty name.
    if (!previous.empty()) each(previous, &StateMachineBehaviour::onStateExit);
    each(current_, &StateMachineBehaviour::onStateEnter);
  }
  each(current_, &StateMachineBehaviour::onStateUpdate);
}

void Animator::advance(float seconds) {
  if (!controller) return;
  // Copied before the trigger branch clears `current_`. A trigger that restarts the playing pose
  // thus compares equal in notifyStates and gives neither exit nor enter.
  const std::string previous = current_;
  float dt = seconds * speed;
  std::string chosen;
  for (const AnimatorRule& r : controller->rules) {
    if (r.kind == AnimatorRule::Kind::Trigger && getTrigger(r.parameter)) {
      // Only the first set trigger in rule order is consumed; others stay set for later advances.
      // This check comes before the hold, so a new trigger cuts a held pose short.
      triggers_[r.parameter] = false;
      hold_ = r.holdSeconds;
      chosen = r.pose;
      // A fresh trigger restarts its pose even when it is already playing.
      current_.clear();
      break;
    }
  }
  // The hold is tested before it is reduced. With a hold of 0.5 and steps of 0.2 it runs 0.5, 0.3,
  // 0.1, -0.1: the pose plays on the trigger's step and three more, then the rules choose again.
  if (chosen.empty() && hold_ > 0.0f) {
    hold_ -= dt;
    chosen = current_;
  }
  if (chosen.empty())
    for (const AnimatorRule& r : controller->rules) {
      if (r.kind == AnimatorRule::Kind::Bool && getBool(r.parameter)) {
        chosen = r.pose;
      } else if (r.kind == AnimatorRule::Kind::Int || r.kind == AnimatorRule::Kind::Float) {
        float value = r.kind == AnimatorRule::Kind::Int
                          ? static_cast<float>(getInteger(r.parameter))
                          : getFloat(r.parameter);
        // With three poses, 1.6 gives index 2, 7 gives 2 and -1 gives 0. The clamp needs a
        // non-empty list, which fromJson insists on. Since some index always results, an int or
        // float rule hides the bool, int and float rules after it.
        int i = std::clamp(static_cast<int>(std::lround(value)), 0,
                           static_cast<int>(r.poses.size()) - 1);
        chosen = r.poses[i];
      }
      if (!chosen.empty()) break;
    }
  if (chosen.empty()) chosen = controller->defaultPose;
  // With no default pose either, the bones stay as they are and no hook runs.
  if (chosen.empty()) return;
  if (chosen != current_) enterPose(chosen);
  float blendTime = controller->blendSeconds;
  // enterPose set the blend to 0, and the same step already moves it on: at 0.25 blend seconds,
  // steps of 0.1 give 0.4, 0.8, then 1. A blend time of zero or less snaps at once and avoids the
  // division.
  blend_ = blendTime <= 0.0f ? 1.0f : std::min(1.0f, blend_ + dt / blendTime);
  // Runs even after the blend is complete, so the pose keeps overriding other changes to its
  // bones. Bones that no longer exist are skipped.
  for (size_t i = 0; i < to_.size(); ++i)
    if (Object* b = to_[i].first.get())
      b->transform().setLocalRotation(glm::slerp(from_[i].second, to_[i].second, blend_));
  notifyStates(previous);
}

void Animator::update() {
  advance(time().deltaTime);
}

}  // namespace eng
