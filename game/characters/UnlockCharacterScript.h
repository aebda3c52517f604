// The unlock reveal's stage: shows the new character, in a camera of its own that the
// reveal panel shows.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/reflect.h"

namespace eng {
class Template;
}

namespace game {

class UnlockCharacterScript : public eng::Component {
  ENG_COMPONENT(UnlockCharacterScript)
 public:
  /// What the reveal shows of each character id (editor).
  std::vector<std::shared_ptr<eng::Template>> chracters;
  /// Where the copy stands (editor).
  eng::Ref<eng::Object> characterParent;
  /// Degrees a second the stage turns the copy about its upright (0: still).
  float spinSpeed = 0.0f;

  /// A copy of chracters[charId] under characterParent, at its origin, unturned, with
  /// its animator's "Blend" at 0 when it has one. The copies go with the scene.
  void UnlockCharacter(int charId);
  void update() override;
  void reflect(eng::FieldVisitor& v) override;
};

}  // namespace game
