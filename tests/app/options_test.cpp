// The command line: what parses, and what is refused with a reason.
#include <gtest/gtest.h>

#include "app/options.h"

namespace app {
namespace {

TEST(Options, ParsesEveryOption) {
  auto r = parseOptions({"--headless",
                         "--frames",
                         "60",
                         "--report",
                         "r.json",
                         "--seed",
                         "-3",
                         "--data-dir",
                         "/tmp/d",
                         "--input-script",
                         "s.txt",
                         "--pref",
                         "level=int:7",
                         "--pref",
                         "_charProgress=float:0.5",
                         "--pref",
                         "day=string:a=b:c",
                         "--level",
                         "4",
                         "--size",
                         "720x1280"});
  ASSERT_EQ(r.error, "");
  const Options& o = r.options;
  EXPECT_TRUE(o.headless);
  EXPECT_EQ(o.frames, 60);
  EXPECT_EQ(o.reportPath, "r.json");
  EXPECT_EQ(o.seed, -3);
  EXPECT_EQ(o.dataDir, "/tmp/d");
  EXPECT_EQ(o.inputScriptPath, "s.txt");
  ASSERT_EQ(o.prefs.size(), 3u);
  EXPECT_EQ(o.prefs[0].key, "level");
  EXPECT_EQ(o.prefs[0].type, PrefOverride::Type::Int);
  EXPECT_EQ(o.prefs[1].type, PrefOverride::Type::Float);
  EXPECT_EQ(o.prefs[2].value, "a=b:c") << "only the first '=' and ':' split";
  EXPECT_EQ(o.level, 4);
  EXPECT_EQ(o.width, 720);
  EXPECT_EQ(o.height, 1280);
}

TEST(Options, RefusesBadLinesWithAReason) {
  struct Case {
    std::vector<std::string> args;
    const char* mentions;
  };
  const Case cases[] = {
      {{"--frames"}, "needs a value"},
      {{"--frames", "ten"}, "whole number"},
      {{"--pref", "level=int:x"}, "not an int"},
      {{"--pref", "level=bool:1"}, "TYPE must be"},
      {{"--pref", "level"}, "KEY=TYPE:VALUE"},
      {{"--pref", "=int:1"}, "KEY=TYPE:VALUE"},
      {{"--pref", "x=float:1.5e"}, "not a float"},
      {{"--level", "0"}, "from 1"},
      {{"--size", "540"}, "WxH"},
      {{"--bogus"}, "unknown option"},
      {{"--headless", "--frames", "1", "--screenshot", "s.png"}, "needs a window"},
      {{"--headless"}, "never end"},
  };
  for (const Case& c : cases) {
    auto r = parseOptions(c.args);
    EXPECT_NE(r.error.find(c.mentions), std::string::npos)
        << c.args[0] << " -> '" << r.error << "'";
  }
}

}  // namespace
}  // namespace app
