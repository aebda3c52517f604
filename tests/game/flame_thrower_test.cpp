// The flame thrower on the real content: waiting beside the ragdoll, grabbed by the next
// touch that is play's, flaming at the body while the finger stays down, the mini players
// it burns once no bone is left, the body fire of boss and bonus-hit levels, and the
// release. Driven through the scripted finger, as a player plays it.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/puppet/animator.h"
#include "engine/puppet/puppet.h"
#include "engine/render/camera.h"
#include "engine/render/line_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/ui/widgets.h"
#include "game/constants.h"
#include "game/flow/StuckWatchdog.h"
#include "game/ragdoll/MiniRagdollPlayer.h"
#include "game/weapons/FlameThrower.h"
#include "tests/game/game_fixture.h"

namespace {

using game::FlameThrower;
using game::MiniRagdollPlayer;

const int kFlame = weaponId("FlameThrower");
constexpr int kSecond = 60;  // frames

// Runs a check after every other component's frame: the state a frame leaves before its
// end-of-frame flush.
class FrameEndProbe : public eng::Component {
  ENG_COMPONENT(FrameEndProbe)
 public:
  std::function<void()> check;
  void lateUpdate() override {
    if (check) check();
  }
};

class FlameThrowerTest : public GameFixture {
 public:
  /// Level `level` started with every weapon announced, `coins` to spend.
  void startLevel(int level, int coins = 1000) {
    prefs->setInt("level", level);
    prefs->setInt("_coins", coins);
    prefs->setString("_unlocked_Weapon", ",0,1,2,3,4,5,6,7,8,9,10,11,12");
    openGame(30);
    gm()->startGame();
    step(40);
    ASSERT_TRUE(state().gameStarted);
  }
  /// The first boss level (level 11), its banner gone and the run started.
  void startBoss() {
    prefs->setInt("level", 11);
    prefs->setInt("_isMasterLevelBOSS", 1);
    prefs->setInt("lastBonusPlayed", 6);
    prefs->setInt("bossLevelIndex", 0);
    prefs->setString("_unlocked_Weapon", ",0,1,2,3,4,5,6,7,8,9,10,11,12");
    openGame();
    step(150);
    ASSERT_TRUE(state().isBossLevel);
    gm()->startGame();
    step(10);
  }
  /// The bonus-hit room (its ragdoll hangs by the head), the run started.
  void startBonusHit() {
    prefs->setInt("level", 2);
    openGame();
    prefs->setInt("_bonusId", 1);
    gm()->LoadBonusLevel();
    stepUntilReloaded();
    step(150);
    ASSERT_TRUE(state().isBonusHitLevel);
    // The first day's gift waits on this fresh data; it is not what this level is about.
    gm()->dailyBonusPanel->setActive(false);
    gm()->startGame();
    step(10);
  }
  FlameThrower* selectFlame() {
    gm()->DEV_SelectWeapon(kFlame);
    step(2);
    return flame();
  }
  FlameThrower* flame() {
    eng::Object* w = gm()->weapons().currentWeapone.get();
    return w ? w->getComponent<FlameThrower>() : nullptr;
  }
  eng::Camera& cam() { return *eng::Camera::main(*world); }
  eng::Vec2 screenOf(eng::Vec3 p) { return eng::Vec2(cam().worldToScreenPoint(p)); }
  eng::Vec3 spine() { return player()->spine->transform().position(); }
  /// The finger goes down at world point `p` on the next frame, which is stepped.
  void press(eng::Vec3 p) {
    script->at(world->time().frameCount + 1).down(screenOf(p));
    step();
  }
  void lift(eng::Vec3 p) {
    script->at(world->time().frameCount + 1).up(screenOf(p));
    step();
  }
  eng::Light* light() {
    eng::Light* best = nullptr;
    for (eng::Light* l : world->findObjectsOfType<eng::Light>())
      if (l->enabled() && (!best || l->intensity > best->intensity)) best = l;
    return best;
  }
  bool terrified() { return player()->puppetAnimator->getBool("terrified"); }
  /// A touch of the interface element at `path`: pressed, released, acted on.
  void tapAt(const std::string& path) {
    eng::Object* o = world->find(path);
    ASSERT_NE(o, nullptr) << path;
    tap(screenCentre(*o));
  }
  /// Three copies held still in the room, centred on world points `at`.
  std::vector<MiniRagdollPlayer*> heldCopies(const std::vector<eng::Vec3>& at) {
    std::vector<MiniRagdollPlayer*> out;
    for (eng::Vec3 p : at) {
      eng::Object* mark = world->createObject("mark");
      mark->transform().setPosition(p);
      const size_t before = state().miniPlayer_list().size();
      player()->spawnMiniPlayers(eng::Ref<eng::Object>(mark), eng::Vec3(0.0f), 1, false);
      EXPECT_EQ(state().miniPlayer_list().size(), before + 1);
      MiniRagdollPlayer* mini = state().miniPlayer_list().back().get();
      for (auto* rb : mini->object().getComponentsInChildren<eng::Rigidbody>(true))
        rb->isKinematic = true;
      out.push_back(mini);
    }
    return out;
  }
  static int hitsTaken(const std::vector<MiniRagdollPlayer*>& minis) {
    int n = 0;
    for (const MiniRagdollPlayer* m : minis) n += MiniRagdollPlayer::kHitsToDeath - m->hitToDeath;
    return n;
  }
};

// ---- The hold ------------------------------------------------------------------------------

// Grabbed by the next touch in the room, it follows the finger inside its clamp and the
// room, turns its nozzle on the spine and flames: fire, reach, roar, warm light, the
// character cowering, no aim line. Lifting the finger puts all of it out in that frame and
// the weapon goes at the frame's end; the cowering stays until the character next stands.
TEST_F(FlameThrowerTest, TheNextTouchGrabsItItFlamesAtTheSpineAndTheReleaseClearsItAtTheFrameEnd) {
  startLevel(12);
  eng::Light* sun = light();
  ASSERT_NE(sun, nullptr);
  const float daylight = sun->intensity;
  FlameThrower* f = selectFlame();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->fireEffect && f->flameCollider && f->flameSound);
  EXPECT_TRUE(gm()->weaponWaits());
  EXPECT_FALSE(f->isFlame);
  EXPECT_FALSE(f->flameCollider->enabled());
  EXPECT_FALSE(f->fireEffect->isPlaying());
  EXPECT_NEAR(f->transform().position().z, spine().z, 1e-4f);

  const eng::Vec3 at = spine() + eng::Vec3(-2.5f, 1.0f, 0.0f);
  press(at);
  EXPECT_TRUE(f->isFlame);
  EXPECT_FALSE(gm()->weaponWaits());
  EXPECT_TRUE(state().isWeaponPicked);
  EXPECT_NEAR(f->transform().position().x, at.x, 0.02f);
  EXPECT_NEAR(f->transform().position().y, at.y, 0.02f);
  step(10);
  EXPECT_TRUE(f->fireEffect->isPlaying());
  EXPECT_GT(f->fireEffect->particleCount(), 0);
  EXPECT_TRUE(f->flameCollider->enabled());
  EXPECT_TRUE(f->flameSound->isPlaying());
  EXPECT_GT(sun->intensity, daylight);
  EXPECT_TRUE(terrified());
  EXPECT_FALSE(player()->lineRenderer->enabled());
  const eng::Vec3 toSpine = glm::normalize(spine() - f->transform().position());
  EXPECT_GT(glm::dot(toSpine, f->transform().forward()), 0.999f);
  EXPECT_GT(glm::dot(f->dir, f->transform().forward()), 0.999f);

  // Far outside the room: held at its clamp box's corner, inside the room.
  script->at(world->time().frameCount + 1).move(screenOf({-30.0f, 40.0f, spine().z}));
  step(5);
  const eng::Vec3 held = f->transform().position();
  EXPECT_LT(held.x, spine().x - 2.0f);
  EXPECT_GE(held.x, std::max(f->xClamp.x, state().xBounds.x));
  EXPECT_LE(held.y, std::min(f->yClamp.y, state().yBounds.x));

  // The release frame, seen after every component's update and before the frame's flush.
  struct Seen {
    bool ran = false, weaponThere = false, flaming = true, reach = true, fire = true, picked = true,
         cowering = false;
  } seen;
  const eng::Ref<eng::Object> weapon(&f->object());
  auto* probe = world->createObject("probe")->addComponent<FrameEndProbe>();
  const int64_t release = world->time().frameCount + 1;
  probe->check = [&] {
    if (world->time().frameCount != release) return;
    seen.ran = true;
    seen.weaponThere = static_cast<bool>(weapon);
    FlameThrower* live = weapon ? weapon->getComponent<FlameThrower>() : nullptr;
    seen.flaming = live && live->isFlame;
    seen.reach = live && live->flameCollider && live->flameCollider->enabled();
    seen.fire = live && live->fireEffect && live->fireEffect->isEmitting();
    seen.picked = state().isWeaponPicked;
    seen.cowering = terrified();
  };
  lift({-30.0f, 40.0f, spine().z});
  ASSERT_TRUE(seen.ran);
  EXPECT_TRUE(seen.weaponThere);
  EXPECT_FALSE(seen.flaming);
  EXPECT_FALSE(seen.reach);
  EXPECT_FALSE(seen.fire);
  EXPECT_FALSE(seen.picked);
  EXPECT_TRUE(seen.cowering);
  EXPECT_FALSE(weapon);
  EXPECT_FALSE(gm()->weapons().currentWeapone);
  EXPECT_EQ(gm()->weapons().selectedWeaponeId, kFlame);
  EXPECT_FLOAT_EQ(sun->intensity, daylight);
  EXPECT_TRUE(terrified());
}

// A long hold is the player's: the stuck watchdog leaves the flame thrower and its flag
// alone while the finger is down.
TEST_F(FlameThrowerTest, AHoldLongerThanTheWatchdogsPatienceStaysHeld) {
  startLevel(12);
  FlameThrower* f = selectFlame();
  ASSERT_NE(f, nullptr);
  press(spine() + eng::Vec3(-2.5f, 1.0f, 0.0f));
  ASSERT_TRUE(f->isFlame);
  step(120);
  EXPECT_TRUE(f->isFlame);
  EXPECT_TRUE(state().isWeaponPicked);
  const auto* dog = game::StuckWatchdog::of(*world);
  ASSERT_NE(dog, nullptr);
  for (const auto& m : dog->mends()) ADD_FAILURE() << "mended: " << m.seen;
}

// The flame strikes the bones in its path with the fire kind: bones break while it is held
// and the broken pieces burn.
TEST_F(FlameThrowerTest, TheFlameBreaksBonesWithFire) {
  startLevel(12);
  selectFlame();
  const int before = state().BoneCount();
  press(spine() + eng::Vec3(-2.5f, 0.5f, 0.0f));
  step(3 * kSecond);
  EXPECT_LT(state().BoneCount(), before);
  EXPECT_TRUE(state().isbreakByWeapon);
  int burning = 0;
  for (eng::Object* o : world->allObjects())
    if (o->name() == "FireParticle" && o->activeInHierarchy()) ++burning;
  EXPECT_GT(burning, 0) << "a flame's break sets its piece on fire";
}

// ---- Mini players --------------------------------------------------------------------------

// Three copies held still in the flame's path. While a bone is left they take no hit (the
// flame is the body's); with every bone broken the flame turns on the nearest and they burn
// one at a time, a hit at most every 0.1 s of game time and never two in a frame, whatever
// the frame length.
TEST_F(FlameThrowerTest, CopiesBurnOnlyOnceNoBoneIsLeftOneHitPerTenthOfASecond) {
  struct Case {
    const char* what;
    bool bonesBroken;
    float frame;
  };
  const std::vector<Case> cases = {
      {"every bone left, 60 frames a second", false, 1.0f / 60.0f},
      {"every bone broken, 60 frames a second", true, 1.0f / 60.0f},
      {"every bone broken, frames of 40 ms", true, 0.04f},
      {"every bone broken, frames of 250 ms", true, 0.25f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    makeWorld();
    startLevel(12);
    const eng::Vec3 s = spine();
    const std::vector<MiniRagdollPlayer*> minis =
        heldCopies({s + eng::Vec3(-1.5f, 0.0f, 0.0f), s + eng::Vec3(-1.1f, 0.0f, 0.0f),
                    s + eng::Vec3(-0.7f, 0.0f, 0.0f)});
    if (c.bonesBroken) {
      player()->DisableBonesByLength(game::kBoneCount, "");
      ASSERT_EQ(state().BoneCount(), 0);
      step(4 * kSecond);  // the last bone's slow motion
      ASSERT_TRUE(state().gameStarted) << "copies alive: the level goes on";
    }
    FlameThrower* f = selectFlame();
    ASSERT_NE(f, nullptr);
    const float y = minis[0]->aimPoint().y;
    script->at(world->time().frameCount + 1).down(screenOf({s.x - 3.0f, y, s.z}));

    std::vector<double> hitAt;
    int frames = 0;
    const double until = world->time().time + 3.0;
    while (world->time().time < until && frames < 600) {
      const int bonesBefore = state().BoneCount();
      const int hitsBefore = hitsTaken(minis);
      world->run(1, c.frame);
      ++frames;
      const int fresh = hitsTaken(minis) - hitsBefore;
      ASSERT_LE(fresh, 1) << "frame " << frames;
      if (fresh == 0) continue;
      EXPECT_EQ(bonesBefore, 0) << "a copy was hit with a bone left, frame " << frames;
      hitAt.push_back(world->time().time);
      // One at a time: never two copies hit but still alive.
      int started = 0;
      for (const MiniRagdollPlayer* m : minis)
        if (m->isAlive && m->hitToDeath < MiniRagdollPlayer::kHitsToDeath) ++started;
      EXPECT_LE(started, 1);
    }
    if (!c.bonesBroken) {
      EXPECT_TRUE(hitAt.empty());
      for (const MiniRagdollPlayer* m : minis) EXPECT_FALSE(m->isDestroyable);
      EXPECT_GT(state().BoneCount(), 0) << "the copies' case needs a bone left throughout";
      continue;
    }
    // Every copy dead after its three hits, each hit the first frame the gap allows.
    ASSERT_EQ(hitAt.size(), 3u * minis.size());
    for (const MiniRagdollPlayer* m : minis) EXPECT_FALSE(m->isAlive);
    const double gap = std::max<double>(FlameThrower::kMiniPlayerGap, c.frame);
    for (size_t i = 1; i < hitAt.size(); ++i) {
      EXPECT_GE(hitAt[i] - hitAt[i - 1], gap - 1e-4) << "hit " << i;
      EXPECT_LE(hitAt[i] - hitAt[i - 1], gap + c.frame + 1e-4) << "hit " << i;
    }
  }
}

// ---- Body fire -----------------------------------------------------------------------------

// A normal level never sets the body on fire; boss and bonus-hit levels do at the first
// bone strike, in three places, and the next burn waits for all three to go out after 3 s.
TEST_F(FlameThrowerTest, TheBodyBurnsOnBossAndBonusHitLevelsAndANewBurnWaitsForTheThree) {
  struct Case {
    const char* what;
    std::function<void(FlameThrowerTest&)> open;
    bool burns;
  };
  const std::vector<Case> cases = {
      {"normal level", [](FlameThrowerTest& t) { t.startLevel(12); }, false},
      {"boss level", [](FlameThrowerTest& t) { t.startBoss(); }, true},
      {"bonus-hit level", [](FlameThrowerTest& t) { t.startBonusHit(); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    makeWorld();
    c.open(*this);
    // Held for seconds: a normal level may be won and the weapon taken away meanwhile.
    const eng::Ref<FlameThrower> f(selectFlame());
    ASSERT_TRUE(f);
    eng::Object* hips = player()->_bodyParts[0].bodyPartRefT->parent();
    const auto firesOnHips = [&] {
      int n = 0;
      for (eng::Object* o : hips->children())
        if (o->name() == "BodyFire") ++n;
      return n;
    };
    ASSERT_FALSE(state().isbreakByWeapon);
    press(spine() + eng::Vec3(-2.5f, 0.5f, 0.0f));
    int frames = 0;
    while (!state().isbreakByWeapon && frames++ < 3 * kSecond) step();
    ASSERT_TRUE(state().isbreakByWeapon) << "the flame never struck";
    if (!c.burns) {
      step(2 * kSecond);
      EXPECT_FALSE(f && f->bodyBurning());
      EXPECT_EQ(firesOnHips(), 0);
      continue;
    }
    ASSERT_TRUE(f->bodyFire && f->bodyFire1 && f->bodyFire2);
    EXPECT_EQ(f->bodyFire->parent(), hips);
    EXPECT_EQ(f->bodyFire1->parent(), player()->_bodyParts[2].bodyPartRefT->parent());
    EXPECT_EQ(f->bodyFire2->parent(), player()->_bodyParts[4].bodyPartRefT->parent());
    EXPECT_TRUE(f->bodyFire->activeInHierarchy());
    // The legs' fires are the hips' size under their own parents.
    EXPECT_EQ(f->bodyFire1->transform().localScale(), f->bodyFire->transform().localScale());
    const eng::Ref<eng::Object> first = f->bodyFire;
    const double lit = world->time().time;
    // The flame goes on striking; the burn stays the same one until its fires go out.
    while (world->time().time - lit < FlameThrower::kBodyFireSeconds - 0.1 && f->isFlame) {
      step();
      ASSERT_TRUE(first) << "gone early, " << world->time().time - lit << " s";
      EXPECT_EQ(f->bodyFire.get(), first.get());
      EXPECT_EQ(firesOnHips(), 1);
    }
    ASSERT_TRUE(f->isFlame);
    step(12);
    EXPECT_FALSE(first);
    if (state().BoneCount() == 0 && !state().isBossLevel) continue;
    // Still held and striking the body: a fresh burn.
    step(2);
    EXPECT_TRUE(f->bodyFire && f->bodyFire.get() != first.get());
  }
}

// ---- What a player does around it ---------------------------------------------------------

// Touches on the interface while it waits grab nothing: the pause control (and the panel's
// close), the weapon button (and the panel's close). The next touch in the room grabs it.
TEST_F(FlameThrowerTest, InterfaceTouchesWhileItWaitsLeaveItWaiting) {
  struct Case {
    const char* what;
    std::function<void(FlameThrowerTest&)> touch;
  };
  const std::vector<Case> cases = {
      {"the pause control, then RESUME",
       [](FlameThrowerTest& t) {
         t.tapAt("Canvas/GamePlayScreen/pauseButton");
         EXPECT_TRUE(t.world->time().paused);
         t.tapAt("Canvas/SettingsPanel/Sheet/Card/Close");
         EXPECT_FALSE(t.world->time().paused);
       }},
      {"the weapon button, then the panel's close",
       [](FlameThrowerTest& t) {
         t.tap(t.screenCentre(t.gm()->weaponeCenterButton->object()));
         EXPECT_TRUE(t.gm()->weaponePanel->activeSelf());
         t.tapAt("Canvas/weaponePanel/Sheet/Card/Close");
         EXPECT_FALSE(t.gm()->weaponePanel->activeSelf());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    makeWorld();
    startLevel(12);
    FlameThrower* f = selectFlame();
    ASSERT_NE(f, nullptr);
    const int coins = gm()->COINS();
    c.touch(*this);
    step(5);
    ASSERT_EQ(flame(), f);
    EXPECT_FALSE(f->isFlame);
    EXPECT_FALSE(f->fireEffect->isPlaying());
    EXPECT_FALSE(terrified());
    EXPECT_EQ(gm()->COINS(), coins);
    press(spine() + eng::Vec3(-2.5f, 1.0f, 0.0f));
    EXPECT_TRUE(f->isFlame);
  }
}

// Held while the level ends: won (the flame burns the last bone) or lost (the clock runs
// out, then a revive). The weapon goes, the hold and the light go with it, and after the
// revive the next drag flings.
TEST_F(FlameThrowerTest, TheLevelEndingWhileItIsHeldTakesTheHoldAway) {
  struct Case {
    const char* what;
    bool win;
  };
  for (const Case& c : {Case{"the last bone burnt", true}, Case{"the clock ran out", false}}) {
    SCOPED_TRACE(c.what);
    makeWorld();
    startLevel(12);
    const float daylight = light()->intensity;
    const eng::Ref<FlameThrower> f(selectFlame());
    ASSERT_TRUE(f);
    if (c.win) player()->DisableBonesByLength(game::kBoneCount - 1, "");
    step(4 * kSecond);
    const eng::Vec3 at = spine() + eng::Vec3(-2.5f, 0.5f, 0.0f);
    press(at);
    ASSERT_TRUE(f->isFlame);
    ASSERT_GT(light()->intensity, daylight);
    if (!c.win) gm()->timer = 0.01f;
    int frames = 0;
    while (state().gameStarted && frames++ < 8 * kSecond) step();
    ASSERT_FALSE(state().gameStarted);
    step(2 * kSecond);
    EXPECT_FALSE(gm()->weapons().currentWeapone);
    EXPECT_FALSE(state().isWeaponPicked);
    EXPECT_FLOAT_EQ(light()->intensity, daylight);
    if (c.win) {
      EXPECT_EQ(state().BoneCount(), 0);
      EXPECT_TRUE(gm()->levelCompletePanel->activeSelf());
      continue;
    }
    ASSERT_TRUE(gm()->gameOverPanel->activeSelf());
    lift(at);
    gm()->viewAdAndRevive(5);
    ASSERT_TRUE(state().gameStarted);
    step(kSecond);
    fling({2.0f, 2.0f});
    EXPECT_EQ(player()->puppetState(), eng::PuppetMaster::kDead) << "the drag flung";
  }
}

}  // namespace
