// A level whose template is missing or broken is never played: the game says so once and
// plays the next level that loads, on a copy of the real content with one file broken.
#include <fstream>

#include <fmt/format.h>

#include "engine/content/library.h"
#include "game/services/content_access.h"
#include "game_fixture.h"

namespace {

// The fixture copies the content tree into a temporary directory, damages one file there and only
// then lets the base SetUp build a world, which configure() points at the copy. The test saves the
// damaged level as the current one, opens the game and checks which level was played, what was
// saved and what was logged. It then loads the scene again at the same level to show that the
// report is not repeated.
struct BadLevelCase {
  const char* name;
  const char* file;
  /// Written in place of the file; nullptr removes it.
  const char* text;
  // Level is what the prefs hold before the load; playedLevel is where the game must end up, for
  // example 4 and then 5.
  int level;
  int playedLevel;
  const char* playedPath;
};

class BadLevelTest : public GameFixture, public ::testing::WithParamInterface<BadLevelCase> {
 protected:
  void SetUp() override {
    // The process id and case name keep test processes running side by side out of each other's
    // copy.
    root_ = std::filesystem::path(::testing::TempDir()) /
            fmt::format("bonecrux-bad-level-{}-{}", getpid(), GetParam().name);
    // Clears what an interrupted run may have left, since copy() with only the recursive option
    // fails on a file that already exists.
    std::filesystem::remove_all(root_);
    std::filesystem::copy(eng::ContentLibrary::defaultRoot(), root_,
                          std::filesystem::copy_options::recursive);
    const std::filesystem::path file = root_ / GetParam().file;
    if (GetParam().text == nullptr) {
      std::filesystem::remove(file);
    } else {
      // The temporary stream closes at the end of this statement, so the text is on disk before
      // the world is built. An empty string leaves a file of zero bytes, which is a different case
      // from a removed one.
      std::ofstream(file, std::ios::trunc) << GetParam().text;
    }
    GameFixture::SetUp();
  }
  void TearDown() override {
    // The base goes first, so the content directory still exists while it tears down.
    GameFixture::TearDown();
    std::filesystem::remove_all(root_);
  }
  void configure(game::WorldBackends& b) override { b.contentRoot = root_; }

  int warningsNaming(const std::string& file) const {
    int n = 0;
    for (const eng::LogLine& line : eng::Log::get().lines())
      if (line.warning && line.text.find(file) != std::string::npos) ++n;
    return n;
  }

  std::filesystem::path root_;
};

TEST_P(BadLevelTest, IsReportedOnceAndTheNextLevelIsPlayed) {
  const BadLevelCase& c = GetParam();
  prefs->setInt("level", c.level);
  openGame(5);
  ASSERT_NE(gm(), nullptr);
  EXPECT_EQ(state().level, c.playedLevel);
  EXPECT_EQ(gm()->spawnedLevelPath, c.playedPath);
  ASSERT_TRUE(gm()->spawnedLevel) << "the level played has no room";
  EXPECT_TRUE(gm()->spawnedLevel->find("room/Floor-Plateform") != nullptr);
  // The skip overwrites the saved level, which is why the second half must store c.level again to
  // meet the broken file.
  EXPECT_EQ(prefs->getInt("level"), c.playedLevel) << "the skip is not saved";
  EXPECT_EQ(warningsNaming(c.file), 1);
  // Taken from the world rather than the scene, so the same pointer and its list are used again
  // after the reload below.
  auto* access = world->get<game::ContentAccess>();
  ASSERT_EQ(access->unplayable().size(), 1u);
  EXPECT_EQ(access->unplayable()[0].level, c.level);
  EXPECT_NE(access->unplayable()[0].why.find(c.file), std::string::npos);

  // Met again (a reload at the same level): skipped again, without another warning.
  prefs->setInt("level", c.level);
  world->loadSceneNow(firstScene);
  step(5);
  EXPECT_EQ(state().level, c.playedLevel);
  EXPECT_TRUE(gm()->spawnedLevel);
  EXPECT_EQ(warningsNaming(c.file), 1);
  EXPECT_EQ(access->unplayable().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Content, BadLevelTest,
    ::testing::Values(BadLevelCase{"Missing", "Levels/Level-4.json", nullptr, 4, 5,
                                   "Levels/Level-5"},
                      BadLevelCase{"MalformedJson", "Levels/Level-4.json",
                                   "{\"kind\": \"Template\", broken", 4, 5, "Levels/Level-5"},
                      BadLevelCase{"EmptyFile", "Levels/Level-2.json", "", 2, 3, "Levels/Level-3"},
                      BadLevelCase{"MissingBonusLevel", "Levels/Level-Bonus.json", nullptr, 6, 7,
                                   "Levels/Level-7"}),
    [](const ::testing::TestParamInfo<BadLevelCase>& p) { return p.param.name; });

}  // namespace
