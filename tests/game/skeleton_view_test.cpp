// The skeleton view on the real game scene: the break shot, its slow-motion dip, the
// hidden skin pieces and the loose pieces; and the x-ray content of every character.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/content/library.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/ui/graphic.h"
#include "game/flow/camFollow.h"
#include "game/flow/dev_panel.h"
#include "game/ragdoll/SkeletonBreakLogic.h"
#include "tests/game/game_fixture.h"

namespace {

using game::gameManager;
using game::SkeletonBreakLogic;

// Both the skeleton views and the players must come to this number, as the two lists are indexed
// by the same character id.
constexpr int kRoster = 24;

// play() starts a run and caches the player, the chosen character's skeleton view and the silent
// audio; the tests then break bones by direct calls and read the shot, the clock and the loose
// pieces. The cached pointers belong to the current world, so after makeWorld() a test has to call
// play() again, or fetch what it needs, before using them.
class SkeletonView : public GameFixture {
 protected:
  void play(int level = 4) {
    prefs->setInt("level", level);
    openGame();
    gm()->startGame();
    step(2);
    p = player();
    ASSERT_NE(p, nullptr);
    view = gm()->skeletonCam[static_cast<size_t>(gm()->characterId())].get();
    ASSERT_NE(view, nullptr);
    audio = static_cast<eng::SilentAudio*>(eng::Audio::of(*world));
    // Sounds from opening and starting the level are dropped, so the tests can expect exact play
    // counts.
    audio->clearPlays();
  }
  // Searches the whole world by name, so a piece is found both while it hangs on the character and
  // after it has come free.
  std::vector<eng::Object*> loosePieces() const {
    std::vector<eng::Object*> out;
    for (eng::Object* o : world->allObjects())
      if (o->name() == "BreakedBone") out.push_back(o);
    return out;
  }
  // Both halves are needed: the camera that draws the skeleton and the panel that shows it.
  // activeInHierarchy also catches a switched-off parent.
  bool shotOnScreen() const {
    return view->skeletonCamera->object().activeInHierarchy() && view->skeletonUI &&
           view->skeletonUI->activeInHierarchy();
  }
  float timeScale() const { return world->time().timeScale; }
  // The length of a physics step, which is 0.02 s at full speed and has to shrink with the time
  // scale.
  float step02() const { return world->time().fixedDeltaTime; }

  game::Player* p = nullptr;
  SkeletonBreakLogic* view = nullptr;
  eng::SilentAudio* audio = nullptr;
};

TEST_F(SkeletonView, TwoBonesInOneCallGiveOneShotOneSoundOneDipAndTwoLoosePieces) {
  play();
  EXPECT_FALSE(shotOnScreen());
  p->DisableBonesByLength(2, "");
  EXPECT_TRUE(view->isRendering);
  EXPECT_TRUE(shotOnScreen());
  EXPECT_EQ(audio->plays().size(), 1u);
  // Bones break from the front of the table, so a length of 2 takes entries 0 and 1, and entry 2
  // is the first that must stay.
  for (int i : {0, 1}) {
    SCOPED_TRACE(kBoneTable[static_cast<size_t>(i)]);
    EXPECT_FALSE(p->bones[static_cast<size_t>(i)]->object().activeSelf());
  }
  EXPECT_TRUE(p->bones[2]->object().activeSelf());

  step();  // the tween pass: the dip lands and the loose pieces come free
  EXPECT_FLOAT_EQ(timeScale(), 0.1f);
  // A tenth of the normal 0.02 s step, matching the time scale of 0.1.
  EXPECT_FLOAT_EQ(step02(), 0.002f);
  const auto pieces = loosePieces();
  ASSERT_EQ(pieces.size(), 2u);
  for (eng::Object* piece : pieces) {
    EXPECT_EQ(piece->parent(), nullptr) << "a loose piece is still parented";
    EXPECT_EQ(piece->tag(), "Untagged");
    EXPECT_NE(piece->getComponent<eng::MeshRenderer>(), nullptr);
  }

  // The dip's ramp runs on real time; the 0.2 s roll on game time ends the shot.
  float lowest = 1.0f;
  for (int i = 0; i < 90; ++i) {
    step();
    lowest = std::min(lowest, timeScale());
    // Checked on every frame of the ramp, not just at its ends: at a time scale of 0.5, for
    // example, the step has to be 0.01 s.
    EXPECT_NEAR(step02(), timeScale() * 0.02f, 1e-6f);
  }
  EXPECT_FLOAT_EQ(timeScale(), 1.0f);
  EXPECT_FLOAT_EQ(step02(), 0.02f);
  EXPECT_FALSE(view->isRendering);
  EXPECT_FALSE(shotOnScreen());
  EXPECT_EQ(audio->plays().size(), 1u);
}

TEST_F(SkeletonView, ADipDuringTheRampOfAnotherTakesOverWithoutJerks) {
  play();
  p->DisableBonesByLength(1, "");
  while (view->isRendering) step();  // the first shot ends while its ramp still runs
  // Together these two bounds prove that the second break really falls inside the first ramp; at
  // 1.0 the ramp would be over and the test would show nothing.
  ASSERT_GT(timeScale(), 0.2f);
  ASSERT_LT(timeScale(), 1.0f);

  p->DisableBonesByLength(1, "");
  ASSERT_TRUE(view->isRendering);
  step();
  EXPECT_FLOAT_EQ(timeScale(), 0.1f);
  // From the bottom it only climbs back, and the physics step follows every frame.
  float last = timeScale();
  for (int i = 0; i < 60; ++i) {
    step();
    // If the first ramp were still writing the time scale, its values would alternate with the new
    // ones and show up here as a drop. The small margin only absorbs float rounding.
    EXPECT_GE(timeScale(), last - 1e-6f) << "frame " << i;
    EXPECT_NEAR(step02(), timeScale() * 0.02f, 1e-6f);
    last = timeScale();
  }
  EXPECT_FLOAT_EQ(timeScale(), 1.0f);
}

TEST_F(SkeletonView, TheShotRollsTheCameraOntoTheBonesMarker) {
  play();
  p->DisableBonesByLength(1, "");
  eng::Transform& cam = view->skeletonCamera->transform();
  eng::Object* marker = nullptr;
  // The hips are the first entry of the bone table, which is the bone a length of 1 breaks.
  for (auto& m : view->bons)
    if (m->name() == "mixamorig:Hips") marker = m.get();
  ASSERT_NE(marker, nullptr);
  // Compared before any step, so the camera must be placed within the call itself and not by a
  // later tween.
  EXPECT_EQ(cam.localPosition(), marker->transform().localPosition());
  const float roll = cam.localEulerAngles().z;
  // The starting roll is one of three quarter turns, so the test accepts each of them; the
  // tolerance is for angles read back from a rotation.
  EXPECT_TRUE(std::abs(roll - 90) < 0.01f || std::abs(roll - 180) < 0.01f ||
              std::abs(roll - 270) < 0.01f)
      << roll;
  step(90);
  EXPECT_NEAR(cam.localEulerAngles().z, 20.0f, 0.01f);
}

TEST_F(SkeletonView, WeaponBreaksOfOtherBonesShowTheShotWithoutTheDip) {
  // Each flag is set on its own, to show that either one is enough to suppress the dip.
  struct Case {
    bool byWeapon, picked;
  };
  for (const Case c : {Case{true, false}, Case{false, true}}) {
    SCOPED_TRACE(c.byWeapon ? "by weapon" : "weapon held");
    makeWorld();
    play();
    state().isbreakByWeapon = c.byWeapon;
    state().isWeaponPicked = c.picked;
    p->DisableBonesByLength(1, "default");
    step();
    EXPECT_TRUE(shotOnScreen());
    EXPECT_EQ(audio->plays().size(), 1u);
    EXPECT_FLOAT_EQ(timeScale(), 1.0f);
    // Twenty frames are about 0.33 s, enough for the roll at full speed. At a time scale of 0.1
    // they would cover only some 0.03 s of game time, and the shot would still be up.
    step(20);
    EXPECT_FALSE(view->isRendering) << "the roll takes 0.2 s of undipped time";
  }
}

TEST_F(SkeletonView, TheLastBoneAlwaysDipsNarrowsTheViewAndFollowsInX) {
  play();
  // With a weapon held, breaks of other bones do not dip, so a dip seen further down can only come
  // from the rule for the last bone.
  state().isWeaponPicked = true;
  p->DisableBonesByLength(10, "");
  // Lets the current shot finish first, because a view that is still rendering does not take a new
  // one.
  step(120);
  ASSERT_EQ(gm()->BoneCount(), 1);
  ASSERT_FALSE(view->isRendering);
  const float fov = view->defaultView;
  // The last shot takes 10 degrees off this angle, so it has to be larger than that to leave a
  // valid view.
  ASSERT_GT(fov, 10.0f);
  game::camFollow* follow = gm()->camFollow.get();
  ASSERT_NE(follow, nullptr);

  p->DisableBonesByLength(1, "");  // the count reads 0 by the time the shot starts...
  EXPECT_FALSE(follow->isFollowInx) << "...so the length path's last bone is not 'last'";
  step(120);

  // The collision path lowers the count after the shot: that one is the last bone.
  makeWorld();
  play();
  state().isWeaponPicked = true;
  p->DisableBonesByLength(10, "");
  step(120);
  // Fetched again because the earlier pointer belongs to the world that makeWorld() replaced.
  game::camFollow* rig = gm()->camFollow.get();
  // Ten of the eleven bones were broken from the front, so index 10 is the one still attached.
  eng::Collider& c = *p->configureJoints[10]->object().getComponent<eng::Collider>();
  p->CollideBone(c, c.transform().position() + eng::Vec3(0, 0, -1), "");
  EXPECT_EQ(gm()->BoneCount(), 0);
  EXPECT_TRUE(rig->isFollowInx);
  step();
  EXPECT_FLOAT_EQ(timeScale(), 0.1f);
  step(40);  // past the ramp (0.55 s of real time)
  EXPECT_FLOAT_EQ(timeScale(), 1.0f);
  EXPECT_FLOAT_EQ(step02(), 0.02f);
  EXPECT_FALSE(rig->isFollowInx);
  EXPECT_NEAR(view->skeletonCamera->fieldOfView, view->defaultView - 10.0f, 1e-3f);
}

TEST_F(SkeletonView, LoosePiecesCarryTheLimbsVelocityAndFallToTheFloor) {
  play();
  eng::Rigidbody* limb = p->configureJoints[8]->object().getComponent<eng::Rigidbody>();
  const eng::Vec3 head = p->_bodyParts[8].bodyPartRefT->transform().position();
  limb->setVelocity(eng::Vec3(2.0f, 3.0f, 0.0f));
  p->spawnDumyBone("mixamorig:Head", "");
  auto pieces = loosePieces();
  ASSERT_EQ(pieces.size(), 1u);
  eng::Object* piece = pieces[0];
  // Before the first step the piece still hangs on its reference object, which is why its position
  // can be compared with the head's so tightly.
  EXPECT_EQ(piece->parent(), p->_bodyParts[8].bodyPartRefT.get());
  EXPECT_NEAR(glm::length(piece->transform().position() - head), 0.0f, 1e-4f);
  EXPECT_NEAR(
      glm::length(piece->getComponent<eng::Rigidbody>()->velocity() - eng::Vec3(2.0f, 3.0f, 0.0f)),
      0.0f, 1e-4f);
  step();
  EXPECT_EQ(piece->parent(), nullptr);
  // At the given velocity of about 3.6 units a second, one frame moves the piece roughly 0.06, so
  // 0.2 allows for the step but not for a jump on unparenting.
  EXPECT_NEAR(glm::length(piece->transform().position() - head), 0.0f, 0.2f);
  // Four seconds, time for the piece to rise, fall and come to rest before its height and speed
  // are checked.
  step(240);
  const float floor = state().yBounds.y;
  EXPECT_LT(piece->transform().position().y, floor + 0.5f) << "the piece did not come down";
  EXPECT_GT(piece->transform().position().y, floor - 0.3f) << "the piece fell through";
  EXPECT_LT(glm::length(piece->getComponent<eng::Rigidbody>()->velocity()), 0.5f);
}

TEST_F(SkeletonView, OnABossLevelABreakMakesNoLoosePiece) {
  prefs->setInt("level", 2);
  openGame();
  gm()->LoadBossLevel();
  stepUntilReloaded();
  ASSERT_TRUE(state().isBossLevel);
  // This test does not go through play(), and the boss level was a reload, so the player is taken
  // from the new scene.
  p = player();
  p->spawnDumyBone("mixamorig:Head", "");
  p->spawnDumyBone("mixamorig:Hips", "fire");
  EXPECT_TRUE(loosePieces().empty());
}

TEST_F(SkeletonView, ANameWithNoMarkerPlaysTheCrackAndBlocksLaterShots) {
  play();
  view->RendereBreakBone("mixamorig:Tail");
  EXPECT_EQ(audio->plays().size(), 1u);
  EXPECT_TRUE(view->isRendering);
  EXPECT_FALSE(shotOnScreen());
  // A second at full speed is well past the 0.2 s a normal shot takes, so the rendering flag is
  // not just waiting for a roll to end.
  step(60);
  // This name does have a marker, yet with the flag still set the call adds no sound and no dip.
  view->RendereBreakBone("mixamorig:Head");
  EXPECT_EQ(audio->plays().size(), 1u);
  EXPECT_FLOAT_EQ(timeScale(), 1.0f);
}

TEST_F(SkeletonView, TheSKeyWalksTheCameraOverTheMarkersOnce) {
  // Has to be set before makeWorld(), so that the new world is built in developer mode.
  developerMode = true;
  makeWorld();
  play();
  eng::Transform& cam = view->skeletonCamera->transform();
  // Three presses more than there are markers, to cover what happens once the list is used up.
  for (size_t i = 0; i < view->bons.size() + 3; ++i) {
    const eng::Vec3 before = cam.position();
    script->at(world->time().frameCount).key(eng::Key::S);
    step(2);
    if (i < view->bons.size()) {
      EXPECT_NEAR(glm::length(cam.position() - view->bons[i]->transform().position()), 0.0f, 1e-4f)
          << i;
    } else {
      EXPECT_EQ(cam.position(), before) << "moved after the last marker";
    }
  }
  // The index stops one past the last marker; the extra presses must not push it further.
  EXPECT_EQ(view->index, static_cast<int>(view->bons.size()));
}

TEST_F(SkeletonView, EveryCharacterHasAnXraySkeletonAndLoosePiecesForEveryBone) {
  openGame();
  gameManager* m = gm();
  ASSERT_EQ(m->skeletonCam.size(), size_t{kRoster});
  ASSERT_EQ(m->player_list.size(), size_t{kRoster});
  ASSERT_FALSE(m->boneBreakAutioClips.empty());
  ASSERT_NE(m->skeletonMat, nullptr);
  std::shared_ptr<eng::Texture> shared;
  int active = 0;
  for (int id = 0; id < kRoster; ++id) {
    SCOPED_TRACE(id);
    SkeletonBreakLogic* s = m->skeletonCam[static_cast<size_t>(id)].get();
    ASSERT_NE(s, nullptr);
    active += s->object().activeSelf() ? 1 : 0;
    std::vector<std::string> names;
    // A missing marker becomes an empty name, which is not in the bone table, so the comparison
    // fails instead of dereferencing null. Comparing sets leaves the order of the markers free.
    for (auto& b : s->bons) names.push_back(b ? b->name() : "");
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()),
              std::set<std::string>(kBoneTable.begin(), kBoneTable.end()));
    ASSERT_TRUE(s->skeletonCamera);
    EXPECT_FALSE(s->skeletonCamera->object().activeSelf());
    EXPECT_TRUE(s->skeletonUI);
    EXPECT_TRUE(s->audioSrc);
    ASSERT_NE(s->skeletonCamera->targetTexture, nullptr);
    // The first character's texture becomes the reference, and every later camera must draw into
    // the same one.
    if (!shared) shared = s->skeletonCamera->targetTexture;
    EXPECT_EQ(s->skeletonCamera->targetTexture, shared);
    // The camera sees only the skeleton layer, and the main camera never does.
    const int layer = world->layerFromName("Skeleton");
    EXPECT_TRUE(s->skeletonCamera->seesLayer(layer));
    EXPECT_FALSE(s->skeletonCamera->seesLayer(world->layerFromName("Player")));
    EXPECT_FALSE(m->cam->seesLayer(layer));
    // Bones drawn with the shared skeleton material.
    int bones = 0;
    // Compares material pointers, so a bone drawn with its own copy of the material is not
    // counted.
    for (auto* r : s->object().getComponentsInChildren<eng::MeshRenderer>(true))
      if (r->sharedMaterial() == m->skeletonMat) ++bones;
    EXPECT_EQ(bones, 11);

    game::Player* pl = m->player_list[static_cast<size_t>(id)].get();
    ASSERT_EQ(pl->_bodyParts.size(), size_t{11});
    for (auto& part : pl->_bodyParts) {
      ASSERT_TRUE(part.bodyPart);
      ASSERT_TRUE(part.bodyPartRefT);
      EXPECT_NE(part.bodyPart->getComponent<eng::MeshRenderer>(), nullptr);
      EXPECT_NE(part.bodyPart->getComponent<eng::Rigidbody>(), nullptr);
      EXPECT_NE(part.bodyPart->getComponent<eng::Collider>(), nullptr);
      EXPECT_TRUE(m->cam->seesLayer(part.bodyPart->layer())) << "loose pieces are invisible";
    }
    // The loose head wears what the head wears.
    const auto worn = [](const eng::Object& o) {
      std::set<std::string> acc;
      // Looks at direct children only and skips inactive ones, so accessories that are present but
      // switched off do not count as worn.
      for (eng::Object* c : o.children())
        if (c->activeSelf() && c->name().rfind("Acc-", 0) == 0) acc.insert(c->name());
      return acc;
    };
    EXPECT_EQ(worn(*pl->_bodyParts[8].bodyPart), worn(pl->bones[8]->object()));
    // Without this, two empty sets would pass the comparison above.
    EXPECT_FALSE(worn(pl->bones[8]->object()).empty());
  }
  EXPECT_EQ(active, 1) << "only the chosen character's skeleton is switched on";
  // The panel shows what the skeleton cameras draw.
  eng::Object* panel = m->skeletonCam[0]->skeletonUI.get();
  bool shows = false;
  // It is enough that one image in the panel uses the cameras' texture; inactive images are
  // searched as well, since no shot is running here.
  for (auto* image : panel->getComponentsInChildren<eng::Image>(true))
    shows = shows || (image->sprite && image->sprite->texture == shared);
  EXPECT_TRUE(shows);
}

TEST_F(SkeletonView, TheCrackClipsAreDistinctSynthesisedSounds) {
  openGame();
  const auto& clips = gm()->boneBreakAutioClips;
  ASSERT_GE(clips.size(), 4u);
  for (size_t i = 0; i < clips.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_NE(clips[i], nullptr);
    const auto& s = clips[i]->samples();
    EXPECT_GT(clips[i]->length(), 0.05f);
    EXPECT_LT(clips[i]->length(), 0.6f);
    float peak = 0.0f;
    // The peak is taken over absolute values, so a clip whose loudest sample is negative is
    // measured correctly.
    for (float v : s) peak = std::max(peak, std::abs(v));
    EXPECT_GT(peak, 0.3f) << "too quiet";
    // Each clip is compared with the ones before it, which covers every pair once.
    for (size_t j = 0; j < i; ++j) EXPECT_NE(clips[j]->samples(), s) << "same as clip " << j;
  }
}

}  // namespace
