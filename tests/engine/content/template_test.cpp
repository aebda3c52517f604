// Building objects from templates: nesting, overrides, variants, references into each
// copy, every field kind, and the moment awake runs.
#include <gtest/gtest.h>

#include <glm/gtc/epsilon.hpp>

#include "engine/content/template.h"
#include "engine/content/writer.h"
#include "tests/engine/content/fixture.h"

namespace eng::testing {
namespace {

// Compares each component with a tolerance of 1e-4, because positions and angles that pass through
// rotations don't come back exact.
bool near(Vec3 a, Vec3 b) {
  return glm::all(glm::epsilonEqual(a, b, 1e-4f));
}

// Gives each test a library over the "good" fixtures and an empty world.
class Templates : public ::testing::Test {
 protected:
  Templates() : lib(fixtureRoot("good")) {
    registerTestTypes(lib);
    // "Levels/Room" expects this layer, and building it would fail in a world that doesn't know
    // the name.
    world.setLayerName(8, "Room");
    // A static counter shared by all Probes, so what earlier tests added has to be cleared.
    Probe::enables = 0;
  }
  // Builds a template and turns each reported error into a test failure. The result can still be
  // null, so callers check it before use.
  Object* make(const char* path, Object* parent = nullptr) {
    ContentErrors errors;
    Object* o = lib.instantiate(path, world, parent, &errors);
    for (auto& e : errors) ADD_FAILURE() << e.toString();
    return o;
  }

  // Members are destroyed in reverse order, so the world and its objects go before the library
  // they were built from.
  ContentLibrary lib;
  World world;
};

TEST_F(Templates, ObjectsGetTheirNamesTransformsTagsAndComponents) {
  Object* c = make("Characters/Base");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->name(), "Character");
  EXPECT_EQ(c->tag(), "Actor");
  Object* arm = c->find("body/arm");
  ASSERT_NE(arm, nullptr);
  // This is the position in the world, while the angles and scale below are local.
  EXPECT_TRUE(near(arm->transform().position(), Vec3(0, 1, 0)));
  EXPECT_TRUE(near(arm->transform().localEulerAngles(), Vec3(0, 90, 0)));
  EXPECT_TRUE(near(arm->transform().localScale(), Vec3(2)));
  ASSERT_NE(arm->getComponent<Box>(), nullptr);
  EXPECT_EQ(arm->getComponent<Box>()->size, Vec3(1, 2, 3));
  EXPECT_EQ(c->getComponent<Target>()->value, 7);
}

// "Levels/Room" nests the same character twice, as "hero" with overrides and as "villain" without,
// so that each change can be checked against an untouched copy.
TEST_F(Templates, NestedTemplatesTakeTheOverridesOfTheDocumentThatNestsThem) {
  Object* room = make("Levels/Room");
  ASSERT_NE(room, nullptr);
  EXPECT_EQ(room->layer(), 8);
  Object* hero = room->find("hero");
  Object* villain = room->find("villain");
  ASSERT_NE(hero, nullptr);
  ASSERT_NE(villain, nullptr);
  // Properties on the nesting entry and the "" override apply to the nested root.
  EXPECT_TRUE(near(hero->transform().localPosition(), Vec3(1, 2, 0)));
  EXPECT_EQ(hero->tag(), "Hero");
  EXPECT_EQ(villain->tag(), "Actor");
  // A renamed, deactivated child; the other copy keeps the template's values.
  EXPECT_EQ(hero->find("body"), nullptr);
  ASSERT_NE(hero->find("torso/arm"), nullptr);
  EXPECT_FALSE(hero->find("torso")->activeSelf());
  EXPECT_TRUE(villain->find("body")->activeSelf());

  Probe* hp = hero->find("brain")->getComponent<Probe>();
  Probe* vp = villain->find("brain")->getComponent<Probe>();
  EXPECT_EQ(hp->force, 9.0f);
  EXPECT_EQ(hp->label, "base");  // not overridden
  EXPECT_EQ(vp->force, 2.5f);
  // References written in the nested template still find their objects after the
  // outer document renamed "body" to "torso".
  EXPECT_EQ(hp->other.get(), hero->find("torso/arm"));
  // References written in an override resolve from the outer document's root.
  ASSERT_EQ(hp->targets.size(), 2u);
  EXPECT_EQ(hp->targets[0].get(), room->find("room/wall-Left")->getComponent<Target>());
  EXPECT_EQ(hp->targets[1].get(), hero->getComponent<Target>());
  EXPECT_TRUE(vp->targets.empty());
}

TEST_F(Templates, AVariantIsItsBaseWithOverridesAndAdditions) {
  Object* red = make("Characters/Red");
  ASSERT_NE(red, nullptr);
  EXPECT_EQ(red->name(), "Red");
  Probe* p = red->find("brain")->getComponent<Probe>();
  EXPECT_EQ(p->label, "red");
  // The variant replaces the label but not the force, which stays at the base's 2.5.
  EXPECT_EQ(p->force, 2.5f);
  EXPECT_NEAR(p->tint.r, 1.0f, 1e-6);
  // A channel value of 128 is divided by 255, giving about 0.502 and not exactly one half.
  EXPECT_NEAR(p->tint.a, 128.0f / 255.0f, 1e-6);
  EXPECT_EQ(p->target.get(), red->getComponent<Target>());
  ASSERT_NE(red->find("hat"), nullptr);
  EXPECT_EQ(red->find("hat")->getComponent<Target>()->value, 3);
  // The base is unchanged by its variant.
  Object* base = make("Characters/Base");
  EXPECT_EQ(base->find("brain")->getComponent<Probe>()->label, "base");
  EXPECT_EQ(base->find("hat"), nullptr);
}

// Instantiates one template twice in the same world and compares pointers, so a reference that led
// into the other copy, or into a shared object, would fail.
TEST_F(Templates, ReferencesPointIntoTheirOwnCopy) {
  auto t = lib.loadTemplate("Characters/Base");
  ASSERT_NE(t, nullptr);
  Object* a = t->instantiate(world);
  Object* b = t->instantiate(world);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  for (Object* copy : {a, b}) {
    Probe* p = copy->find("brain")->getComponent<Probe>();
    EXPECT_EQ(p->target.get(), copy->getComponent<Target>());
    EXPECT_EQ(p->other.get(), copy->find("body/arm"));
    EXPECT_EQ(p->shape.get(), copy->find("body/arm")->getComponent<Box>());
  }
  // The same holds for two copies nested inside one document.
  Object* room = make("Levels/Room");
  for (const char* who : {"hero", "villain"}) {
    Object* copy = room->find(who);
    Probe* p = copy->find("brain")->getComponent<Probe>();
    EXPECT_EQ(p->target.get(), copy->getComponent<Target>()) << who;
    // findDeep is used because "body/arm" doesn't exist in the hero, whose "body" is renamed
    // "torso".
    EXPECT_EQ(p->shape.get(), copy->findDeep("arm")->getComponent<Box>()) << who;
  }
}

// A nested template's component definitions are held once, by every template that
// nests it, until an override changes them for one copy.
TEST_F(Templates, NestedCopiesShareTheirDefinitionsUntilOverridden) {
  auto room = lib.loadTemplate("Levels/Room");
  auto base = lib.loadTemplate("Characters/Base");
  ASSERT_NE(room, nullptr);
  ASSERT_NE(base, nullptr);
  // A template keeps its nodes in one flat list, with children given as indices and the root at 0.
  // Returns the index of the child with that name, or -1 if there is none; from itself must be a
  // valid index.
  auto child = [](const Template& t, int from, const std::string& name) {
    for (int c : t.nodes()[static_cast<size_t>(from)].children)
      if (t.nodes()[static_cast<size_t>(c)].name == name) return c;
    return -1;
  };
  // Returns the address of the node's Probe definition, not a copy, because the test is about
  // whether two nodes share the same one. The addresses are good only as long as room and base
  // hold their templates.
  auto probe = [](const Template& t, int node) -> const content_detail::ComponentDef* {
    if (node < 0) return nullptr;
    for (const auto& cd : t.nodes()[static_cast<size_t>(node)].components)
      if (cd.type == "Probe") return &cd;
    return nullptr;
  };
  const auto* original = probe(*base, child(*base, 0, "brain"));
  const auto* hero = probe(*room, child(*room, child(*room, 0, "hero"), "brain"));
  const auto* villain = probe(*room, child(*room, child(*room, 0, "villain"), "brain"));
  ASSERT_NE(original, nullptr);
  ASSERT_NE(hero, nullptr);
  ASSERT_NE(villain, nullptr);
  // The same address means one shared definition; equal contents alone would not prove that.
  EXPECT_EQ(villain, original);
  EXPECT_NE(hero, original);
  auto force = [](const content_detail::ComponentDef& cd) {
    for (const auto& f : cd.fields)
      if (f.name == "force") return f.value.get<float>();
    // Stands for "no such field", and can't be mistaken for the 9 or 2.5 expected below.
    return -1.0f;
  };
  EXPECT_EQ(force(*hero), 9.0f);
  // The hero's 9 was written to a definition of its own, and the base's still says 2.5.
  EXPECT_EQ(force(*original), 2.5f);
}

// Each Probe notes in "seen" what it finds while awake runs. Comparing those notes with the
// finished objects shows whether everything was set by then, which looking at the objects
// afterwards could not.
TEST_F(Templates, AwakeSeesEveryFieldAndReferenceAlreadySet) {
  Object* room = make("Levels/Room");
  ASSERT_NE(room, nullptr);
  std::vector<Probe*> probes = room->getComponentsInChildren<Probe>(true);
  ASSERT_EQ(probes.size(), 2u);
  for (Probe* p : probes) {
    EXPECT_TRUE(p->seen.awoken);
    EXPECT_EQ(p->seen.force, p->force);
    // The referenced Target sits on an object built before or after this one; either
    // way its own field is already in place.
    EXPECT_EQ(p->seen.targetValue, 7);
    EXPECT_TRUE(p->seen.otherSet);
    EXPECT_EQ(p->seen.targetsSize, p->targets.size());
    // Every awake of the tree runs before any enable.
    EXPECT_EQ(p->seen.enablesBefore, 0);
  }
  // One enable for each of the two Probes, so the zero checked above isn't just because enabling
  // never happened.
  EXPECT_EQ(Probe::enables, 2);
}

TEST_F(Templates, ChildrenOfAnInactiveObjectWakeOnlyWhenActivated) {
  ScratchContent content;
  content.write("T", R"({"name": "t", "children": [
    {"name": "off", "active": false, "children": [
      {"name": "p", "components": [{"type": "Probe", "fields": {"force": 4}}]}]},
    {"name": "quiet", "components": [{"type": "Probe", "enabled": false}]}]})");
  // A separate library reads the scratch folder, but the objects are built in the fixture's world.
  ContentLibrary scratch(content.root());
  registerTestTypes(scratch);
  ContentErrors errors;
  Object* t = scratch.instantiate("T", world, nullptr, &errors);
  ASSERT_NE(t, nullptr);
  Probe* p = t->find("off/p")->getComponent<Probe>();
  Probe* quiet = t->find("quiet")->getComponent<Probe>();
  EXPECT_FALSE(p->seen.awoken);
  EXPECT_FALSE(quiet->enabled());
  EXPECT_TRUE(quiet->seen.awoken);  // awake runs for a disabled component on an active object
  // Neither Probe counts yet: one sits under an inactive object and the other is disabled.
  EXPECT_EQ(Probe::enables, 0);
  t->find("off")->setActive(true);
  EXPECT_TRUE(p->seen.awoken);
  EXPECT_EQ(p->seen.force, 4.0f);
}

TEST_F(Templates, InstantiatesUnderAParentWithLocalTransforms) {
  Object* holder = world.createObject("holder");
  holder->transform().setPosition(Vec3(10, 0, 0));
  Object* c = make("Characters/Base", holder);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->parent(), holder);
  // The arm is at (0, 1, 0) without a parent, so under a holder at (10, 0, 0) it ends up at (10,
  // 1, 0). The template's transform is taken as relative to the parent.
  EXPECT_TRUE(near(c->find("body/arm")->transform().position(), Vec3(10, 1, 0)));
}

TEST_F(Templates, EveryFieldKindReadsAndAssetsAreShared) {
  Object* s = make("Effects/Spawner");
  ASSERT_NE(s, nullptr);
  std::vector<Probe*> ps = s->getComponents<Probe>();
  ASSERT_EQ(ps.size(), 2u);
  Probe* p = ps[0];
  EXPECT_TRUE(p->flag);
  EXPECT_EQ(p->count, -3);
  EXPECT_EQ(p->size2, Vec2(4, 5));
  EXPECT_EQ(p->mode, Probe::Mode::Stop);
  // The field is held as a quaternion, so it is turned back into angles, in radians, to be
  // compared.
  EXPECT_TRUE(near(glm::eulerAngles(p->turn), Vec3(0, 0, glm::radians(90.0f))));
  EXPECT_EQ(p->numbers, (std::vector<int>{1, 2, 3}));
  // The empty list in the middle must be kept as a row, or the later rows would move up.
  EXPECT_EQ(p->grid, (std::vector<std::vector<float>>{{1, 2}, {}, {3.5f}}));
  ASSERT_NE(p->swatch, nullptr);
  EXPECT_EQ(p->swatch, lib.load<Swatch>("Colours/Red"));
  EXPECT_FALSE(ps[1]->enabled());
  EXPECT_EQ(ps[1]->swatch->color, Color(0.5f, 0.5f, 0.5f, 1.0f));
  // A template may hold itself as an asset (to spawn copies of itself).
  ASSERT_NE(p->spawn, nullptr);
  EXPECT_EQ(p->spawn, lib.loadTemplate("Effects/Spawner"));
  Object* again = p->spawn->instantiate(world);
  ASSERT_NE(again, nullptr);
  // The copy's field points to the same template, so it too can spawn, and loading doesn't go
  // round in circles.
  EXPECT_EQ(again->getComponent<Probe>()->spawn, p->spawn);
}

TEST_F(Templates, WrittenObjectsReadBackTheSame) {
  Object* room = make("Levels/Room");
  ASSERT_NE(room, nullptr);
  nlohmann::json doc = writeObject(*room, &lib);
  Probe* hp = room->find("hero/brain")->getComponent<Probe>();
  // Given the room as root, references are written as paths from the room, as in a document whose
  // root is the room.
  nlohmann::json f = writeFields(*hp, room, &lib);
  EXPECT_EQ(f["force"], 9.0);
  EXPECT_EQ(f["target"], (nlohmann::json{{"ref", "hero"}, {"component", "Target"}}));
  EXPECT_EQ(f["targets"][0]["ref"], "room/wall-Left");
  // Relative to the probe's own object, references climb with "..".
  EXPECT_EQ(writeFields(*hp)["other"]["ref"], "../torso/arm");

  ScratchContent content;
  content.write("Copy", doc.dump(2));
  // The new root contains only "Copy.json", so everything the copy has must come from the written
  // document and not from the templates the room was built from.
  ContentLibrary copyLib(content.root());
  registerTestTypes(copyLib);
  ContentErrors errors;
  Object* copy = copyLib.instantiate("Copy", world, nullptr, &errors);
  for (auto& e : errors) ADD_FAILURE() << e.toString();
  ASSERT_NE(copy, nullptr);
  // Writing both objects again compares the whole trees at once, names, fields and references
  // included.
  EXPECT_EQ(writeObject(*copy), writeObject(*room));
  Probe* cp = copy->find("hero/brain")->getComponent<Probe>();
  EXPECT_EQ(cp->targets[0].get(), copy->find("room/wall-Left")->getComponent<Target>());
  // The hero's override had switched this child off, and that state has to survive the writing.
  EXPECT_FALSE(copy->find("hero/torso")->activeSelf());
}

// The Probe holds only pointers to its assets. The writer needs the library to find the path each
// was loaded from.
TEST_F(Templates, AnAssetFieldShowsWhereItCameFrom) {
  Object* s = make("Effects/Spawner");
  nlohmann::json f = writeFields(*s->getComponent<Probe>(), s, &lib);
  EXPECT_EQ(f["swatch"], (nlohmann::json{{"asset", "Colours/Red"}}));
  EXPECT_EQ(f["spawn"], (nlohmann::json{{"asset", "Effects/Spawner"}}));
  // A reference that was never set is written as JSON null, so the field is still there to be
  // seen.
  EXPECT_EQ(f["shape"], nullptr);
}

}  // namespace
}  // namespace eng::testing
