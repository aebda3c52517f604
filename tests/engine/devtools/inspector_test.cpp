// The inspector over a small world, headless: real ImGui frames with no renderer,
// driven by a scripted mouse and keyboard, edits checked on the components.
#include <gtest/gtest.h>
#include <imgui.h>

#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/world.h"
#include "engine/devtools/inspector.h"
#include "engine/platform/log.h"
#include "tests/engine/devtools/imgui_fixture.h"

namespace eng {
namespace {

// Each test works on the tree Level over Crate and Goal, with Marker under Goal and a Mover on
// both Crate and Goal, so an edit that lands on the wrong object shows. The driver draws frames
// through drawUi, and at() turns a widget key from the last frame into the point for the next
// click. A change made directly on the world or through select() therefore needs driver.idle()
// before the next lookup. Results are read from the objects and components, or from which keys
// still have a rectangle.
struct Skin {
  int id = 0;
};

// The starting values count: checks compare whole values, so typing -4 into offset must give (-4,
// 0, 0), with the other two components untouched.
class Mover : public Component {
  ENG_COMPONENT(Mover)
 public:
  float speed = 1.5f;
  int laps = 3;
  bool looping = false;
  std::string label = "start";
  Vec3 offset{0.0f};
  Vec4 tintColor{1.0f, 0.0f, 0.0f, 1.0f};
  Ref<Object> target;
  Ref<Mover> partner;
  std::shared_ptr<Skin> skin;
  std::vector<float> waypoints{1.0f, 2.0f};

  // The names given here become widget keys behind the type name, as in "Mover.laps", and a list
  // adds "[1]", "+" and "-" to its own. Renaming a field here breaks the lookups in the tests.
  void reflect(FieldVisitor& v) override {
    field(v, "speed", speed);
    field(v, "laps", laps);
    field(v, "looping", looping);
    field(v, "label", label);
    field(v, "offset", offset);
    field(v, "tintColor", tintColor);
    field(v, "target", target);
    field(v, "partner", partner);
    field(v, "skin", skin);
    field(v, "waypoints", waypoints);
  }
};

class InspectorTest : public ::testing::Test {
 protected:
  // Tall enough that every field of the selection is on screen without scrolling.
  static constexpr Vec2 kDisplay{540.0f, 1700.0f};

  InspectorTest() : gui(kDisplay), inspector(world), driver(gui, [this] { drawUi(); }) {
    Log::get().setEcho(false);
    level = world.createObject("Level");
    moverObject = world.createObject("Crate", level);
    targetObject = world.createObject("Goal", level);
    world.createObject("Marker", targetObject);
    mover = moverObject->addComponent<Mover>();
    partner = targetObject->addComponent<Mover>();
    // Both references of Crate lead to Goal, one to the object and one to the Mover on it. Goal's
    // own Mover keeps its references empty.
    mover->target = Ref<Object>(targetObject);
    mover->partner = Ref<Mover>(partner);
    mover->skin = std::make_shared<Skin>();
    inspector.select(moverObject);
    // Draws the new selection, so that a test's first at() finds rectangles.
    driver.idle();
  }

  void drawUi() {
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(kDisplay.x, kDisplay.y));
    // NoSavedSettings keeps a window layout stored by an earlier run from changing where the
    // widgets land.
    ImGui::Begin("inspector test", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
    inspector.draw();
    ImGui::End();
  }

  /// Centre of a widget of the last frame; fails the test when it was not drawn.
  Vec2 at(const std::string& key, float fromLeft = -1.0f) {
    const std::optional<DevRect> r = inspector.rect(key);
    EXPECT_TRUE(r.has_value()) << key << " was not drawn";
    // EXPECT does not stop the test, so a missing widget yields a point far off the display, where
    // the click that follows hits nothing.
    if (!r) return Vec2(-1000.0f);
    Vec2 c = r->center();
    // Rows that hold several boxes side by side, such as a Vec3, need a point near the left edge
    // to hit the first one. A negative fromLeft keeps the centre.
    if (fromLeft >= 0.0f) c.x = r->min.x + fromLeft;
    return c;
  }

  // Members are built in this order: the inspector takes the world and the driver takes the gui,
  // so each must stand below what it is built from.
  World world;
  test::HeadlessImGui gui;
  Inspector inspector;
  test::WidgetDriver driver;
  Object* level = nullptr;
  Object* moverObject = nullptr;
  Object* targetObject = nullptr;
  Mover* mover = nullptr;
  Mover* partner = nullptr;
};

TEST_F(InspectorTest, WidgetEditsReachTheComponent) {
  struct Case {
    const char* what;
    std::function<void()> act;
    std::function<void()> check;
  };
  // The cases share one mover and run in order, and the list cases build on each other: {1, 2}
  // becomes {1, 9}, grows to {1, 9, 0}, is edited to {1, 9, 3} and shrinks to {1, 9}.
  const std::vector<Case> cases = {
      {"float drag, typed", [&] { driver.ctrlClickType(at("Mover.speed"), "2.5"); },
       [&] { EXPECT_FLOAT_EQ(mover->speed, 2.5f); }},
      {"int drag, typed", [&] { driver.ctrlClickType(at("Mover.laps"), "7"); },
       [&] { EXPECT_EQ(mover->laps, 7); }},
      {"bool checkbox", [&] { driver.click(at("Mover.looping", 8.0f)); },
       [&] { EXPECT_TRUE(mover->looping); }},
      {"string input", [&] { driver.clickSelectAllType(at("Mover.label", 10.0f), "finish"); },
       [&] { EXPECT_EQ(mover->label, "finish"); }},
      {"Vec3 first component", [&] { driver.ctrlClickType(at("Mover.offset", 10.0f), "-4"); },
       [&] { EXPECT_EQ(mover->offset, Vec3(-4.0f, 0.0f, 0.0f)); }},
      {"colour red channel", [&] { driver.ctrlClickType(at("Mover.tintColor", 10.0f), "0.25"); },
       [&] { EXPECT_EQ(mover->tintColor, Vec4(0.25f, 0.0f, 0.0f, 1.0f)); }},
      {"list element", [&] { driver.ctrlClickType(at("Mover.waypoints[1]"), "9"); },
       [&] {
         EXPECT_EQ(mover->waypoints, (std::vector<float>{1.0f, 9.0f}));
       }},
      {"list grows", [&] { driver.click(at("Mover.waypoints+")); },
       [&] {
         EXPECT_EQ(mover->waypoints, (std::vector<float>{1.0f, 9.0f, 0.0f}));
       }},
      {"new element is editable", [&] { driver.ctrlClickType(at("Mover.waypoints[2]"), "3"); },
       [&] {
         EXPECT_EQ(mover->waypoints, (std::vector<float>{1.0f, 9.0f, 3.0f}));
       }},
      {"list shrinks", [&] { driver.click(at("Mover.waypoints-")); },
       [&] {
         EXPECT_EQ(mover->waypoints, (std::vector<float>{1.0f, 9.0f}));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The lookup sits inside act, so it sees the frame left by the previous case;
    // "Mover.waypoints[2]" exists only once the list has grown.
    c.act();
    c.check();
  }
  // Only the selection's own component changed.
  EXPECT_FLOAT_EQ(partner->speed, 1.5f);
  EXPECT_EQ(partner->label, "start");
}

TEST_F(InspectorTest, TreeSelectsAndObjectFlagsWriteBack) {
  // A click this far into the row selects it without unfolding it, which the check on Marker
  // relies on.
  driver.click(at("tree/Level/Goal", 40.0f));
  EXPECT_EQ(inspector.selected(), targetObject);
  // Children of non-root objects start folded.
  EXPECT_FALSE(inspector.rect("tree/Level/Goal/Marker").has_value());

  driver.click(at("object.active"));
  EXPECT_FALSE(targetObject->activeSelf());
  EXPECT_FALSE(partner->isActiveAndEnabled());
  driver.click(at("object.active"));
  EXPECT_TRUE(targetObject->activeSelf());

  // Both Movers answer to this key; the selection decides which one is meant. A single click
  // turning it off also shows that switching the object off and on left the component's own flag
  // set.
  driver.click(at("Mover.enabled"));
  EXPECT_FALSE(partner->enabled());
  EXPECT_TRUE(mover->enabled());
}

TEST_F(InspectorTest, FilterListsDeepMatchesByPath) {
  driver.clickSelectAllType(at("filter"), "Mark");
  EXPECT_FALSE(inspector.rect("tree/Level/Crate").has_value());
  // Goal was never unfolded, yet the filter gives Marker a row of its own.
  driver.click(at("tree/Level/Goal/Marker"));
  EXPECT_EQ(inspector.selected(), targetObject->find("Marker"));
}

TEST_F(InspectorTest, ReferencesFollowToTheirTarget) {
  driver.click(at("Mover.target"));
  EXPECT_EQ(inspector.selected(), targetObject);

  // The first click moved the selection to Goal, whose Mover has an empty partner, so Crate must
  // be selected again.
  inspector.select(moverObject);
  driver.idle();
  driver.click(at("Mover.partner"));
  EXPECT_EQ(inspector.selected(), targetObject);

  // An empty reference is drawn but leads nowhere.
  inspector.select(moverObject);
  mover->target.reset();
  driver.idle();
  driver.click(at("Mover.target"));
  EXPECT_EQ(inspector.selected(), moverObject);
}

TEST_F(InspectorTest, AssetsAreNamedByTheNamer) {
  std::vector<std::pair<const void*, std::type_index>> asked;
  // The lambda refers to the local list, so no frame may be drawn after the test body ends.
  inspector.assetNamer = [&](const void* asset, std::type_index type) {
    asked.emplace_back(asset, type);
    return std::string("Skins/Default");
  };
  driver.idle();
  ASSERT_FALSE(asked.empty());
  // The namer gets the raw asset pointer and the type Skin, not the shared_ptr that holds it.
  EXPECT_EQ(asked.back().first, mover->skin.get());
  EXPECT_EQ(asked.back().second, std::type_index(typeid(Skin)));
  EXPECT_TRUE(inspector.rect("Mover.skin").has_value());

  // No asset: the namer is not asked about it.
  mover->skin.reset();
  // Clearing before the next frame leaves only calls made after the asset was dropped.
  asked.clear();
  driver.idle();
  EXPECT_TRUE(asked.empty());
}

TEST_F(InspectorTest, DestroyedSelectionDropsOut) {
  inspector.select(targetObject);
  driver.idle();
  ASSERT_TRUE(inspector.rect("Mover.speed").has_value());
  // From here on targetObject and partner dangle, so the checks go by null and by widget keys.
  world.destroyImmediate(targetObject);
  driver.idle();
  EXPECT_EQ(inspector.selected(), nullptr);
  EXPECT_FALSE(inspector.rect("Mover.speed").has_value());
  EXPECT_FALSE(inspector.rect("tree/Level/Goal").has_value());
  // Crate's row proves that the tree was still drawn and the missing keys are not just an empty
  // frame.
  EXPECT_TRUE(inspector.rect("tree/Level/Crate").has_value());
}

}  // namespace
}  // namespace eng
