// Beside the level number: the fewest flings this level was won in ("BEST: 3 FLINGS"),
// read from the saved progress; the label and its backing are hidden on a special level
// and on a level not won yet (the component's own object stays active to keep watching).
//
// Lifecycle:
//   update  shows the best of the level the level state holds, read again when the level
//           or its kind changes (the level loads after the welcome screen wakes).
#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/core/reflect.h"
#include "engine/ui/text.h"

namespace game {

class BestFlingsLabel : public eng::Component {
  ENG_COMPONENT(BestFlingsLabel)
 public:
  /// The text that shows the best.
  eng::Ref<eng::Text> label;
  /// Shown with the best, hidden without one (the label's backing); may be empty.
  eng::Ref<eng::Object> backing;

  /// What the label says for a best of `flings`.
  static std::string textFor(int flings);

  void onEnable() override;
  void update() override;
  void reflect(eng::FieldVisitor& v) override;

 private:
  void refresh();
  int shownLevel_ = -1;
  bool shownNormal_ = false;
};

}  // namespace game
