// Touches played as a person plays them, on the real content: what the interface takes
// (every control and panel, the ad card) leaves a waiting weapon waiting and its coins
// paid once; what a held thing takes (a gun, a swing, a body-part drag) is no fling; the
// fling comes back after every way a panel closes; a held melee weapon keeps to its
// speed bound and to the room.
#include <functional>
#include <string>
#include <vector>

#include "engine/physics/rigidbody.h"
#include "engine/puppet/puppet.h"
#include "engine/render/camera.h"
#include "engine/render/line_renderer.h"
#include "engine/sdk/local_ads.h"
#include "engine/sdk/sdk.h"
#include "engine/ui/widgets.h"
#include "game/ragdoll/BoneDragger.h"
#include "game/services/advert.h"
#include "game/services/interface_gate.h"
#include "game/weapons/Guns.h"
#include "game/weapons/pickWeapone.h"
#include "tests/game/game_fixture.h"

namespace {

using game::gameManager;

const int kPistol = weaponId("Pistol");
const int kBat = weaponId("Bat");
const int kKnives = weaponId("Knives");

class InterfaceGateTest : public GameFixture {
 public:
  void configure(game::WorldBackends& b) override {
    eng::LocalAdSettings s;
    s.loadSeconds = 0.25f;
    s.rewardedSeconds = 2.0f;
    ads = useLocalAds(b, s);
  }

  /// Level `level` loaded with coins to spend, every weapon already announced.
  void load(int level, int coins = 1000) {
    prefs->setInt("level", level);
    prefs->setInt("_coins", coins);
    prefs->setString("_unlocked_Weapon", ",0,1,2,3,4,5,6,7,8,9,10,11,12");
    openGame(30);
  }
  /// The run started through the start control, the weapon button grown in.
  void start() {
    tap(at("Canvas/WelcomeScreen/StartButton"));
    ASSERT_TRUE(state().gameStarted);
    step(40);
  }
  /// Bought through the weapon button and the entry's price.
  void buy(int id) {
    tap(screenCentre(gm()->weaponeCenterButton->object()));
    ASSERT_TRUE(gm()->weaponePanel->activeSelf());
    eng::Object& coin = *gm()->weapon_list[static_cast<size_t>(id)]->find("coin");
    // An entry outside the card's view is scrolled to, as a finger does.
    for (int i = 0; i < 6 && ui->handlerObjectAt(*world, screenCentre(coin)) != &coin; ++i) {
      const bool below = screenCentre(coin).y > 1000.0f;
      script->at(world->time().frameCount + 1)
          .swipe({540.0f, below ? 1300.0f : 700.0f}, {540.0f, below ? 700.0f : 1300.0f}, 10);
      step(40);
    }
    tap(screenCentre(coin));
    ASSERT_EQ(gm()->weapons().selectedWeaponeId, id);
    step(5);
  }

  eng::Vec2 at(const std::string& path) {
    eng::Object* o = world->find(path);
    EXPECT_NE(o, nullptr) << path;
    return o ? screenCentre(*o) : eng::Vec2(0.0f);
  }
  eng::Camera& cam() { return *eng::Camera::main(*world); }
  eng::Vec2 screenOf(eng::Vec3 p) { return eng::Vec2(cam().worldToScreenPoint(p)); }
  eng::Rigidbody& spineBody() { return *player()->spine->getComponent<eng::Rigidbody>(); }

  /// "waiting", "held", "used" (a melee weapon let go) or "none".
  std::string weaponState() {
    eng::Object* w = gm()->weapons().currentWeapone.get();
    if (w == nullptr) return "none";
    if (auto* g = w->getComponent<game::Guns>()) return g->isFire ? "held" : "waiting";
    if (auto* m = w->getComponent<game::pickWeapone>()) return m->isPickWeapon ? "used" : "waiting";
    return "?";
  }
  /// Thrown copies of the knives in the room.
  int knivesThrown() {
    int n = 0;
    for (eng::Object* o : world->allObjects())
      if (o->parent() == nullptr && o->name() == "Knives") ++n;
    return n;
  }
  /// A press in the open room, left of the body, and its release.
  void playTap() { tap(screenOf({-2.5f, 4.0f, 0.0f})); }

  eng::LocalAdNetwork* ads = nullptr;
};

// Every control and panel a player may touch while a weapon waits: the weapon keeps
// waiting, its coins stay paid once, and the next touch in the room still takes it.
TEST_F(InterfaceGateTest, ControlsAndPanelsLeaveAWaitingWeaponWaiting) {
  struct Case {
    const char* what;
    std::function<void(InterfaceGateTest&)> touch;
  };
  const std::vector<Case> cases = {
      {"the pause control, then RESUME",
       [](InterfaceGateTest& t) {
         t.tap(t.at("Canvas/GamePlayScreen/pauseButton"));
         EXPECT_TRUE(t.world->time().paused);
         t.tap(t.at("Canvas/SettingsPanel/Sheet/Card/Close"));
       }},
      {"the pause panel's veil beside the card, then RESUME",
       [](InterfaceGateTest& t) {
         t.tap(t.at("Canvas/GamePlayScreen/pauseButton"));
         t.tap({540.0f, 120.0f});
         t.tap(t.at("Canvas/SettingsPanel/Sheet/Card/Close"));
       }},
      {"a drag that begins on the pause control",
       [](InterfaceGateTest& t) {
         const int64_t f = t.world->time().frameCount;
         t.script->at(f + 1).swipe(t.at("Canvas/GamePlayScreen/pauseButton"), {300.0f, 1200.0f},
                                   12);
         t.step(16);
         EXPECT_FALSE(t.world->time().paused) << "released off the control: no pause";
       }},
      {"the weapon button, then the panel's close",
       [](InterfaceGateTest& t) {
         t.tap(t.screenCentre(t.gm()->weaponeCenterButton->object()));
         EXPECT_TRUE(t.gm()->weaponePanel->activeSelf());
         t.tap(t.at("Canvas/weaponePanel/Sheet/Card/Close"));
       }},
      {"the weapon panel beside its card, then its close",
       [](InterfaceGateTest& t) {
         t.tap(t.screenCentre(t.gm()->weaponeCenterButton->object()));
         t.tap({540.0f, 60.0f});
         t.tap(t.at("Canvas/weaponePanel/Sheet/Card/Close"));
       }},
      {"the banner ad",
       [](InterfaceGateTest& t) {
         ASSERT_TRUE(t.ads->bannerShowing());
         t.tap({540.0f, 1915.0f});
       }},
  };
  for (const Case& c : cases)
    for (int weapon : {kPistol, kBat, kKnives}) {
      SCOPED_TRACE(std::string(c.what) + ", weapon " + std::to_string(weapon));
      makeWorld();
      load(4);
      step(120);  // the banner is up
      start();
      buy(weapon);
      const int coins = gm()->COINS();
      ASSERT_EQ(coins, 1000 - gm()->weapons().weaponPrice[static_cast<size_t>(weapon)]);
      const bool held = weapon != kKnives;
      if (held) {
        ASSERT_EQ(weaponState(), "waiting");
      }

      c.touch(*this);
      step(5);
      EXPECT_EQ(gm()->COINS(), coins);
      EXPECT_EQ(gm()->weapons().selectedWeaponeId, weapon);
      if (held) {
        EXPECT_EQ(weaponState(), "waiting");
      }
      EXPECT_EQ(knivesThrown(), 0);
      EXPECT_FALSE(player()->lineRenderer->enabled());

      // Still the weapon's: the next touch in the room takes it (or throws a copy).
      const int64_t f = world->time().frameCount;
      script->at(f + 1).down(screenOf({-2.5f, 4.0f, 0.0f}));
      step(2);
      if (held) {
        EXPECT_EQ(weaponState(), weapon == kPistol ? "held" : "used");
      }
      script->at(f + 3).up(screenOf({-2.5f, 4.0f, 0.0f}));
      step(3);
      if (!held) {
        EXPECT_EQ(knivesThrown(), 1);
      }
      EXPECT_EQ(gm()->COINS(), coins);
    }
}

// Releasing what the finger held is not a slingshot release: the spine keeps still, the
// aim line stays hidden while it is held and comes back for the next drag, which flings.
TEST_F(InterfaceGateTest, AHeldThingIsNoFlingAndTheNextDragIs) {
  struct Case {
    const char* what;
    int weapon;  // -1: a body part
  };
  for (const Case& c :
       {Case{"a gun aimed and released", kPistol}, Case{"a bat swung and let go", kBat},
        Case{"a body part dragged and let go", -1}}) {
    SCOPED_TRACE(c.what);
    makeWorld();
    load(5);
    start();
    if (c.weapon >= 0) buy(c.weapon);
    step(60);
    eng::Vec3 from(-3.0f, 5.0f, 0.0f), to(-1.0f, 7.0f, 0.0f);
    if (c.weapon < 0) {
      // A touchable forearm (the characters carry none).
      eng::Object& hand = player()->configureJoints[7]->object();
      hand.addComponent<game::pickBone>()->pickPoint = &hand;
      from = hand.transform().position();
      to = from + eng::Vec3(2.5f, 2.5f, 0.0f);
    }
    const int64_t f = world->time().frameCount;
    script->at(f + 1).down(screenOf(from));
    script->at(f + 2).drag(screenOf(from), screenOf(to), 20);
    step(25);
    if (c.weapon < 0) {
      EXPECT_TRUE(gm()->draggerHolds());
    }
    EXPECT_FALSE(player()->lineRenderer->enabled()) << "an aim line beside a held thing";
    const float before = glm::length(spineBody().velocity());
    script->at(f + 26).up(screenOf(to));
    step(1);
    EXPECT_EQ(player()->dirForce, eng::Vec3(0.0f)) << "the release flung the body";
    float fastest = 0.0f;
    for (int i = 0; i < 20; ++i) {
      step();
      fastest = std::max(fastest, glm::length(spineBody().velocity()));
    }
    // A drag lets the body stand again, which moves it; a weapon leaves it be.
    if (c.weapon >= 0) {
      EXPECT_LT(fastest, before + 2.0f);
    }
    if (c.weapon < 0) {
      EXPECT_EQ(player()->puppetState(), eng::PuppetMaster::kAlive);
    }
    step(60);

    // The next drag from the body draws the aim line and flings.
    const eng::Vec3 spine = player()->spine->transform().position();
    const int64_t g = world->time().frameCount;
    script->at(g + 1).down(screenOf(spine));
    script->at(g + 2).drag(screenOf(spine), screenOf(spine + eng::Vec3(3.0f, 3.0f, 0.0f)), 4);
    step(6);
    EXPECT_TRUE(player()->lineRenderer->enabled()) << "the aim line did not come back";
    script->at(g + 7).up(screenOf(spine + eng::Vec3(3.0f, 3.0f, 0.0f)));
    step(3);
    EXPECT_NE(player()->dirForce, eng::Vec3(0.0f));
    EXPECT_EQ(player()->puppetState(), eng::PuppetMaster::kDead);
    EXPECT_GT(glm::length(spineBody().velocity()), 4.0f);
  }
}

// Time runs out while a panel is open; after the revive the fling works. A thrown weapon
// bought before is not thrown by the revive's tap either.
TEST_F(InterfaceGateTest, TheFlingComesBackAfterARevivePastAnOpenPanel) {
  struct Case {
    const char* what;
    std::function<void(InterfaceGateTest&)> open;
  };
  const std::vector<Case> cases = {
      {"the weapon panel",
       [](InterfaceGateTest& t) { t.tap(t.screenCentre(t.gm()->weaponeCenterButton->object())); }},
      {"the weapon panel over a held gun",
       [](InterfaceGateTest& t) {
         t.buy(kPistol);
         t.tap(t.screenCentre(t.gm()->weaponeCenterButton->object()));
       }},
      {"a panel held shut by code", [](InterfaceGateTest& t) { t.gm()->setisUIClosed(false); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    makeWorld();
    tunables().isUaBuild = true;  // the revive needs no ad
    load(4);
    start();
    buy(kKnives);
    c.open(*this);
    EXPECT_FALSE(gm()->isUIClosed());
    gm()->timer = 0.05f;
    step(90);
    ASSERT_TRUE(gm()->gameOverPanel->activeSelf());
    tap(screenCentre(gm()->reviveButton->object()));
    ASSERT_TRUE(state().gameStarted);
    EXPECT_FALSE(gm()->gameOverPanel->activeSelf());
    EXPECT_EQ(knivesThrown(), 0);
    EXPECT_TRUE(gm()->isUIClosed());
    step(30);
    fling({3.0f, 3.0f});
    step(2);
    EXPECT_NE(player()->dirForce, eng::Vec3(0.0f));
    EXPECT_EQ(player()->puppetState(), eng::PuppetMaster::kDead);
  }
}

// A weapon unlocked by a rewarded ad: the tap that closes the card is the card's.
TEST_F(InterfaceGateTest, TheTapThatClosesTheAdCardGrabsNoWeapon) {
  for (int weapon : {kPistol, kBat}) {
    SCOPED_TRACE(weapon);
    makeWorld();
    load(5);
    step(180);  // the ads load
    ASSERT_TRUE(game::adService(*world) && game::adService(*world)->rewardedAd &&
                game::adService(*world)->rewardedAd->isLoaded());
    start();
    tap(screenCentre(gm()->weaponeCenterButton->object()));
    tap(screenCentre(*gm()->weapon_list[static_cast<size_t>(weapon)]->find("AdButton")));
    step(2);
    ASSERT_TRUE(ads->cardOpen());
    step(static_cast<int>((ads->settings().rewardedSeconds + 0.5f) / kFrame));
    ASSERT_TRUE(ads->cardOpen());
    const std::optional<eng::Rect> close = ads->closeTarget();
    ASSERT_TRUE(close);
    tap((close->min + close->max) * 0.5f);
    step(10);
    EXPECT_FALSE(ads->cardOpen());
    EXPECT_EQ(gm()->weapons().selectedWeaponeId, weapon) << "the watched ad gave no weapon";
    EXPECT_EQ(weaponState(), "waiting");
    playTap();
    EXPECT_NE(weaponState(), "waiting") << "the weapon no longer takes a touch in the room";
  }
}

// Grabbed where it lies and carried to the finger, however far and fast the finger goes,
// a melee weapon moves no faster than the dragger's bound (with the swing about its grip:
// it was 223 m/s) and stays in the room.
TEST_F(InterfaceGateTest, AGrabbedMeleeWeaponKeepsItsSpeedBoundAndTheRoom) {
  struct Case {
    const char* where;
    std::vector<eng::Vec2> path;  // screen shares, y down; one point every 4 frames
  };
  const std::vector<Case> cases = {
      {"the left screen edge", {{0.0f, 0.45f}}},
      {"the right screen edge", {{1.0f, 0.45f}}},
      {"the bottom, above the banner", {{0.3f, 0.9f}}},
      {"edge to edge, fast",
       {{0.0f, 0.3f}, {1.0f, 0.6f}, {0.0f, 0.85f}, {1.0f, 0.2f}, {0.5f, 0.5f}}},
  };
  // The dragger's own bound, and the whip of the weapon about its grip on top of it.
  const float bound = 1.8f * game::BoneDragger::kMaxFollowSpeed;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    makeWorld();
    load(5);
    start();
    buy(kBat);
    step(30);
    auto* bat = gm()->weapons().currentWeapone->getComponent<game::pickWeapone>();
    auto* body = bat->object().getComponent<eng::Rigidbody>();
    ASSERT_NE(body, nullptr);
    const eng::Vec2 screen(1079.0f, 1919.0f - 160.0f);
    const eng::Vec3 start = bat->transform().position();
    const int64_t f = world->time().frameCount;
    script->at(f + 1).down(c.path[0] * screen);
    for (size_t i = 1; i < c.path.size(); ++i)
      script->at(f + 1 + static_cast<int64_t>(i) * 4).move(c.path[i] * screen);
    float fastest = 0.0f, farthestOut = -1.0f;
    for (int i = 0; i < 90; ++i) {
      step();
      ASSERT_TRUE(bat->isPickWeapon);
      fastest = std::max(fastest, glm::length(body->velocity()));
      const eng::Vec3 p = bat->transform().position();
      const game::LevelState& room = state();
      farthestOut = std::max({farthestOut, room.xBounds.x - p.x, p.x - room.xBounds.y,
                              room.yBounds.y - p.y, p.y - room.yBounds.x});
    }
    EXPECT_LE(fastest, bound);
    EXPECT_LT(farthestOut, 0.0f) << "the weapon left the room";
    // And it went where the finger went, short of what the walls and the body hold back.
    const eng::Vec3 finger = state().insideRoom(
        cam().screenToWorldPoint(eng::Vec3(
            c.path.back() * screen, cam().worldToScreenPoint(bat->transform().position()).z)),
        0.4f);
    // (Within a fifth of a metre however short the way: the weapon may lie close to where
    // the finger goes, and its grip is not its middle.)
    EXPECT_LT(glm::distance(eng::Vec2(bat->transform().position()), eng::Vec2(finger)),
              std::max(0.2f, 0.3f * glm::distance(eng::Vec2(start), eng::Vec2(finger))));
  }
}

// A held gun goes where the finger goes, but not through the floor or a wall.
TEST_F(InterfaceGateTest, AHeldGunStaysInTheRoom) {
  for (eng::Vec2 share : {eng::Vec2(0.0f, 0.5f), eng::Vec2(1.0f, 0.5f), eng::Vec2(0.5f, 0.9f),
                          eng::Vec2(0.1f, 0.92f)}) {
    SCOPED_TRACE(share.x);
    SCOPED_TRACE(share.y);
    makeWorld();
    load(5);
    start();
    buy(kPistol);
    eng::Object* gun = gm()->weapons().currentWeapone.get();
    const eng::Vec2 finger = share * eng::Vec2(1079.0f, 1919.0f - 160.0f);
    const int64_t f = world->time().frameCount;
    script->at(f + 1).down(screenOf({-2.0f, 4.0f, 0.0f}));
    script->at(f + 2).drag(screenOf({-2.0f, 4.0f, 0.0f}), finger, 6);
    step(15);
    ASSERT_EQ(weaponState(), "held");
    const eng::Vec3 p = gun->transform().position();
    const game::LevelState& room = state();
    EXPECT_GT(p.x, room.xBounds.x);
    EXPECT_LT(p.x, room.xBounds.y);
    EXPECT_GT(p.y, room.yBounds.y) << "under the floor";
    EXPECT_LT(p.y, room.yBounds.x);
  }
}

}  // namespace
