// The break reel's frames: how many a fling's length makes and at what size, each drawn at
// its time and copied, and a reel that stops short (a frame not drawn, a cancel) leaves
// no file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <vector>

#include "engine/core/world.h"
#include "engine/render/renderer.h"
#include "game/reel/break_reel.h"
#include "tests/support/webp_probe.h"

namespace game {
namespace {

namespace fs = std::filesystem;
using State = eng::AnimatedWebpWriter::State;

// A reel has one frame at time zero plus one for each whole 40 ms: 248/60 s is 4.133 s, which
// holds 103 whole steps, so 104 frames. Ten seconds gives 251 and longer flings stay there; a
// negative or NaN length still gives one frame.
TEST(BreakReel, FramesEvery40MsUpToTenSecondsAtTheScreensShape) {
  const std::pair<double, int> lengths[] = {
      {0.0, 1},    {0.039, 1},          {0.04, 2},
      {0.12, 4},   {248.0 / 60.0, 104}, {10.0, 251},
      {30.0, 251}, {-1.0, 1},           {std::numeric_limits<double>::quiet_NaN(), 1},
  };
  for (const auto& [seconds, frames] : lengths)
    EXPECT_EQ(BreakReel::frameCount(seconds), frames) << seconds << " s";
  // The longer side becomes 640 and the other keeps the proportion: 801 x 1000 scales by 0.64 to
  // 512.64, expected as 512. An empty screen falls back to 360 x 640.
  const std::pair<eng::Vec2, glm::ivec2> shapes[] = {
      {{1080, 1920}, {360, 640}}, {{540, 960}, {360, 640}},  {{1920, 1080}, {640, 360}},
      {{700, 700}, {640, 640}},   {{801, 1000}, {512, 640}}, {{0, 0}, {360, 640}},
  };
  for (const auto& [screen, size] : shapes)
    EXPECT_EQ(BreakReel::pictureSize(screen), size) << screen.x << " x " << screen.y;
}

class BreakReelWrite : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep tests running at the same time out of each other's
    // folders.
    dir = fs::path(::testing::TempDir()) /
          ("bonecrux-reel-" + std::to_string(getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    eng::addRenderer(world, std::make_unique<eng::HeadlessRenderer>());
    renderer = world.get<eng::Renderer>();
    renderer->setDrawableSize(540, 960);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  // A default-constructed iterator is the end, so equality means no entry at all; a leftover
  // partial file or subfolder would count.
  bool empty() const { return fs::directory_iterator(dir) == fs::directory_iterator(); }

  eng::World world;
  eng::Renderer* renderer = nullptr;
  fs::path dir;
};

TEST_F(BreakReelWrite, EveryFrameIsDrawnAtItsTimeAndCopiedIntoTheFile) {
  std::vector<double> asked;
  BreakReel reel(dir / "reel.webp", 0.2, {540, 960}, [&](double t, eng::Renderer& r) {
    asked.push_back(t);
    r.render(world);
  });
  // Counts only the calls that returned true. The call that draws the sixth frame may already
  // return false, hence at least 5 below.
  int calls = 0;
  while (reel.drawNext(*renderer)) ++calls;
  // The file is complete only once the writer has finished, so wait before decoding it.
  ASSERT_EQ(reel.writer().wait(), State::Done) << reel.error();
  EXPECT_EQ(reel.framesDrawn(), 6);
  ASSERT_EQ(asked.size(), 6u);
  for (size_t i = 0; i < asked.size(); ++i) EXPECT_NEAR(asked[i], 0.04 * i, 1e-9);
  EXPECT_GE(calls, 5);
  EXPECT_FALSE(reel.drawNext(*renderer)) << "a finished reel draws nothing more";
  const probe::DecodedWebp webp = probe::decodeAnimatedWebp((dir / "reel.webp").string());
  ASSERT_TRUE(webp.ok()) << webp.error;
  EXPECT_EQ(webp.frameCount, 6);
  EXPECT_EQ(webp.width, 360);
  EXPECT_EQ(webp.height, 640);
  // End times, not start times: the last frame starts at 200 ms and shows for 40 more.
  EXPECT_EQ(webp.endMs, (std::vector<int>{40, 80, 120, 160, 200, 240}));
}

TEST_F(BreakReelWrite, AReelThatStopsShortLeavesNoFile) {
  // A frame the drawing skipped: the reel would not be the fling, so it stops and says so.
  int drawn = 0;
  BreakReel skips(dir / "skips.webp", 1.0, {540, 960}, [&](double, eng::Renderer& r) {
    // The third call returns without rendering, so that frame has no picture to copy.
    if (++drawn != 3) r.render(world);
  });
  while (skips.drawNext(*renderer)) {
  }
  skips.writer().wait();
  EXPECT_EQ(skips.state(), State::Failed);
  EXPECT_NE(skips.error().find("frame 3 of the reel was not drawn"), std::string::npos)
      << skips.error();
  EXPECT_FALSE(renderer->capturePending()) << "no copy is left waiting for a later frame";

  BreakReel cancelled(dir / "cancelled.webp", 1.0, {540, 960},
                      [&](double, eng::Renderer& r) { r.render(world); });
  // One frame goes in first, so the cancel lands in the middle of a reel.
  ASSERT_TRUE(cancelled.drawNext(*renderer));
  cancelled.cancel();
  EXPECT_FALSE(cancelled.drawNext(*renderer));
  EXPECT_EQ(cancelled.writer().wait(), State::Cancelled);

  // A folder it cannot write: the first call already knows.
  BreakReel unwritable(dir / "missing" / "r.webp", 1.0, {540, 960},
                       [&](double, eng::Renderer& r) { r.render(world); });
  // Waiting first lets the writer's failure settle before drawNext is asked.
  unwritable.writer().wait();
  EXPECT_FALSE(unwritable.drawNext(*renderer));
  EXPECT_NE(unwritable.error().find("No such file"), std::string::npos) << unwritable.error();
  // Covers all three reels above, and shows that the "missing" folder was not created either.
  EXPECT_TRUE(empty());
}

}  // namespace
}  // namespace game
