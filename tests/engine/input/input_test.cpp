// The Input system inside a real World: what a component's update sees each frame.
#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/input/scripted_input.h"

namespace eng {
namespace {

struct Seen {
  int64_t frame = 0;
  bool pressed = false, held = false, released = false;
  Vec2 position{0.0f};
  std::vector<Touch> touches;
  bool keyPressed = false, keyHeld = false, keyReleased = false;
  bool quit = false;
};

// Records what the Input reads as in each frame's update.
class InputProbe : public Component {
  ENG_COMPONENT(InputProbe)
 public:
  Key watched = Key::S;
  std::vector<Seen> seen;
  void update() override {
    const Input& in = *world().get<Input>();
    Seen s;
    s.frame = time().frameCount;
    s.pressed = in.pointerPressed();
    s.held = in.pointerHeld();
    s.released = in.pointerReleased();
    s.position = in.pointerPosition();
    s.touches = in.touches();
    s.keyPressed = in.keyPressed(watched);
    s.keyHeld = in.keyHeld(watched);
    s.keyReleased = in.keyReleased(watched);
    s.quit = in.quitRequested();
    seen.push_back(s);
  }
};

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    input = world.emplace<Input>();
    auto s = std::make_unique<ScriptedInput>();
    script = s.get();
    input->setSource(std::move(s));
    probe = world.createObject("probe")->addComponent<InputProbe>();
  }
  void run(int frames) { world.run(frames, 1.0f / 60.0f); }
  const Seen& at(int64_t frame) const {
    for (const Seen& s : probe->seen)
      if (s.frame == frame) return s;
    ADD_FAILURE() << "no frame " << frame;
    static Seen none;
    return none;
  }

  World world;
  Input* input = nullptr;
  ScriptedInput* script = nullptr;
  InputProbe* probe = nullptr;
};

TEST_F(InputTest, PressDragReleaseOnExactlyTheScriptedFrames) {
  script->at(30).down({540, 1200});
  script->at(31).drag({540, 1200}, {300, 1500}, 20);  // frames 31..50
  script->at(51).up({300, 1500});
  run(60);
  ASSERT_EQ(probe->seen.size(), 60u);
  for (const Seen& s : probe->seen) {
    SCOPED_TRACE(s.frame);
    EXPECT_EQ(s.pressed, s.frame == 30);
    EXPECT_EQ(s.held, s.frame >= 30 && s.frame <= 50);
    EXPECT_EQ(s.released, s.frame == 51);
    // The touch list mirrors the pointer.
    if (s.frame < 30 || s.frame > 51) {
      EXPECT_TRUE(s.touches.empty());
      continue;
    }
    ASSERT_EQ(s.touches.size(), 1u);
    EXPECT_EQ(s.touches[0].position, s.position);
    // The drag's first move lands where the press was: no movement yet.
    Touch::Phase want = s.frame == 30   ? Touch::Phase::Began
                        : s.frame == 31 ? Touch::Phase::Stationary
                        : s.frame == 51 ? Touch::Phase::Ended
                                        : Touch::Phase::Moved;
    EXPECT_EQ(s.touches[0].phase, want);
  }
  EXPECT_EQ(at(30).position, Vec2(540, 1200));
  EXPECT_EQ(at(31).position, Vec2(540, 1200));
  EXPECT_EQ(at(50).position, Vec2(300, 1500));
  EXPECT_NEAR(at(40).position.x, 540.0f - 240.0f * 9.0f / 19.0f, 1e-3f);
  EXPECT_EQ(at(55).position, Vec2(300, 1500));  // the pointer stays where it went up
}

TEST_F(InputTest, PressAndReleaseInOneFrameAreBothSeen) {
  script->at(5).down(10, 20).up(12, 22);
  run(7);
  EXPECT_TRUE(at(5).pressed);
  EXPECT_TRUE(at(5).released);
  EXPECT_FALSE(at(5).held);
  ASSERT_EQ(at(5).touches.size(), 1u);
  EXPECT_EQ(at(5).touches[0].phase, Touch::Phase::Ended);
  EXPECT_EQ(at(5).position, Vec2(12, 22));
  EXPECT_FALSE(at(6).pressed || at(6).released || at(6).held);
}

TEST_F(InputTest, HeldStillPointerIsStationaryAndDuplicateEdgesAreIgnored) {
  script->at(2).down({1, 1});
  script->at(3).down({1, 1});  // a second down while held is no new press
  script->at(5).up({1, 1});
  script->at(6).up({1, 1});  // an up while not held is no new release
  run(7);
  EXPECT_TRUE(at(2).pressed);
  EXPECT_FALSE(at(3).pressed);
  EXPECT_TRUE(at(3).held);
  ASSERT_EQ(at(4).touches.size(), 1u);
  EXPECT_EQ(at(4).touches[0].phase, Touch::Phase::Stationary);
  EXPECT_TRUE(at(5).released);
  EXPECT_FALSE(at(6).released);
}

TEST_F(InputTest, KeysPressedHeldReleased) {
  probe->watched = Key::S;
  script->at(10).keyDown(Key::S);
  script->at(12).keyDown(Key::S);  // held: no second press
  script->at(15).keyUp(Key::S);
  script->at(20).key(Key::S);  // one-frame tap: down on 20, up on 21
  script->at(30).keyDown(Key::S).keyUp(Key::S);
  script->at(11).key(Key::N);  // another key leaves S alone
  run(32);
  for (const Seen& s : probe->seen) {
    SCOPED_TRACE(s.frame);
    EXPECT_EQ(s.keyPressed, s.frame == 10 || s.frame == 20 || s.frame == 30);
    EXPECT_EQ(s.keyHeld, (s.frame >= 10 && s.frame < 15) || s.frame == 20);
    EXPECT_EQ(s.keyReleased, s.frame == 15 || s.frame == 21 || s.frame == 30);
  }
}

TEST_F(InputTest, QuitStaysRequested) {
  script->at(3).quit();
  run(5);
  EXPECT_FALSE(at(2).quit);
  EXPECT_TRUE(at(3).quit);
  EXPECT_TRUE(at(5).quit);
}

TEST_F(InputTest, PushedEventsComeBeforeTheSourceAndEarlyScriptEventsArrive) {
  // Frame 0 is before the world's first frame: delivered at the first poll.
  script->at(0).down({5, 5});
  run(1);
  EXPECT_TRUE(at(1).pressed);
  // Pushed up, then the script's down, in the same frame: a release and a new press.
  InputEvent up;
  up.type = InputEvent::Type::PointerUp;
  up.position = {7, 7};
  input->push(up);
  script->at(2).down({9, 9});
  run(1);
  EXPECT_TRUE(at(2).released);
  EXPECT_TRUE(at(2).pressed);
  EXPECT_TRUE(at(2).held);
  EXPECT_EQ(at(2).position, Vec2(9, 9));
  ASSERT_EQ(input->frameEvents().size(), 2u);
  EXPECT_EQ(input->frameEvents()[0].type, InputEvent::Type::PointerUp);
}

TEST(KeyNames, RoundTripAndAliases) {
  for (int i = 1; i < static_cast<int>(Key::Count); ++i) {
    Key k = static_cast<Key>(i);
    ASSERT_FALSE(keyName(k).empty()) << i;
    EXPECT_EQ(keyFromName(keyName(k)), k) << keyName(k);
  }
  EXPECT_EQ(keyFromName("n"), Key::N);
  EXPECT_EQ(keyFromName("space"), Key::Space);
  EXPECT_EQ(keyFromName("ESC"), Key::Escape);
  EXPECT_EQ(keyFromName("Return"), Key::Enter);
  EXPECT_EQ(keyFromName("Num7"), Key::Num7);
  EXPECT_EQ(keyFromName("7"), Key::Num7);
  EXPECT_EQ(keyFromName("Shift"), Key::Unknown);
  EXPECT_EQ(keyFromName(""), Key::Unknown);
  EXPECT_EQ(keyName(Key::Unknown), "");
}

}  // namespace
}  // namespace eng
