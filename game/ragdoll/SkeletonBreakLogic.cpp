#include "game/ragdoll/SkeletonBreakLogic.h"

#include "game/flow/gameManager.h"

namespace game {

void SkeletonBreakLogic::reflect(eng::FieldVisitor& v) {
  eng::field(v, "bons", bons);
  eng::field(v, "skeletonCamera", skeletonCamera);
  eng::field(v, "skeletonUI", skeletonUI);
  eng::field(v, "gm", gm);
  eng::field(v, "audioSrc", audioSrc);
}

}  // namespace game
