// A close control: the Button on this object hides a panel when clicked.
//   {"type": "ClosePanel", "fields": {"panel": {"ref": "."}}}
#pragma once

#include "engine/core/component.h"
#include "engine/core/reflect.h"

namespace game {

class ClosePanel : public eng::Component {
  ENG_COMPONENT(ClosePanel)
 public:
  /// The panel deactivated by a click.
  eng::Ref<eng::Object> panel;

  /// Adds the listener to the Button on this object (a log line when there is none).
  void awake() override;
  void onDestroy() override;
  void reflect(eng::FieldVisitor& v) override { eng::field(v, "panel", panel); }

 private:
  int listener_ = 0;
};

}  // namespace game
