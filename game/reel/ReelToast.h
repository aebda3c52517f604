// The toast of the break reel: while a reel is saved, its progress; then the file's name,
// or why it could not be saved. It shows what the ReelSaver (reel_saver.h) tells it, and
// registers itself with the saver when it wakes. Its canvas is kept out of frame
// captures, so a reel never shows its own toast.
#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/core/reflect.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"

namespace game {

class ReelToast : public eng::Component {
  ENG_COMPONENT(ReelToast)
 public:
  /// The toast itself (inactive while there is nothing to say).
  eng::Ref<eng::Object> toast;
  eng::Ref<eng::Text> label;
  /// The progress bar's track and its filled image; hidden once the reel is done.
  eng::Ref<eng::Object> track;
  eng::Ref<eng::Image> bar;

  /// Shows `text` with the bar at `progress` (0..1; below 0 hides the bar); "" hides all.
  void show(const std::string& text, float progress);

  void start() override;
  void reflect(eng::FieldVisitor& v) override;
};

}  // namespace game
