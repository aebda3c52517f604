// SAVE REEL on the replay, as a player uses it: the toast counts the reel's progress up
// and then names the file in the pictures folder, which decodes with every frame; a
// folder that cannot be written or a replay closed mid-reel says so and leaves nothing.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/ui/text.h"
#include "game/flow/ButtonCall.h"
#include "game/reel/ReelToast.h"
#include "game/reel/break_reel.h"
#include "game/reel/reel_saver.h"
#include "game/replay/replay_recorder.h"
#include "game/replay/replay_viewer.h"
#include "game/replay/replay_world.h"
#include "tests/game/game_fixture.h"
#include "tests/support/webp_probe.h"

namespace {

namespace fs = std::filesystem;
using Phase = game::ReelSaver::Phase;

class ReelSaving : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    folder = fs::path(::testing::TempDir()) /
             ("bonecrux-pictures-" + std::to_string(getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(folder, ec);
    GameFixture::TearDown();
  }
  game::ReelSaver& saver() { return *game::ReelSaver::of(*world); }
  game::ReplayViewer& viewer() { return game::ReplayViewer::in(*world); }
  // Level 4, one fling (recorded), the replay opened over it.
  void openReplay() {
    prefs->setInt("level", 4);
    prefs->setInt("ratingGiven", 1);
    openGame(20);
    for (game::ButtonCall* c : world->findObjectsOfType<game::ButtonCall>())
      if (c->method == "startGame") tap(screenCentre(c->object()));
    step(10);
    fling({5.0f, 4.0f});
    step(60);
    ASSERT_TRUE(viewer().open());
    step();
    saver().setFolder(folder);
  }
  eng::Object* inControls(const char* path) {
    eng::World* c = viewer().controls();
    return c ? c->find(path) : nullptr;
  }
  // What the toast over the replay says.
  std::string toastText() {
    eng::Object* label = inControls("ReelToast/Toast/Label");
    eng::Object* toast = inControls("ReelToast/Toast");
    if (label == nullptr || toast == nullptr || !toast->activeInHierarchy()) return "";
    return label->getComponent<eng::Text>()->text;
  }
  void tapSaveReel() {
    eng::Object* b = inControls("ReplayPanel/SaveReel");
    ASSERT_NE(b, nullptr);
    tap(screenCentre(*b));
  }
  std::vector<std::string> files() {
    std::vector<std::string> names;
    if (fs::exists(folder))
      for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
    return names;
  }
  fs::path folder;
};

TEST_F(ReelSaving, TheToastCountsUpThenNamesTheFileAndTheReelDecodes) {
  openReplay();
  const int frames = game::BreakReel::frameCount(viewer().replay()->duration());
  tapSaveReel();
  tapSaveReel();  // a second press while it saves starts nothing more
  std::vector<int> percents;
  // The encoder runs on its own thread, at its own pace: the frames go on meanwhile.
  for (int i = 0; i < 10000 && saver().busy(); ++i) {
    step();
    if (saver().phase() == Phase::Encoding)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const std::string t = toastText();
    if (t.rfind("SAVING REEL ", 0) == 0) percents.push_back(std::stoi(t.substr(12)));
  }
  ASSERT_EQ(saver().phase(), Phase::Saved) << saver().error();
  ASSERT_FALSE(percents.empty());
  EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end())) << "the progress never goes back";
  EXPECT_LT(percents.front(), 50);
  const std::vector<std::string> saved = files();
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].rfind("bonecrux-reel-level-4-", 0), 0u) << saved[0];
  EXPECT_EQ(toastText(), "REEL SAVED\n" + folder.filename().string() + "/" + saved[0]);
  const probe::DecodedWebp webp = probe::decodeAnimatedWebp((folder / saved[0]).string());
  ASSERT_TRUE(webp.ok()) << webp.error;
  EXPECT_EQ(webp.frameCount, frames);
  // The toast goes after a while, the replay still open.
  step(static_cast<int>(game::ReelSaver::kToastSeconds * 60.0f) + 10);
  EXPECT_EQ(toastText(), "");
  EXPECT_TRUE(viewer().isOpen());
}

TEST_F(ReelSaving, AFolderItCannotWriteOrAReplayClosedMidReelLeavesNoFile) {
  openReplay();
  // A file where the folder should be.
  std::ofstream(folder.string()) << "x";
  tapSaveReel();
  step();
  EXPECT_EQ(saver().phase(), Phase::Failed);
  EXPECT_EQ(toastText().rfind("REEL NOT SAVED\ncannot make the folder", 0), 0u) << toastText();
  fs::remove(folder);

  step(static_cast<int>(game::ReelSaver::kToastSeconds * 60.0f) + 10);
  tapSaveReel();
  step(3);
  ASSERT_EQ(saver().phase(), Phase::Drawing);
  viewer().close();
  step(2);
  EXPECT_FALSE(viewer().isOpen());
  EXPECT_EQ(saver().phase(), Phase::Failed);
  EXPECT_NE(saver().error().find("closed before the reel was drawn"), std::string::npos);
  for (int i = 0; i < 200 && !files().empty(); ++i) step();
  EXPECT_TRUE(files().empty()) << files()[0];
}

}  // namespace
