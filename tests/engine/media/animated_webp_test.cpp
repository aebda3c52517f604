// The animated WebP writer: what it writes decodes frame for frame, and every way a write
// can end short (a folder it cannot write, a cancel, no frames) leaves no file behind.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/media/animated_webp.h"
#include "tests/support/webp_probe.h"

namespace eng {
namespace {

namespace fs = std::filesystem;
using State = AnimatedWebpWriter::State;

class AnimatedWebpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::path(::testing::TempDir()) /
          ("bonecrux-webp-" + std::to_string(getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  // Names in the folder, hidden part files included.
  std::vector<std::string> listing() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    return names;
  }
  fs::path dir;
};

// A flat frame of one colour with a white square whose place says which frame it is.
std::vector<uint8_t> frame(int w, int h, int index, uint8_t r, uint8_t g, uint8_t b) {
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool square = x >= index * 4 && x < index * 4 + 4 && y < 4;
      uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
      p[0] = square ? 255 : r;
      p[1] = square ? 255 : g;
      p[2] = square ? 255 : b;
      p[3] = 255;
    }
  return px;
}

TEST_F(AnimatedWebpTest, FramesDecodeInOrderWithTheirTimesAndSize) {
  constexpr int kW = 64, kH = 36;
  const fs::path path = dir / "clip.webp";
  AnimatedWebpOptions o;
  o.width = kW;
  o.height = kH;
  o.quality = 90;
  o.expectedFrames = 6;
  AnimatedWebpWriter writer(path, o);
  // Frames 2 and 3 are the same picture: both must still be frames of the file.
  const uint8_t colours[6][3] = {{200, 30, 30}, {30, 200, 30},  {30, 30, 200},
                                 {30, 30, 200}, {200, 200, 30}, {20, 20, 20}};
  for (int i = 0; i < 6; ++i) {
    const int square = i == 3 ? 2 : i;
    ASSERT_TRUE(writer.addFrame(frame(kW, kH, square, colours[i][0], colours[i][1], colours[i][2]),
                                i == 5 ? 100 : 40));
  }
  EXPECT_FALSE(writer.addFrame(std::vector<uint8_t>(10), 40)) << "a frame of the wrong size";
  writer.finish();
  EXPECT_FALSE(writer.addFrame(frame(kW, kH, 0, 0, 0, 0), 40)) << "a frame after finish()";
  ASSERT_EQ(writer.wait(), State::Done) << writer.error();
  EXPECT_FLOAT_EQ(writer.progress(), 1.0f);
  EXPECT_EQ(listing(), std::vector<std::string>{"clip.webp"}) << "no part file is left";

  const probe::DecodedWebp webp = probe::decodeAnimatedWebp(path.string());
  ASSERT_TRUE(webp.ok()) << webp.error;
  EXPECT_EQ(webp.width, kW);
  EXPECT_EQ(webp.height, kH);
  EXPECT_EQ(webp.frameCount, 6);
  EXPECT_EQ(webp.loopCount, 0);
  EXPECT_EQ(webp.endMs, (std::vector<int>{40, 80, 120, 160, 200, 300}));
  ASSERT_EQ(webp.frames.size(), 6u);
  for (int i = 0; i < 6; ++i) {
    // Lossy, so near: the background's colour and the white square's place.
    const uint8_t* bg = &webp.frames[i][(static_cast<size_t>(20) * kW + 40) * 4];
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(bg[c], colours[i][c], 24) << "frame " << i;
    const int square = i == 3 ? 2 : i;
    const uint8_t* sq = &webp.frames[i][(static_cast<size_t>(1) * kW + square * 4 + 1) * 4];
    EXPECT_GT(sq[0] + sq[1] + sq[2], 600) << "frame " << i;
  }
}

TEST_F(AnimatedWebpTest, WritesThatCannotHappenFailClearlyAndLeaveNothing) {
  std::ofstream(dir / "a-file") << "x";
  struct Case {
    const char* what;
    fs::path path;
    int width;
    const char* says;
  };
  const Case cases[] = {
      {"a folder that does not exist", dir / "missing" / "clip.webp", 16, "No such file"},
      {"a folder that is a file", dir / "a-file" / "clip.webp", 16, "Not a directory"},
      {"no file name", dir / "", 16, "names no file"},
      {"a size WebP cannot hold", dir / "big.webp", 20000, "cannot be a WebP frame"},
  };
  for (const Case& c : cases) {
    AnimatedWebpOptions o;
    o.width = c.width;
    o.height = 16;
    AnimatedWebpWriter writer(c.path, o);
    // The failure shows before any frame is given: a save button can say so at once.
    EXPECT_EQ(writer.wait(), State::Failed) << c.what;
    EXPECT_NE(writer.error().find(c.says), std::string::npos) << c.what << ": " << writer.error();
    EXPECT_NE(writer.error().find(c.path.string()), std::string::npos) << c.what;
    EXPECT_FALSE(writer.addFrame(frame(16, 16, 0, 1, 2, 3), 40)) << c.what;
  }
  EXPECT_EQ(listing(), std::vector<std::string>{"a-file"});

  // A clip finished with no frame is no clip.
  AnimatedWebpOptions o;
  o.width = o.height = 16;
  AnimatedWebpWriter empty(dir / "empty.webp", o);
  empty.finish();
  EXPECT_EQ(empty.wait(), State::Failed);
  EXPECT_NE(empty.error().find("no frames"), std::string::npos) << empty.error();
  EXPECT_EQ(listing(), std::vector<std::string>{"a-file"});
}

TEST_F(AnimatedWebpTest, ACancelledWriteLeavesNoFileAndKeepsAnEarlierOne) {
  constexpr int kW = 320, kH = 240;
  const fs::path path = dir / "clip.webp";
  std::ofstream(path) << "an earlier file";
  AnimatedWebpOptions o;
  o.width = kW;
  o.height = kH;
  o.method = 6;  // slow, so the cancel lands while frames still wait
  o.expectedFrames = 60;
  {
    AnimatedWebpWriter writer(path, o);
    for (int i = 0; i < 60; ++i)
      ASSERT_TRUE(writer.addFrame(frame(kW, kH, i % 40, uint8_t(i * 4), 90, 200), 40));
    writer.finish();
    writer.cancel();
    EXPECT_EQ(writer.wait(), State::Cancelled);
    EXPECT_TRUE(writer.error().empty());
    EXPECT_LT(writer.progress(), 1.0f);
    writer.cancel();  // again: nothing changes
    EXPECT_EQ(writer.state(), State::Cancelled);
  }
  // And a writer dropped before it finished counts as cancelled.
  {
    AnimatedWebpWriter writer(path, o);
    ASSERT_TRUE(writer.addFrame(frame(kW, kH, 0, 1, 2, 3), 40));
  }
  EXPECT_EQ(listing(), std::vector<std::string>{"clip.webp"});
  std::ifstream in(path);
  std::string text;
  std::getline(in, text);
  EXPECT_EQ(text, "an earlier file");
}

TEST_F(AnimatedWebpTest, ProgressCountsEncodedFramesOfThoseExpected) {
  constexpr int kW = 32, kH = 32;
  AnimatedWebpOptions o;
  o.width = kW;
  o.height = kH;
  o.expectedFrames = 4;
  AnimatedWebpWriter writer(dir / "clip.webp", o);
  EXPECT_FLOAT_EQ(writer.progress(), 0.0f);
  ASSERT_TRUE(writer.addFrame(frame(kW, kH, 0, 9, 9, 9), 40));
  ASSERT_TRUE(writer.addFrame(frame(kW, kH, 1, 9, 9, 9), 40));
  // Two of the four encoded is halfway, however long it takes to get there.
  for (int ms = 0; ms < 5000 && writer.progress() < 0.5f; ++ms)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_FLOAT_EQ(writer.progress(), 0.5f);
  writer.finish();
  EXPECT_EQ(writer.wait(), State::Done);
  EXPECT_FLOAT_EQ(writer.progress(), 1.0f);
  EXPECT_EQ(probe::decodeAnimatedWebp((dir / "clip.webp").string()).frameCount, 2);
}

}  // namespace
}  // namespace eng
