// The player's settings on the real game: the panel and the pause, what each setting
// changes, and that a choice survives a restart, a kill and a bad stored value.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/audio/audio.h"
#include "engine/platform/sqlite_preference_store.h"
#include "engine/render/camera.h"
#include "engine/render/draw2d.h"
#include "engine/render/material.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "game/ragdoll/SkeletonBreakLogic.h"
#include "game/settings/SettingsPanel.h"
#include "tests/game/game_fixture.h"

namespace {

using game::Setting;
using game::Settings;

// A memory store that counts the writes to each key.
class CountingStore : public eng::MemoryPreferenceStore {
 public:
  // Counts the write before handing it on, so each call is counted, even one that stores the value
  // already there. The key is copied into a std::string because the map has to own its keys.
  void write(std::string_view key, eng::PreferenceValue value) override {
    ++(*writes)[std::string(key)];
    eng::MemoryPreferenceStore::write(key, std::move(value));
  }
  // Shared so that a test can keep hold of the counts after the store itself has been moved into
  // the world's backends.
  std::shared_ptr<std::map<std::string, int>> writes =
      std::make_shared<std::map<std::string, int>>();
};

// storeFile and countWrites choose the store for the next world that is built, so a test sets them
// before it calls makeWorld(). Changing them later does nothing to the world already running.
class SettingsTest : public GameFixture {
 protected:
  // With neither option set the fixture's own store stays in place. With both set the counting
  // store wins, because it is assigned last.
  void configure(game::WorldBackends& b) override {
    if (!storeFile.empty()) b.prefs = std::make_unique<eng::SqlitePreferenceStore>(storeFile);
    if (countWrites) {
      auto store = std::make_unique<CountingStore>();
      writes = store->writes;
      b.prefs = std::move(store);
    }
  }
  Settings& settings() { return *Settings::of(*world); }
  game::SettingsPanel& panel() { return *world->findObjectOfType<game::SettingsPanel>(true); }
  eng::Object& find(const std::string& path) {
    eng::Object* o = world->find(path);
    EXPECT_NE(o, nullptr) << path;
    return *o;
  }
  using GameFixture::tap;
  // The using line above keeps the base class's tap overloads visible. Without it this overload
  // would hide them, and the call with a screen point would not find its target.
  void tap(const std::string& path) { tap(screenCentre(find(path))); }
  /// A normal level with the run started through the start control.
  void play(int level) {
    // The level goes into the store before the game opens, so that the opening game finds it
    // there.
    prefs->setInt("level", level);
    openGame(30);
    tap(screenCentre(*gm()->welcomeScreen->object().find("StartButton")));
    // ASSERT_TRUE needs a function that returns void, and on failure it leaves only play(), not
    // the test that called it.
    ASSERT_TRUE(state().gameStarted);
    step(10);
  }
  eng::Collider& bone(int i) {
    return *player()
                ->configureJoints[static_cast<size_t>(i)]
                ->object()
                .getComponent<eng::Collider>();
  }
  // Calls the player's collision handler directly with a contact point a little off the bone's
  // centre, so a test gets its hit on a chosen bone without having to steer the physics there.
  void hit(int i) {
    eng::Collider& c = bone(i);
    player()->CollideBone(c, c.transform().position() + eng::Vec3(0.3f, 0.2f, -0.5f), "");
  }
  // The cast is unchecked and relies on the test world running with the SilentAudio backend.
  eng::SilentAudio& audio() { return static_cast<eng::SilentAudio&>(*world->get<eng::Audio>()); }

  std::filesystem::path storeFile;
  bool countWrites = false;
  // Null until a world has been built with countWrites set; each such world replaces it with a
  // fresh map.
  std::shared_ptr<std::map<std::string, int>> writes;
};

constexpr const char* kCard = "Canvas/SettingsPanel/Sheet/Card";

TEST_F(SettingsTest, TheGearOpensThePanelAndARowTapSwitchesAndStoresTheSetting) {
  openGame(30);
  tap("Canvas/WelcomeScreen/settingsButton");
  ASSERT_TRUE(panel().isOpen());
  EXPECT_FALSE(gm()->isUIClosed()) << "the panel blocks the fling";
  EXPECT_FALSE(world->time().paused) << "the gear does not pause";

  eng::Object& knob = find(std::string(kCard) + "/Row-reduceShaking/Switch/Knob");
  // The knob's place while off is read first, so the later check asks only that it moved right and
  // does not depend on the layout's exact numbers.
  const float off = knob.getComponent<eng::RectTransform>()->anchoredPosition().x;
  tap(std::string(kCard) + "/Row-reduceShaking");
  EXPECT_TRUE(settings().on(Setting::ReduceShaking));
  // The default of -1 tells a missing key apart from a stored 0 or 1.
  EXPECT_EQ(prefs->getInt("setting_reduceShaking", -1), 1);
  EXPECT_GT(knob.getComponent<eng::RectTransform>()->anchoredPosition().x, off);

  // The slider stores the volume and the mixer follows it.
  eng::Object& slider = find(std::string(kCard) + "/Row-volume/Slider");
  const eng::Rect r = slider.getComponent<eng::RectTransform>()->screenRect();
  // Two pixels inside the left edge at mid height: close enough to the end for a volume under 0.1,
  // yet still on the slider.
  tap(eng::Vec2(r.min.x + 2.0f, (r.min.y + r.max.y) * 0.5f));
  EXPECT_LT(settings().value(Setting::Volume), 0.1f);
  EXPECT_FLOAT_EQ(prefs->getFloat("setting_volume", -1.0f), settings().value(Setting::Volume));
  EXPECT_FLOAT_EQ(world->get<eng::Audio>()->masterVolume(), settings().value(Setting::Volume));

  tap(std::string(kCard) + "/Close");
  EXPECT_FALSE(panel().isOpen());
  EXPECT_TRUE(gm()->isUIClosed());
}

// A drag along the volume slider: the mixer follows every step, the store is written
// once, with where the drag ended, whether the finger lifts on the slider, off it, or
// the panel closes under it.
TEST_F(SettingsTest, TheVolumeSliderIsHeardAtOnceAndStoredOnceWhenTheDragEnds) {
  enum class End { OnTheSlider, OffTheSlider, PanelClosed };
  for (End end : {End::OnTheSlider, End::OffTheSlider, End::PanelClosed}) {
    SCOPED_TRACE(static_cast<int>(end));
    // Must come before makeWorld(), which is when configure() picks the store.
    countWrites = true;
    makeWorld();
    openGame(30);
    tap("Canvas/WelcomeScreen/settingsButton");
    ASSERT_TRUE(panel().isOpen());
    const eng::Rect r = find(std::string(kCard) + "/Row-volume/Slider")
                            .getComponent<eng::RectTransform>()
                            ->screenRect();
    const float y = (r.min.y + r.max.y) * 0.5f;
    // The drag ends at 70% of the slider's width. With edges at 100 and 600, for example, it runs
    // from x = 102 to x = 450, which should be heard as a volume near 0.7.
    const eng::Vec2 from(r.min.x + 2.0f, y), to(r.min.x + (r.max.x - r.min.x) * 0.7f, y);
    // Drops whatever was written while the game and the panel opened, so that only writes from the
    // drag are counted.
    writes->clear();
    const int64_t f = world->time().frameCount;
    // Input is scripted by frame number. With f = 100 the finger goes down in frame 101 and the
    // drag starts in 102; step(2) runs those two, and the loop below samples frames 103 to 132, by
    // which time the finger has reached its end.
    script->at(f + 1).down(from);
    script->at(f + 2).drag(from, to, 30);
    step(2);
    std::vector<float> heard;
    for (int i = 0; i < 30; ++i) {
      step();
      heard.push_back(world->get<eng::Audio>()->masterVolume());
    }
    EXPECT_LT(heard.front(), 0.1f);
    EXPECT_NEAR(heard.back(), 0.7f, 0.05f) << "the mixer follows the finger";
    // More than 20 different volumes in 30 samples shows a steady follow, not a few jumps.
    EXPECT_GT(std::set<float>(heard.begin(), heard.end()).size(), 20u);
    // count() looks without inserting, whereas operator[] would add an entry for the key.
    EXPECT_EQ(writes->count("setting_volume"), 0u) << "written while dragging";
    // The panel closes while the finger is still down. The lift that follows must not add a second
    // write, so the total checked below is still one.
    if (end == End::PanelClosed) {
      panel().Close();
      step(2);
    }
    const eng::Vec2 lift = end == End::OffTheSlider ? eng::Vec2(to.x, y + 300.0f) : to;
    script->at(world->time().frameCount + 1).up(lift);
    step(3);
    EXPECT_EQ((*writes)["setting_volume"], 1);
    // Compared with the last volume heard, not with 0.7, so the stored value has to be exactly
    // what the player was hearing.
    EXPECT_FLOAT_EQ(prefs->getFloat("setting_volume", -1.0f), heard.back());
    EXPECT_FLOAT_EQ(settings().value(Setting::Volume), heard.back());
  }
}

TEST_F(SettingsTest, PauseFreezesGameTimeAndTheFlingUntilResumed) {
  play(4);  // a timer level
  tap("Canvas/GamePlayScreen/pauseButton");
  ASSERT_TRUE(panel().isOpen());
  EXPECT_EQ(find(std::string(kCard) + "/Header/Title").getComponent<eng::Text>()->text, "PAUSED");
  // Time, level timer and spine position are all taken after the pause has set in, so any later
  // difference is movement during the pause.
  const double frozenAt = world->time().time;
  const float timer = gm()->timer;
  const eng::Vec3 spine = player()->spine->transform().position();

  // A full drag over the paused game flings nothing, and nothing moves.
  const int64_t f = world->time().frameCount;
  // The swipe takes 20 frames and the game is stepped for 120, which leaves time for a delayed
  // fling to show up.
  script->at(f + 1).swipe(eng::Vec2(540.0f, 1500.0f), eng::Vec2(100.0f, 600.0f), 20);
  step(120);
  EXPECT_DOUBLE_EQ(world->time().time, frozenAt);
  EXPECT_FLOAT_EQ(gm()->timer, timer);
  EXPECT_EQ(player()->dirForce, eng::Vec3(0.0f));
  EXPECT_LT(glm::distance(player()->spine->transform().position(), spine), 1e-4f);

  tap(std::string(kCard) + "/Close");  // "RESUME"
  EXPECT_FALSE(panel().isOpen());
  EXPECT_FALSE(world->time().paused);
  EXPECT_EQ(player()->dirForce, eng::Vec3(0.0f)) << "the closing tap is not a fling";
  step(60);
  // At 60 frames a second, 60 steps are one second. The accepted range of 1.00 to 1.10 leaves room
  // for the few frames the closing tap itself runs after the game has resumed.
  EXPECT_NEAR(world->time().time - frozenAt, 1.05, 0.05);
  EXPECT_NEAR(timer - gm()->timer, 1.05f, 0.05f) << "the clock runs on from where it stopped";
}

TEST_F(SettingsTest, SoundOffPlaysNoEffectAndHapticsOffNoPulse) {
  for (bool on : {true, false}) {
    SCOPED_TRACE(on);
    makeWorld();
    settings().set(Setting::Sound, on);
    settings().set(Setting::Haptics, on);
    play(2);
    // Cleared after the run has started, so that sounds from opening the level are not taken for
    // effects of the hit.
    audio().clearPlays();
    hit(8);
    step(5);
    const auto& plays = audio().plays();
    const long effects = std::count_if(plays.begin(), plays.end(), [](const auto& p) {
      // rfind with position 0 can only match at the start, which makes this a prefix test covering
      // every clip whose name begins with BoneCrack.
      return p.clip.rfind("BoneCrack", 0) == 0;
    });
    EXPECT_EQ(effects > 0, on);
    EXPECT_EQ(haptics->lightImpacts(), on ? 1 : 0);
    const eng::AudioSource* music = find("Music").getComponent<eng::AudioSource>();
    EXPECT_TRUE(music->isPlaying()) << "the music has its own switch";
  }
}

TEST_F(SettingsTest, MusicPlaysOnAcrossLevelLoadsAndHasItsOwnSwitch) {
  openGame(10);
  // The address is kept to check identity: after the reload the same object must be found, not an
  // equal new one.
  eng::Object* music = &find("Music");
  ASSERT_EQ(audio().countPlays("MusicLoop"), 1);
  gm()->restartGame();
  stepUntilReloaded();
  step(5);
  EXPECT_EQ(&find("Music"), music) << "the first copy lives on";
  EXPECT_EQ(audio().countPlays("MusicLoop"), 1) << "a new level does not restart the tune";
  settings().set(Setting::Music, false);
  // Switching the music off disables its bus and leaves the source playing, so isPlaying() alone
  // does not tell whether the tune can be heard.
  EXPECT_TRUE(music->getComponent<eng::AudioSource>()->isPlaying());
  EXPECT_FALSE(world->get<eng::Audio>()->busEnabled(eng::AudioBus::Music));
}

// A burst of hits, ten a second for three seconds: how often the character flashes, and
// how red it gets.
struct FlashCount {
  int starts = 0;
  int mostInOneSecond = 0;
  // Starts at 1 and only goes down. Red is full strength when green reaches 0, so a lower value
  // means a redder character.
  float reddest = 1.0f;  // lowest green of the character's colour
};

TEST_F(SettingsTest, ReduceFlashingPalesTheHitFlashAndKeepsItToThreeASecond) {
  auto burst = [&](bool reduce) {
    makeWorld();
    settings().set(Setting::ReduceFlashing, reduce);
    play(2);
    FlashCount c;
    std::vector<double> starts;
    bool was = false;
    for (int frame = 0; frame < 180; ++frame) {
      // A hit on every sixth frame of 180 gives 30 hits, ten for each second.
      if (frame % 6 == 0) player()->getWeaponImpact(0.05f);
      step();
      const bool now = tweens->isTweening("turnred");
      // Only the change from not flashing to flashing counts as a start; a hit that lands while
      // the tween is still running adds none. Unscaled time is used so that slow motion cannot
      // squeeze flashes together on the clock.
      if (now && !was) starts.push_back(world->time().unscaledTime);
      was = now;
      c.reddest = std::min(c.reddest, player()->characterMaterial->color().g);
    }
    c.starts = static_cast<int>(starts.size());
    // Counts the starts in the second that begins at each start, with the end left out. Starts at
    // 0.0, 0.4, 0.8 and 1.2 give 3 for the first window, since 1.2 falls outside. Windows
    // beginning at a start are enough, because any other window can slide forward to its first
    // start without losing one.
    for (double t : starts)
      c.mostInOneSecond = std::max<int>(
          c.mostInOneSecond,
          static_cast<int>(std::count_if(starts.begin(), starts.end(),
                                         [t](double u) { return u >= t && u < t + 1.0; })));
    return c;
  };
  const FlashCount full = burst(false);
  const FlashCount reduced = burst(true);
  EXPECT_GT(full.mostInOneSecond, 3) << "short flashes on every hit";
  EXPECT_LT(full.reddest, 0.05f);
  EXPECT_LE(reduced.mostInOneSecond, 3);
  // With at most three in any one second, three seconds leave room for about nine, so eight shows
  // the limit is nearly used up and flashes are not simply dropped.
  EXPECT_GE(reduced.starts, 8) << "still a flash for the hits, just fewer";
  EXPECT_NEAR(reduced.reddest, 0.5f, 0.05f) << "half strength";
}

TEST_F(SettingsTest, ReduceFlashingHalvesTheRedWarningGlowAlsoWhenChangedMidPulse) {
  struct Case {
    bool atStart;
    bool midPulse;
    float brightest;  // after the change, as a share of the panel's own alpha
  };
  // All four pairs of before and after, so the result is shown to depend on the setting in force
  // now and not on the one the pulse began with.
  for (const Case c : {Case{false, false, 1.0f}, Case{true, true, 0.5f}, Case{false, true, 0.5f},
                       Case{true, false, 1.0f}}) {
    SCOPED_TRACE(std::to_string(c.atStart) + " then " + std::to_string(c.midPulse));
    makeWorld();
    settings().set(Setting::ReduceFlashing, c.atStart);
    openGame(5);
    eng::Object& glow = *gm()->RedGlowPanel;
    auto* g = glow.getComponent<eng::Graphic>();
    // Read before the panel is activated, because the pulse changes this same alpha and the share
    // below is measured against the resting value.
    const float rest = g->color.a;
    glow.setActive(true);
    step(20);                                             // a third of a second into the pulse
    settings().set(Setting::ReduceFlashing, c.midPulse);  // the pause panel's switch
    // One frame for the new setting to reach the glow, so that brightness left from the old one is
    // not counted in the peak.
    step();
    float most = 0.0f;
    // Two seconds of frames, to catch the pulse at its brightest.
    for (int i = 0; i < 120; ++i) {
      step();
      most = std::max(most, g->color.a);
    }
    // With a resting alpha of 0.6, for example, the peak should be 0.6 at full strength and 0.3
    // when reduced.
    EXPECT_NEAR(most / rest, c.brightest, 0.01f);
    glow.setActive(false);
    EXPECT_FLOAT_EQ(g->color.a, rest) << "the panel keeps its own alpha for the next time";
  }
}

TEST_F(SettingsTest, ReduceShakingQuartersTheCameraShake) {
  auto widest = [&](bool reduce) {
    makeWorld();
    settings().set(Setting::ReduceShaking, reduce);
    play(2);
    eng::Transform& cam = gm()->cam->transform();
    const eng::Vec3 home = cam.localPosition();
    // The same seed in both runs gives both shakes the same random numbers, so their widths can be
    // compared as a ratio.
    eng::Random::shared().seed(7);
    gm()->ShakeCamera(0.5f);
    float most = 0.0f;
    for (int i = 0; i < 40; ++i) {
      step();
      most = std::max(most, glm::distance(cam.localPosition(), home));
    }
    return most;
  };
  const float full = widest(false);
  // An assertion and not an expectation, because the next line divides by this value.
  ASSERT_GT(full, 0.05f);
  // If the full shake reaches 0.4, the reduced one should reach about 0.1; a ratio from 0.22 to
  // 0.28 passes.
  EXPECT_NEAR(widest(true) / full, 0.25f, 0.03f);
}

TEST_F(SettingsTest, SlowMotionOffKeepsTheTimeScaleAtOneButTheXrayStillShows) {
  for (bool slow : {true, false}) {
    SCOPED_TRACE(slow);
    makeWorld();
    settings().set(Setting::SlowMotion, slow);
    play(2);
    hit(8);
    bool xray = false;
    float lowest = 1.0f;
    // The x-ray may show and the time scale may dip for only part of these 150 frames, so the loop
    // remembers whether the view was ever active and the lowest scale seen.
    for (int i = 0; i < 150; ++i) {
      step();
      lowest = std::min(lowest, world->time().timeScale);
      for (auto* view : world->findObjectsOfType<game::SkeletonBreakLogic>(true))
        xray = xray || (view->skeletonUI && view->skeletonUI->activeSelf());
    }
    EXPECT_TRUE(xray);
    if (slow)
      EXPECT_LT(lowest, 0.5f);
    else
      EXPECT_FLOAT_EQ(lowest, 1.0f);
  }
}

TEST_F(SettingsTest, BatterySaverCapsTheFrameRateAndHalvesTheXrayView) {
  // Loads the texture anew at each call instead of keeping a pointer, so every check looks at what
  // the content gives out at that moment.
  auto xray = [&] { return content->load<eng::Texture>("Characters/Skeletons/ViewTexture"); };
  openGame(2);
  EXPECT_EQ(world->time().targetFrameRate, 60);
  EXPECT_EQ(xray()->width, 512);
  settings().set(Setting::BatterySaver, true);
  EXPECT_EQ(world->time().targetFrameRate, 30);
  gm()->restartGame();
  stepUntilReloaded();
  EXPECT_EQ(world->time().targetFrameRate, 30) << "a level load keeps the cap";
  EXPECT_EQ(xray()->width, 256);
  EXPECT_EQ(xray()->height, 256);
  settings().set(Setting::BatterySaver, false);
  EXPECT_EQ(world->time().targetFrameRate, 60);
  // Switching the saver off brings back the full size at once, with no level load in between.
  EXPECT_EQ(xray()->width, 512);
}

// The child changes a setting the way the panel does, says so, and is killed at once.
TEST_F(SettingsTest, ASettingSurvivesAKillRightAfterTheChangeAndARestart) {
  // The process id keeps test processes running side by side off each other's file. The path has
  // to be set before the child calls makeWorld(), so that its world opens this store.
  storeFile = std::filesystem::path(::testing::TempDir()) /
              ("bonecrux-settings-" + std::to_string(getpid()) + ".sqlite");
  std::filesystem::remove(storeFile);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(fds[0]);
    // The child builds its own world on the file after the fork. The parent does not open the file
    // until the child is dead, so no database connection is shared across the fork.
    makeWorld();
    Settings::of(*world)->set(Setting::ReduceFlashing, true);
    const char done = 1;
    // The byte is sent only after set() has returned, so the parent kills a child whose change is
    // complete from the caller's side. _exit leaves without running the exit handlers inherited
    // from the test process.
    if (write(fds[1], &done, 1) != 1) _exit(3);
    // pause() returns after a handled signal, hence the loop; the child must never run on into the
    // parent's half of the test.
    for (;;) pause();
  }
  // With the parent's write end closed, a child that dies early makes the read below return 0
  // instead of blocking forever.
  close(fds[1]);
  char done = 0;
  ASSERT_EQ(read(fds[0], &done, 1), 1);
  // SIGKILL cannot be caught, so no destructor or late flush runs in the child. What the next
  // world reads must already have been stored by set().
  kill(pid, SIGKILL);
  int status = 0;
  // Waits until the child is really gone, and with it its hold on the database, before the file is
  // opened again.
  waitpid(pid, &status, 0);
  close(fds[0]);

  makeWorld();
  EXPECT_TRUE(settings().on(Setting::ReduceFlashing));
  settings().set(Setting::BatterySaver, true);
  makeWorld();  // a plain restart
  EXPECT_TRUE(settings().on(Setting::BatterySaver));
  EXPECT_EQ(world->time().targetFrameRate, 30);
  // The world goes first, so that its store is closed before the file is removed.
  world.reset();
  std::filesystem::remove(storeFile);
}

TEST_F(SettingsTest, ABadStoredValueFallsBackToItsDefaultWithALogLine) {
  struct Case {
    const char* key;
    eng::PreferenceValue stored;
    Setting setting;
    float fallback;
  };
  // Covers values out of range on either side, a wrong number type and a string in place of a
  // number. The fallback is the setting's default, not the nearest allowed value: a volume of 7.5
  // becomes 0.8, not 1.
  const std::vector<Case> cases = {
      {"setting_volume", 7.5f, Setting::Volume, 0.8f},
      {"setting_volume", -0.1f, Setting::Volume, 0.8f},
      {"setting_volume", 1, Setting::Volume, 0.8f},  // an int where a float belongs
      {"setting_sound", 3, Setting::Sound, 1.0f},
      {"setting_reduceShaking", -1, Setting::ReduceShaking, 0.0f},
      {"setting_batterySaver", std::string("yes"), Setting::BatterySaver, 0.0f},
      {"setting_windowWidth", 100000, Setting::WindowWidth, 0.0f},
      {"setting_windowX", -40000, Setting::WindowX, -32768.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    auto store = std::make_unique<eng::MemoryPreferenceStore>();
    // The bad value is in place before the world is built, so it is met as something left by an
    // earlier run. This is why the test builds its own world here instead of using the fixture's.
    store->write(c.key, c.stored);
    // Several cases share the volume key, so without clearing, a log line from an earlier case
    // could satisfy the check for a later one.
    eng::Log::get().clear();
    game::WorldBackends b;
    b.prefs = std::move(store);
    game::GameWorld gw = game::buildWorld(std::move(b));
    const Settings& s = *Settings::of(*gw.world);
    EXPECT_FLOAT_EQ(s.value(c.setting), c.fallback);
    EXPECT_TRUE(eng::Log::get().contains(std::string("'") + c.key + "'"));
    EXPECT_EQ(gw.world->get<eng::PreferenceStore>()->read(c.key), c.stored)
        << "reading changes nothing in the store";
  }
}

// The window's place and size are kept for the next run, as the player left them; a
// full-screen window's are the screen's and are not.
TEST_F(SettingsTest, TheWindowIsRememberedWhereThePlayerLeftItButNotInFullScreen) {
  EXPECT_FLOAT_EQ(settings().value(Setting::WindowX), -32768.0f) << "placed by the system";
  settings().windowMoved(-1200, 40);  // a display left of the first
  settings().windowResized(700, 1000);
  EXPECT_EQ(prefs->getInt("setting_windowX"), -1200);
  EXPECT_EQ(prefs->getInt("setting_windowY"), 40);
  EXPECT_EQ(prefs->getInt("setting_windowWidth"), 700);
  // Full screen is switched on before the two window events, so both arrive while it is in force
  // and the stored -1200 and 700 must stay.
  settings().set(Setting::Fullscreen, 1.0f);
  settings().windowMoved(0, 0);
  settings().windowResized(1920, 1080);
  EXPECT_EQ(prefs->getInt("setting_windowX"), -1200);
  EXPECT_EQ(prefs->getInt("setting_windowWidth"), 700);
  settings().set(Setting::Fullscreen, 0.0f);
  // Back in a window, moves are stored again, which shows that full screen only suspends the
  // remembering.
  settings().windowMoved(300, 200);
  EXPECT_EQ(prefs->getInt("setting_windowX"), 300);
  EXPECT_EQ(prefs->getInt("setting_windowY"), 200);
}

}  // namespace
