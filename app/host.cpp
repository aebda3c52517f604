#include "app/host.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>

#include "app/content_location.h"
#include "app/version.h"
#include "engine/audio/sdl_mixer_audio.h"
#include "engine/content/library.h"
#include "engine/devtools/dev_overlay.h"
#include "engine/input/gamepad_haptics.h"
#include "engine/input/input.h"
#include "engine/input/scripted_input.h"
#include "engine/input/sdl_window.h"
#include "engine/platform/clock.h"
#include "engine/platform/data_directory.h"
#include "engine/platform/haptics.h"
#include "engine/platform/log.h"
#include "engine/platform/preference_store.h"
#include "engine/platform/random.h"
#include "engine/platform/sqlite_preference_store.h"
#include "engine/platform/url_opener.h"
#include "engine/render/camera.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/renderer.h"
#include "engine/sdk/analytics.h"
#include "engine/sdk/local_ads.h"
#include "engine/sdk/tracking_consent.h"
#include "engine/ui/ui_system.h"
#include "game/devtools/world_devtools.h"
#include "game/reel/break_reel.h"
#include "game/reel/reel_export.h"
#include "game/services/content_access.h"
#include "game/services/saved_progress.h"
#include "game/settings/Settings.h"
#include "game/world_builder.h"

namespace app {

namespace {

// Whether `path` names something inside `dir` (or `dir` itself), through links and
// relative parts such as "D/../D/progress.db"; neither needs to exist yet.
bool insideDirectory(const std::filesystem::path& path, const std::filesystem::path& dir) {
  std::error_code ec;
  const std::filesystem::path p =
      std::filesystem::weakly_canonical(std::filesystem::absolute(path, ec), ec);
  if (ec) return false;
  const std::filesystem::path d =
      std::filesystem::weakly_canonical(std::filesystem::absolute(dir, ec), ec);
  if (ec) return false;
  auto pi = p.begin();
  for (auto di = d.begin(); di != d.end(); ++di, ++pi) {
    if (di->empty()) continue;  // the trailing "" of a path ending in a separator
    if (pi == p.end() || *pi != *di) return false;
  }
  return true;
}

}  // namespace

Host::Host(Options options, GameHooks hooks)
    : options_(std::move(options)), hooks_(std::move(hooks)) {}

Host::~Host() {
  // Objects first (they release GL and audio resources), then the window.
  world_.reset();
  window_.reset();
}

bool Host::init() {
  const std::filesystem::path dataDir =
      eng::dataDirectory("bonecrux", options_.dataDir.empty() ? nullptr : options_.dataDir.c_str());
  // The report and the screenshot are written at exit, after the store has been used:
  // one aimed into the data directory would overwrite the saved progress or its journal.
  const std::pair<const char*, std::string> outputs[] = {
      {"--report", options_.reportPath},
      {"--screenshot", options_.screenshotPath},
      {"--export-reel", options_.exportReelPath}};
  for (const auto& [flag, path] : outputs) {
    if (path.empty() || !insideDirectory(path, dataDir)) continue;
    std::fprintf(stderr,
                 "bonecrux: %s %s lies in the data directory %s, which holds the saved "
                 "progress: write it elsewhere\n",
                 flag, path.c_str(), dataDir.string().c_str());
    badInput_ = true;
    return false;
  }
  // Read before anything is written, so a script that does not read changes nothing.
  std::unique_ptr<eng::ScriptedInput> script;
  if (!options_.inputScriptPath.empty()) {
    std::string error;
    script = eng::ScriptedInput::load(options_.inputScriptPath, &error);
    if (!script) {
      std::fprintf(stderr, "bonecrux: %s\n", error.c_str());
      badInput_ = true;
      return false;
    }
  }
  const bool windowed = !options_.headless && (options_.botLevels == 0 || options_.botWindowed);
  if (windowed) {
    eng::WindowOptions wo;
    wo.title = "Bonecrux";
    wo.width = options_.width;
    wo.height = options_.height;
    wo.hidden = !options_.screenshotPath.empty() && options_.frames >= 0;
    wo.vsync = options_.frames < 0;
    std::string error;
    window_ = eng::SdlWindow::open(wo, &error);
    if (!window_) {
      std::fprintf(stderr, "bonecrux: cannot open a window: %s\n", error.c_str());
      std::fprintf(stderr, "bonecrux: use --headless, Xvfb, or SDL_VIDEODRIVER=offscreen\n");
      return false;
    }
  }

  // The world the tests and the bot run too; only the backends are this machine's.
  game::WorldBackends backends;
  // Every log line also in a file, line by line as logged (the kill soak reads it).
  if (const char* file = std::getenv("BONECRUX_LOG_FILE"); file != nullptr && *file != '\0')
    if (!eng::Log::get().mirrorTo(file))
      std::fprintf(stderr, "bonecrux: cannot append the log to %s\n", file);
  // Another copy of the content (a test's, with a file broken on purpose).
  if (const char* root = std::getenv("BONECRUX_CONTENT"); root != nullptr && *root != '\0') {
    backends.contentRoot = root;
  } else {
    const ContentLocation where = locateContent();
    if (where.root.empty()) {
      std::string searched;
      for (const std::filesystem::path& p : where.searched) searched += "\n  " + p.string();
      std::fprintf(stderr, "bonecrux: the game's content was not found; looked in:%s\n",
                   searched.c_str());
      return false;
    }
    backends.contentRoot = where.root;
  }
  backends.prefs = std::make_unique<eng::SqlitePreferenceStore>(dataDir / "progress.db",
                                                                game::prefs::declaredKeys());
  // The overrides go in before the world reads the store, so the settings, the level and
  // everything else read at start-up see them in this run.
  applyPrefOverrides(*backends.prefs);
  // A desktop's motors are in its game controllers, when one is plugged in; a run
  // without a window feels nothing. The store page opens in the user's browser.
  if (window_)
    backends.haptics = std::make_unique<eng::GamepadHaptics>();
  else
    backends.haptics = std::make_unique<eng::NullHaptics>();
  if (options_.clock)
    backends.clock = std::make_unique<eng::SetClock>(*options_.clock);
  else
    backends.clock = std::make_unique<eng::SystemClock>();
  backends.urlOpener = std::make_unique<eng::DesktopUrlOpener>();
  backends.sdk.analytics = std::make_unique<eng::JsonLinesAnalytics>(dataDir / "analytics.jsonl");
  backends.sdk.consent = std::make_unique<eng::LocalTrackingConsent>(options_.consent);
  // A person playing in the window gets the ad events whenever the network raises them;
  // every other run (headless, a frame budget, the bot) repeats frame for frame.
  eng::LocalAdSettings adSettings;
  adSettings.settleEachFrame = !(windowed && options_.frames < 0 && options_.botLevels == 0);
  backends.sdk.ads = std::make_unique<eng::LocalAdNetwork>(adSettings);
  if (options_.seed) eng::Random::shared().seed(*options_.seed);

  if (script) {
    backends.input = std::move(script);
  } else if (window_) {
    auto source = window_->createInputSource();
    // The developer overlay sees window events first and keeps the ones aimed at it.
    backends.devtools = game::windowDevtools(window_.get(), source.get());
    backends.input = std::move(source);
  }

  if (window_ && !options_.mute) backends.audio = std::make_unique<eng::SdlMixerAudio>();
  if (window_) {
    auto gl = std::make_unique<eng::GlRenderer>();
    if (!gl->ok()) {
      std::fprintf(stderr, "bonecrux: the renderer could not start (shaders)\n");
      return false;
    }
    backends.renderer = std::move(gl);
    backends.drawableSize = eng::Vec2(window_->drawableSize());
  } else {
    backends.drawableSize = {static_cast<float>(options_.width * 2),
                             static_cast<float>(options_.height * 2)};
  }

  backends.developerMode = options_.dev;
  game::GameWorld built = game::buildWorld(std::move(backends));
  const bool installed = built.ok();
  content_ = std::move(built.content);
  world_ = std::move(built.world);
  prefs_ = world_->get<eng::PreferenceStore>();
  if (installed) applySettings();
  if (!installed) {
    std::fprintf(stderr,
                 "bonecrux: the game's scenes could not be installed (content errors "
                 "are in the log above; tools/content_check lists them all)\n");
    return false;
  }
  world_->loadSceneNow(built.firstScene);
  return true;
}

void Host::applyPrefOverrides(eng::PreferenceStore& prefs) const {
  // Every value was checked against its type when the command line was parsed.
  for (const PrefOverride& p : options_.prefs) prefs.write(p.key, p.value);
  if (options_.level) prefs.setInt("level", *options_.level);
}

void Host::applySettings() {
  game::Settings* settings = game::Settings::of(*world_);
  if (settings == nullptr) return;
  for (const auto& [id, value] : options_.settings) settings->override(id, value);
  // Only a window the player plays in follows the window settings: runs with a frame
  // budget (screenshots, tests) keep the size they asked for.
  if (!window_ || options_.frames >= 0) return;
  const int w = static_cast<int>(settings->value(game::Setting::WindowWidth));
  const int h = static_cast<int>(settings->value(game::Setting::WindowHeight));
  if (!options_.sizeGiven && w >= 64 && h >= 64) window_->setWindowSize(w, h);
  // Where the player left it, unless that is off every display now.
  const int x = static_cast<int>(settings->value(game::Setting::WindowX));
  const int y = static_cast<int>(settings->value(game::Setting::WindowY));
  if (!options_.sizeGiven && x > game::prefs::kWindowPlacedBySystem &&
      y > game::prefs::kWindowPlacedBySystem && !window_->setWindowPosition(x, y))
    eng::logLine("window: the place it was left at ({}, {}) is off every display now", x, y);
  eng::SdlWindow* window = window_.get();
  settings->setDisplay({[window](bool on) { window->setFullscreen(on); }});
  lastWindowSize_ = window_->windowSize();
  lastWindowPosition_ = window_->windowPosition();
}

void Host::rememberWindowPlace(bool settled) {
  game::Settings* settings = game::Settings::of(*world_);
  if (!window_ || options_.frames >= 0 || settings == nullptr) return;
  const glm::ivec2 at = window_->windowPosition();
  if (at != lastWindowPosition_) {
    lastWindowPosition_ = at;
    movedAtFrame_ = framesRun_;
    movePending_ = true;
  }
  // A drag moves the window every frame: its place is stored once it rests (or at exit).
  if (movePending_ && (settled || framesRun_ - movedAtFrame_ >= kWindowRestFrames)) {
    settings->windowMoved(at.x, at.y);
    movePending_ = false;
  }
}

void Host::frame() {
  eng::World& w = *world_;
  if (window_ && options_.frames < 0) {
    const glm::ivec2 size = window_->windowSize();
    if (size != lastWindowSize_) {
      lastWindowSize_ = size;
      if (auto* settings = game::Settings::of(w)) settings->windowResized(size.x, size.y);
    }
  }
  rememberWindowPlace(false);
  if (window_) {
    const glm::ivec2 size = window_->drawableSize();
    if (auto* r = w.get<eng::Renderer>()) r->setDrawableSize(size.x, size.y);
    if (auto* ui = w.get<eng::UiSystem>())
      ui->setScreenSize({static_cast<float>(size.x), static_cast<float>(size.y)});
  }
  float dt = options_.frameRate ? 1.0f / static_cast<float>(*options_.frameRate) : kHeadlessFrame;
  if (window_ && options_.frames < 0)
    dt = window_->pace(options_.frameRate.value_or(w.time().targetFrameRate));
  w.step(dt);
  ++framesRun_;
  if (!window_) return;
  if (auto* overlay = w.get<eng::DevOverlay>()) {
    overlay->beginFrame();
    overlay->endFrameAndDraw();
  }
  // The picture is read back before the swap, while the back buffer still holds it.
  if (framesRun_ == options_.frames && !options_.screenshotPath.empty()) takeScreenshot();
  window_->swap();
}

void Host::takeScreenshot() {
  auto* r = world_->get<eng::Renderer>();
  screenshotTaken_ = r && r->screenshot(options_.screenshotPath);
}

int Host::run() {
  eng::World& w = *world_;
  auto* input = w.get<eng::Input>();
  while (options_.frames < 0 || framesRun_ < options_.frames) {
    if (hooks_.beforeFrame && !hooks_.beforeFrame(w)) break;
    frame();
    if (input && input->quitRequested()) break;
  }
  rememberWindowPlace(true);
  int code = 0;
  if (!options_.screenshotPath.empty()) {
    // A run ended by the window (not by the frame budget) shoots its last frame now.
    if (framesRun_ != options_.frames) takeScreenshot();
    if (!screenshotTaken_) {
      std::fprintf(stderr, "bonecrux: could not write the screenshot %s\n",
                   options_.screenshotPath.c_str());
      code = 1;
    }
  }
  // A level skipped for its content is a broken install: the run says which file.
  if (auto* access = w.get<game::ContentAccess>()) {
    for (const game::UnplayableLevel& u : access->unplayable()) {
      std::fprintf(stderr, "bonecrux: level %d could not be played (skipped): %s\n", u.level,
                   u.why.c_str());
      code = 1;
    }
  }
  if (!options_.exportReelPath.empty() && !exportReel()) code = 1;
  std::string error;
  if (!options_.reportPath.empty() && !writeReport(options_.reportPath, &error)) {
    std::fprintf(stderr, "bonecrux: could not write the report %s: %s\n",
                 options_.reportPath.c_str(), error.c_str());
    code = 1;
  }
  return code;
}

bool Host::exportReel() {
  // The reel is drawn with GL: the window's context, or, in a run without one, a context
  // of our own on SDL's offscreen driver (an EGL pbuffer, Mesa's software rasteriser
  // when there is no GPU), so no display is needed. A driver the caller chose is kept.
  std::unique_ptr<eng::SdlWindow> offscreen;
  std::unique_ptr<eng::GlRenderer> ownRenderer;
  eng::Renderer* renderer = window_ ? world_->get<eng::Renderer>() : nullptr;
  const eng::Vec2 screen = eng::screenSize(*world_);
  if (!window_) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    eng::WindowOptions wo;
    wo.title = "Bonecrux reel";
    const glm::ivec2 size = game::BreakReel::pictureSize(screen);
    wo.width = size.x;
    wo.height = size.y;
    wo.hidden = true;
    wo.vsync = false;
    wo.resizable = false;
    std::string error;
    offscreen = eng::SdlWindow::open(wo, &error);
    if (!offscreen) {
      std::fprintf(stderr, "bonecrux: no GL context to draw the reel %s: %s\n",
                   options_.exportReelPath.c_str(), error.c_str());
      return false;
    }
    ownRenderer = std::make_unique<eng::GlRenderer>();
    if (!ownRenderer->ok()) {
      std::fprintf(stderr, "bonecrux: the renderer could not start (shaders)\n");
      return false;
    }
    const glm::ivec2 drawable = offscreen->drawableSize();
    ownRenderer->setDrawableSize(drawable.x, drawable.y);
    renderer = ownRenderer.get();
  }
  if (renderer == nullptr) return false;
  game::ReelResult result = game::exportLastFling(*world_, *renderer, options_.exportReelPath);
  // The renderer frees its GL objects while its context is still there.
  ownRenderer.reset();
  offscreen.reset();
  if (!result.ok()) {
    std::fprintf(stderr, "bonecrux: %s\n", result.error.c_str());
    return false;
  }
  eng::logLine("reel: wrote {} ({} frames, {} x {})", options_.exportReelPath, result.frames,
               result.width, result.height);
  return true;
}

nlohmann::json Host::report() const {
  nlohmann::json r;
  r["version"] = gameVersion();
  nlohmann::json libraries = nlohmann::json::object();
  for (const eng::LibraryVersion& v : libraryVersions()) libraries[v.name] = v.version;
  // The driver's, where there is a window: what a rendering bug depends on.
  if (window_) libraries["OpenGL"] = window_->glVersion();
  r["libraries"] = libraries;
  r["content"] = content_ ? content_->root().string() : std::string();
  r["frames"] = framesRun_;
  r["time"] = world_->time().time;
  r["scene"] = world_->activeSceneName();
  nlohmann::json prefs = nlohmann::json::object();
  for (const eng::PreferenceEntry& e : prefs_->entries()) {
    nlohmann::json v;
    v["type"] = std::string(eng::preferenceTypeName(e.type()));
    std::visit([&](const auto& x) { v["value"] = x; }, e.value);
    prefs[e.key] = v;
  }
  // Rows the game cannot read as their type, shown as found so a report shows all of them.
  for (const auto& [key, row] : prefs_->unfitEntries())
    prefs[key] = {{"type", std::string(eng::preferenceTypeName(row.type))}, {"unfit", row.found}};
  r["prefs"] = prefs;
  nlohmann::json log = nlohmann::json::array();
  for (const eng::LogLine& l : eng::Log::get().lines())
    log.push_back(l.warning ? "Warning: " + l.text : l.text);
  r["log"] = log;
  r["game"] = hooks_.report ? hooks_.report(*world_) : nlohmann::json::object();
  return r;
}

bool Host::writeReport(const std::string& path, std::string* error) const {
  // Keys, saved strings and log lines are whatever bytes were stored; bytes that are
  // not UTF-8 are written as U+FFFD so one bad key cannot stop every later report.
  const std::string text =
      report().dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    if (error) *error = std::strerror(errno);
    return false;
  }
  // The data may sit in the stdio buffer until fclose, so a full disk shows only there.
  const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  const int writeErrno = errno;
  const bool closed = std::fclose(f) == 0;
  if (written && closed) return true;
  if (error) *error = std::strerror(written ? errno : writeErrno);
  return false;
}

}  // namespace app
