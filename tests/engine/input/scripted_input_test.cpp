// The script file format: what it produces, and what its errors say.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include <fmt/format.h>

#include "engine/input/scripted_input.h"

namespace eng {
namespace {

// Returns only what this one call adds, because out starts empty. An event is handed over once:
// after a poll for frame 10, a poll for 12 yields 11 and 12 but not 10 again. Tests therefore ask
// for frames in ascending order.
std::vector<InputEvent> pollFrame(ScriptedInput& s, int64_t frame) {
  std::vector<InputEvent> out;
  s.poll(frame, out);
  return out;
}

TEST(ScriptFile, ParsesEveryCommand) {
  // Besides the commands, the text mixes in a full-line comment, a trailing comment, a blank line,
  // a leading tab, doubled spaces and a key name in two cases, all of which must parse.
  const char* text =
      "# a press-drag-release, then keys\n"
      "30 down 540 1200\n"
      "31-50 drag 540 1200 300 1500   # comment after a command\n"
      "\n"
      "\t51  up 300.5 1500\n"
      "60 key N\n"
      "70 keydown space\n"
      "72 keyup Space\n"
      "80 move 1 2\n"
      "100 quit\n";
  std::string error;
  auto s = ScriptedInput::parse(text, "swipe.txt", &error);
  ASSERT_TRUE(s) << error;
  EXPECT_EQ(s->lastFrame(), 100);

  // Polling ahead of the first event yields nothing and consumes nothing; frame 30 still delivers
  // its press below.
  EXPECT_TRUE(pollFrame(*s, 29).empty());
  auto f30 = pollFrame(*s, 30);
  ASSERT_EQ(f30.size(), 1u);
  EXPECT_EQ(f30[0].type, InputEvent::Type::PointerDown);
  EXPECT_EQ(f30[0].position, Vec2(540, 1200));
  // The range includes both ends, so 31-50 gives 20 moves, one a frame. They split the path into
  // 19 steps, which is why frame 31 sits exactly on the start and frame 50 exactly on the end.
  for (int f = 31; f <= 50; ++f) {
    auto ev = pollFrame(*s, f);
    ASSERT_EQ(ev.size(), 1u) << f;
    EXPECT_EQ(ev[0].type, InputEvent::Type::PointerMove);
    if (f == 31) {
      EXPECT_EQ(ev[0].position, Vec2(540, 1200));
    }
    if (f == 50) {
      EXPECT_EQ(ev[0].position, Vec2(300, 1500));
    }
  }
  auto f51 = pollFrame(*s, 51);
  ASSERT_EQ(f51.size(), 1u);
  EXPECT_EQ(f51[0].type, InputEvent::Type::PointerUp);
  // Coordinates may be fractional; 300.5 has an exact float value, so plain equality holds.
  EXPECT_EQ(f51[0].position, Vec2(300.5f, 1500));

  // One "key" line becomes two events, down on its own frame and up on the next. The two
  // declarators are initialised left to right, so 60 is polled before 61.
  auto f60 = pollFrame(*s, 60), f61 = pollFrame(*s, 61);
  ASSERT_EQ(f60.size(), 1u);
  ASSERT_EQ(f61.size(), 1u);
  EXPECT_EQ(f60[0].type, InputEvent::Type::KeyDown);
  EXPECT_EQ(f61[0].type, InputEvent::Type::KeyUp);
  EXPECT_EQ(f60[0].key, Key::N);

  // Skipped frames are delivered at the next poll, in order.
  auto rest = pollFrame(*s, 100);
  ASSERT_EQ(rest.size(), 4u);
  EXPECT_EQ(rest[0].type, InputEvent::Type::KeyDown);
  EXPECT_EQ(rest[0].key, Key::Space);
  EXPECT_EQ(rest[1].type, InputEvent::Type::KeyUp);
  EXPECT_EQ(rest[2].type, InputEvent::Type::PointerMove);
  EXPECT_EQ(rest[3].type, InputEvent::Type::Quit);
  EXPECT_TRUE(s->finished());
}

TEST(ScriptFile, ErrorsNameTheLineAndWhatWasExpected) {
  struct Case {
    const char* line;
    const char* expect;
  };
  // Spans count both ends: 1000-201000 is 201000 - 1000 + 1 = 200001 frames, and 100-36100 is
  // 36001, one over the limit. 9223372036854775807 is the largest int64_t, while the twenty nines
  // do not fit one at all; both must give the ordinary frame number error.
  const Case cases[] = {
      {"abc down 1 2", "expected a frame number"},
      {"-3 down 1 2", "expected a frame number"},
      {"12", "expected a command after the frame"},
      {"12 jump 1 2",
       "expected a command (down, move, up, drag, key, keydown, keyup, quit), got 'jump'"},
      {"12 down 1", "expected 'down X Y'"},
      {"12 up 1 y", "expected two numbers after 'up'"},
      {"12 drag 1 2 3 4", "expected a frame range FIRST-LAST before 'drag'"},
      {"10-5 drag 1 2 3 4", "ends before it starts"},
      {"5-x drag 1 2 3 4", "expected a frame range"},
      {"5-9 drag 1 2 3", "expected 'drag X0 Y0 X1 Y1', got 3 values"},
      {"5-9 down 1 2", "expected a single frame before 'down'"},
      {"12 key Shift", "expected a key name"},
      {"12 key", "expected 'key NAME'"},
      {"12 quit now", "expected nothing after 'quit'"},
      // Ranges and frame numbers are bounded before anything is expanded or added to.
      {"0-200000000 drag 1 2 3 4", "expected a frame range FIRST-LAST of frames 0 to 100000000"},
      {"1000-201000 drag 1 2 3 4",
       "range '1000-201000' spans 200001 frames, expected at most 36000"},
      {"100-36100 drag 1 2 3 4", "spans 36001 frames"},
      {"100000001 down 1 2", "expected a frame number (0 to 100000000)"},
      {"9223372036854775807 key A", "expected a frame number"},
      {"99999999999999999999 up 1 2", "expected a frame number"},
  };
  for (const Case& c : cases) {
    // The faulty line is always the third, after a comment and a valid command, so the reported
    // number has to count comment lines too.
    std::string text = std::string("# header\n10 down 1 1\n") + c.line + "\n20 up 1 1\n";
    std::string error;
    auto s = ScriptedInput::parse(text, "bad.txt", &error);
    EXPECT_FALSE(s) << c.line;
    // rfind with position 0 can match only at the start, making this a prefix check.
    EXPECT_EQ(error.rfind("bad.txt:3: ", 0), 0u) << error;
    EXPECT_NE(error.find(c.expect), std::string::npos) << c.line << " -> " << error;
  }
}

TEST(ScriptFile, LongestDragAndLastFrameStillParse) {
  std::string error;
  // 99964000 to 99999999 is exactly 36000 frames, the longest drag accepted. With the quit on the
  // highest frame allowed, that makes 36001 pending events.
  auto s = ScriptedInput::parse("99964000-99999999 drag 0 0 10 10\n100000000 quit\n", "edge.txt",
                                &error);
  ASSERT_TRUE(s) << error;
  EXPECT_EQ(s->pendingCount(), 36001u);
  EXPECT_EQ(s->lastFrame(), 100000000);
}

TEST(ScriptFile, AScriptPastTheEventBudgetNamesTheLine) {
  // 27 full-length drags fit in a million events; the 28th does not.
  std::string text;
  // Each drag takes the next 36000 frames: 0-35999, then 36000-71999. 27 of them make 972000
  // events and 28 make 1008000. The frames stay far below the frame limit, so only the event
  // budget can refuse the script.
  for (int i = 0; i < 28; ++i)
    text += fmt::format("{}-{} drag 0 0 1 1\n", i * 36000, i * 36000 + 35999);
  std::string error;
  EXPECT_FALSE(ScriptedInput::parse(text, "long.txt", &error));
  EXPECT_EQ(error.rfind("long.txt:28: the script holds more than 1000000 events", 0), 0u) << error;
}

TEST(ScriptFile, LoadNamesTheFile) {
  namespace fs = std::filesystem;
  // The process id keeps test runs going on at the same time out of each other's folder.
  fs::path dir = fs::temp_directory_path() / ("eng_input_script_test_" + std::to_string(getpid()));
  fs::create_directories(dir);
  fs::path good = dir / "good.txt", bad = dir / "bad.txt";
  // The unnamed streams are destroyed at the end of their statements, so both files are flushed
  // and closed before load() reads them.
  std::ofstream(good) << "1 down 2 3\n2 up 2 3\n";
  std::ofstream(bad) << "1 down 2 3\n\n\n4 key Nope\n";

  std::string error;
  auto s = ScriptedInput::load(good.string(), &error);
  ASSERT_TRUE(s) << error;
  EXPECT_EQ(s->pendingCount(), 2u);

  EXPECT_FALSE(ScriptedInput::load(bad.string(), &error));
  EXPECT_EQ(error.rfind(bad.string() + ":4: expected a key name", 0), 0u) << error;

  EXPECT_FALSE(ScriptedInput::load((dir / "missing.txt").string(), &error));
  EXPECT_NE(error.find("missing.txt"), std::string::npos) << error;

  // A directory opens as a stream on Linux and used to read as an empty script.
  EXPECT_FALSE(ScriptedInput::load(dir.string(), &error));
  EXPECT_EQ(error, dir.string() + ": is a directory, expected an input script file");

  // A device that never ends (it used to be read until memory ran out) and a file one
  // byte past the limit are refused; a file of exactly the limit is read.
  EXPECT_FALSE(ScriptedInput::load("/dev/zero", &error));
  EXPECT_EQ(error,
            "/dev/zero: an input script holds at most 64 MiB (67108864 bytes); this one is "
            "longer");
  fs::path atLimit = dir / "limit.txt";
  {
    std::ofstream out(atLimit, std::ios::binary);
    const std::string line = "1 down 2 3\n";
    // Fills the file to exactly kMaxBytes: the command takes 11 bytes and one long comment the
    // rest, so a single event is pending. The enclosing block closes the stream before the file is
    // loaded.
    const std::string comment(ScriptedInput::kMaxBytes - line.size(), '#');
    out << line << comment;
  }
  s = ScriptedInput::load(atLimit.string(), &error);
  ASSERT_TRUE(s) << error;
  EXPECT_EQ(s->pendingCount(), 1u);
  // Appending one byte takes the same file just over the limit.
  std::ofstream(atLimit, std::ios::app) << "#";
  EXPECT_FALSE(ScriptedInput::load(atLimit.string(), &error));
  EXPECT_NE(error.find("at most 64 MiB"), std::string::npos) << error;
  fs::remove_all(dir);
}

TEST(ScriptCode, SwipeIsAWholePressDragRelease) {
  ScriptedInput s;
  s.at(10).swipe({0, 0}, {100, 50}, 4);  // down 10, moves 11..14, up 15
  EXPECT_EQ(s.lastFrame(), 15);
  auto f10 = pollFrame(s, 10);
  ASSERT_EQ(f10.size(), 1u);
  EXPECT_EQ(f10[0].type, InputEvent::Type::PointerDown);
  auto f12 = pollFrame(s, 12);  // 11 and 12
  ASSERT_EQ(f12.size(), 2u);
  // Four moves make three steps with the first on the start point, so frame 12 is a third of the
  // way: 100 / 3 in x.
  EXPECT_NEAR(f12[1].position.x, 100.0f / 3.0f, 1e-4f);
  auto f15 = pollFrame(s, 15);
  // Frames 13, 14 and 15 arrive together: index 1 is the last move, on the end point, and index 2
  // the release.
  ASSERT_EQ(f15.size(), 3u);
  EXPECT_EQ(f15[1].position, Vec2(100, 50));
  EXPECT_EQ(f15[2].type, InputEvent::Type::PointerUp);
}

}  // namespace
}  // namespace eng
