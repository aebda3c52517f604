// The SDL_mixer backend with SDL's dummy and disk drivers (no sound card needed), and
// with a driver that cannot open.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/audio/sdl_mixer_audio.h"
#include "engine/core/world.h"
#include "engine/platform/log.h"

namespace eng {
namespace {

// Checks that the SDL_mixer backend keeps voices timed whether or not they can be heard, and that
// audible ones reach the output. Each test selects an SDL driver through the environment before
// installing the backend, because the choice must be in place when the device opens. It then plays
// a generated sine on a source and inspects the log, the channel count or the file the driver
// wrote.
std::shared_ptr<AudioClip> sine(float seconds, float amplitude = 0.5f) {
  std::vector<float> s(static_cast<size_t>(seconds * AudioClip::kSampleRate));
  for (size_t i = 0; i < s.size(); ++i)
    s[i] = amplitude * std::sin(2.0f * 3.14159265f * 440.0f * static_cast<float>(i) /
                                static_cast<float>(AudioClip::kSampleRate));
  return AudioClip::fromSamples("sine", std::move(s));
}

TEST(SdlMixerAudioTest, NoDeviceLogsOneLineAndStaysTimed) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  Log::get().setEcho(false);
  // The log is shared by the whole process, so it is emptied first to make the count of one below
  // belong to this install.
  Log::get().clear();
  World world;
  auto* audio = Audio::install(world, std::make_unique<SdlMixerAudio>());
  EXPECT_FALSE(audio->available());
  ASSERT_EQ(Log::get().lines().size(), 1u);
  EXPECT_NE(Log::get().lines()[0].text.find("Audio"), std::string::npos);

  auto* s = world.createObject("o")->addComponent<AudioSource>();
  s->playOneShot(sine(0.1f));
  EXPECT_TRUE(s->isPlaying());
  // Ten frames are about 0.167 s, enough for the 0.1 s clip to run out without a device.
  world.run(10, 1.0f / 60.0f);
  EXPECT_FALSE(s->isPlaying());
  Log::get().setEcho(true);
}

TEST(SdlMixerAudioTest, VoicesUseMixerChannels) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  World world;
  auto* audio = Audio::install(world, std::make_unique<SdlMixerAudio>(4));
  if (!audio->available()) GTEST_SKIP() << "SDL's dummy audio driver did not open";
  auto* s = world.createObject("o")->addComponent<AudioSource>();
  s->clip = sine(2.0f);
  s->loop = true;
  s->play();
  s->pitch = 1.5f;
  s->playOneShot(sine(2.0f));  // resampled for its pitch
  EXPECT_EQ(audio->channelsPlaying(), 2);
  s->stop();
  EXPECT_EQ(audio->channelsPlaying(), 0);
  // More voices than channels: the extra ones are timed but not heard.
  for (int i = 0; i < 6; ++i) s->playOneShot(sine(2.0f));
  // Six voices compete for the four channels requested above; stop() had already freed the earlier
  // ones.
  EXPECT_EQ(audio->channelsPlaying(), 4);
  EXPECT_EQ(audio->playingCount(), 6);
  audio->stopAll();
  EXPECT_EQ(audio->channelsPlaying(), 0);
}

TEST(SdlMixerAudioTest, DiskDriverReceivesTheMixedSound) {
  namespace fs = std::filesystem;
  fs::path out =
      fs::temp_directory_path() / ("eng_audio_disk_test_" + std::to_string(getpid()) + ".raw");
  // Removes any leftover, so the samples read back can only come from this run.
  fs::remove(out);
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
  {
    World world;
    auto* audio = Audio::install(world, std::make_unique<SdlMixerAudio>());
    if (!audio->available()) GTEST_SKIP() << "SDL's disk audio driver did not open";
    auto* s = world.createObject("o")->addComponent<AudioSource>();
    s->volume = 1.0f;
    s->playOneShot(sine(0.3f, 0.5f));
    // SDL mixes on its own thread in real time, so the test waits instead of stepping the world;
    // 600 ms is twice the tone's length.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
  }
  unsetenv("SDL_DISKAUDIOFILE");
  std::ifstream g(out, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(g)), {});
  std::vector<int16_t> samples(bytes.size() / 2);
  // Whole samples only: the division above drops an odd trailing byte.
  std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  ASSERT_GT(samples.size(), 44100u / 2) << "the driver wrote too little";
  int peak = 0;
  // Widened to int because the magnitude of -32768 does not fit in int16_t. Half of full scale,
  // 0.5 * 32767, gives the expected 16383.
  for (int16_t v : samples) peak = std::max(peak, std::abs(static_cast<int>(v)));
  // 0.5 amplitude at full volume, as the mixer passes it through.
  EXPECT_NEAR(peak, 16383, 1200);
  fs::remove(out);
}

}  // namespace
}  // namespace eng
