/*
 * Turns the command line into an Options value and writes the --help text, both driven by one
 * table of options. Each row joins a flag and its help text to a function that checks the value
 * and stores it in Options; parseOptions finds the row and calls that function, while usage prints
 * the same rows in order. Plain numbers, paths and switches share small templates that take the
 * Options member to fill, and the other forms have a function each. Reading stops at the first
 * error, whose text is left in the result for the caller to print. Rules that join several options
 * are checked only once all arguments are read.
 */
#include "app/options.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string_view>

#include <fmt/format.h>

#include "engine/input/scripted_input.h"
#include "game/services/saved_progress.h"
#include "game/settings/Settings.h"

namespace app {

namespace {

// Whole numbers are read as 64 bits and then held to the option's range, so a value
// past 32 bits is refused instead of wrapping.
bool parseInt(const std::string& s, long long lo, long long hi, int& out) {
  // `out` is written only on success, so a refused value leaves the caller's variable as it was.
  // [lo, hi] must lie within int, or the cast at the end would lose bits.
  long long n = 0;
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), end, n);
  // `p != end` refuses text after the number, such as "12x". "4294967297" fits in 64 bits and is
  // refused by `n > hi`, where a plain 32-bit cast would have made it 1; a number past 64 bits
  // comes back with `ec` set.
  if (ec != std::errc() || p != end || s.empty() || n < lo || n > hi) return false;
  out = static_cast<int>(n);
  return true;
}

std::string wholeNumberExpected(const std::string& flag, long long lo, long long hi,
                                const std::string& got) {
  return fmt::format("{} expects a whole number from {} to {}, got '{}'", flag, lo, hi, got);
}

// A float the store can hold exactly as written: finite, and neither so large nor so
// small that strtof has to round it to infinity or to zero.
bool parseFloat(const std::string& s, float& out) {
  // Without this, "" would pass as 0: strtof reads nothing and leaves `end` at the start, which
  // for an empty string is also its end.
  if (s.empty()) return false;
  char* end = nullptr;
  // strtof sets errno on a range error but does not clear it on success, so an ERANGE left by an
  // earlier call would refuse a good value.
  errno = 0;
  const float f = std::strtof(s.c_str(), &end);
  // Each test catches something different: `end` finds trailing text as in "1.5x", ERANGE finds
  // "1e39", and isfinite finds "inf" and "nan", which strtof reads without any error.
  if (end != s.c_str() + s.size() || errno == ERANGE || !std::isfinite(f)) return false;
  out = f;
  return true;
}

// Kept as long long, the type in which parseInt and wholeNumber take their limits.
constexpr long long kIntMin = std::numeric_limits<int>::min();
constexpr long long kIntMax = std::numeric_limits<int>::max();
constexpr int kClockFirstYear = 1970;
constexpr int kClockLastYear = 9999;
// Larger than any display or GL framebuffer; the headless renderer doubles it.
constexpr int kMaxWindowSide = 16384;

// One option of the command line: how --help shows it and what its value does to the
// options. `apply` gets the value (empty for a switch) and sets `error` when it is bad.
struct OptionSpec {
  // Compared with the whole argument, dashes included.
  const char* flag;
  // Besides the help text, this decides whether parseOptions takes the next argument as the
  // option's value.
  const char* value;  // what --help calls the value; nullptr for a switch
  const char* help;   // lines after the first are indented under the first
  // A std::string because most ranges are formatted from the limits when the table is built.
  std::string range;  // the values taken, shown under the help; empty: any (or a switch)
  // parseOptions goes by `error` and not by the returned bool, so a function that refuses a value
  // must also fill `error`.
  bool (*apply)(const std::string& flag, const std::string& v, Options& o, std::string& error);
};

// --fps: from a slow screen to the fastest phones'.
constexpr int kMinFrameRate = 24;
constexpr int kMaxFrameRate = 240;

// --frames, --seed, --bot, --level: a whole number held to [Lo, Hi].
template <long long Lo, long long Hi, class Field, Field Options::*Member>
bool wholeNumber(const std::string& flag, const std::string& v, Options& o, std::string& error) {
  int n = 0;
  if (!parseInt(v, Lo, Hi, n)) {
    error = wholeNumberExpected(flag, Lo, Hi, v);
    return false;
  }
  // Where the member is a std::optional, this assignment also marks the option as given: --seed 0
  // stores a seed of 0, which differs from no seed.
  o.*Member = n;
  return true;
}

// An empty path is refused because Host takes an empty path member to mean that the option was not
// given. Whether the path can be opened is not checked here.
template <std::string Options::*Member>
bool path(const std::string& flag, const std::string& v, Options& o, std::string& error) {
  if (v.empty()) {
    error = flag + " expects a path";
    return false;
  }
  o.*Member = v;
  return true;
}

// A switch can only be turned on, so repeating it changes nothing, and it has no way to fail.
template <bool Options::*Member>
bool on(const std::string&, const std::string&, Options& o, std::string&) {
  o.*Member = true;
  return true;
}

bool clockAt(const std::string&, const std::string& v, Options& o, std::string& error) {
  std::optional<eng::LocalDateTime> t;
  // YYYY-MM-DD fills positions 0 to 9, so the 'T' is at 10 and the whole text is 19 long. Anything
  // else, a space in place of the 'T' included, leaves `t` empty and is refused below.
  if (v.size() == 19 && v[10] == 'T') {
    std::string spaced = v;
    // "2026-03-01T09:30:00" is handed to the parser as "2026-03-01 09:30:00"; the 'T' lets the
    // user type the value without quoting it in a shell.
    spaced[10] = ' ';
    t = eng::LocalDateTime::parse(spaced);
  }
  // Only years the game can store and read back: the daily bonus writes a moment a
  // day before the clock's, and a year 1 clock would store a year 0 it then refuses.
  if (!t || t->year < kClockFirstYear || t->year > kClockLastYear) {
    error = fmt::format(
        "--clock expects a local date-time YYYY-MM-DDTHH:MM:SS from year {} to {} (for "
        "example 2026-03-01T09:30:00), got '{}'",
        kClockFirstYear, kClockLastYear, v);
    return false;
  }
  o.clock = t;
  return true;
}

bool consent(const std::string&, const std::string& v, Options& o, std::string& error) {
  static const char* const kNames[] = {"not-determined", "restricted", "denied", "authorised"};
  // The stored number is the name's position in kNames, so "denied" and "2" both give 2, and
  // reordering the names would change what each one stores. Numbers are compared as text, so "02"
  // matches nothing.
  for (int s = 0; s < 4; ++s)
    if (v == kNames[s] || v == std::to_string(s)) o.consent = s;
  if (!o.consent) {
    error = fmt::format(
        "--consent expects not-determined, restricted, denied, authorised or 0 to 3, got '{}'", v);
    return false;
  }
  return true;
}

bool windowSize(const std::string&, const std::string& v, Options& o, std::string& error) {
  const size_t x = v.find('x');
  int w = 0, h = 0;
  // The missing-'x' test must come first, as the substr calls rely on a real position. Only the
  // first 'x' splits: "540x960x2" leaves "960x2" for the height, which parseInt refuses. Width and
  // height are stored only when both are good.
  if (x == std::string::npos || !parseInt(v.substr(0, x), 64, kMaxWindowSide, w) ||
      !parseInt(v.substr(x + 1), 64, kMaxWindowSide, h)) {
    error =
        fmt::format("--size expects WxH, each from 64 to {} pixels (for example 540x960), got '{}'",
                    kMaxWindowSide, v);
    return false;
  }
  o.width = w;
  // Tells Host::applySettings to leave the saved window size and place alone, even when the size
  // asked for equals the default.
  o.sizeGiven = true;
  o.height = h;
  return true;
}

bool setting(const std::string&, const std::string& v, Options& o, std::string& error) {
  game::Setting id{};
  float value = 0.0f;
  // parseOverride both splits and checks NAME=VALUE, and its message becomes the option's error.
  if (!game::Settings::parseOverride(v, &id, &value, &error)) return false;
  // Repeats are kept in command-line order, and Host hands them to the settings in that order.
  o.settings.emplace_back(id, value);
  return true;
}

bool pref(const std::string&, const std::string& v, Options& o, std::string& error) {
  const size_t eq = v.find('=');
  // The colon is looked for only after the '=', so a key may hold ':' and a value may hold both
  // signs. "a:b=string:x=y:z" has its '=' at 3 and the colon at 10, giving the key "a:b", the type
  // "string" and the value "x=y:z".
  const size_t colon = eq == std::string::npos ? eq : v.find(':', eq);
  if (eq == std::string::npos || eq == 0 || colon == std::string::npos) {
    error = "--pref expects KEY=TYPE:VALUE, got '" + v + "'";
    return false;
  }
  PrefOverride p;
  p.key = v.substr(0, eq);
  const std::string type = v.substr(eq + 1, colon - eq - 1);
  const std::string value = v.substr(colon + 1);
  // The type word decides which C++ type `p.value` is given, so int:1, float:1 and string:1 are
  // three different values.
  if (type == "int") {
    int n = 0;
    if (!parseInt(value, kIntMin, kIntMax, n)) {
      error = fmt::format("--pref {}: expected an int from {} to {}, got '{}'", p.key, kIntMin,
                          kIntMax, value);
      return false;
    }
    p.value = n;
  } else if (type == "float") {
    float f = 0;
    if (!parseFloat(value, f)) {
      error = fmt::format(
          "--pref {}: expected a finite float, 0 or of magnitude 1.2e-38 to 3.4e38, got '{}'",
          p.key, value);
      return false;
    }
    p.value = f;
  } else if (type == "string") {
    // Taken as it stands, so "name=string:" stores an empty string, while an empty int or float is
    // refused.
    p.value = value;
  } else {
    error = "--pref " + p.key + ": TYPE must be int, float or string, got '" + type + "'";
    return false;
  }
  // Host::applyPrefOverrides writes these in order and --level after them, so --level wins over a
  // --pref for the "level" key.
  o.prefs.push_back(std::move(p));
  return true;
}

// The --pref row drops the leading "N " with substr(2), so the text has to keep starting with
// those two characters.
std::string from(long long lo, long long hi) {
  return fmt::format("N from {} to {}", lo, hi);
}

// Every option, in the order --help lists them.
const std::vector<OptionSpec>& table() {
  using game::prefs::kLevel;
  // Built on the first call and kept for the rest of the run, so the returned reference stays
  // valid. In number rows the range shown and the limits enforced are separate arguments: change
  // both together, or --help will disagree with the check.
  static const std::vector<OptionSpec> kTable = {
      {"--help", nullptr, "this text (also -h)", "", on<&Options::help>},
      {"--version", nullptr, "print the version and the versions of the libraries, then exit", "",
       on<&Options::version>},
      {"--headless", nullptr, "no window, no sound: run the game on the headless backends", "",
       on<&Options::headless>},
      {"--frames", "N", "run N frames, then exit (with --headless, or in a window)",
       from(0, kIntMax), wholeNumber<0, kIntMax, int, &Options::frames>},
      {"--screenshot", "PATH", "write a PNG of the last frame (needs a window; works under Xvfb)",
       "", path<&Options::screenshotPath>},
      {"--input-script", "PATH",
       "drive the pointer and keys from a script file instead of the user", "",
       path<&Options::inputScriptPath>},
      {"--data-dir", "DIR", "keep saved progress in DIR instead of the user's data directory", "",
       path<&Options::dataDir>},
      {"--seed", "N", "seed the random generator", from(kIntMin, kIntMax),
       wholeNumber<kIntMin, kIntMax, std::optional<int>, &Options::seed>},
      {"--pref", "KEY=TYPE:VALUE",
       "set a preference key before start-up (TYPE: int, float, string);\nrepeatable",
       fmt::format(
           "VALUE: an int {}, a finite float (0 or of\nmagnitude 1.2e-38 to 3.4e38) or any string",
           from(kIntMin, kIntMax).substr(2)),
       pref},
      {"--level", "N", "start at level N (sets the \"level\" preference)",
       from(kLevel.min, kLevel.max),
       wholeNumber<kLevel.min, kLevel.max, std::optional<int>, &Options::level>},
      {"--clock", "YYYY-MM-DDTHH:MM:SS",
       "run as if the local clock showed that moment at start-up (it\nruns on from there): the "
       "daily bonus across days",
       fmt::format("the year from {} to {}", kClockFirstYear, kClockLastYear), clockAt},
      {"--report", "PATH", "at exit, write a JSON report: preferences, log lines, game state", "",
       path<&Options::reportPath>},
      {"--export-reel", "PATH",
       "at exit, write the last fling as a break reel, an animated WebP\n(drawn offscreen: "
       "works with --headless, no display needed)",
       "", path<&Options::exportReelPath>},
      {"--bot", "N", "let the bot play until N normal levels are won (headless unless\n--windowed)",
       from(0, kIntMax), wholeNumber<0, kIntMax, int, &Options::botLevels>},
      {"--windowed", nullptr, "show the bot's game in a window", "", on<&Options::botWindowed>},
      {"--bot-ads", nullptr, "the bot takes the rewarded-ad offers and watches each ad to the end",
       "", on<&Options::botAds>},
      {"--bot-powers", nullptr,
       "the bot takes an attack power on every level that offers one\n(watching the rewarded ad "
       "it costs from level 7)",
       "", on<&Options::botPowers>},
      {"--bot-weapons", nullptr,
       "the bot buys a weapon when its coins allow (a gun, a melee weapon, a\nthrown one and "
       "the flame thrower in turn) and uses it between flings",
       "", on<&Options::botWeapons>},
      {"--bot-fling-cap", "N",
       "the bot gives up (exit status 3) when one level, its tries together,\nhas taken N "
       "flings without a win",
       from(1, kIntMax), wholeNumber<1, kIntMax, int, &Options::botFlingCap>},
      {"--size", "WxH", "window size in pixels (default 540x960)",
       fmt::format("W and H each from 64 to {}", kMaxWindowSide), windowSize},
      {"--fps", "N",
       "frames per second: pace the window at N (a 120 Hz screen) instead of\nthe game's rate, "
       "and step runs with a frame budget by 1/N s",
       from(kMinFrameRate, kMaxFrameRate),
       wholeNumber<kMinFrameRate, kMaxFrameRate, std::optional<int>, &Options::frameRate>},
      {"--mute", nullptr,
       "no sound: the sound device is not opened (the saved sound\nsettings are left as they are)",
       "", on<&Options::mute>},
      {"--setting", "NAME=VALUE",
       "a player setting for this run only, not saved (sound, music,\nvolume, haptics, blood, "
       "reduceFlashing, reduceShaking,\nslowMotion, batterySaver, fullscreen, windowWidth,\n"
       "windowHeight, windowX, windowY); repeatable",
       "VALUE: on or off for a switch, 0 to 1 for volume, whole pixels for\nthe window's sides and "
       "its corner's place",
       setting},
      {"--consent", "STATUS", "answer the tracking-consent prompt once the game runs:",
       "STATUS: not-determined, restricted, denied, authorised (or 0 to 3)", consent},
      {"--dev", nullptr,
       "developer mode: the DEV button and F1 open the developer panel;\nkeys N (next level), L "
       "(complete it), C (erase saved progress),\nS (x-ray shot), Space (restyle the room)",
       "", on<&Options::dev>},
  };
  return kTable;
}

// Its length is the column where help text starts: usage pads short heads to it, and later lines
// are indented by the whole string.
constexpr std::string_view kColumn = "                         ";

// Appends `text`, every line after the first indented to the help column.
void indented(std::string& out, std::string_view text) {
  // Each pass copies one line and ends it with a newline; the first is not indented because the
  // caller has already reached the column. Empty text still gives one newline.
  for (size_t start = 0;;) {
    const size_t end = text.find('\n', start);
    out += text.substr(start, end == std::string_view::npos ? end : end - start);
    out += '\n';
    if (end == std::string_view::npos) break;
    out += kColumn;
    start = end + 1;
  }
}

}  // namespace

std::string usage() {
  std::string out =
      "bonecrux: fling the ragdoll, break its bones.\n\nUsage: bonecrux [options]\n\n";
  for (const OptionSpec& spec : table()) {
    std::string head = std::string("  ") + spec.flag;
    if (spec.value) head += std::string(" ") + spec.value;
    // The + 1 keeps at least one space between the option and its help; a longer head gets a line
    // of its own. It also keeps the subtraction in the other branch from going below zero, which
    // would wrap in size_t.
    if (head.size() + 1 > kColumn.size())
      out += head + "\n" + std::string(kColumn);
    else
      out += head + std::string(kColumn.size() - head.size(), ' ');
    indented(out, spec.help);
    if (!spec.range.empty()) {
      // indented ended the help with a newline, so the range starts at the left edge and needs the
      // column first.
      out += kColumn;
      indented(out, spec.range);
    }
  }
  // The text is a format string: a literal brace added to it must be doubled, and the four {} are
  // filled in order from ScriptedInput's own limits. The shift by 20 turns bytes into whole MiB.
  // The exit statuses are written by hand and have to match what main returns.
  return out + fmt::format(R"(
Input scripts (--input-script PATH): one command per line; '#' starts a comment, blank
lines are skipped, words are separated by spaces or tabs. Coordinates are pixels of the
drawn picture from its top-left corner, decimals allowed (a window draws at --size,
540x960 by default; a headless run at twice that, 1080x1920); frames count from 0.
  FRAME down X Y                 the pointer goes down at (X, Y)
  FRAME move X Y                 the pointer moves to (X, Y)
  FRAME up X Y                   the pointer goes up at (X, Y)
  FIRST-LAST drag X0 Y0 X1 Y1    one move per frame FIRST..LAST, from (X0, Y0) to (X1, Y1)
  FRAME key NAME                 a key goes down on FRAME and up on FRAME + 1
  FRAME keydown NAME             a key goes down
  FRAME keyup NAME               a key goes up
  FRAME quit                     ends the run
Key names: A-Z, 0-9, Space, Escape, Enter, Tab, Backspace, Left, Right, Up, Down, F1,
F2, F3, F12. Frames run from 0 to {}, in any order; a drag spans at most {}
frames; a script holds at most {} events in at most {} MiB. For example, the
start tap and a fling up and to the right:
  10 down 540 1590
  11 up 540 1590
  40 down 540 1400
  41-50 drag 540 1400 1000 700
  51 up 1000 700

Exit status: 0 done, 1 the game could not run (no window, a write failed), 2 a bad
command line (an option, its value, an input script or a path it may not write), 3 the
bot did not win its levels.
)",
                           eng::ScriptedInput::kMaxFrame, eng::ScriptedInput::kMaxDragFrames,
                           eng::ScriptedInput::kMaxEvents, eng::ScriptedInput::kMaxBytes >> 20);
}

// `args` must not include the program's name. An empty `error` in the result means success; after
// an error the options may be only partly filled.
ParseResult parseOptions(const std::vector<std::string>& args) {
  ParseResult r;
  Options& o = r.options;
  const std::vector<OptionSpec>& specs = table();
  for (size_t i = 0; i < args.size() && r.error.empty(); ++i) {
    const std::string& a = args[i];
    // The row's function sees the long name, while the messages below quote what the user typed.
    const std::string flag = a == "-h" ? "--help" : a;
    // Only a whole match counts, so "--frames=10" is an unknown option; the value has to be the
    // next argument.
    auto spec = std::find_if(specs.begin(), specs.end(),
                             [&](const OptionSpec& s) { return flag == s.flag; });
    if (spec == specs.end()) {
      r.error = "unknown option '" + a + "' (see --help)";
      break;
    }
    std::string value;
    if (spec->value) {
      if (i + 1 >= args.size()) {
        r.error = a + " needs a value";
        break;
      }
      // Moving `i` on keeps the value from being read as an option itself. It is taken even when
      // it starts with a dash, which lets --seed -5 work.
      value = args[++i];
    }
    spec->apply(flag, value, o, r.error);
  }
  // Checked after the loop because the options may come in any order. Negative frames mean no
  // budget; --frames 0 passes, and Host::run then runs no frame at all.
  if (r.error.empty() && o.headless && o.frames < 0 && o.botLevels == 0)
    r.error = "--headless needs --frames N (or --bot N), or it would never end";
  // A headless Host opens no window and creates no GL renderer, so there would be no picture to
  // read back.
  if (r.error.empty() && !o.screenshotPath.empty() && o.headless)
    r.error =
        "--screenshot needs a window: drop --headless (use Xvfb or SDL_VIDEODRIVER=offscreen)";
  return r;
}

}  // namespace app
