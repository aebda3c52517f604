/*
 * Puts a copy of the revealed character's figure on the stage and turns its parent gently from
 * side to side. UnlockCharacter loads and places the figure and restarts the sway clock; update
 * then turns characterParent, not the copy itself, each frame.
 */
#include "game/characters/UnlockCharacterScript.h"

#include <cmath>

#include "engine/content/library.h"
#include "engine/content/template.h"
#include "engine/core/world.h"
#include "engine/platform/log.h"
#include "engine/puppet/animator.h"
#include "game/services/content_access.h"

namespace game {

void UnlockCharacterScript::UnlockCharacter(int charId) {
  auto* access = world().get<ContentAccess>();
  std::shared_ptr<eng::Template> figure;
  if (access != nullptr && charId >= 0 && charId < static_cast<int>(chracters.size()) &&
      !chracters[static_cast<size_t>(charId)].empty())
    figure = access->library().loadTemplate(chracters[static_cast<size_t>(charId)]);
  if (!figure) {
    eng::logLine("UnlockCharacterScript: no figure for character {}", charId);
    return;
  }
  // Without a characterParent the copy stands under this object and does not sway, since update
  // needs the parent.
  eng::Object* parent = characterParent ? characterParent.get() : &object();
  eng::Object* copy = figure->instantiate(world(), parent);
  if (copy == nullptr) return;
  copy->transform().setLocalPosition(eng::Vec3(0.0f));
  copy->transform().setLocalRotation(eng::Quat(1.0f, 0.0f, 0.0f, 0.0f));
  if (auto* animator = copy->getComponent<eng::Animator>()) animator->setFloat("Blend", 0.0f);
  copy->setActive(true);
  swayTime_ = 0.0f;
}

void UnlockCharacterScript::update() {
  // Also keeps a zero or negative period out of the division below.
  if (swayDegrees == 0.0f || swaySeconds <= 0.0f || !characterParent) return;
  swayTime_ += time().deltaTime;
  // With 20 degrees and 3 seconds, the turn is +20 at 0.75 s, 0 at 1.5 s and -20 at 2.25 s.
  const float turn = swayDegrees * std::sin(2.0f * glm::pi<float>() * swayTime_ / swaySeconds);
  characterParent->transform().setLocalRotation(
      glm::angleAxis(glm::radians(turn), eng::Vec3(0.0f, 1.0f, 0.0f)));
}

void UnlockCharacterScript::reflect(eng::FieldVisitor& v) {
  eng::field(v, "chracters", chracters);
  eng::field(v, "characterParent", characterParent);
  eng::field(v, "swayDegrees", swayDegrees);
  eng::field(v, "swaySeconds", swaySeconds);
}

}  // namespace game
