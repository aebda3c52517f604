/*
 * Turns the argument list into an Options value or a single error message. parseOptions walks the
 * arguments once from left to right, and the number helpers write their result only when the whole
 * text is valid. The first error ends the walk, while rules that join several options wait until
 * after it, so the order of the flags does not matter to them. Options read before an error stay
 * filled in, so a caller has to test the error first. Nothing takes effect here: the values are
 * only stored for the host and the bot.
 */
#include "app/options.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include <fmt/format.h>

#include "game/settings/Settings.h"

namespace app {

namespace {

// Whole numbers are read as 64 bits and then held to the option's range, so a value
// past 32 bits is refused instead of wrapping.
bool parseInt(const std::string& s, long long lo, long long hi, int& out) {
  long long n = 0;
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), end, n);
  // from_chars skips no spaces and takes no plus sign, so " 5" and "+5" fail here. The test of p
  // refuses trailing text such as "12x", and a number too big for 64 bits arrives as an error in
  // ec.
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
  // strtof leaves errno alone when it succeeds, so an ERANGE left by an earlier call would make a
  // good value look out of range.
  errno = 0;
  const float f = std::strtof(s.c_str(), &end);
  // The three tests catch different input: "1.5x" stops before the end, "1e50" sets ERANGE, and
  // "inf" or "nan" parse without any error and are stopped only by isfinite.
  if (end != s.c_str() + s.size() || errno == ERANGE || !std::isfinite(f)) return false;
  out = f;
  return true;
}

// Held as long long so that they can be passed as parseInt bounds and compared with the 64-bit
// number before it is narrowed.
constexpr long long kIntMin = std::numeric_limits<int>::min();
constexpr long long kIntMax = std::numeric_limits<int>::max();
// Larger than any display or GL framebuffer; the headless renderer doubles it.
constexpr int kMaxWindowSide = 16384;

}  // namespace

// The raw string prints with its line breaks and indentation as typed. Nothing ties it to
// parseOptions, so an option added or changed there has to be edited here as well.
std::string usage() {
  return R"(bonecrux: fling the ragdoll, break its bones.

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
  --mute                 no sound
  --setting NAME=VALUE   a player setting for this run only, not saved (sound, music,
                         volume, haptics, blood, reduceFlashing, reduceShaking,
                         slowMotion, batterySaver, fullscreen, windowWidth,
                         windowHeight); repeatable
  --consent STATUS       answer the tracking-consent prompt once the game runs:
                         not-determined, restricted, denied, authorised (or 0 to 3)
  --dev                  developer mode: the DEV button and F1 open the developer panel;
                         keys N (next level), L (complete it), C (erase saved progress),
                         S (x-ray shot), Space (restyle the room)
)";
}

// When an option is repeated, the last valid value replaces the earlier one, except for --pref and
// --setting, which add to their lists in command-line order.
ParseResult parseOptions(const std::vector<std::string>& args) {
  ParseResult r;
  Options& o = r.options;
  // Fetches the value after a flag, or sets the error and returns null. The next argument is taken
  // whatever it looks like: "--report --mute" makes "--mute" the report path and does not mute.
  auto need = [&](size_t& i, const std::string& flag) -> const std::string* {
    if (i + 1 >= args.size()) {
      r.error = flag + " needs a value";
      return nullptr;
    }
    // Moves the loop's own index onto the value, so the loop's next step lands on the following
    // option.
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
      // The settings code checks both name and value and is handed r.error for its message, so the
      // rules for settings stay in one place.
      if (!game::Settings::parseOverride(*v, &id, &value, &r.error)) break;
      o.settings.emplace_back(id, value);
    } else if (a == "--frames" || a == "--seed" || a == "--bot" || a == "--level") {
      const std::string* v = need(i, a);
      if (!v) break;
      // A seed may be negative, levels count from 1, and the other two start at 0. The -1 that
      // means "no frame budget" therefore cannot be typed; it is only the default.
      const long long lo = a == "--seed" ? kIntMin : a == "--level" ? 1 : 0;
      int n = 0;
      if (!parseInt(*v, lo, kIntMax, n)) {
        r.error = wholeNumberExpected(a, lo, kIntMax, *v);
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
      // An empty string in Options means the path was not given, so an empty argument would
      // otherwise be ignored without a word.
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
      // The length test comes first, so index 10 is known to exist. The T is swapped for a space
      // before parsing, and text of the wrong shape leaves t empty and falls into the same error
      // as a failed parse.
      if (v->size() == 19 && (*v)[10] == 'T') {
        std::string spaced = *v;
        spaced[10] = ' ';
        t = eng::LocalDateTime::parse(spaced);
      }
      if (!t) {
        r.error =
            "--clock expects a local date-time YYYY-MM-DDTHH:MM:SS (for example "
            "2026-03-01T09:30:00), got '" +
            *v + "'";
        break;
      }
      o.clock = t;
    } else if (a == "--consent") {
      const std::string* v = need(i, a);
      if (!v) break;
      static const char* const kNames[] = {"not-determined", "restricted", "denied", "authorised"};
      // The index in kNames is the number stored, so the order of the names has to match the
      // numbering of Options::consent: "denied" and "2" both give 2.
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
      // Splits at the first x: "540x960" gives "540" and "960". In "540x960x2" the second half is
      // "960x2", which parseInt refuses.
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
      // Tells the host not to replace this size with the window size held in the player's
      // settings.
      o.sizeGiven = true;
      o.height = h;
    } else if (a == "--pref") {
      const std::string* v = need(i, a);
      if (!v) break;
      const size_t eq = v->find('=');
      // The colon is looked for only after the equals sign, so a key may contain colons:
      // "a:b=int:3" has the key "a:b". Later colons and equals signs belong to the value.
      const size_t colon = eq == std::string::npos ? eq : v->find(':', eq);
      if (eq == std::string::npos || eq == 0 || colon == std::string::npos) {
        r.error = "--pref expects KEY=TYPE:VALUE, got '" + *v + "'";
        break;
      }
      PrefOverride p;
      p.key = v->substr(0, eq);
      // For "level=int:7" eq is 5 and colon is 9, so the type is the 3 characters from index 6 and
      // the value starts at index 10.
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
        // Strings are kept as given, and an empty one is accepted.
        p.value = value;
      } else {
        r.error = "--pref " + p.key + ": TYPE must be int, float or string, got '" + type + "'";
      }
      // The failed branches above do not break; they leave the error set, which skips this push
      // and then ends the loop.
      if (r.error.empty()) o.prefs.push_back(std::move(p));
    } else {
      r.error = "unknown option '" + a + "' (see --help)";
    }
  }
  // Without a window there is no close button to end the run, so either a frame budget or a bot
  // target has to. "--bot 0" counts as no bot and does not satisfy this.
  if (r.error.empty() && o.headless && o.frames < 0 && o.botLevels == 0)
    r.error = "--headless needs --frames N (or --bot N), or it would never end";
  if (r.error.empty() && !o.screenshotPath.empty() && o.headless)
    r.error =
        "--screenshot needs a window: drop --headless (use Xvfb or SDL_VIDEODRIVER=offscreen)";
  return r;
}

}  // namespace app
