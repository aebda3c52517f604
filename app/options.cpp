#include "app/options.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include <fmt/format.h>

#include "engine/input/scripted_input.h"
#include "game/services/saved_progress.h"
#include "game/settings/Settings.h"

namespace app {

namespace {

// Whole numbers are read as 64 bits and then held to the option's range, so a value
// past 32 bits is refused instead of wrapping.
bool parseInt(const std::string& s, long long lo, long long hi, int& out) {
  long long n = 0;
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), end, n);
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
  if (s.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const float f = std::strtof(s.c_str(), &end);
  if (end != s.c_str() + s.size() || errno == ERANGE || !std::isfinite(f)) return false;
  out = f;
  return true;
}

constexpr long long kIntMin = std::numeric_limits<int>::min();
constexpr long long kIntMax = std::numeric_limits<int>::max();
constexpr int kClockFirstYear = 1970;
constexpr int kClockLastYear = 9999;
// Larger than any display or GL framebuffer; the headless renderer doubles it.
constexpr int kMaxWindowSide = 16384;

}  // namespace

std::string usage() {
  return fmt::format(R"(bonecrux: fling the ragdoll, break its bones.

Usage: bonecrux [options]

  --help                 this text
  --headless             no window, no sound: run the game on the headless backends
  --frames N             run N frames, then exit (with --headless, or in a window)
  --screenshot PATH      write a PNG of the last frame (needs a window; works under Xvfb)
  --input-script PATH    drive the pointer and keys from a script file instead of the user
  --data-dir DIR         keep saved progress in DIR instead of the user's data directory
  --seed N               seed the random generator
  --pref KEY=TYPE:VALUE  set a preference key before start-up (TYPE: int, float, string);
                         repeatable
  --level N              start at level N (sets the "level" preference)
  --clock YYYY-MM-DDTHH:MM:SS
                         run as if the local clock showed that moment at start-up (it
                         runs on from there): the daily bonus across days
  --report PATH          at exit, write a JSON report: preferences, log lines, game state
  --bot N                let the bot play until N normal levels are won (headless unless
                         --windowed)
  --windowed             show the bot's game in a window
  --bot-ads              the bot takes the rewarded-ad offers and watches each ad to the end
  --bot-powers           the bot takes an attack power on every level that offers one
                         (watching the rewarded ad it costs from level 7)
  --bot-weapons          the bot buys a weapon when its coins allow (a gun, a melee weapon and
                         a thrown one in turn) and uses it between flings
  --size WxH             window size in pixels (default 540x960)
  --mute                 no sound: the sound device is not opened (the saved sound
                         settings are left as they are)
  --setting NAME=VALUE   a player setting for this run only, not saved (sound, music,
                         volume, haptics, blood, reduceFlashing, reduceShaking,
                         slowMotion, batterySaver, fullscreen, windowWidth,
                         windowHeight); repeatable
  --consent STATUS       answer the tracking-consent prompt once the game runs:
                         not-determined, restricted, denied, authorised (or 0 to 3)
  --dev                  developer mode: the DEV button and F1 open the developer panel;
                         keys N (next level), L (complete it), C (erase saved progress),
                         S (x-ray shot), Space (restyle the room)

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

ParseResult parseOptions(const std::vector<std::string>& args) {
  ParseResult r;
  Options& o = r.options;
  auto need = [&](size_t& i, const std::string& flag) -> const std::string* {
    if (i + 1 >= args.size()) {
      r.error = flag + " needs a value";
      return nullptr;
    }
    return &args[++i];
  };
  for (size_t i = 0; i < args.size() && r.error.empty(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--headless") {
      o.headless = true;
    } else if (a == "--windowed") {
      o.botWindowed = true;
    } else if (a == "--bot-ads") {
      o.botAds = true;
    } else if (a == "--bot-powers") {
      o.botPowers = true;
    } else if (a == "--bot-weapons") {
      o.botWeapons = true;
    } else if (a == "--mute") {
      o.mute = true;
    } else if (a == "--dev") {
      o.dev = true;
    } else if (a == "--setting") {
      const std::string* v = need(i, a);
      if (!v) break;
      game::Setting id{};
      float value = 0.0f;
      if (!game::Settings::parseOverride(*v, &id, &value, &r.error)) break;
      o.settings.emplace_back(id, value);
    } else if (a == "--frames" || a == "--seed" || a == "--bot" || a == "--level") {
      const std::string* v = need(i, a);
      if (!v) break;
      // A level is held to what the game reads back, so the stored number is the one played.
      const long long lo = a == "--seed" ? kIntMin : a == "--level" ? game::prefs::kLevel.min : 0;
      const long long hi = a == "--level" ? game::prefs::kLevel.max : kIntMax;
      int n = 0;
      if (!parseInt(*v, lo, hi, n)) {
        r.error = wholeNumberExpected(a, lo, hi, *v);
        break;
      }
      if (a == "--frames") o.frames = n;
      if (a == "--seed") o.seed = n;
      if (a == "--bot") o.botLevels = n;
      if (a == "--level") o.level = n;
    } else if (a == "--screenshot" || a == "--input-script" || a == "--data-dir" ||
               a == "--report") {
      const std::string* v = need(i, a);
      if (!v) break;
      if (v->empty()) {
        r.error = a + " expects a path";
        break;
      }
      if (a == "--screenshot") o.screenshotPath = *v;
      if (a == "--input-script") o.inputScriptPath = *v;
      if (a == "--data-dir") o.dataDir = *v;
      if (a == "--report") o.reportPath = *v;
    } else if (a == "--clock") {
      const std::string* v = need(i, a);
      if (!v) break;
      std::optional<eng::LocalDateTime> t;
      if (v->size() == 19 && (*v)[10] == 'T') {
        std::string spaced = *v;
        spaced[10] = ' ';
        t = eng::LocalDateTime::parse(spaced);
      }
      // Only years the game can store and read back: the daily bonus writes a moment a
      // day before the clock's, and a year 1 clock would store a year 0 it then refuses.
      if (!t || t->year < kClockFirstYear || t->year > kClockLastYear) {
        r.error = fmt::format(
            "--clock expects a local date-time YYYY-MM-DDTHH:MM:SS from year {} to {} (for "
            "example 2026-03-01T09:30:00), got '{}'",
            kClockFirstYear, kClockLastYear, *v);
        break;
      }
      o.clock = t;
    } else if (a == "--consent") {
      const std::string* v = need(i, a);
      if (!v) break;
      static const char* const kNames[] = {"not-determined", "restricted", "denied", "authorised"};
      for (int s = 0; s < 4; ++s)
        if (*v == kNames[s] || *v == std::to_string(s)) o.consent = s;
      if (!o.consent) {
        r.error = fmt::format(
            "--consent expects not-determined, restricted, denied, authorised or 0 to 3, got '{}'",
            *v);
        break;
      }
    } else if (a == "--size") {
      const std::string* v = need(i, a);
      if (!v) break;
      const size_t x = v->find('x');
      int w = 0, h = 0;
      if (x == std::string::npos || !parseInt(v->substr(0, x), 64, kMaxWindowSide, w) ||
          !parseInt(v->substr(x + 1), 64, kMaxWindowSide, h)) {
        r.error = fmt::format(
            "--size expects WxH, each from 64 to {} pixels (for example 540x960), got '{}'",
            kMaxWindowSide, *v);
        break;
      }
      o.width = w;
      o.sizeGiven = true;
      o.height = h;
    } else if (a == "--pref") {
      const std::string* v = need(i, a);
      if (!v) break;
      const size_t eq = v->find('=');
      const size_t colon = eq == std::string::npos ? eq : v->find(':', eq);
      if (eq == std::string::npos || eq == 0 || colon == std::string::npos) {
        r.error = "--pref expects KEY=TYPE:VALUE, got '" + *v + "'";
        break;
      }
      PrefOverride p;
      p.key = v->substr(0, eq);
      const std::string type = v->substr(eq + 1, colon - eq - 1);
      const std::string value = v->substr(colon + 1);
      if (type == "int") {
        int n = 0;
        if (parseInt(value, kIntMin, kIntMax, n))
          p.value = n;
        else
          r.error = fmt::format("--pref {}: expected an int from {} to {}, got '{}'", p.key,
                                kIntMin, kIntMax, value);
      } else if (type == "float") {
        float f = 0;
        if (parseFloat(value, f))
          p.value = f;
        else
          r.error = fmt::format(
              "--pref {}: expected a finite float, 0 or of magnitude 1.2e-38 to 3.4e38, got "
              "'{}'",
              p.key, value);
      } else if (type == "string") {
        p.value = value;
      } else {
        r.error = "--pref " + p.key + ": TYPE must be int, float or string, got '" + type + "'";
      }
      if (r.error.empty()) o.prefs.push_back(std::move(p));
    } else {
      r.error = "unknown option '" + a + "' (see --help)";
    }
  }
  if (r.error.empty() && o.headless && o.frames < 0 && o.botLevels == 0)
    r.error = "--headless needs --frames N (or --bot N), or it would never end";
  if (r.error.empty() && !o.screenshotPath.empty() && o.headless)
    r.error =
        "--screenshot needs a window: drop --headless (use Xvfb or SDL_VIDEODRIVER=offscreen)";
  return r;
}

}  // namespace app
