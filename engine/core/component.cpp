/*
 * Component's side of the calls that World carries out: enabling, scheduled calls and routines are
 * all forwarded there. World is reached through the owning object, so a component must be attached
 * before it uses them.
 */
#include "engine/core/component.h"

#include "engine/core/world.h"
#include "engine/platform/log.h"

namespace eng {

const Time& Component::time() const {
  return world().time();
}

void Component::setEnabled(bool e) {
  // An unchanged value stops here. Otherwise the flag is not written in this method; World
  // receives the component and the new value.
  if (enabled_ == e) return;
  world().setComponentEnabled(*this, e);
}

bool Component::isActiveAndEnabled() const {
  // `object_` is null until the component is attached, so it is tested before it is used.
  return enabled_ && object_ && object_->activeInHierarchy() && !dying_;
}

void Component::invoke(std::string_view method, float delaySeconds) {
  // The 0 is the repeat interval, so invokeRepeating with a repeat of 0 makes this same request.
  world().schedule(*this, method, delaySeconds, 0.0f);
}
void Component::invokeRepeating(std::string_view method, float delaySeconds, float repeatSeconds) {
  world().schedule(*this, method, delaySeconds, repeatSeconds);
}
void Component::cancelInvoke(std::string_view method) {
  world().cancelScheduled(*this, method);
}
void Component::cancelInvoke() {
  world().cancelScheduled(*this, "");
}
bool Component::isInvoking(std::string_view method) const {
  return world().isScheduled(*this, method);
}
bool Component::isInvoking() const {
  return world().isScheduled(*this, "");
}

bool Component::callMethod(std::string_view method) {
  // A class without a table returns null and ends in the same log line and false as an unlisted
  // name.
  if (const MethodTable* t = methods()) {
    if (auto it = t->find(method); it != t->end()) {
      it->second(*this);
      return true;
    }
  }
  logLine("{}: no method '{}' to call", typeName(), method);
  return false;
}

RoutineId Component::startRoutine(Routine r) {
  return world().startRoutine(*this, std::move(r));
}
void Component::stopRoutine(RoutineId id) {
  world().stopRoutine(id);
}
void Component::stopAllRoutines() {
  world().stopRoutinesOf(*this);
}
bool Component::isRunning(RoutineId id) const {
  return world().isRoutineRunning(id);
}

}  // namespace eng
