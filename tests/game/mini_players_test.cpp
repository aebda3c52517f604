// Mini players on the real content: the boss room's copies from every broken bone, a
// multiplier gate's burst, three hits to death (from the first fling or weapon on), the
// room's bounds, and the level won only with no copy and no bone left.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "engine/physics/rigidbody.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/ui/widgets.h"
#include "game/level_objects/BossMultiplier.h"
#include "game/ragdoll/MiniRagdollPlayer.h"
#include "game/weapons/bomb.h"
#include "game_fixture.h"

namespace {

using game::MiniRagdollPlayer;
constexpr int kSecond = 60;  // frames

class MiniPlayers : public GameFixture {
 protected:
  // The first boss level (level 11, room 9) or the first multiplier level, on fresh
  // saved data, with the run started once the banner has gone.
  void openSpecial(bool multiplier) {
    prefs->setInt("level", 11);
    prefs->setInt("_isMasterLevelBOSS", 1);
    prefs->setInt("lastBonusPlayed", 6);
    prefs->setInt("bossLevelIndex", multiplier ? 1 : 0);
    openGame();
    step(150);  // the banner hides itself after about 2 s
    ASSERT_EQ(state().isMultiplierLevel, multiplier);
    ASSERT_EQ(state().isBossLevel, !multiplier);
    gm()->startGame();
    ASSERT_TRUE(state().gameStarted);
  }
  std::vector<MiniRagdollPlayer*> minis() const {
    std::vector<MiniRagdollPlayer*> out;
    for (const auto& m : state().miniPlayer_list())
      if (m) out.push_back(m.get());
    return out;
  }
  int alive() const { return state().miniPlayersAlive(); }
  bool listed(const MiniRagdollPlayer* m) const {
    const auto list = minis();
    return std::find(list.begin(), list.end(), m) != list.end();
  }
  std::string label() const { return gm()->miniPlayerText->text; }
  // Three counted hits.
  static void kill(MiniRagdollPlayer& m) {
    m.isDestroyable = true;
    for (int i = 0; i < MiniRagdollPlayer::kHitsToDeath; ++i) m.death();
  }
  bool completing() const { return gm()->levelCompletePanel->activeSelf(); }
  eng::Object* gate(const char* name) const {
    return gm()->spawnedLevel->find(std::string("gates/") + name);
  }
};

TEST_F(MiniPlayers, EveryBossBoneReleasesThreeOrFourCountedFromTheirFirstFrame) {
  openSpecial(false);
  EXPECT_TRUE(gm()->miniPlayerText->object().parent()->parent()->activeInHierarchy());
  std::set<int> added;
  for (int bone = 0; bone < 11; ++bone) {
    SCOPED_TRACE(bone);
    const int before = alive();
    player()->DisableBonesByLength(1, "");
    const int n = alive() - before;
    EXPECT_TRUE(n == 3 || n == 4) << n;
    added.insert(n);
    // Their first frame: the label shows the new total, each copy is a live mini player.
    step();
    EXPECT_EQ(label(), std::to_string(alive()));
    for (MiniRagdollPlayer* m : minis()) {
      EXPECT_EQ(m->object().name(), "MiniPlayer");
      EXPECT_NEAR(m->transform().position().z, 0.0f, 1e-4f);
      EXPECT_TRUE(m->isAlive);
    }
    step(20);
  }
  EXPECT_EQ(added, (std::set<int>{3, 4})) << "both counts come up over eleven bones";
  // No loose body pieces on a boss level: the copies come instead.
  EXPECT_TRUE(player()->loosePieces.empty());
  EXPECT_EQ(state().BoneCount(), 0);
  EXPECT_FALSE(completing());
  step(kSecond + 5);
  EXPECT_FALSE(completing()) << "copies alive: no win";
}

// The room's line says what wins the level; the counter's icon follows a character
// switched to in the middle of it.
TEST_F(MiniPlayers, TheRoomsLineAndTheCounterFollowTheLevelAndTheCharacter) {
  for (bool multiplier : {false, true}) {
    SCOPED_TRACE(multiplier ? "multiplier" : "boss");
    makeWorld();
    prefs->setInt("_charId", 0);
    openSpecial(multiplier);
    EXPECT_EQ(gm()->tutorialText->text,
              multiplier ? "Fly through a gate!" : "Smash every bone and copy!");
    gm()->EnableCharacter(13);
    step();
    ASSERT_TRUE(gm()->miniPlayerIcon);
    EXPECT_EQ(content->assetPath(gm()->miniPlayerIcon->sprite.get()),
              "Characters/Portraits/Portrait-13");
  }
}

TEST_F(MiniPlayers, CopiesAreTheCharactersOwnLookAndDieIntoTheirSkeleton) {
  for (int character : {0, 13}) {
    SCOPED_TRACE(character);
    makeWorld();
    prefs->setInt("_charId", character);
    openSpecial(false);
    player()->DisableBonesByLength(1, "");
    step();
    MiniRagdollPlayer* m = minis().front();
    const auto skin = m->object().find("Ragdoll/mixamorig:Hips/mixamorig:Spine1/skin");
    ASSERT_NE(skin, nullptr);
    auto* r = skin->getComponent<eng::MeshRenderer>();
    EXPECT_EQ(content->assetPath(r->sharedMaterial().get()),
              "Characters/Materials/Character-" + std::to_string(character));
    // The counter's icon is its portrait.
    ASSERT_TRUE(gm()->miniPlayerIcon);
    EXPECT_EQ(content->assetPath(gm()->miniPlayerIcon->sprite.get()),
              "Characters/Portraits/Portrait-" + std::to_string(character));
    // Small beside the character.
    EXPECT_LT(m->transform().lossyScale().y, player()->transform().lossyScale().y * 0.5f);
    const auto drawn = [&](bool skeleton) {
      int n = 0;
      for (auto* mr : m->object().getComponentsInChildren<eng::MeshRenderer>())
        if (mr->enabled() && (mr->sharedMaterial()->name == "skeleton") == skeleton) ++n;
      return n;
    };
    EXPECT_GT(drawn(false), 10);
    EXPECT_EQ(drawn(true), 0);
    kill(*m);
    EXPECT_FALSE(m->isAlive);
    EXPECT_EQ(drawn(false), 0) << "a dead copy shows only its skeleton";
    EXPECT_EQ(drawn(true), 11);
  }
}

TEST_F(MiniPlayers, BeforeTheFirstFlingCopiesTakeNoHitThenThreeKill) {
  openSpecial(false);
  player()->DisableBonesByLength(1, "");
  step(30);
  std::vector<MiniRagdollPlayer*> copies = minis();
  ASSERT_GE(copies.size(), 3u);
  // A hit (an obstacle, a stuck test) on a copy not yet flung counts for nothing.
  for (MiniRagdollPlayer* m : copies) {
    m->death();
    m->death();
    m->death();
    m->stuckInPlateform();
    EXPECT_TRUE(m->isAlive);
    EXPECT_EQ(m->hitToDeath, 3);
  }
  step(3 * kSecond);  // lying on the floor: still there
  EXPECT_EQ(alive(), static_cast<int>(copies.size()));

  // A fling makes every copy destroyable; then each counted hit takes one of three.
  fling({2.0f, 4.0f});
  for (MiniRagdollPlayer* m : copies) EXPECT_TRUE(m->isDestroyable);
  MiniRagdollPlayer* m = copies.front();
  const int hitsLeft = m->hitToDeath;
  m->death();
  EXPECT_EQ(m->hitToDeath, hitsLeft - 1);
  while (m->isAlive) m->death();
  EXPECT_FALSE(listed(m));
}

TEST_F(MiniPlayers, CompletionWaitsForTheLastCopyAndTheLastBone) {
  struct Case {
    const char* name;
    bool bonesFirst;
  };
  for (Case c : {Case{"last copy dies with bones left, the last bone wins", false},
                 Case{"last bone with copies left, the last copy wins after 1 s", true}}) {
    SCOPED_TRACE(c.name);
    makeWorld();
    openSpecial(false);
    player()->DisableBonesByLength(1, "");
    step();
    ASSERT_GT(alive(), 0);
    if (c.bonesFirst) {
      player()->DisableBonesByLength(11, "");
      // Every break released its copies; none is dead.
      step(kSecond + 5);
      EXPECT_EQ(state().BoneCount(), 0);
      EXPECT_FALSE(completing());
      EXPECT_TRUE(state().gameStarted);
      for (MiniRagdollPlayer* m : minis()) kill(*m);
      EXPECT_EQ(label(), "0");
      EXPECT_FALSE(state().gameStarted) << "the completion has started";
      step(kSecond - 6);
      EXPECT_FALSE(completing()) << "its wait is a second";
      step(8);
      EXPECT_TRUE(completing());
    } else {
      for (MiniRagdollPlayer* m : minis()) kill(*m);
      EXPECT_EQ(label(), "0");
      step(kSecond + 5);
      EXPECT_FALSE(completing()) << "bones left";
      EXPECT_TRUE(state().gameStarted);
      // The last bones release copies again: those must die too.
      player()->DisableBonesByLength(11, "");
      step(kSecond + 5);
      EXPECT_FALSE(completing());
      for (MiniRagdollPlayer* m : minis()) kill(*m);
      step(kSecond + 5);
      EXPECT_TRUE(completing());
    }
    EXPECT_GT(state().miniPlayersKilled(), 3);
  }
}

TEST_F(MiniPlayers, ACopyOutsideTheRoomDiesWithinThreeFrames) {
  struct Case {
    const char* where;
    eng::Vec2 offset;  // from the room's middle, in room widths and heights
  };
  const Case cases[] = {{"left of the left wall", {-0.6f, 0.0f}},
                        {"right of the right wall", {0.6f, 0.0f}},
                        {"above the ceiling", {0.0f, 0.6f}},
                        {"below the floor", {0.0f, -0.6f}},
                        {"past two bounds", {0.6f, 0.6f}}};
  openSpecial(false);
  player()->DisableBonesByLength(1, "");
  step();
  const eng::Vec2 x = state().xBounds, y = state().yBounds;
  const eng::Vec2 middle((x.x + x.y) * 0.5f, (y.x + y.y) * 0.5f), size(x.y - x.x, y.x - y.y);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    if (minis().empty()) player()->DisableBonesByLength(1, "");
    MiniRagdollPlayer* m = minis().front();
    ASSERT_FALSE(m->isDestroyable) << "never flung: leaving the room is what makes it destroyable";
    // Held out there: the whole copy, kinematic, so nothing pulls it back in.
    for (auto* rb : m->object().getComponentsInChildren<eng::Rigidbody>()) rb->isKinematic = true;
    m->transform().setPosition(eng::Vec3(middle + c.offset * size, 0.0f));
    step(3);
    EXPECT_FALSE(m->isAlive);
    EXPECT_FALSE(listed(m));
  }
}

TEST_F(MiniPlayers, AGateReleasesItsTwentyOverTwentyFramesOnce) {
  openSpecial(true);
  eng::Object* low = gate("gate-low");
  ASSERT_NE(low, nullptr);
  auto* g = low->getComponent<game::BossMultiplier>();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->multiplier, 20);
  EXPECT_EQ(g->multiplierText->text, "x20");
  gate("gate-high")->setActive(false);  // this case is one gate's
  // Straight up through the low gate.
  fling({0.0f, 6.0f});
  int frames = 0;
  std::vector<int> counts;
  for (; frames < 2 * kSecond && alive() < 20; ++frames) {
    step();
    counts.push_back(alive());
  }
  ASSERT_EQ(alive(), 20);
  EXPECT_FALSE(low->activeSelf()) << "a gate fires once and is gone";
  // One a frame from the first: 1, 2, ..., 20.
  const auto first = std::find(counts.begin(), counts.end(), 1);
  ASSERT_NE(first, counts.end());
  EXPECT_EQ(counts.end() - first, 20);
  for (auto it = first; it != counts.end(); ++it) EXPECT_EQ(*it, 1 + (it - first));
  EXPECT_EQ(label(), "20");
  // Flying through its place again releases nothing.
  step(2 * kSecond);
  fling({0.0f, 6.0f});
  step(kSecond);
  EXPECT_EQ(alive() + state().miniPlayersKilled(), 20);
}

TEST_F(MiniPlayers, TheMultiplierRoomsFirstContactDoesNotEndTheLevel) {
  openSpecial(true);
  // A fling up and to the left, into the saw on the left wall, with the gates out of the
  // way (the bounce back would find one).
  gate("gate-low")->setActive(false);
  gate("gate-high")->setActive(false);
  fling({-3.0f, 6.0f});
  step(3 * kSecond);
  EXPECT_GT(haptics->lightImpacts(), 0) << "the saw was touched";
  EXPECT_EQ(state().BoneCount(), 11) << "no bone breaks before a gate has fired";
  EXPECT_TRUE(state().gameStarted);
  EXPECT_FALSE(completing());
}

TEST_F(MiniPlayers, CopiesLyingStillSleepAndAFlingWakesThem) {
  openSpecial(true);
  eng::Object* low = gate("gate-low");
  player()->spawnMultiplierPlayer(20, low);
  low->setActive(false);
  step(12 * kSecond);
  ASSERT_EQ(alive(), 20);
  int bodies = 0, asleep = 0;
  for (MiniRagdollPlayer* m : minis())
    for (auto* rb : m->object().getComponentsInChildren<eng::Rigidbody>()) {
      ++bodies;
      asleep += rb->isSleeping() ? 1 : 0;
    }
  EXPECT_GE(asleep * 10, bodies * 8) << asleep << " of " << bodies << " bodies asleep";
  fling({1.0f, 4.0f});
  for (MiniRagdollPlayer* m : minis())
    EXPECT_FALSE(m->bons[5]->getComponent<eng::Rigidbody>()->isSleeping());
}

// Copies lying on the floor after every bone broke: what a player does to them.
TEST_F(MiniPlayers, GunsBlastsAndTheInterfaceGateMeetRealCopies) {
  enum class Way { Gun, Grenade, DragFromTheInterface };
  struct Case {
    const char* name;
    Way way;
  };
  for (Case c :
       {Case{"a held gun aims at the nearest copy and kills", Way::Gun},
        Case{"a grenade under a copy hits it once per collider", Way::Grenade},
        Case{"a drag that starts on the pause button flings no copy", Way::DragFromTheInterface}}) {
    SCOPED_TRACE(c.name);
    makeWorld();
    openSpecial(false);
    player()->DisableBonesByLength(11, "");
    step(4 * kSecond);  // the copies have landed
    ASSERT_GT(alive(), 30);
    const int before = alive();
    eng::Camera* cam = gm()->cam.get();
    const auto screen = [&](eng::Vec3 p) { return eng::Vec2(cam->worldToScreenPoint(p)); };
    switch (c.way) {
      case Way::Gun: {
        gm()->DEV_SelectWeapon(weaponId("Pistol"));
        step(2);
        const eng::Vec3 at = minis().front()->aimPoint() + eng::Vec3(0.0f, 2.0f, 0.0f);
        script->at(world->time().frameCount + 1).down(screen(at));
        step(4 * kSecond);
        EXPECT_LT(alive(), before);
        break;
      }
      case Way::Grenade: {
        MiniRagdollPlayer* target = minis().front();
        eng::ContentErrors errors;
        eng::Object* b = content->instantiate("Explosives/Grenade", *world, nullptr, &errors);
        ASSERT_NE(b, nullptr);
        // Held still just under the copy's spine: the blast sweeps the column above it.
        b->transform().setPosition(target->aimPoint() - eng::Vec3(0.0f, 0.15f, 0.0f));
        b->getComponent<eng::Rigidbody>()->isKinematic = true;
        // A grenade goes off on touching the room: let it.
        step(2 * kSecond);
        EXPECT_FALSE(target->isAlive) << "eleven colliders in the blast: more than three hits";
        EXPECT_LT(alive(), before);
        break;
      }
      case Way::DragFromTheInterface: {
        eng::Object* pause =
            gm()->miniPlayerText->object().parent()->parent()->parent()->find("pauseButton");
        ASSERT_NE(pause, nullptr);
        const eng::Vec2 from = screenCentre(*pause);
        const int64_t f = world->time().frameCount;
        script->at(f + 1).down(from);
        script->at(f + 2).move(from + eng::Vec2(0.0f, 600.0f));
        script->at(f + 3).up(from + eng::Vec2(0.0f, 600.0f));
        step(4);
        for (MiniRagdollPlayer* m : minis()) EXPECT_FALSE(m->isDestroyable);
        EXPECT_EQ(alive(), before);
        break;
      }
    }
  }
}

}  // namespace
