// The command line: what parses, and what is refused with a reason.
#include <gtest/gtest.h>

#include "app/options.h"

namespace app {
namespace {

// One line carries many options together, so this also shows that they don't disturb one another.
// Repeated --pref and --setting entries pile up in command-line order, which is why the checks
// below can index them.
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
                         "720x1280",
                         "--setting",
                         "reduceFlashing=on",
                         "--setting",
                         "volume=0.25",
                         "--clock",
                         "2026-03-01T09:30:05",
                         "--consent",
                         "denied",
                         "--bot-ads",
                         "--bot-powers",
                         "--bot-weapons",
                         "--bot-fling-cap",
                         "40"});
  // An empty error means the whole line was accepted. The assertion ends the test here, so a
  // refused line isn't followed by a run of misleading field mismatches.
  ASSERT_EQ(r.error, "");
  const Options& o = r.options;
  EXPECT_TRUE(o.botWeapons);
  EXPECT_EQ(o.botFlingCap, 40);
  EXPECT_TRUE(o.headless);
  EXPECT_EQ(o.frames, 60);
  EXPECT_EQ(o.reportPath, "r.json");
  // The value begins with a dash, yet it must be consumed as the number for --seed and not be
  // taken for another option.
  EXPECT_EQ(o.seed, -3);
  EXPECT_EQ(o.dataDir, "/tmp/d");
  EXPECT_EQ(o.inputScriptPath, "s.txt");
  // The size is asserted before indexing, since reading past the end of the vector would be
  // undefined behaviour and not a plain test failure.
  ASSERT_EQ(o.prefs.size(), 3u);
  EXPECT_EQ(o.prefs[0].key, "level");
  EXPECT_EQ(o.prefs[0].value, eng::PreferenceValue(7));
  EXPECT_EQ(o.prefs[1].value, eng::PreferenceValue(0.5f));
  EXPECT_EQ(o.prefs[2].value, eng::PreferenceValue(std::string("a=b:c")))
      << "only the first '=' and ':' split";
  EXPECT_EQ(o.level, 4);
  EXPECT_EQ(o.width, 720);
  EXPECT_EQ(o.height, 1280);
  // Set along with the width and height, so that code holding the options can tell a size asked
  // for on the command line from one that was not.
  EXPECT_TRUE(o.sizeGiven);
  ASSERT_EQ(o.settings.size(), 2u);
  // A switch is kept as a number like the other settings: on becomes 1.0f, in the same pair type
  // that holds the volume's 0.25f.
  EXPECT_EQ(o.settings[0], std::make_pair(game::Setting::ReduceFlashing, 1.0f));
  EXPECT_EQ(o.settings[1], std::make_pair(game::Setting::Volume, 0.25f));
  // The parentheses around the braced date are needed: without them the preprocessor would split
  // the macro's arguments at the commas.
  EXPECT_EQ(o.clock, (eng::LocalDateTime{2026, 3, 1, 9, 30, 5}));
  // Consent is stored as its position in the list not-determined, restricted, denied, authorised,
  // counted from 0, so denied gives 2. The number itself is accepted too, as the 3 further down
  // shows.
  EXPECT_EQ(o.consent, 2);
  EXPECT_TRUE(o.botAds);
  EXPECT_TRUE(o.botPowers);
  EXPECT_EQ(parseOptions({"--consent", "3"}).options.consent, 3);
  // The highest level accepted; the refusal cases below hold 1000001, one more, to an error.
  EXPECT_EQ(parseOptions({"--level", "1000000"}).options.level, 1000000);
  EXPECT_EQ(parseOptions({"--clock", "1970-01-01T00:00:00"}).options.clock,
            (eng::LocalDateTime{1970, 1, 1, 0, 0, 0}));
  EXPECT_EQ(parseOptions({"--clock", "9999-12-31T23:59:59"}).options.clock,
            (eng::LocalDateTime{9999, 12, 31, 23, 59, 59}));
}

// Numbers at or close to the limits must come through unchanged. The size has no check of its own
// beyond the empty error: 16384 and 64 are the two ends of the range for a side.
TEST(Options, KeepsValuesAtTheEdgesOfTheirTypes) {
  auto r = parseOptions({"--pref", "a=int:-2147483648", "--pref", "b=float:3.4e38", "--pref",
                         "c=float:-1.2e-38", "--pref", "d=float:0", "--size", "16384x64"});
  ASSERT_EQ(r.error, "");
  ASSERT_EQ(r.options.prefs.size(), 4u);
  // Written as a subtraction because 2147483648 doesn't fit an int, so negating that literal would
  // give a wider type than the int this value has to be.
  EXPECT_EQ(r.options.prefs[0].value, eng::PreferenceValue(-2147483647 - 1));
  // Just under the largest finite float, about 3.4028e38; the refusal cases use 1e39, which is
  // past it.
  EXPECT_EQ(r.options.prefs[1].value, eng::PreferenceValue(3.4e38f));
  // Slightly larger in size than the smallest normal float, about 1.175e-38, so a small value is
  // kept while 1e-50, which would round to zero, is refused below.
  EXPECT_EQ(r.options.prefs[2].value, eng::PreferenceValue(-1.2e-38f));
  EXPECT_EQ(r.options.prefs[3].value, eng::PreferenceValue(0.0f));
}

TEST(Options, RefusesBadLinesWithAReason) {
  struct Case {
    std::vector<std::string> args;
    // A fragment that must appear somewhere in the error, not the full message, so a row pins only
    // the wording it spells out.
    const char* mentions;
  };
  // Several numbers are chosen to look valid if cut to 32 bits: 4294967303 is 2^32 + 7 and would
  // become level 7, 4294967936 is 2^32 + 640 and would become a width of 640, and 4294967296 would
  // become 0 frames. They pass only if the range is checked before narrowing. The two headless
  // rows test combinations: each option is fine alone, but a screenshot needs a window and a
  // headless run needs a frame count.
  const Case cases[] = {
      {{"--frames"}, "needs a value"},
      {{"--frames", "ten"}, "whole number"},
      {{"--pref", "level=int:x"}, "expected an int"},
      {{"--pref", "level=bool:1"}, "TYPE must be"},
      {{"--pref", "level"}, "KEY=TYPE:VALUE"},
      {{"--pref", "=int:1"}, "KEY=TYPE:VALUE"},
      {{"--pref", "x=float:1.5e"}, "expected a finite float"},
      {{"--level", "0"}, "from 1"},
      {{"--size", "540"}, "WxH"},
      {{"--bogus"}, "unknown option"},
      {{"--headless", "--frames", "1", "--screenshot", "s.png"}, "needs a window"},
      {{"--headless"}, "never end"},
      // Values that do not fit their type are refused on the command line, before any
      // override is written.
      {{"--pref", "x=float:1e39"}, "--pref x: expected a finite float"},
      {{"--pref", "x=float:-1e39"}, "expected a finite float"},
      {{"--pref", "x=float:1e400"}, "expected a finite float"},
      {{"--pref", "x=float:1e-50"}, "expected a finite float"},
      {{"--pref", "x=float:nan"}, "expected a finite float"},
      {{"--pref", "x=float:inf"}, "expected a finite float"},
      {{"--pref", "x=float:-infinity"}, "expected a finite float"},
      {{"--pref", "level=int:2147483648"}, "--pref level: expected an int from -2147483648"},
      {{"--pref", "level=int:4294967303"}, "expected an int"},
      {{"--pref", "level=int:-2147483649"}, "expected an int"},
      {{"--frames", "4294967296"}, "--frames expects a whole number from 0 to 2147483647"},
      {{"--seed", "2147483648"}, "--seed expects a whole number from -2147483648"},
      {{"--level", "99999999999"}, "--level expects a whole number from 1"},
      {{"--bot", "-1"}, "--bot expects a whole number from 0"},
      {{"--size", "100000x100000"}, "--size expects WxH, each from 64 to 16384"},
      {{"--size", "4294967936x960"}, "--size expects WxH"},
      {{"--setting", "loudness=1"}, "NAME one of sound, music, volume"},
      {{"--setting", "sound"}, "NAME=VALUE"},
      {{"--setting", "sound=maybe"}, "--setting sound: a switch, expects on or off"},
      {{"--setting", "volume=1.5"}, "--setting volume: expects a number from 0 to 1"},
      {{"--setting", "volume=nan"}, "expects a number"},
      {{"--setting", "windowWidth=640.5"}, "expects a whole number"},
      {{"--clock", "2026-03-01 09:30:00"}, "--clock expects a local date-time YYYY-MM-DDTHH:MM:SS"},
      {{"--clock", "2026-02-30T09:30:00"}, "--clock expects"},
      {{"--clock", "2026-03-01T24:00:00"}, "--clock expects"},
      {{"--clock", "tomorrow"}, "--clock expects"},
      // Only what the game can read back: a year 1 clock stored a year 0 "day", and a
      // level past the saved range was stored to be read as another.
      {{"--clock", "0001-01-01T00:00:00"},
       "--clock expects a local date-time "
       "YYYY-MM-DDTHH:MM:SS from year 1970 to 9999"},
      {{"--clock", "1969-12-31T23:59:59"}, "from year 1970 to 9999"},
      {{"--level", "2147483647"}, "--level expects a whole number from 1 to 1000000"},
      {{"--level", "1000001"}, "--level expects a whole number from 1 to 1000000"},
      {{"--consent", "yes"}, "--consent expects not-determined, restricted, denied, authorised"},
      {{"--consent", "4"}, "--consent expects"},
      {{"--consent"}, "needs a value"},
  };
  for (const Case& c : cases) {
    auto r = parseOptions(c.args);
    // A line wrongly accepted fails here too, because an empty error contains none of the
    // fragments. The check doesn't stop the loop, so one run shows every failing row.
    EXPECT_NE(r.error.find(c.mentions), std::string::npos)
        << c.args.back() << " -> '" << r.error << "'";
  }
}

// --help shows each value's range under its option, and the parser holds the value to
// that range: the edge is taken and one past it refused.
TEST(Options, HelpShowsTheRangeTheParserHolds) {
  struct Case {
    const char* flag;
    const char* range;
    const char* edge;
    const char* past;
  };
  // Edge and past need not lie at the same end of the range: --frames takes the top value and
  // refuses -1, while --seed takes the lowest and refuses one above the highest. For --size only
  // the height goes out, 63 being one under the minimum.
  const Case cases[] = {
      {"--frames", "N from 0 to 2147483647", "2147483647", "-1"},
      {"--seed", "N from -2147483648 to 2147483647", "-2147483648", "2147483648"},
      {"--level", "N from 1 to 1000000", "1000000", "1000001"},
      {"--bot", "N from 0 to 2147483647", "0", "-1"},
      {"--size", "W and H each from 64 to 16384", "16384x64", "16384x63"},
      {"--clock", "the year from 1970 to 9999", "9999-12-31T23:59:59", "1969-12-31T23:59:59"},
      {"--consent", "not-determined, restricted, denied, authorised (or 0 to 3)", "3", "4"},
      {"--pref", "an int from -2147483648 to 2147483647", "k=int:2147483647", "k=int:2147483648"},
  };
  const std::string help = usage();
  for (const Case& c : cases) {
    // The line break and indent find the option's own entry and not a mention inside other text,
    // and the trailing space keeps --bot from matching --bot-ads.
    const size_t at = help.find(std::string("\n  ") + c.flag + " ");
    ASSERT_NE(at, std::string::npos) << c.flag;
    // Searching from at + 1 skips this entry's own start, which matches the same pattern. For the
    // last option nothing is found and npos, the largest size_t, puts no limit on where the range
    // may stand.
    const size_t next = help.find("\n  --", at + 1);
    const size_t range = help.find(c.range, at);
    // The range must come before the next entry; otherwise a text shared by two options, such as
    // the one for --frames and --bot, could be found under the wrong one.
    EXPECT_TRUE(range != std::string::npos && range < next) << c.flag << " in\n" << help;
    EXPECT_EQ(parseOptions({c.flag, c.edge}).error, "") << c.flag << " " << c.edge;
    EXPECT_NE(parseOptions({c.flag, c.past}).error, "") << c.flag << " " << c.past;
  }
  EXPECT_TRUE(parseOptions({"-h"}).options.help);
}

}  // namespace
}  // namespace app
