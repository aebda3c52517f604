/*
 * Checks the log's three outputs: the lines held in memory, the echo to stderr and the mirror
 * file. The tests share the one log returned by Log::get(), so the fixture empties and mutes it
 * before each test, then empties it and turns the echo back on afterwards. A test that wants the
 * echo has to switch it on itself.
 */
#include "engine/platform/log.h"

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>

#include <gtest/gtest.h>

#include "temp_dir.h"

namespace eng {
namespace {

class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::get().clear();
    Log::get().setEcho(false);
  }
  void TearDown() override {
    Log::get().clear();
    Log::get().setEcho(true);
  }
};

TEST_F(LogTest, KeepsLinesInOrderWithTheirKind) {
  logLine("game {} {}", "StartClick", 3);
  logWarning("careful: disk nearly full");
  const auto& lines = Log::get().lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].text, "game StartClick 3");
  EXPECT_FALSE(lines[0].warning);
  EXPECT_EQ(lines[1].text, "careful: disk nearly full");
  EXPECT_TRUE(lines[1].warning);
  EXPECT_TRUE(Log::get().contains("StartClick"));
  EXPECT_FALSE(Log::get().contains("Warning:"));  // the prefix is for the echo only
  EXPECT_FALSE(Log::get().contains("nothing like this"));
}

TEST_F(LogTest, HistoryIsBoundedAndDropsTheOldest) {
  constexpr int kWritten = 25000;
  for (int i = 0; i < kWritten; ++i) logLine("line {}", i);
  const auto& lines = Log::get().lines();
  EXPECT_LE(lines.size(), 10000u);
  EXPECT_GE(lines.size(), 9000u);
  EXPECT_EQ(lines.back().text, fmt::format("line {}", kWritten - 1));
  // What is kept is the newest run, contiguous.
  int first = kWritten - static_cast<int>(lines.size());
  EXPECT_EQ(lines.front().text, fmt::format("line {}", first));
  // A substring search, yet no later line can match, since numbers are written without leading
  // zeros.
  EXPECT_FALSE(Log::get().contains("line 0"));
}

TEST_F(LogTest, EchoesToStderrWithWarningPrefixUnlessMuted) {
  Log::get().setEcho(true);
  ::testing::internal::CaptureStderr();
  logLine("plain");
  logWarning("careful");
  Log::get().setEcho(false);
  logLine("muted");
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "plain\nWarning: careful\n");
  EXPECT_TRUE(Log::get().contains("muted"));
}

// A killed process leaves every line it logged in the mirror file, muted or not.
TEST_F(LogTest, AMirrorFileKeepsEveryLineThroughAKill) {
  test::TempDir dir;
  const std::string file = (dir / "log.txt").string();
  const pid_t pid = fork();
  if (pid == 0) {
    // An exit code instead of a signal makes the WIFSIGNALED check in the parent fail.
    if (!Log::get().mirrorTo(file)) _exit(2);
    logLine("granted {}", 150);
    logWarning("careful");
    // SIGKILL runs no destructors and flushes no buffers, so the text must have left the process
    // as each line was logged.
    std::raise(SIGKILL);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  std::ifstream in(file);
  const std::string text(std::istreambuf_iterator<char>(in), {});
  EXPECT_EQ(text, "granted 150\nWarning: careful\n");
  // The mirror does not create missing directories; it reports failure.
  EXPECT_FALSE(Log::get().mirrorTo((dir / "no-such-dir" / "log.txt").string()));
}

}  // namespace
}  // namespace eng
