// The executable's --export-reel: a scripted fling run headless comes out as a break reel
// any WebP viewer plays (every frame decodes, as many as the fling's length asks, at the
// reel's size), drawn on an offscreen context with no display; a reel that cannot be
// written says why and leaves nothing.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/reel/break_reel.h"
#include "tests/support/webp_probe.h"

namespace {

namespace fs = std::filesystem;

struct GameRun {
  int exitCode = -1;
  std::string err;
};

// Runs bonecrux headless with `args` after the common ones, stderr kept.
GameRun runGame(const fs::path& work, const std::vector<std::string>& args) {
  const fs::path errFile = work / "stderr.txt";
  pid_t pid = fork();
  if (pid == 0) {
    std::vector<std::string> all = {BONECRUX_EXE, "--headless", "--data-dir",
                                    (work / "data").string()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (!freopen(errFile.c_str(), "w", stderr)) _exit(96);
    // No display: the reel must draw on the offscreen driver all the same.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);  // Mesa's allocations outlive main
    execv(BONECRUX_EXE, argv.data());
    _exit(98);
  }
  GameRun run;
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  std::ifstream in(errFile);
  run.err.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return run;
}

class ReelExport : public ::testing::Test {
 protected:
  void SetUp() override {
    work = fs::path(::testing::TempDir()) /
           ("bonecrux-reel-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(work);
    fs::create_directories(work);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(work, ec);
  }
  fs::path work;
};

// Mean and spread of a frame's brightness: a drawn room, not a flat fill.
double spread(const std::vector<uint8_t>& rgba) {
  double sum = 0, sum2 = 0;
  const size_t n = rgba.size() / 4;
  for (size_t i = 0; i < n; ++i) {
    const double v = rgba[i * 4] + rgba[i * 4 + 1] + rgba[i * 4 + 2];
    sum += v;
    sum2 += v * v;
  }
  const double mean = sum / static_cast<double>(n);
  return std::sqrt(std::max(0.0, sum2 / static_cast<double>(n) - mean * mean));
}

TEST_F(ReelExport, AScriptedFlingDecodesFrameForFrameAtTheReelsSize) {
  const fs::path reel = work / "fling.webp";
  // fling.script releases the fling in frame 51; the run ends after frame 299.
  const GameRun run = runGame(work, {"--input-script", BONECRUX_FLING_SCRIPT, "--frames", "300",
                                     "--export-reel", reel.string()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const probe::DecodedWebp webp = probe::decodeAnimatedWebp(reel.string());
  ASSERT_TRUE(webp.ok()) << webp.error;
  // A headless run draws 1080 x 1920: the reel keeps its shape, 640 pixels tall.
  EXPECT_EQ(webp.width, 360);
  EXPECT_EQ(webp.height, 640);
  // One frame at the release and one every 40 ms of the 248 frames of 1/60 s after it.
  const int expected = game::BreakReel::frameCount(248.0 / 60.0);
  EXPECT_EQ(expected, 104);
  EXPECT_EQ(webp.frameCount, expected);
  ASSERT_EQ(static_cast<int>(webp.frames.size()), expected);
  EXPECT_EQ(webp.endMs.back(), expected * game::BreakReel::kFrameMs);
  EXPECT_EQ(webp.loopCount, 0);
  // Drawn for real: the room shows, and the body moves between the first frame and the last.
  EXPECT_GT(spread(webp.frames.front()), 20.0);
  EXPECT_NE(webp.frames.front(), webp.frames.back());
  // The fling breaks bones on its way: the break shots' x-ray panel, dark and large over
  // the room, is in the reel.
  auto mean = [](const std::vector<uint8_t>& rgba) {
    double sum = 0;
    for (size_t i = 0; i < rgba.size(); i += 4) sum += rgba[i] + rgba[i + 1] + rgba[i + 2];
    return sum / static_cast<double>(rgba.size() / 4);
  };
  int xray = 0;
  for (const auto& f : webp.frames) xray += mean(f) < 0.75 * mean(webp.frames.front()) ? 1 : 0;
  EXPECT_GT(xray, 0) << "no frame shows an x-ray break shot";
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(work)) left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"data", "fling.webp", "stderr.txt"}))
      << "no part file is left";
}

TEST_F(ReelExport, AReelThatCannotBeMadeSaysWhyAndLeavesNothing) {
  std::ofstream(work / "a-file") << "x";
  struct Case {
    const char* what;
    std::vector<std::string> args;
    const char* says;
  };
  const Case cases[] = {
      {"no fling in the run",
       {"--frames", "30", "--export-reel", (work / "r.webp").string()},
       "had no fling"},
      {"a folder that is a file",
       {"--input-script", BONECRUX_FLING_SCRIPT, "--frames", "90", "--export-reel",
        (work / "a-file" / "r.webp").string()},
       "Not a directory"},
  };
  for (const Case& c : cases) {
    fs::remove_all(work / "data");  // each run from fresh progress, as the script expects
    const GameRun run = runGame(work, c.args);
    EXPECT_EQ(run.exitCode, 1) << c.what << "\n" << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << c.what << "\n" << run.err;
    EXPECT_FALSE(fs::exists(work / "r.webp")) << c.what;
  }
}

}  // namespace
