// The settings panel: opened from the welcome screen's gear (play goes on behind it) or
// from the pause control during a level (game time and the fling freeze until it
// closes). While its sheet shows, the interface gate gives every touch to the
// interface, as for every other panel.
#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/reflect.h"
#include "engine/ui/text.h"

namespace game {

class SettingsPanel : public eng::Component {
  ENG_COMPONENT(SettingsPanel)
 public:
  /// What shows and hides (the veil and the card); the component's own object stays
  /// active so it can finish a close on the next frame.
  eng::Ref<eng::Object> sheet;
  /// Reads "SETTINGS" or "PAUSED".
  eng::Ref<eng::Text> title;
  /// Reads "DONE" or "RESUME".
  eng::Ref<eng::Text> closeLabel;

  /// Opens the panel over whatever plays.
  void Open();
  /// Opens the panel and freezes game time.
  void Pause();
  /// Closes the panel; a pause ends at once. The closing tap began on the panel, so the
  /// interface gate keeps it to its release: it flings nothing.
  void Close();
  bool isOpen() const { return sheet && sheet->activeSelf(); }
  bool isPausing() const { return pausing_; }

  void start() override;
  void onDestroy() override;
  const eng::MethodTable* methods() const override;
  void reflect(eng::FieldVisitor& v) override;

 private:
  void show(bool pause);
  bool pausing_ = false;
};

}  // namespace game
