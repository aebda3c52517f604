// The small presentation pieces on the real content: the colour panel after a character
// switch (each picker recolouring its part and nothing else), the start scene moving on
// to the game, the start button's shine sweeping (without a break when it has no pause),
// a billboard facing the camera's way, the rotation lock of an animated body, the
// developer's room key and the follower.
#include <cmath>
#include <string>
#include <vector>

#include "engine/puppet/animator.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/ui/color_picker.h"
#include "game/level_objects/PlateformScript.h"
#include "game/ragdoll/infinityTut.h"
#include "game/rewards/AnimationStateBehaviour.h"
#include "game/rewards/Billboard.h"
#include "game/rewards/ColorPickerTester.h"
#include "game/rewards/shine.h"
#include "tests/game/game_fixture.h"

namespace {

class PresentationTest : public GameFixture {};

using game::ColorPickerTester;

// The panel on a real level, opened the way a character switch opens it.
class ColourPanel : public GameFixture {
 public:
  void load(int level = 1) {
    prefs->setInt("level", level);
    openGame(5);
    // The room's blocks that stand a body up are its platforms, the floor's among them;
    // where a room's content does not carry them yet, the test puts them in.
    for (eng::Object* part : level_().find("room")->children()) {
      const std::string& n = part->name();
      eng::Object* block = n == "Floor-Plateform" ? part->find("block") : part;
      const bool platform =
          n == "Floor-Plateform" || n.rfind("ledge-", 0) == 0 || n.rfind("platform-", 0) == 0;
      if (platform && block &&
          block->getComponentInChildren<game::PlateformScript>(true) == nullptr)
        block->addComponent<game::PlateformScript>()->spawnDiamond = false;
    }
  }
  eng::Object& level_() const { return *gm()->spawnedLevel; }
  ColorPickerTester& panel() const { return *gm()->colorpicker->getComponent<ColorPickerTester>(); }
  void open() {
    gm()->ChangeCharacter(gm()->characterId(), true);
    step(10);
    ASSERT_FALSE(gm()->colorpicker->activeSelf()) << "it waits 0.2 s";
    step(5);
    ASSERT_TRUE(gm()->colorpicker->activeInHierarchy());
    step();
  }
  eng::ColorPicker& picker(int i) const { return *panel().picker[static_cast<size_t>(i)]; }
  /// Taps swatch `j` of picker `i` with the finger.
  void pick(int i, int j) {
    const eng::ColorPicker& p = picker(i);
    const eng::Rect screen = p.rectTransform()->screenRect();
    const eng::Rect local = p.rectTransform()->rect();
    const eng::Vec2 f = (p.swatchRect(j).center() - local.min) / local.size();
    tap({screen.min.x + f.x * screen.width(), screen.max.y - f.y * screen.height()});
  }
  eng::Object& level() const { return *gm()->spawnedLevel; }
  eng::Object& smallRoom() const { return *gm()->smallLevel; }
  static eng::Color colourOf(const eng::Object* part) {
    const eng::MeshRenderer* r = part->getComponent<eng::MeshRenderer>();
    if (r == nullptr) r = part->getComponentInChildren<eng::MeshRenderer>(true);
    return r->sharedMaterial()->getColor("_Color");
  }
  eng::Color characterColour(int i) const { return player()->getMaterialColor(i); }

  /// Every part the pickers colour, by what it is.
  struct Parts {
    std::vector<eng::Object*> walls, ceilings, floors, platforms;
  };
  Parts parts() const {
    Parts p;
    for (eng::Object* room : {&level(), &smallRoom()}) {
      for (const char* w : {"room/wall-Left", "room/wall-right", "room/wall-Back"})
        if (eng::Object* o = room->find(w)) p.walls.push_back(o);
      if (eng::Object* o = room->find("room/CEIL-Floor_07")) p.ceilings.push_back(o);
      if (eng::Object* o = room->find("room/Floor-Plateform")) p.floors.push_back(o);
    }
    for (game::PlateformScript* s : level().getComponentsInChildren<game::PlateformScript>(true)) {
      bool floor = false;
      for (eng::Object* o = &s->object(); o; o = o->parent())
        floor |= o->name() == "Floor-Plateform";
      if (!floor) p.platforms.push_back(&s->object());
    }
    return p;
  }
  struct Looks {
    std::vector<eng::Color> walls, ceilings, floors, platforms, character;
  };
  Looks looks() const {
    Looks l;
    const Parts p = parts();
    for (eng::Object* o : p.walls) l.walls.push_back(colourOf(o));
    for (eng::Object* o : p.ceilings) l.ceilings.push_back(colourOf(o));
    for (eng::Object* o : p.floors) l.floors.push_back(colourOf(o));
    for (eng::Object* o : p.platforms) l.platforms.push_back(colourOf(o));
    for (int i = 1; i <= 3; ++i) l.character.push_back(characterColour(i));
    return l;
  }
};

struct PickCase {
  const char* name;
  int picker;
  // Which of the looks the pick changes: 0 walls, 1 ceilings, 2 floors, 3 platforms,
  // 4 + k character colour k + 1.
  int changes;
};

class ColourPicks : public ColourPanel, public testing::WithParamInterface<PickCase> {};

// A pick recolours every renderer of its part at once (the level's and the small
// room's) and leaves every other part and the character as they were.
TEST_P(ColourPicks, APickRecoloursItsPartAndNothingElse) {
  const PickCase c = GetParam();
  load();
  open();
  const Looks before = looks();
  ASSERT_EQ(before.walls.size(), 6u);
  ASSERT_EQ(before.ceilings.size(), 2u);
  ASSERT_EQ(before.floors.size(), 2u);
  if (c.changes == 3) {
    ASSERT_FALSE(before.platforms.empty()) << "the level has ledges";
  }
  const std::vector<eng::Color>& swatches = picker(c.picker).swatches();
  // A swatch unlike the colour now.
  int j = 0;
  while (swatches[static_cast<size_t>(j)] == picker(c.picker).color()) ++j;
  const eng::Color want = swatches[static_cast<size_t>(j)];
  pick(c.picker, j);
  ASSERT_EQ(picker(c.picker).color(), want);
  const Looks after = looks();

  auto check = [&](const std::vector<eng::Color>& was, const std::vector<eng::Color>& now,
                   bool changed, const char* what) {
    ASSERT_EQ(was.size(), now.size()) << what;
    for (size_t k = 0; k < now.size(); ++k) {
      if (changed)
        EXPECT_EQ(now[k], want) << what << " " << k;
      else
        EXPECT_EQ(now[k], was[k]) << what << " " << k;
    }
  };
  check(before.walls, after.walls, c.changes == 0, "wall");
  check(before.ceilings, after.ceilings, c.changes == 1, "ceiling");
  check(before.floors, after.floors, c.changes == 2, "floor");
  check(before.platforms, after.platforms, c.changes == 3, "platform");
  for (int k = 0; k < 3; ++k)
    if (c.changes == 4 + k)
      EXPECT_EQ(after.character[static_cast<size_t>(k)], want) << "colour " << k + 1;
    else
      EXPECT_EQ(after.character[static_cast<size_t>(k)], before.character[static_cast<size_t>(k)])
          << "colour " << k + 1;
  if (c.changes == 4) {
    EXPECT_EQ(player()->bloodColor, want);  // colour 1 is the blood's too
  }

  // Not saved: the next level has the room's and the character's own colours again.
  gm()->restartGame();
  stepUntilReloaded();
  const Looks reloaded = looks();
  EXPECT_EQ(reloaded.walls, before.walls);
  EXPECT_EQ(reloaded.floors, before.floors);
  EXPECT_EQ(reloaded.character, before.character);
}

INSTANTIATE_TEST_SUITE_P(Pickers, ColourPicks,
                         testing::Values(PickCase{"skin", ColorPickerTester::kColor1, 4},
                                         PickCase{"shirt", ColorPickerTester::kColor2, 5},
                                         PickCase{"trousers", ColorPickerTester::kColor3, 6},
                                         PickCase{"walls", ColorPickerTester::kWalls, 0},
                                         PickCase{"ceiling", ColorPickerTester::kCeiling, 1},
                                         PickCase{"floor", ColorPickerTester::kFloor, 2},
                                         PickCase{"platforms", ColorPickerTester::kPlatforms, 3}),
                         [](const auto& p) { return std::string(p.param.name); });

// Opened, the pickers show the colours there are; with SetColorOnStart off they keep
// their own, and the character keeps its colours until a picker changes.
TEST_F(ColourPanel, SetColorOnStartDecidesWhatThePickersShow) {
  load();
  const Looks now = looks();
  for (const bool setOnStart : {true, false}) {
    panel().SetColorOnStart = setOnStart;
    for (int i = 0; i < ColorPickerTester::kPickerCount; ++i)
      picker(i).setColorWithoutNotify(eng::Color(0.5f, 0.5f, 0.5f, 1.0f));
    open();
    const eng::Color shown[] = {now.character[0], now.character[1], now.character[2],
                                now.walls[3],     now.ceilings[1],  now.floors[1]};
    for (int i = 0; i < 6; ++i)
      EXPECT_EQ(picker(i).color(), setOnStart ? shown[i] : eng::Color(0.5f, 0.5f, 0.5f, 1.0f))
          << "picker " << i << (setOnStart ? " set on start" : " kept");
    EXPECT_EQ(looks().character, now.character);
    gm()->colorpicker->setActive(false);
    step();
  }
  // Closed, the pickers colour nothing.
  picker(ColorPickerTester::kWalls).setColor(eng::Color(0, 0, 1, 1));
  EXPECT_EQ(looks().walls, now.walls);
}

// A level whose only platform is its floor: the platform picker has nothing to colour
// (and the floor is not taken for one).
TEST_F(ColourPanel, WithOnlyTheFloorThePlatformPickerColoursNothing) {
  load();
  for (eng::Object* ledge : parts().platforms) world->destroy(ledge);
  step();
  ASSERT_TRUE(parts().platforms.empty());
  const Looks before = looks();
  open();
  EXPECT_TRUE(panel().plateformRoomMrs.empty());
  pick(ColorPickerTester::kPlatforms, 2);
  EXPECT_EQ(panel().plateformColor, picker(ColorPickerTester::kPlatforms).color());
  const Looks after = looks();
  EXPECT_EQ(after.floors, before.floors);
  EXPECT_EQ(after.walls, before.walls);
  EXPECT_EQ(after.character, before.character);
}

TEST_F(PresentationTest, TheStartSceneOpensTheGameSceneAfterASecond) {
  world->loadSceneNow(0);
  step(55);
  EXPECT_EQ(world->activeSceneIndex(), 0);
  EXPECT_EQ(gm(), nullptr);
  step(10);
  EXPECT_EQ(world->activeSceneIndex(), 2);
  step();
  EXPECT_NE(gm(), nullptr);
}

struct ShineCase {
  const char* name;
  float minDelay, maxDelay, speed;
  int fewest, most;  // sweeps begun in 6 s
  bool rests;        // the highlight waits at the edge between sweeps (the shorter delay)
};

class ShineSweeps : public PresentationTest, public testing::WithParamInterface<ShineCase> {};

TEST_P(ShineSweeps, TheStartButtonsHighlightSweepsAcrossAgainAndAgain) {
  const ShineCase c = GetParam();
  prefs->setInt("level", 1);
  world->loadSceneNow(firstScene);
  game::shine* s = world->find("Canvas/WelcomeScreen/StartButton")->getComponent<game::shine>();
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(s->shineT);
  s->minDelay = c.minDelay;
  s->maxDelay = c.maxDelay;
  s->speed = c.speed;
  const float offset = s->offset;
  int longestRest = 0, run = 0;
  float last = -offset;
  bool backwardsOnlyAtAJump = true;
  for (int f = 0; f < 360; ++f) {
    step();
    const float x = s->shineT->transform().localPosition().x;
    EXPECT_GE(x, -offset - 1e-3f);
    EXPECT_LE(x, offset + 1e-3f);
    // Within a sweep it only moves on; it goes back only to start the next one.
    if (x < last - 1e-3f && x > -offset + 1.0f) backwardsOnlyAtAJump = false;
    run = x <= -offset + 1e-3f ? run + 1 : 0;
    longestRest = std::max(longestRest, run);
    last = x;
  }
  EXPECT_TRUE(backwardsOnlyAtAJump);
  EXPECT_GE(s->sweeps(), c.fewest);
  EXPECT_LE(s->sweeps(), c.most);
  if (c.rests)
    EXPECT_GE(longestRest, static_cast<int>(std::min(c.minDelay, c.maxDelay) * 60.0f) - 2);
  else
    EXPECT_LE(longestRest, 2) << "a shine with no pause sweeps without a break";
}

INSTANTIATE_TEST_SUITE_P(
    Delays, ShineSweeps,
    testing::Values(ShineCase{"content", 1.2f, 2.6f, 0.7f, 2, 4, true},
                    ShineCase{"zero_delays", 0.0f, 0.0f, 0.7f, 8, 10, false},
                    ShineCase{"equal_delays", 0.5f, 0.5f, 0.5f, 6, 7, true},
                    ShineCase{"reversed_range", 1.0f, 0.5f, 0.5f, 4, 6, true},
                    // A sweep of no length lands at once: one a frame, never a hang.
                    ShineCase{"no_time_at_all", 0.0f, 0.0f, 0.0f, 300, 361, true}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(PresentationTest, ABillboardFacesTheWayTheCameraFaces) {
  prefs->setInt("level", 1);
  openGame(2);
  eng::Object* sign = world->createObject("sign");
  sign->transform().setPosition({1.0f, 2.0f, 0.0f});
  sign->addComponent<game::Billboard>();
  eng::Transform& cam = eng::Camera::main(*world)->transform();
  for (const eng::Vec3 euler : {eng::Vec3(0, 0, 0), eng::Vec3(20, -35, 0), eng::Vec3(-10, 60, 0)}) {
    cam.setRotation(eng::eulerDegrees(euler));
    step();
    EXPECT_NEAR(glm::dot(sign->transform().forward(), cam.forward()), 1.0f, 1e-4f);
  }
}

struct LockCase {
  const char* name;
  bool coverAll;  // attached to every pose, or to one the body never plays
  bool upright;
};

class RotationLock : public PresentationTest, public testing::WithParamInterface<LockCase> {};

TEST_P(RotationLock, TheLockedBodyIsUprightAgainAfterEveryFrameOfItsPoses) {
  const LockCase c = GetParam();
  prefs->setInt("level", 1);
  openGame(5);
  eng::Animator* animator = player()->puppetAnimator.get();
  ASSERT_NE(animator, nullptr);
  auto* lock = animator->object().addComponent<game::AnimationStateBehaviour>();
  if (!c.coverAll) lock->states = {"a pose nobody plays"};
  const eng::Quat turned = eng::eulerDegrees({0, 40, 10});
  for (int i = 0; i < 3; ++i) {
    animator->transform().setLocalRotation(turned);
    step();
    const float d =
        std::abs(glm::dot(animator->transform().localRotation(), eng::Quat(1, 0, 0, 0)));
    if (c.upright)
      EXPECT_NEAR(d, 1.0f, 1e-5f);
    else
      EXPECT_NEAR(std::abs(glm::dot(animator->transform().localRotation(), turned)), 1.0f, 1e-5f);
  }
}

INSTANTIATE_TEST_SUITE_P(States, RotationLock,
                         testing::Values(LockCase{"every_pose", true, true},
                                         LockCase{"another_pose", false, false}),
                         [](const auto& p) { return std::string(p.param.name); });

struct RoomKeyCase {
  const char* name;
  bool developer;
  bool swaps;
};

class RoomKey : public PresentationTest, public testing::WithParamInterface<RoomKeyCase> {};

TEST_P(RoomKey, XBringsTheLevelsRoomBackOnlyInDeveloperMode) {
  const RoomKeyCase c = GetParam();
  developerMode = c.developer;
  makeWorld();
  prefs->setInt("level", 1);
  openGame(2);
  gm()->toggleSmallRoom();
  step();
  ASSERT_TRUE(gm()->smallLevel->activeSelf());
  ASSERT_FALSE(gm()->spawnedLevel->activeSelf());
  script->at(world->time().frameCount + 1).key(eng::Key::X);
  step(3);
  EXPECT_EQ(gm()->smallLevel->activeSelf(), !c.swaps);
  EXPECT_EQ(gm()->spawnedLevel->activeSelf(), c.swaps);
}

INSTANTIATE_TEST_SUITE_P(Modes, RoomKey,
                         testing::Values(RoomKeyCase{"developer", true, true},
                                         RoomKeyCase{"player", false, false}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(PresentationTest, TheFollowerStaysOnItsTarget) {
  prefs->setInt("level", 1);
  openGame(2);
  eng::Object* target = world->createObject("target");
  eng::Object* hint = world->createObject("hint");
  hint->addComponent<game::infinityTut>()->follow = target;
  for (const eng::Vec3 p : {eng::Vec3(1, 2, 3), eng::Vec3(-4, 0.5f, 0)}) {
    target->transform().setPosition(p);
    step();
    EXPECT_EQ(hint->transform().position(), p);
  }
  world->destroy(target);
  step(2);
  EXPECT_EQ(hint->transform().position(), eng::Vec3(-4, 0.5f, 0));  // stays where it was
}

}  // namespace
