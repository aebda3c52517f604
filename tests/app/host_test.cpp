// The host in-process, headless on the real game: what its exit report holds when saved
// data, log lines and the game's own part are not valid UTF-8.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/host.h"
#include "engine/platform/log.h"

namespace app {
namespace {

namespace fs = std::filesystem;

const std::string kReplacement = "\xEF\xBF\xBD";  // U+FFFD

GameHooks reportingText(const std::string& gameText) {
  GameHooks hooks;
  hooks.report = [gameText](eng::World&) { return nlohmann::json{{"text", gameText}}; };
  return hooks;
}

nlohmann::json readJson(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return nlohmann::json::parse(ss.str());  // throws on invalid UTF-8 or a cut-off file
}

TEST(HostReport, BytesThatAreNotUtf8AreReplacedAndLaterRunsStillReport) {
  const fs::path dir =
      fs::temp_directory_path() / ("bonecrux_host_test_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  Options o;
  o.headless = true;
  o.frames = 2;
  o.dataDir = (dir / "data").string();
  o.reportPath = (dir / "r1.json").string();
  o.prefs = {{"bad\xFFkey", std::string("v\xFE")}, {"probe", 3}};
  eng::Log::get().line("a log line cut mid-character: \xC3(");
  {
    Host host(o, reportingText("lone continuation \x80"));
    ASSERT_TRUE(host.init());
    ASSERT_EQ(host.run(), 0);
  }
  const nlohmann::json r1 = readJson(dir / "r1.json");
  const std::string key = "bad" + kReplacement + "key";
  ASSERT_TRUE(r1["prefs"].contains(key)) << r1["prefs"].dump();
  EXPECT_EQ(r1["prefs"][key]["value"], "v" + kReplacement);
  EXPECT_EQ(r1["prefs"]["probe"]["value"], 3);
  EXPECT_EQ(r1["game"]["text"], "lone continuation " + kReplacement);
  bool logged = false;
  for (const auto& line : r1["log"])
    logged = logged || line == "a log line cut mid-character: " + kReplacement + "(";
  EXPECT_TRUE(logged) << r1["log"].dump();

  // The bad key stays in the saved store; the next run without the override reports it.
  o.prefs.clear();
  o.reportPath = (dir / "r2.json").string();
  {
    Host host(o, reportingText("fine"));
    ASSERT_TRUE(host.init());
    ASSERT_EQ(host.run(), 0);
  }
  EXPECT_TRUE(readJson(dir / "r2.json")["prefs"].contains(key));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace app
