// A ragdoll needs no gameManager: in a room with only the world's services (the level
// state among them), a fling into a hazard breaks the bone that hit it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/content/library.h"
#include "engine/core/world.h"
#include "game/flow/gameManager.h"
#include "game/ragdoll/boneScript.h"
#include "game/ragdoll/controlled_character.h"
#include "game/services/roles.h"
#include "tests/game/ragdoll_fixture.h"

namespace game::test {
namespace {

class RagdollAlone : public RagdollRoom {};

TEST_F(RagdollAlone, AFlingIntoSpikesBreaksTheBoneThatHitThem) {
  build("Characters/Character-0", /*withHost=*/false);
  ASSERT_EQ(world->findObjectOfType<gameManager>(true), nullptr);
  ASSERT_EQ(role<ControlledCharacter>(*world), nullptr);

  // A bed of the game's spikes standing on the floor to the right, points towards the
  // character.
  eng::ContentErrors errors;
  eng::Object* spikes = content->instantiate("Obstacles/Spikes", *world, nullptr, &errors);
  for (const auto& e : errors) ADD_FAILURE() << e.toString();
  ASSERT_NE(spikes, nullptr);
  spikes->transform().setPosition({3.6f, kFloorY + 1.0f, 0.0f});
  spikes->transform().setLocalEulerAngles({0.0f, 0.0f, 90.0f});

  run(0.5f);
  ASSERT_EQ(state().BoneCount(), 11);
  drag({5.0f, 0.5f});
  run(2.0f);

  ASSERT_FALSE(player->alreadyBreaked.empty()) << "no bone broke on the spikes";
  EXPECT_EQ(state().BoneCount(), 11 - static_cast<int>(player->alreadyBreaked.size()));
  EXPECT_EQ(puppetState(), 1) << "the hit leaves the character limp";
  for (const std::string& bone : player->alreadyBreaked) {
    SCOPED_TRACE(bone);
    // Its contact marker is gone, its skin piece hidden, and a loose piece fell away.
    for (auto& j : player->configureJoints) {
      eng::Object* marker = j->object().find("bone");
      if (marker && marker->getComponent<boneScript>()->boneName == bone) {
        EXPECT_FALSE(marker->activeSelf());
      }
    }
    for (auto& skin : player->bones) {
      if (skin->object().name() == bone) {
        EXPECT_FALSE(skin->object().activeSelf());
      }
    }
  }
  const auto all = world->allObjects();
  const auto pieces = std::count_if(
      all.begin(), all.end(), [](const eng::Object* o) { return o->name() == "BreakedBone"; });
  EXPECT_EQ(pieces, static_cast<long>(player->alreadyBreaked.size()));
}

}  // namespace
}  // namespace game::test
