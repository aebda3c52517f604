/*
 * Tests the two ways in which a whole content folder is used: installing its scene list into a
 * world, and checking every document in it at once. installScenes reads "Scenes/build" and gives
 * the world one builder for each entry, which runs only when that scene is loaded. checkAllContent
 * goes through the documents, collects their problems in a report and leaves the world empty. A
 * host can add requirements of its own, and the check then reports those that the content doesn't
 * meet.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/content/check.h"
#include "engine/content/scenes.h"
#include "engine/content/template.h"
#include "engine/platform/log.h"
#include "tests/engine/content/fixture.h"

namespace eng::testing {
namespace {

TEST(Scenes, TheSceneListRegistersABuilderPerBuildIndex) {
  ContentLibrary lib(fixtureRoot("good"));
  registerTestTypes(lib);
  World world;
  // Layer names have to be in place before a scene that uses them is built.
  world.setLayerName(8, "Room");
  ContentErrors errors;
  ASSERT_TRUE(installScenes(world, lib, &errors));
  EXPECT_TRUE(errors.empty());
  ASSERT_EQ(world.sceneCount(), 2);

  world.loadSceneNow(0);
  EXPECT_EQ(world.activeSceneName(), "Start");
  Object* services = world.find("services");
  ASSERT_NE(services, nullptr);
  // References between root objects of one scene.
  EXPECT_EQ(world.find("loader")->getComponent<Probe>()->target.get(),
            services->getComponent<Target>());

  world.loadSceneNow(1);
  EXPECT_EQ(world.activeSceneName(), "Game");
  EXPECT_EQ(world.find("services"), services);  // marked to survive scene loads
  EXPECT_EQ(world.find("loader"), nullptr);
  ASSERT_NE(world.find("camera"), nullptr);
  ASSERT_NE(world.find("Room/hero/brain"), nullptr);
  // The three roots are the surviving "services", "camera" and "Room".
  EXPECT_EQ(world.rootObjects().size(), 3u);
}

TEST(Scenes, ABrokenSceneIsReportedAtInstallAndBuildsNothing) {
  ScratchContent content;
  content.write("Scenes/build",
                R"({"kind": "SceneList", "scenes": ["Scenes/A", "Scenes/Gone", 3]})");
  content.write("Scenes/A", R"({"kind": "Scene", "objects": [{"name": "x", "layer": "Missing"}]})");
  ContentLibrary lib(content.root());
  World world;
  ContentErrors errors;
  // Installing reports an entry whose file is missing and one that isn't a path. The missing file
  // gives two errors: one for the file, with an empty place (hence the trailing space below), and
  // one for the entry that names it.
  EXPECT_FALSE(installScenes(world, lib, &errors));
  std::vector<std::string> places;
  for (auto& e : errors) places.push_back(e.file + " " + e.place);
  EXPECT_EQ(places, (std::vector<std::string>{"Scenes/Gone.json ", "Scenes/build.json /scenes/1",
                                              "Scenes/build.json /scenes/2"}));
  // The layer is only known to be missing when a world builds the scene.
  Log::get().setEcho(false);
  Log::get().clear();
  // Index 0 can be loaded even though the install returned false, and its own problem then goes to
  // the log.
  world.loadSceneNow(0);
  EXPECT_TRUE(world.allObjects().empty());
  EXPECT_TRUE(Log::get().contains("unknown layer 'Missing'"));
  Log::get().setEcho(true);
}

TEST(ContentCheck, TheFixtureContentIsClean) {
  ContentLibrary lib(fixtureRoot("good"));
  registerTestTypes(lib);
  World world;
  world.setLayerName(8, "Room");
  ContentCheckReport report = checkAllContent(lib, world);
  for (auto& e : report.errors) ADD_FAILURE() << e.toString();
  // The number of documents in the "good" folder, so adding a fixture there means changing it.
  EXPECT_EQ(report.documents, 9);
  EXPECT_TRUE(world.allObjects().empty());
}

TEST(ContentCheck, ReportsEveryFileOnceWithItsPlace) {
  ContentLibrary lib(fixtureRoot("bad"));
  registerTestTypes(lib);
  World world;
  ContentCheckReport report = checkAllContent(lib, world);
  std::vector<std::string> lines;
  for (auto& e : report.errors) lines.push_back(e.toString());
  EXPECT_EQ(report.documents, 4);
  // Levels/UsesMissing's problems are found again through Levels/Nests but listed once.
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "Broken.json:5: /children/1: malformed JSON: syntax error while parsing "
                       "array - unexpected '{'; expected ']'",
                       "Huge.json:3: /position/0: the number 1e400 is out of range",
                       "Levels/UsesMissing.json:4: /children/0/template: missing template "
                       "'Characters/Nobody': no file 'Characters/Nobody.json' in the content "
                       "folder",
                       "Levels/UsesMissing.json:5: /children/1/components/0/type: unknown "
                       "component type 'Foo'",
                       "Levels/Nests.json:4: /children/0/template: template "
                       "'Levels/UsesMissing' has errors",
                   }));
}

// Everything here loads cleanly; what is wrong is only what the host asks for by name.
TEST(ContentCheck, WhatTheHostLoadsByNameMustBeThere) {
  ScratchContent content;
  content.write("Levels/A", R"({"name": "A", "children": [{"name": "room", "children": [
    {"name": "wall"}]}]})");
  content.write("Scenes/build", R"({"kind": "SceneList", "scenes": ["Scenes/One"]})");
  content.write("Scenes/One", R"({"kind": "Scene", "objects": []})");
  ContentLibrary lib(content.root());
  registerTestTypes(lib);
  World world;
  ContentRequirements required;
  // Each entry has a template's path, what the host needs it for, and the objects it looks up
  // inside. "Levels/B" doesn't exist, and is reported once as missing, not again for "room/wall".
  required.templates = {{"Levels/A", "level 1", {"room/wall", "room/floor"}},
                        {"Levels/B", "level 2", {"room/wall"}}};
  // Three scenes means build indices 0 to 2, so the message names index 2 while only one scene is
  // listed.
  required.scenes = 3;
  int checked = 0;
  required.checks.push_back([&](ContentLibrary&, World&, ContentErrors& errors) {
    ++checked;
    errors.push_back({"Scenes/One.json", "", 0, "the host's own check"});
  });

  std::vector<std::string> lines;
  for (auto& e : checkAllContent(lib, world, required).errors) lines.push_back(e.toString());
  EXPECT_EQ(lines,
            (std::vector<std::string>{
                "Levels/A.json: no object 'room/floor', which the game looks up in it for level 1",
                "Levels/B.json: missing: the game loads it for level 2",
                "Scenes/build.json:1: /scenes: 1 scenes listed, but the game opens build index 2",
                "Scenes/One.json: the host's own check"}));
  EXPECT_EQ(checked, 1);
  EXPECT_TRUE(world.allObjects().empty());
  // Without requirements the same content has no problem at all.
  EXPECT_TRUE(checkAllContent(lib, world).errors.empty());

  std::filesystem::remove(content.root() / "Scenes/build.json");
  // A new library is needed because the first one has already read the scene list and may answer
  // from its cache.
  ContentLibrary fresh(content.root());
  registerTestTypes(fresh);
  required.checks.clear();
  lines.clear();
  for (auto& e : checkAllContent(fresh, world, required).errors) lines.push_back(e.toString());
  // Only this line is searched for, since the unmet template requirements are still reported
  // beside it.
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "Scenes/build.json: missing: the game opens scene 2 of it"),
            lines.end());
}

// The file is valid JSON; its kind alone is the problem, and it is reported at the "kind" key.
TEST(ContentCheck, DocumentsOfAKindWithoutALoaderAreReported) {
  ScratchContent content;
  content.write("Materials/Red", R"({"kind": "Material"})");
  ContentLibrary lib(content.root());
  World world;
  ContentCheckReport report = checkAllContent(lib, world);
  ASSERT_EQ(report.errors.size(), 1u);
  EXPECT_EQ(report.errors[0].toString(),
            "Materials/Red.json:1: /kind: no loader knows documents of kind 'Material'");
}

}  // namespace
}  // namespace eng::testing
