/*
 * Puts a message and a progress bar on the interface objects its references point to, testing each
 * reference before use.
 */
#include "game/reel/ReelToast.h"

#include <algorithm>

#include "engine/core/world.h"
#include "game/reel/reel_saver.h"

namespace game {

void ReelToast::show(const std::string& text, float progress) {
  if (eng::Object* t = toast.get()) t->setActive(!text.empty());
  if (eng::Text* l = label.get()) l->text = text;
  // A progress of 0 still shows an empty bar; an empty text hides the track at any progress.
  if (eng::Object* t = track.get()) t->setActive(progress >= 0.0f && !text.empty());
  if (eng::Image* b = bar.get()) b->fillAmount = std::clamp(progress, 0.0f, 1.0f);
}

void ReelToast::start() {
  if (ReelSaver* saver = ReelSaver::of(world())) saver->setToastPanel(this);
}

void ReelToast::reflect(eng::FieldVisitor& v) {
  eng::field(v, "toast", toast);
  eng::field(v, "label", label);
  eng::field(v, "track", track);
  eng::field(v, "bar", bar);
}

}  // namespace game
