// The stuck watchdog on the real game scene and physics: each state in which the player
// can do nothing is staged as it would come about, and must be seen, mended with its one
// log line, and leave a ragdoll the next drag flings. A resting ragdoll a fling can move
// is left alone, and nothing is mended under a panel, in the x-ray shot or its slow
// motion.
#include <functional>
#include <string>
#include <vector>

#include "engine/physics/rigidbody.h"
#include "engine/puppet/puppet.h"
#include "engine/render/camera.h"
#include "engine/sdk/local_ads.h"
#include "engine/ui/widgets.h"
#include "game/flow/StuckWatchdog.h"
#include "game/ragdoll/BoneDragger.h"
#include "game/ragdoll/SkeletonBreakLogic.h"
#include "game/services/interface_gate.h"
#include "game/weapons/AttackPanelScript.h"
#include "game/weapons/Guns.h"
#include "tests/game/game_fixture.h"

namespace {

using Kind = game::StuckWatchdog::Mend::Kind;

// The log line's fixed opening, as the constants hold it.
std::string opening(const char* line) {
  const std::string s(line);
  return s.substr(0, s.find('{'));
}

class StuckWatchdogTest : public GameFixture {
 public:
  void configure(game::WorldBackends& b) override {
    eng::LocalAdSettings s;
    s.loadSeconds = 0.25f;
    s.rewardedSeconds = 2.0f;
    ads = useLocalAds(b, s);
  }
  eng::LocalAdNetwork* ads = nullptr;

  void load(int level) {
    prefs->setInt("level", level);
    prefs->setInt("_coins", 1000);
    prefs->setString("_unlocked_Weapon", ",0,1,2,3,4,5,6,7,8,9,10,11");
    openGame(30);
  }
  /// The run started through the start control, with time to spare.
  void start() {
    tap(at("Canvas/WelcomeScreen/StartButton"));
    ASSERT_TRUE(state().gameStarted);
    gm()->timer = 600.0f;
    step(40);
  }
  eng::Vec2 at(const std::string& path) {
    eng::Object* o = world->find(path);
    EXPECT_NE(o, nullptr) << path;
    return o ? screenCentre(*o) : eng::Vec2(0.0f);
  }
  eng::Vec2 screenOf(eng::Vec3 p) {
    return eng::Vec2(eng::Camera::main(*world)->worldToScreenPoint(p));
  }
  game::StuckWatchdog& dog() { return *game::StuckWatchdog::of(*world); }
  game::InterfaceGate& gate() { return *game::InterfaceGate::of(*world); }
  eng::Rigidbody& spineBody() { return *player()->spine->getComponent<eng::Rigidbody>(); }
  std::vector<eng::Rigidbody*> bodies() {
    std::vector<eng::Rigidbody*> out;
    for (auto& j : player()->configureJoints)
      if (auto* rb = j ? j->object().getComponent<eng::Rigidbody>() : nullptr) out.push_back(rb);
    return out;
  }

  /// Nothing is mended where the player cannot see to play: a panel or a card showing,
  /// the game paused, the x-ray shot or its slow motion.
  bool unwatched() {
    const game::SkeletonBreakLogic* view = gm()->getPlayer() ? gm()->activeSkeletonView() : nullptr;
    return gate().panelShowing() || world->time().paused || world->time().timeScale < 0.999f ||
           (view && view->isRendering);
  }
  /// Steps `frames` frames, failing on a mend in an unwatched frame; stops early once
  /// `until` holds.
  void run(int frames, const std::function<bool()>& until = nullptr) {
    for (int i = 0; i < frames; ++i) {
      const size_t before = dog().mends().size();
      step();
      if (dog().mends().size() != before) {
        EXPECT_FALSE(unwatched()) << "mended under a panel, paused or in the x-ray shot: "
                                  << dog().mends().back().seen;
      }
      if (until && until()) return;
    }
  }
  size_t mendCount() { return dog().mends().size(); }

  /// Every body of the ragdoll moved so the spine is at `to`, limp and still.
  void putRagdoll(eng::Vec3 to) {
    player()->setPuppetState(eng::PuppetMaster::kDead);
    const eng::Vec3 offset = to - spineBody().position();
    for (eng::Rigidbody* rb : bodies()) {
      rb->movePosition(rb->position() + offset);
      rb->setVelocity(eng::Vec3(0.0f));
    }
  }
  /// Lets a flung or dropped ragdoll settle: no body faster than a few cm/s.
  void settle(int maxFrames = 900) {
    run(maxFrames, [&] {
      for (eng::Rigidbody* rb : bodies())
        if (glm::length(rb->velocity()) > 0.05f) return false;
      return true;
    });
  }
  /// A drag of (3, 3) from the spine flings it: an impulse, the puppet limp, the spine
  /// moving.
  bool nextDragFlings() {
    player()->dirForce = eng::Vec3(0.0f);
    fling({3.0f, 3.0f});
    step(2);
    return player()->dirForce != eng::Vec3(0.0f) &&
           player()->puppetState() == eng::PuppetMaster::kDead &&
           glm::length(spineBody().velocity()) > 4.0f;
  }
  /// Every body of the ragdoll inside the room and outside its solid pieces.
  void expectFree() {
    for (eng::Rigidbody* rb : bodies()) {
      const eng::Vec3 c = rb->worldCenterOfMass();
      EXPECT_GT(c.x, state().xBounds.x);
      EXPECT_LT(c.x, state().xBounds.y);
      EXPECT_GT(c.y, state().yBounds.y);
      EXPECT_LT(c.y, state().yBounds.x);
      EXPECT_LT(std::abs(c.z), 2.0f);
    }
  }
};

// Each state, staged on the real room; each is seen within its time, mended once with
// its line, and the next drag flings.
TEST_F(StuckWatchdogTest, EachStuckStateIsSeenMendedOnceAndTheNextDragFlings) {
  struct Case {
    const char* what;
    int level;
    void (*stage)(StuckWatchdogTest&);
    Kind kind;
    const char* seen;  // in what the mend says it saw
    float within;      // seconds from the staging
  };
  const Case cases[] = {
      {"a leg pushed out under the floor", 4,
       [](StuckWatchdogTest& t) {
         t.putRagdoll({0.5f, -3.5f, 0.0f});
       },
       Kind::Freed, "outside the room", 3.0f},
      {"frozen inside the right ledge", 4,
       [](StuckWatchdogTest& t) {
         eng::Object* ledge = t.gm()->spawnedLevel->find("room/ledge-Right");
         ASSERT_NE(ledge, nullptr);
         // Frozen as it is put there: a limp body in a ledge is the ledge's own anti-stuck
         // volume's to throw out, a frozen one the watchdog's.
         t.putRagdoll(ledge->transform().position());
         t.player()->setPuppetState(eng::PuppetMaster::kFrozen);
         t.step(2);
       },
       Kind::Freed, "inside the room's piece 'ledge-Right'", 3.0f},
      {"fallen behind the right wall", 4,
       [](StuckWatchdogTest& t) {
         t.putRagdoll({6.5f, 3.0f, 0.0f});
       },
       Kind::Freed, "outside the room", 3.0f},
      {"out through the front pane", 4,
       [](StuckWatchdogTest& t) {
         t.putRagdoll({0.0f, 3.0f, -3.5f});
       },
       Kind::Freed, "outside the room", 3.0f},
      {"frozen where it lay", 4,
       [](StuckWatchdogTest& t) {
         t.fling({-2.0f, 1.5f});
         t.settle();
         t.player()->setPuppetState(eng::PuppetMaster::kFrozen);
       },
       Kind::Lifted, "its puppet frozen", 12.0f},
      {"a panel's hold left set with no panel", 4,
       [](StuckWatchdogTest& t) { t.gm()->setisUIClosed(false); }, Kind::Restored,
       "the interface gate held 'isUIClosed'", 1.0f},
      {"the pointer counted over an element it left", 4,
       [](StuckWatchdogTest& t) { t.gate().setPointerOverElement(true); }, Kind::Restored,
       "the pointer counted over an element", 1.0f},
      {"an attack power cut short with the fling blocked", 5,
       [](StuckWatchdogTest& t) {
         t.gm()->attackPanel->getComponent<game::AttackPanelScript>()->UsePower(
             game::AttackPanelScript::kElectrocute);
         t.step(10);
         ASSERT_TRUE(t.player()->blockControl);
         // Its panel switched off mid-way: the sequence that would unblock stops.
         t.gm()->attackPanel->setActive(false);
       },
       Kind::Restored, "the fling blocked with no attack power running", 1.5f},
      {"a body-part drag whose release was never seen", 4,
       [](StuckWatchdogTest& t) {
         eng::Object& hand = t.player()->configureJoints[7]->object();
         hand.addComponent<game::pickBone>()->pickPoint = &hand;
         const eng::Vec3 from = hand.transform().position();
         const int64_t f = t.world->time().frameCount;
         t.script->at(f + 1).down(t.screenOf(from));
         t.script->at(f + 2).drag(t.screenOf(from), t.screenOf(from + eng::Vec3(1.5f, 2.0f, 0)),
                                  10);
         t.step(14);
         ASSERT_TRUE(t.gm()->draggerHolds());
         t.gm()->boneDragger->setEnabled(false);
         t.script->at(f + 15).up(t.screenOf(from + eng::Vec3(1.5f, 2.0f, 0)));
         t.step(2);
         t.gm()->boneDragger->setEnabled(true);
         ASSERT_TRUE(t.gm()->draggerHolds());
       },
       Kind::Restored, "a drag that never ended", 1.0f},
      {"a gun whose release was never seen", 4,
       [](StuckWatchdogTest& t) {
         t.tap(t.screenCentre(t.gm()->weaponeCenterButton->object()));
         t.tap(t.screenCentre(
             *t.gm()->weapon_list[static_cast<size_t>(weaponId("Pistol"))]->find("coin")));
         t.step(5);
         eng::Object* held = t.gm()->weapons().currentWeapone.get();
         ASSERT_NE(held, nullptr);
         auto* gun = held->getComponent<game::Guns>();
         const int64_t f = t.world->time().frameCount;
         const eng::Vec2 p = t.screenOf({-2.5f, 4.0f, 0.0f});
         t.script->at(f + 1).down(p);
         t.step(3);
         ASSERT_TRUE(gun->isFire);
         gun->setEnabled(false);
         t.script->at(f + 4).up(p);
         t.step(2);
         gun->setEnabled(true);
       },
       Kind::Restored, "a gun still held", 1.0f},
      {"the held-weapon flag left set", 4,
       [](StuckWatchdogTest& t) { t.state().isWeaponPicked = true; }, Kind::Restored,
       "the held-weapon flag", 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    makeWorld();
    load(c.level);
    start();
    c.stage(*this);
    const size_t before = mendCount();
    eng::Log::get().clear();
    run(static_cast<int>(c.within / kFrame), [&] { return mendCount() > before; });
    ASSERT_EQ(mendCount(), before + 1) << "not mended within " << c.within << " s";
    const game::StuckWatchdog::Mend& m = dog().mends().back();
    EXPECT_EQ(m.kind, c.kind);
    EXPECT_NE(m.seen.find(c.seen), std::string::npos) << m.seen;
    const char* line = c.kind == Kind::Freed    ? game::StuckWatchdog::kFreedLine
                       : c.kind == Kind::Lifted ? game::StuckWatchdog::kLiftedLine
                                                : game::StuckWatchdog::kRestoredLine;
    EXPECT_TRUE(eng::Log::get().contains(opening(line)));
    EXPECT_TRUE(eng::Log::get().contains(m.seen));
    run(60);
    EXPECT_EQ(mendCount(), before + 1) << "mended twice: " << dog().mends().back().seen;
    if (c.kind != Kind::Restored) expectFree();
    EXPECT_TRUE(nextDragFlings());
  }
}

// A ragdoll at rest that a fling can move (flung into a corner, lying on the floor,
// standing at the start) is the player's: however long it lies, nothing touches it, and
// bodies that fell asleep stay asleep.
TEST_F(StuckWatchdogTest, ARestingRagdollAFlingCanMoveIsLeftAlone) {
  for (const eng::Vec2 drag :
       {eng::Vec2(0.0f, 0.0f), eng::Vec2(-4.0f, 1.0f), eng::Vec2(2.0f, -0.5f)}) {
    SCOPED_TRACE(drag.x);
    makeWorld();
    load(4);
    start();
    if (drag != eng::Vec2(0.0f)) fling(drag);
    run(static_cast<int>(25.0f / kFrame));
    EXPECT_EQ(mendCount(), 0u) << dog().mends().front().seen;
    // Asleep by now, and not woken by being watched.
    std::vector<eng::Vec3> at;
    for (eng::Rigidbody* rb : bodies()) at.push_back(rb->position());
    run(static_cast<int>(12.0f / kFrame));
    EXPECT_EQ(mendCount(), 0u);
    for (size_t i = 0; i < at.size(); ++i)
      EXPECT_LT(glm::distance(at[i], bodies()[i]->position()), 0.02f);
    EXPECT_TRUE(nextDragFlings());
  }
}

// Under an open panel nothing is mended, whatever lies stuck; once it closes, the
// watchdog sees the state afresh.
TEST_F(StuckWatchdogTest, NothingIsMendedWhileAPanelShows) {
  makeWorld();
  load(4);
  start();
  tap(screenCentre(gm()->weaponeCenterButton->object()));
  ASSERT_TRUE(gm()->weaponePanel->activeSelf());
  putRagdoll({6.5f, 3.0f, 0.0f});
  player()->blockControl = true;
  state().isWeaponPicked = true;
  run(static_cast<int>(12.0f / kFrame));
  EXPECT_EQ(mendCount(), 0u);
  tap(at("Canvas/weaponePanel/Sheet/Card/Close"));
  run(static_cast<int>(3.0f / kFrame));
  std::string seen;
  for (const auto& m : dog().mends()) seen += m.seen + "; ";
  for (const char* what : {"the fling blocked", "the held-weapon flag", "outside the room"})
    EXPECT_NE(seen.find(what), std::string::npos) << what << " not mended: " << seen;
}

// A bone broken as the ragdoll leaves the room: the x-ray shot and its slow motion run
// out before anything is moved.
TEST_F(StuckWatchdogTest, NothingIsMendedInTheXRayShotOrItsSlowMotion) {
  makeWorld();
  load(4);
  start();
  putRagdoll({6.5f, 3.0f, 0.0f});
  player()->DisableBonesByLength(1, "");
  step();
  ASSERT_TRUE(unwatched()) << "no x-ray shot or slow motion";
  bool sawShot = false;
  run(static_cast<int>(6.0f / kFrame), [&] {
    sawShot = sawShot || unwatched();
    return mendCount() > 0;
  });
  EXPECT_TRUE(sawShot);
  ASSERT_EQ(mendCount(), 1u);
  EXPECT_EQ(dog().mends()[0].kind, Kind::Freed);
}

// The game over comes while the weapon panel is open, and the revive with a panel's hold
// set again while the game over showed (a panel opened by code over it): once the revive
// brings the run back with nothing showing, the next drag flings, with the hold ended by
// the watchdog when one was left.
TEST_F(StuckWatchdogTest, TheFlingComesBackAfterARevivePastAnOpenPanel) {
  for (const bool hold : {false, true}) {
    SCOPED_TRACE(hold ? "a hold left over the revive" : "the weapon panel at the time-out");
    makeWorld();
    tunables().isUaBuild = true;  // the revive needs no ad
    load(4);
    start();
    tap(screenCentre(gm()->weaponeCenterButton->object()));
    ASSERT_TRUE(gm()->weaponePanel->activeSelf());
    gm()->timer = 0.05f;
    run(90);
    ASSERT_TRUE(gm()->gameOverPanel->activeSelf());
    if (hold) gm()->setisUIClosed(false);
    tap(screenCentre(gm()->reviveButton->object()));
    ASSERT_TRUE(state().gameStarted);
    EXPECT_FALSE(gm()->gameOverPanel->activeSelf());
    run(60);
    EXPECT_EQ(mendCount(), hold ? 1u : 0u);
    if (hold) {
      EXPECT_NE(dog().mends().back().seen.find("isUIClosed"), std::string::npos);
    }
    EXPECT_TRUE(gm()->isUIClosed());
    EXPECT_TRUE(nextDragFlings());
  }
}

// As a player meets it: the revive's reward arrives while the rewarded ad's card is
// still up (the run is on again under the card); the card's close gives the fling back,
// with nothing stale for the watchdog to mend.
TEST_F(StuckWatchdogTest, TheRewardedReviveUnderItsCardLeavesTheFlingWorking) {
  load(4);
  step(120);  // the ads load
  start();
  tap(screenCentre(gm()->weaponeCenterButton->object()));
  gm()->timer = 0.05f;
  run(90);
  ASSERT_TRUE(gm()->gameOverPanel->activeSelf());
  tap(screenCentre(gm()->reviveButton->object()));
  run(10);
  ASSERT_TRUE(ads->cardOpen()) << "no rewarded ad for the revive";
  run(static_cast<int>((ads->settings().rewardedSeconds + 0.5f) / kFrame));
  ASSERT_TRUE(ads->cardOpen());
  ASSERT_TRUE(state().gameStarted) << "the reward has not revived the run";
  const std::optional<eng::Rect> close = ads->closeTarget();
  ASSERT_TRUE(close);
  tap((close->min + close->max) * 0.5f);
  run(30);
  EXPECT_FALSE(ads->cardOpen());
  EXPECT_EQ(mendCount(), 0u);
  EXPECT_TRUE(nextDragFlings());
}

}  // namespace
