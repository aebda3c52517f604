#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/platform/log.h"
#include "engine/sdk/analytics.h"
#include "engine/sdk/social.h"
#include "engine/sdk/tracking_consent.h"

namespace {

// A line that is not complete JSON makes parse throw and so fails the test; a file that does not
// exist gives an empty list.
std::vector<nlohmann::json> readLines(const std::filesystem::path& p) {
  std::vector<nlohmann::json> out;
  std::ifstream in(p);
  for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
  return out;
}

class JsonLinesAnalyticsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test name in the path keeps tests apart, and removing the directory first clears what an
    // interrupted run left, which would otherwise add lines to the count.
    dir =
        std::filesystem::temp_directory_path() /
        ("bonecrux-analytics-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    eng::Log::get().setEcho(false);
    // The log is shared by the whole process, and one test counts its warnings, so earlier
    // messages must go.
    eng::Log::get().clear();
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::filesystem::path dir;
};

TEST_F(JsonLinesAnalyticsTest, EachEventIsOneLineAndEarlyEventsWaitForInitialise) {
  const auto file = dir / "analytics.jsonl";
  eng::JsonLinesAnalytics a(file);
  a.addProgressionEvent(eng::ProgressionStatus::Start, "Level_07");
  EXPECT_FALSE(std::filesystem::exists(file));
  a.initialize();
  a.addProgressionEvent(eng::ProgressionStatus::Complete, "Level_07");
  a.initialize();  // a second initialise writes nothing twice
  // The byte 0xff can never occur in UTF-8, and a strict JSON writer would refuse the string.
  a.addProgressionEvent(eng::ProgressionStatus::Fail, "Level_\xff");

  const auto lines = readLines(file);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0]["event"], "progression");
  EXPECT_EQ(lines[0]["status"], "start");
  EXPECT_EQ(lines[0]["progression"], "Level_07");
  EXPECT_EQ(lines[1]["status"], "complete");
  EXPECT_EQ(lines[2]["status"], "fail");  // bytes that are not UTF-8 still make JSON
  EXPECT_EQ(a.failedWrites(), 0);
  // Stamped in UTC when sent, so runs appended to one file read in order.
  const std::regex stamp(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)");
  for (const auto& line : lines)
    EXPECT_TRUE(std::regex_match(line["time"].get<std::string>(), stamp)) << line.dump();
  // The fixed-width stamp, year first and in one time zone, makes plain string order the same as
  // time order.
  EXPECT_LE(lines[0]["time"].get<std::string>(), lines[2]["time"].get<std::string>());
}

TEST_F(JsonLinesAnalyticsTest, AFileThatCannotBeWrittenIsReportedOnceAndPlayGoesOn) {
  // The parent directory is never created, so opening the file fails for both events: two failed
  // writes, but a single warning.
  eng::JsonLinesAnalytics a(dir / "missing" / "analytics.jsonl");
  a.initialize();
  a.addProgressionEvent(eng::ProgressionStatus::Start, "Level_01");
  a.addProgressionEvent(eng::ProgressionStatus::Start, "Level_02");
  EXPECT_EQ(a.failedWrites(), 2);
  int warnings = 0;
  for (const auto& l : eng::Log::get().lines())
    if (l.warning && l.text.find("analytics: cannot write") != std::string::npos) ++warnings;
  EXPECT_EQ(warnings, 1);
}

TEST(TrackingConsent, AGivenAnswerArrivesOnceAtTheNextFrame) {
  eng::World world;
  auto* consent = world.emplace<eng::LocalTrackingConsent>(3);
  std::vector<int> got;
  consent->setResultHandler([&](int s) { got.push_back(s); });
  EXPECT_TRUE(got.empty());
  // Three frames instead of one, to show that the answer is not delivered again in later frames.
  world.run(3, 0.016f);
  EXPECT_EQ(got, std::vector<int>{3});

  eng::World quiet;
  auto* none = quiet.emplace<eng::LocalTrackingConsent>();
  // It appends to the same list as the first handler, so a size still at 1 means this one was not
  // called.
  none->setResultHandler([&](int s) { got.push_back(s); });
  quiet.run(3, 0.016f);
  EXPECT_EQ(got.size(), 1u);  // the desktop never asks
}

TEST(SocialSdk, RecordsActivationAndTheTrackingFlag) {
  eng::LocalSocialSdk s;
  EXPECT_FALSE(s.isInitialized());
  int done = 0;
  // The callback runs before init() returns; the checks below use its effects without any frame in
  // between.
  s.init([&] {
    ++done;
    s.activateApp();
  });
  EXPECT_TRUE(s.isInitialized());
  EXPECT_EQ(done, 1);
  EXPECT_EQ(s.activations(), 1);
  EXPECT_FALSE(s.advertiserTrackingEnabled());
  s.setAdvertiserTrackingEnabled(true);
  EXPECT_TRUE(s.advertiserTrackingEnabled());
}

}  // namespace
