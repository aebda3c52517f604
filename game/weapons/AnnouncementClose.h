// The button on a page of the weapon announcement panel: closes that page, and the
// panel itself once no page is left open (several weapons reached at once open several
// pages, read one after the other).
#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/platform/log.h"
#include "engine/ui/widgets.h"

namespace game {

class AnnouncementClose : public eng::Component {
  ENG_COMPONENT(AnnouncementClose)
 public:
  void awake() override {
    auto* button = object().getComponent<eng::Button>();
    if (button == nullptr) {
      eng::logLine("AnnouncementClose on '{}': no Button on the object", object().path());
      return;
    }
    eng::Ref<AnnouncementClose> self(this);
    listener_ = button->onClick.addListener([self] {
      if (self) self->Close();
    });
  }
  void onDestroy() override {
    if (listener_ == 0) return;
    if (auto* button = object().getComponent<eng::Button>())
      button->onClick.removeListener(listener_);
  }

  /// Closes this button's page (its parent) and, with no page left, the panel above it.
  void Close() {
    eng::Object* page = object().parent();
    if (page == nullptr) return;
    page->setActive(false);
    eng::Object* panel = page->parent();
    if (panel == nullptr) return;
    for (eng::Object* other : panel->children())
      if (other->activeSelf()) return;
    panel->setActive(false);
  }

 private:
  int listener_ = 0;
};

}  // namespace game
