// The unlock reveal's stage: shows the new character, in a camera of its own that the
// reveal panel shows.
#pragma once

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/reflect.h"

namespace game {

class UnlockCharacterScript : public eng::Component {
  ENG_COMPONENT(UnlockCharacterScript)
 public:
  /// What the reveal shows of each character id (editor): template paths, compiled on
  /// the first reveal of each, since a game reveals a few of them and the figures'
  /// meshes would otherwise sit in memory from start-up.
  std::vector<std::string> chracters;
  /// Where the copy stands (editor).
  eng::Ref<eng::Object> characterParent;
  /// The stage sways the copy this many degrees either way about its upright, once
  /// every `swaySeconds` (0: still), so its face stays to the camera.
  float swayDegrees = 0.0f;
  float swaySeconds = 3.0f;

  /// A copy of the figure chracters[charId] names under characterParent, at its origin, unturned,
  /// with its animator's "Blend" at 0 when it has one. The copies go with the scene.
  void UnlockCharacter(int charId);
  void update() override;
  void reflect(eng::FieldVisitor& v) override;

 private:
  float swayTime_ = 0.0f;
};

}  // namespace game
