#include "game/settings/MusicPlayer.h"

#include "engine/core/world.h"

namespace game {

void MusicPlayer::awake() {
  for (MusicPlayer* other : world().findObjectsOfType<MusicPlayer>(true)) {
    if (other != this && other->object().dontDestroyOnLoad) {
      object().setActive(false);  // silent at once; gone at the end of the frame
      world().destroy(&object());
      return;
    }
  }
  object().dontDestroyOnLoad = true;
}

}  // namespace game
