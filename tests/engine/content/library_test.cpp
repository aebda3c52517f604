/*
 * Tests how a content library turns a resource path into a file, a parsed document and finally a
 * typed asset. Paths are checked first as text and then by where they really lead on disk, so that
 * nothing outside the content root is reached. Documents and assets are cached by path, which the
 * tests show by comparing pointers from repeated requests. Tests that load a Swatch must call
 * registerTestTypes first, since the library needs a loader for each type.
 */
#include <gtest/gtest.h>

#include "engine/content/library.h"
#include "tests/engine/content/fixture.h"

namespace eng::testing {
namespace {

// checkResourcePath returns the reason for refusing a path, or an empty string when it accepts it.
// Each case looks for a piece of that reason, so a path refused on the wrong grounds fails too.
TEST(ResourcePath, RefusesPathsThatCouldLeaveTheRoot) {
  struct Case {
    const char* path;
    const char* why;
  };
  const Case cases[] = {
      {"", "empty"},
      {"/etc/passwd", "absolute"},
      {"../secrets", "'..'"},
      {"Levels/../../x", "'..'"},
      {"Rooms/./Hall-1", "'.'"},
      {"Rooms//Hall-1", "empty name"},
      {"Levels/", "empty name"},
      {"Rooms\\Hall-1", "'/'"},
      {"C:/x", "':'"},
  };
  for (const Case& c : cases) {
    std::string why = ContentLibrary::checkResourcePath(c.path);
    EXPECT_NE(why.find(c.why), std::string::npos) << "'" << c.path << "' gave: " << why;
  }
  EXPECT_EQ(ContentLibrary::checkResourcePath("1/Stone Wall Tile"), "");
  EXPECT_EQ(ContentLibrary::checkResourcePath("Rooms/Hall-3"), "");
}

TEST(ResourcePath, ASymbolicLinkOutOfTheRootIsRefused) {
  // The suffix keeps the two folders apart. Both are named after the running test, and the
  // constructor deletes whatever has its name, so without it the second would wipe out the first.
  ScratchContent outside("-outside");
  outside.write("secret", R"({"name": "secret"})");
  ScratchContent content;
  std::filesystem::create_directory_symlink(outside.root(), content.root() / "link");
  ContentLibrary lib(content.root());
  std::string why;
  // "link/secret" has no '..' and is fine as text; only following the link shows that it leaves
  // the root.
  EXPECT_TRUE(lib.file("link/secret", ".json", &why).empty());
  EXPECT_NE(why.find("outside"), std::string::npos) << why;
}

TEST(Documents, AreFoundByResourcePathAndCached) {
  ContentLibrary lib(fixtureRoot("good"));
  ContentErrors errors;
  const Document* doc = lib.document("Characters/Base", &errors);
  ASSERT_NE(doc, nullptr);
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(doc->file, "Characters/Base.json");
  EXPECT_EQ(doc->json["name"], "Character");
  EXPECT_EQ(lib.document("Characters/Base"), doc);
  // Lines of values, and of the nearest enclosing value for a place that has none.
  EXPECT_EQ(doc->lineOf("/children/0/children/0/components/0/fields/size"), 10);
  EXPECT_EQ(doc->lineOf("/children/1/components/0/fields/nothing"), 13);
  EXPECT_EQ(doc->kind(), "Template");

  EXPECT_EQ(lib.document("Characters/Nobody", &errors), nullptr);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].file, "Characters/Nobody.json");
}

TEST(Documents, LinesFollowEscapedKeysAndPointerEscapes) {
  ScratchContent content;
  content.write("Keys",
                "{\n\"a/b\": 1,\n\"t~x\":\n  2,\n\"\\u00e9\\\"q\": [\n 0,\n {\"k\": 3}]\n}");
  ContentLibrary lib(content.root());
  const Document* doc = lib.document("Keys");
  ASSERT_NE(doc, nullptr);
  // In a JSON pointer "~1" stands for '/' and "~0" for '~'.
  EXPECT_EQ(doc->lineOf("/a~1b"), 2);
  EXPECT_EQ(doc->lineOf("/t~0x"), 4);
  // The key is written with escapes in the file but looked up by its decoded UTF-8 text.
  EXPECT_EQ(doc->lineOf(jsonPointerAppend("", "\xC3\xA9\"q") + "/1/k"), 7);
}

TEST(Assets, LoadThroughTheirTypesLoaderAndAreCachedByPath) {
  ContentLibrary lib(fixtureRoot("good"));
  registerTestTypes(lib);
  std::string why;
  auto red = lib.load<Swatch>("Colours/Red", &why);
  ASSERT_NE(red, nullptr) << why;
  EXPECT_EQ(red->color, Color(1, 0, 0, 1));
  EXPECT_EQ(lib.load<Swatch>("Colours/Red"), red);
  // The library can also go from an asset back to its path, which writing asset fields depends on.
  EXPECT_EQ(lib.assetPath(red.get()), "Colours/Red");
  ASSERT_NE(lib.load<Swatch>("1/Stone Wall Tile"), nullptr);

  // A path that finds a document of another kind gives no asset, and says why.
  EXPECT_EQ(lib.load<Swatch>("Characters/Base", &why), nullptr);
  EXPECT_NE(why.find("is a Template, expected a Swatch"), std::string::npos) << why;
  EXPECT_EQ(lib.load<Swatch>("Colours/Blue", &why), nullptr);
  EXPECT_NE(why.find("Colours/Blue.json"), std::string::npos) << why;
  // A type nobody registered.
  EXPECT_EQ(lib.load<int>("Colours/Red", &why), nullptr);
  EXPECT_NE(why.find("no loader"), std::string::npos);

  // Templates are assets too.
  auto t = lib.load<Template>("Characters/Base", &why);
  ASSERT_NE(t, nullptr) << why;
  EXPECT_EQ(t, lib.loadTemplate("Characters/Base"));
}

TEST(Assets, ClearCacheReloadsWhileHeldAssetsStayValid) {
  ScratchContent content;
  content.write("Tint", R"({"kind": "Swatch", "color": [0, 0, 1, 1]})");
  ContentLibrary lib(content.root());
  registerTestTypes(lib);
  auto before = lib.load<Swatch>("Tint");
  ASSERT_NE(before, nullptr);
  content.write("Tint", R"({"kind": "Swatch", "color": [0, 1, 0, 1]})");
  // The file has already changed, but the cached asset is still the one returned.
  EXPECT_EQ(lib.load<Swatch>("Tint"), before);  // cached
  lib.clearCache();
  auto after = lib.load<Swatch>("Tint");
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(after->color, Color(0, 1, 0, 1));
  // The caller's pointer keeps the old asset alive, with its old colour, after the cache has let
  // go of it.
  EXPECT_EQ(before->color, Color(0, 0, 1, 1));
}

}  // namespace
}  // namespace eng::testing
