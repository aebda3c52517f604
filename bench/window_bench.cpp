// Frame times in a real window, set beside a bare clear-and-swap loop in an identical
// window and context on the same machine in the same run, so the ratio says what the
// game costs over what the driver and the display cost anyway.
//
//   xvfb-run -s "-screen 0 1280x1024x24" build/bench/window_bench [--level N] ...
//
// The game part is the real executable's host with the bot playing (flings, breaks,
// the x-ray view, loose pieces), so the room measured is what a player sees. The
// same run on the headless backends follows: what is left over is the drawing.
#include <epoxy/gl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/host.h"
#include "app/options.h"
#include "engine/input/sdl_window.h"
#include "engine/platform/log.h"
#include "game/bot/bot.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Stats {
  double p50 = 0, p99 = 0, mean = 0, fps = 0, cpu = 0;
};

// Frame times of a run, ms, and the CPU time all its threads took per frame.
struct Run {
  std::vector<double> ms;
  double cpuMsPerFrame = 0;
};

Stats stats(const Run& run) {
  Stats s;
  std::vector<double> ms = run.ms;
  s.cpu = run.cpuMsPerFrame;
  if (ms.empty()) return s;
  std::sort(ms.begin(), ms.end());
  auto at = [&](double q) {
    const auto i = static_cast<size_t>(q * static_cast<double>(ms.size() - 1) + 0.5);
    return ms[std::min(i, ms.size() - 1)];
  };
  s.p50 = at(0.50);
  s.p99 = at(0.99);
  double sum = 0;
  for (double v : ms) sum += v;
  s.mean = sum / static_cast<double>(ms.size());
  s.fps = s.mean > 0 ? 1000.0 / s.mean : 0;
  return s;
}

double msSince(Clock::time_point& last) {
  const Clock::time_point now = Clock::now();
  const double ms = std::chrono::duration<double, std::milli>(now - last).count();
  last = now;
  return ms;
}

// CPU seconds this process has used, all threads (the rasteriser's included).
double cpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

// Peak resident memory of this process so far, MiB (0 when unreadable).
double peakRssMiB() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
  return 0;
}

struct Args {
  int level = 11;
  int warmup = 120;
  int frames = 600;
  int width = 540, height = 960;
  int seed = 7;
};

bool parse(int argc, char** argv, Args& a) {
  for (int i = 1; i < argc; ++i) {
    const std::string k = argv[i];
    if (k == "--help" || i + 1 >= argc) return false;
    const char* v = argv[++i];
    if (k == "--level") {
      a.level = std::atoi(v);
    } else if (k == "--warmup") {
      a.warmup = std::atoi(v);
    } else if (k == "--frames") {
      a.frames = std::atoi(v);
    } else if (k == "--seed") {
      a.seed = std::atoi(v);
    } else if (k == "--size") {
      if (std::sscanf(v, "%dx%d", &a.width, &a.height) != 2) return false;
    } else {
      return false;
    }
  }
  return a.level >= 1 && a.frames > 0 && a.warmup >= 0 && a.width > 0 && a.height > 0;
}

// The anchor: clear colour and depth, swap, nothing else.
Run bareLoop(const Args& a, int* samples) {
  eng::WindowOptions wo;
  wo.title = "bare";
  wo.width = a.width;
  wo.height = a.height;
  wo.vsync = false;
  std::string error;
  auto window = eng::SdlWindow::open(wo, &error);
  if (!window) {
    std::fprintf(stderr, "window_bench: cannot open a window: %s\n", error.c_str());
    return {};
  }
  *samples = window->samples();
  Run run;
  double cpu0 = 0;
  Clock::time_point last = Clock::now();
  for (int f = 0; f < a.warmup + a.frames; ++f) {
    if (f == a.warmup) cpu0 = cpuSeconds();
    glClearColor(0.2f, 0.3f, 0.4f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    window->swap();
    const double t = msSince(last);
    if (f >= a.warmup) run.ms.push_back(t);
  }
  run.cpuMsPerFrame = (cpuSeconds() - cpu0) * 1000.0 / a.frames;
  return run;
}

Run gameLoop(const Args& a, const std::filesystem::path& dataDir, bool windowed) {
  app::Options o;
  o.frames = a.warmup + a.frames;
  o.level = a.level;
  o.seed = a.seed;
  o.mute = true;
  o.width = a.width;
  o.height = a.height;
  o.dataDir = dataDir.string();
  o.botLevels = 1000;  // plays on for the whole run
  o.botWindowed = windowed;
  o.headless = !windowed;
  eng::Log::get().setEcho(false);
  std::FILE* quiet = std::fopen("/dev/null", "w");
  auto player = std::make_unique<bot::Bot>(o.botLevels, quiet ? quiet : stdout);
  Run run;
  double cpu0 = 0;
  int frame = 0;
  Clock::time_point last;
  app::GameHooks hooks;
  // The time from one frame's start to the next one's covers input, the game, the
  // render and the swap: what the player waits for.
  hooks.beforeFrame = [&](eng::World& w) {
    const double t = msSince(last);
    if (frame == a.warmup) cpu0 = cpuSeconds();
    if (frame > a.warmup) run.ms.push_back(t);
    ++frame;
    return player->tick(w);
  };
  {
    app::Host host(o, std::move(hooks));
    if (!host.init()) return {};
    last = Clock::now();
    host.run();
    // The last frame ends without another beforeFrame: end the CPU count here.
    run.cpuMsPerFrame = (cpuSeconds() - cpu0) * 1000.0 / a.frames;
  }
  if (quiet) std::fclose(quiet);
  return run;
}

void row(const char* name, const Stats& s, const Stats& anchor) {
  std::printf("%-22s %8.2f %8.2f %8.2f %7.1f %9.1fx %8.2f\n", name, s.p50, s.p99, s.mean, s.fps,
              anchor.p50 > 0 ? s.p50 / anchor.p50 : 0.0, s.cpu);
}

}  // namespace

int main(int argc, char** argv) {
  Args a;
  if (!parse(argc, argv, a)) {
    std::fprintf(stderr,
                 "usage: window_bench [--level N] [--frames N] [--warmup N] [--seed N] "
                 "[--size WxH]\n"
                 "Runs a bare clear-and-swap loop, then the game (the bot playing from level "
                 "N, default 11), in a window of the same size; prints frame times side by "
                 "side.\n");
    return 2;
  }
  const std::filesystem::path dataDir =
      std::filesystem::temp_directory_path() / ("window_bench-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dataDir);

  int samples = 0;
  const Run bare = bareLoop(a, &samples);
  if (bare.ms.empty()) return 1;
  const Run game = gameLoop(a, dataDir, true);
  const double rss = peakRssMiB();
  std::filesystem::remove_all(dataDir);
  const Run headless = gameLoop(a, dataDir, false);
  std::filesystem::remove_all(dataDir);
  if (game.ms.empty() || headless.ms.empty()) return 1;

  const Stats b = stats(bare), g = stats(game);
  std::printf("window %dx%d, %d MSAA samples, %d frames after %d warm-up, level %d\n", a.width,
              a.height, samples, a.frames, a.warmup, a.level);
  std::printf("%-22s %8s %8s %8s %7s %10s %8s\n", "", "p50 ms", "p99 ms", "mean ms", "fps",
              "p50/bare", "cpu ms");
  row("bare clear+swap", b, b);
  row("game in the window", g, b);
  row("same game, headless", stats(headless), b);
  std::printf("peak RSS with the window %.1f MiB\n", rss);
  return 0;
}
