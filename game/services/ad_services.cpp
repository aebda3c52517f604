/*
 * Routes each reward type to a component that can grant it now. Owners register through handle;
 * grant and handled share one search, find, so both judge an owner by the same test. The awaited
 * types are a separate list that only grows: a type stays marked after its owner is gone, which is
 * when the mark matters.
 */
#include "game/services/ad_services.h"

#include <algorithm>

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "game/services/advert.h"
#include "game/services/analytics.h"

namespace game {

AdServices* AdServices::of(const eng::World& world) {
  return world.get<AdServices>();
}

void AdServices::handle(const std::string& type, eng::Component& owner, Handler handler,
                        bool awaited) {
  // Gone owners are dropped here, so the list stays as long as the live owners' one.
  std::erase_if(handlers_, [&](const Entry& e) {
    // Owner and type must both match, so one component can hold several types and two components
    // can share one.
    return !e.owner || (e.owner.get() == &owner && e.type == type);
  });
  handlers_.push_back({type, eng::Ref<eng::Component>(&owner), std::move(handler)});
  if (awaited && std::find(awaited_.begin(), awaited_.end(), type) == awaited_.end())
    awaited_.push_back(type);
}

const AdServices::Entry* AdServices::find(const std::string& type) const {
  // Registration order decides: if A and then B registered a type, B is used only while A is
  // inactive or being destroyed. Registering again moves an owner to the back.
  for (const Entry& e : handlers_) {
    eng::Component* owner = e.owner.get();
    if (owner != nullptr && e.type == type && !owner->object().pendingDestroy() &&
        owner->object().activeInHierarchy())
      return &e;
  }
  return nullptr;
}

bool AdServices::grant(const std::string& type, int index, eng::Vec3 position) {
  const Entry* e = find(type);
  if (e == nullptr) return false;
  // Copied: a handler may register or drop handlers while it runs.
  Handler h = e->handler;
  return h(index, position);
}

bool AdServices::handled(const std::string& type) const {
  return find(type) != nullptr;
}

bool AdServices::awaited(const std::string& type) const {
  return std::find(awaited_.begin(), awaited_.end(), type) != awaited_.end();
}

advert* adService(const eng::World& world) {
  const AdServices* s = AdServices::of(world);
  return s != nullptr ? s->liveAds.get() : nullptr;
}

analytics* analyticsService(const eng::World& world) {
  const AdServices* s = AdServices::of(world);
  return s != nullptr ? s->liveAnalytics.get() : nullptr;
}

}  // namespace game
