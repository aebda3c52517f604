/*
 * Checks which strings count as openable web addresses, then that an opener passes accepted ones
 * on unchanged. The desktop fixture writes a shell script that records its arguments in a file; a
 * test calls open and then polls that file, because the script runs on its own. Refusals and start
 * failures are read back from the process-wide log, whose echo is off meanwhile. The recording
 * opener is held to the same accept and refuse results through the shared interface.
 */
#include "engine/platform/url_opener.h"

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "engine/platform/log.h"
#include "temp_dir.h"

namespace eng {
namespace {

TEST(UrlOpenerTest, AcceptsOnlyHttpAndHttpsWithAHost) {
  for (const char* good : {"https://example.com", "HTTP://example.com/x?y=1#z",
                           "https://play.example/store/apps/details?id=com.tallowfen.bonecrux",
                           "https://user@host:8080/p", "http://[::1]:8000/", "https://h?q",
                           "https://example.com/a?b=$(rm${IFS}-rf${IFS}~)&c=`id`;d|e"}) {
    EXPECT_TRUE(isOpenableUrl(good)) << good;
  }
  for (const char* bad :
       {"", "example.com", "ftp://example.com", "file:///etc/passwd", "javascript:alert(1)",
        "mailto:a@example.com", "https://", "https:///path", "https://:80/", "https://user@/x",
        "https://[]/", "httpx://example.com", "https:/example.com", " https://example.com",
        "https://exa mple.com", "https://example.com/\n", "https://example.com/\t",
        "https://example.com/\x7f", "-https://example.com"}) {
    EXPECT_FALSE(isOpenableUrl(bad)) << '"' << bad << '"';
  }
  // The explicit length of 22 keeps the embedded NUL and the "/x" after it in the view; a plain C
  // string would end after 19 characters and be a valid address.
  EXPECT_FALSE(isOpenableUrl(std::string_view("https://example.com\0/x", 22)));
}

class DesktopUrlOpenerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::get().clear();
    Log::get().setEcho(false);
    // Stands in for xdg-open: appends its argument count and each argument.
    std::ofstream(script_)
        << "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done; } >> '"
        << output_.string() << "'\n";
    // The temporary stream above is closed at the end of its statement, so the script is complete
    // before it becomes executable.
    chmod(script_.c_str(), 0755);
  }
  void TearDown() override { Log::get().setEcho(true); }

  // Waits for the child to have written `lines` lines (it runs on its own).
  std::vector<std::string> outputLines(size_t lines) {
    std::vector<std::string> out;
    // Rereads the whole file up to 500 times, 10 ms apart, so about 5 s at most. On timeout it
    // returns what is there, so callers must check the size.
    for (int attempt = 0; attempt < 500; ++attempt) {
      out.clear();
      std::ifstream in(output_);
      for (std::string line; std::getline(in, line);) out.push_back(line);
      if (out.size() >= lines) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return out;
  }

  // Must stay declared before the two paths, whose initialisers use it.
  test::TempDir dir_;
  std::filesystem::path script_ = dir_ / "opener.sh";
  std::filesystem::path output_ = dir_ / "opened.txt";
};

TEST_F(DesktopUrlOpenerTest, PassesTheUrlAsOneArgumentWithoutAShell) {
  DesktopUrlOpener opener(script_.string());
  // URLs may not contain spaces, so ${IFS} stands in for them; if a shell ever read this text, the
  // marker files checked below would appear.
  std::string hostile = "https://example.com/a?b=$(touch${IFS}" + (dir_ / "pwned").string() +
                        ")&c=`touch${IFS}" + (dir_ / "pwned2").string() + "`;touch${IFS}x|y";
  ASSERT_TRUE(isOpenableUrl(hostile));
  EXPECT_TRUE(opener.open(hostile));
  std::vector<std::string> lines = outputLines(2);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "1");
  EXPECT_EQ(lines[1], hostile);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "pwned"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "pwned2"));
}

TEST_F(DesktopUrlOpenerTest, RefusedUrlsNeverReachTheProgram) {
  DesktopUrlOpener opener(script_.string());
  EXPECT_FALSE(opener.open("file:///etc/passwd"));
  EXPECT_FALSE(opener.open("https://example.com/\nsecond line"));
  ASSERT_EQ(Log::get().lines().size(), 2u);
  EXPECT_TRUE(Log::get().lines()[0].warning);
  EXPECT_TRUE(Log::get().contains("file:///etc/passwd"));
  EXPECT_TRUE(Log::get().contains("\\x0a"));  // the control character is shown escaped
  // Only the accepted request below ever ran the program.
  EXPECT_TRUE(opener.open("https://example.com/ok"));
  std::vector<std::string> lines = outputLines(2);
  // The first wait ends as soon as two lines exist; the pause gives a wrongly started earlier
  // child time to add its own lines.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  lines = outputLines(2);
  EXPECT_EQ(lines, (std::vector<std::string>{"1", "https://example.com/ok"}));
}

TEST_F(DesktopUrlOpenerTest, MissingProgramIsReportedAsFailure) {
  DesktopUrlOpener opener((dir_ / "no-such-opener").string());
  EXPECT_FALSE(opener.open("https://example.com"));
  EXPECT_TRUE(Log::get().contains("no-such-opener"));
}

TEST(RecordingUrlOpenerTest, RecordsRequestsAndAcceptsLikeTheDesktop) {
  Log::get().setEcho(false);
  RecordingUrlOpener opener;
  UrlOpener& asOpener = opener;
  EXPECT_TRUE(asOpener.open("https://example.com/store/apps/details?id=x"));
  EXPECT_FALSE(asOpener.open(""));
  Log::get().setEcho(true);
  // Both calls are kept in requests(), the refused empty one included, while opened() holds just
  // the accepted one.
  EXPECT_EQ(opener.requests(),
            (std::vector<std::string>{"https://example.com/store/apps/details?id=x", ""}));
  EXPECT_EQ(opener.opened(),
            (std::vector<std::string>{"https://example.com/store/apps/details?id=x"}));
}
}  // namespace
}  // namespace eng
