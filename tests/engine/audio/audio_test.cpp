// Clips, sources and the silent backend's bookkeeping, inside a real World.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "engine/audio/audio.h"
#include "engine/core/world.h"

namespace eng {
namespace {

// One frame at 60 per second, used as the step and also as the tolerance, since a sound's end is
// only noticed when a frame is stepped.
constexpr float kFrame = 1.0f / 60.0f;

// Makes a sine clip of the given length, cut to whole frames: 0.5 s gives 22050. Dividing the
// index by the channel count gives all channels of a frame the same value, and 0.0627 radians a
// frame is about 440 Hz.
std::shared_ptr<AudioClip> tone(const std::string& name, float seconds, int channels = 1) {
  const auto frames = static_cast<size_t>(seconds * AudioClip::kSampleRate);
  std::vector<float> s(frames * static_cast<size_t>(channels));
  for (size_t i = 0; i < s.size(); ++i)
    s[i] = 0.5f * std::sin(static_cast<float>(i / static_cast<size_t>(channels)) * 0.0627f);
  return AudioClip::fromSamples(name, std::move(s), channels);
}

// The silent backend makes no sound but keeps a record of each play, and the tests read those
// records through plays(), countPlays and playingCount.
class AudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    audio = Audio::install(world, std::make_unique<SilentAudio>());
    speaker = world.createObject("speaker");
    source = speaker->addComponent<AudioSource>();
    // Keeps the shared source from starting by itself, so the exact record counts in the tests
    // come from their own play calls.
    source->playOnAwake = false;
  }
  // Steps frames until `pred` holds (at most `limit`); returns the real time then.
  template <class Pred>
  double stepUntil(Pred pred, int limit = 600) {
    // The condition is checked before each step, so the time returned is that of the first frame
    // on which it holds. Reaching the limit, 600 frames or 10 s, is not a failure in itself; the
    // caller's check on the time has to catch it.
    for (int i = 0; i < limit && !pred(); ++i) world.step(kFrame);
    // Real time, which timeScale does not touch.
    return world.time().unscaledTime;
  }

  World world;
  SilentAudio* audio = nullptr;
  Object* speaker = nullptr;
  AudioSource* source = nullptr;
};

TEST_F(AudioTest, OneShotPlaysForItsLengthThenFinishes) {
  auto crack = tone("crack", 0.5f);
  EXPECT_NEAR(crack->length(), 0.5f, 1e-4f);
  world.step(kFrame);
  const double start = world.time().unscaledTime;
  source->playOneShot(crack, 0.8f);
  EXPECT_TRUE(source->isPlaying());
  world.run(20, kFrame);  // 0.33 s in
  EXPECT_TRUE(source->isPlaying());
  const double done = stepUntil([&] { return !source->isPlaying(); });
  // The end is seen on the first frame at or after start + 0.5 s, so it may come up to one frame
  // late but never early; 1e-6 allows for rounding.
  EXPECT_GE(done, start + 0.5 - 1e-6);
  EXPECT_LT(done, start + 0.5 + kFrame + 1e-6);

  world.step(kFrame);  // the late update closes the record
  ASSERT_EQ(audio->plays().size(), 1u);
  const SilentAudio::Play& p = audio->plays()[0];
  EXPECT_EQ(p.clip, "crack");
  EXPECT_EQ(p.object, "speaker");
  EXPECT_TRUE(p.oneShot);
  // Source and master volume are untouched here, so the gain is just the scale passed to
  // playOneShot.
  EXPECT_FLOAT_EQ(p.gain, 0.8f);
  EXPECT_DOUBLE_EQ(p.start, start);
  // The record holds the computed end of the sound, not the later frame on which it was noticed,
  // hence the much tighter tolerance.
  EXPECT_NEAR(p.end, start + 0.5, 1e-4);
  EXPECT_TRUE(p.finishedNaturally);
  EXPECT_EQ(audio->playingCount(), 0);
}

TEST_F(AudioTest, SlowMotionDoesNotStretchASound) {
  // At a tenth of normal speed a sound tied to game time would take 2.5 s of real time instead of
  // 0.25.
  world.time().timeScale = 0.1f;
  world.step(kFrame);
  const double start = world.time().unscaledTime;
  source->playOneShot(tone("dip", 0.25f));
  const double done = stepUntil([&] { return !source->isPlaying(); });
  EXPECT_NEAR(done - start, 0.25, kFrame + 1e-6);
}

TEST_F(AudioTest, LoopingSourceKeepsPlayingUntilStopped) {
  source->clip = tone("hum", 0.1f);
  source->loop = true;
  source->play();
  world.run(120, kFrame);  // twenty times its length
  EXPECT_TRUE(source->isPlaying());
  EXPECT_EQ(audio->playingCount(), 1);
  source->stop();
  EXPECT_FALSE(source->isPlaying());
  ASSERT_EQ(audio->plays().size(), 1u);
  EXPECT_TRUE(audio->plays()[0].loop);
  EXPECT_FALSE(audio->plays()[0].finishedNaturally);
  // No frame is stepped after stop, so the record must be closed by the call itself, at the
  // current time.
  EXPECT_NEAR(audio->plays()[0].end, world.time().unscaledTime, 1e-9);
}

// A source has one voice for play, which a new play replaces, while each playOneShot gets a voice
// of its own.
TEST_F(AudioTest, PlayRestartsItsVoiceButOneShotsOverlap) {
  source->clip = tone("music", 1.0f);
  source->play();
  source->playOneShot(tone("a", 1.0f));
  source->playOneShot(tone("b", 1.0f));
  world.run(10, kFrame);
  source->play();  // replaces the first play, leaves the one-shots
  EXPECT_EQ(audio->playingCount(), 3);
  // Records stay in starting order and are never reused: music, a, b, then music again at index 3.
  ASSERT_EQ(audio->plays().size(), 4u);
  EXPECT_GE(audio->plays()[0].end, 0.0);  // the replaced voice ended
  // A negative end marks a sound that is still running.
  EXPECT_LT(audio->plays()[1].end, 0.0);
  EXPECT_LT(audio->plays()[3].end, 0.0);
  source->stop();  // stops one-shots too
  EXPECT_EQ(audio->playingCount(), 0);
  EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioTest, PitchChangesTheLength) {
  source->pitch = 2.0f;
  world.step(kFrame);
  const double start = world.time().unscaledTime;
  source->playOneShot(tone("fast", 0.5f));
  const double done = stepUntil([&] { return !source->isPlaying(); });
  // At double pitch the 0.5 s clip is through in 0.25 s.
  EXPECT_NEAR(done - start, 0.25, kFrame + 1e-6);
}

TEST_F(AudioTest, PlayOnAwakeAndTheObjectLifecycle) {
  Object* o = world.createObject("jukebox");
  // Switched off before the source is added, so the clip can be set before the source is first
  // enabled and playOnAwake takes effect.
  o->setActive(false);
  auto* s = o->addComponent<AudioSource>();
  s->clip = tone("tune", 5.0f);
  EXPECT_FALSE(s->isPlaying());
  o->setActive(true);  // enabled: plays on its own
  EXPECT_TRUE(s->isPlaying());
  o->setActive(false);  // disabled: falls silent
  EXPECT_FALSE(s->isPlaying());
  s->play();  // an inactive source does not play
  EXPECT_FALSE(s->isPlaying());
  o->setActive(true);
  EXPECT_TRUE(s->isPlaying());
  world.destroy(o);
  world.step(kFrame);
  EXPECT_EQ(audio->playingCount(), 0);
  // Only the two activations count: the play call on the inactive object left no record.
  EXPECT_EQ(audio->countPlays("tune"), 2);
}

TEST_F(AudioTest, GainIsMasterTimesSourceTimesScale) {
  source->volume = 0.5f;
  audio->setMasterVolume(0.5f);
  source->playOneShot(tone("x", 0.1f), 0.5f);
  audio->setMuted(true);
  source->playOneShot(tone("y", 0.1f));
  audio->setMuted(false);
  source->mute = true;
  source->playOneShot(tone("z", 0.1f));
  ASSERT_EQ(audio->plays().size(), 3u);
  // 0.5 master x 0.5 source x 0.5 scale = 0.125.
  EXPECT_FLOAT_EQ(audio->plays()[0].gain, 0.125f);
  // The global mute is already lifted when this is read, so a record keeps the gain its sound
  // started with.
  EXPECT_FLOAT_EQ(audio->plays()[1].gain, 0.0f);
  EXPECT_FLOAT_EQ(audio->plays()[2].gain, 0.0f);
  // Muted sounds still run their time.
  EXPECT_TRUE(source->isPlaying());
}

// Switching a bus off treats sounds in two ways: those that play once are dropped without a
// record, while loops carry on at gain 0 so that they are still running when the bus comes back.
TEST_F(AudioTest, ASwitchedOffBusDropsSoundsAndSilencesItsLoops) {
  auto* musicObject = world.createObject("music");
  auto* music = musicObject->addComponent<AudioSource>();
  music->bus = AudioBus::Music;
  music->loop = true;
  music->playOnAwake = false;
  music->clip = tone("loop", 1.0f);
  music->play();

  audio->setBusEnabled(AudioBus::Effects, false);
  source->playOneShot(tone("crack", 0.1f));
  source->clip = tone("thud", 0.1f);
  source->play();
  EXPECT_FALSE(source->isPlaying());
  // Neither kind of start left a record, so a dropped sound is not the same as a muted one, which
  // is recorded with gain 0.
  EXPECT_EQ(audio->countPlays("crack") + audio->countPlays("thud"), 0);
  EXPECT_TRUE(music->isPlaying());  // the other bus is untouched

  audio->setBusEnabled(AudioBus::Music, false);
  world.run(30, kFrame);
  EXPECT_TRUE(music->isPlaying());  // a loop keeps its time, silently
  music->play();                    // and is kept (silent) when restarted
  EXPECT_TRUE(music->isPlaying());
  EXPECT_FLOAT_EQ(audio->plays().back().gain, 0.0f);

  audio->setBusEnabled(AudioBus::Effects, true);
  source->playOneShot(tone("crack", 0.1f));
  // Counts 1 and not 2: the sound dropped earlier is not made up for when the bus is switched on
  // again.
  EXPECT_EQ(audio->countPlays("crack"), 1);
}

// Nothing is installed in this world, so play has to do nothing rather than rely on a backend.
TEST(AudioWithoutSystem, SourcesStaySilent) {
  World world;
  auto* s = world.createObject("o")->addComponent<AudioSource>();
  s->clip = tone("t", 1.0f);
  s->play();
  EXPECT_FALSE(s->isPlaying());
}

// ---- Clips -------------------------------------------------------------------------

void writeWav16(const std::string& path, int rate, int channels,
                const std::vector<int16_t>& samples) {
  // Writes a plain 44 byte WAV header followed by the samples. Numbers are copied as they lie in
  // memory, so the file is only right on a little-endian machine.
  std::ofstream f(path, std::ios::binary);
  auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
  const auto bytes = static_cast<uint32_t>(samples.size() * 2);
  f.write("RIFF", 4);
  // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
  // for the data header make 36, plus the samples.
  u32(36 + bytes);
  f.write("WAVEfmt ", 8);
  u32(16);
  // Format 1 is uncompressed PCM.
  u16(1);
  u16(static_cast<uint16_t>(channels));
  u32(static_cast<uint32_t>(rate));
  // Bytes per second; 22050 Hz stereo gives 22050 x 2 x 2 = 88200, and the next field holds the 4
  // bytes of one frame.
  u32(static_cast<uint32_t>(rate * channels * 2));
  u16(static_cast<uint16_t>(channels * 2));
  u16(16);
  f.write("data", 4);
  u32(bytes);
  f.write(reinterpret_cast<const char*>(samples.data()), bytes);
}

// Four values over two channels make two frames. Samples are divided by 32768, so 16384 becomes
// 0.5 and -32768 exactly -1.
TEST(AudioClipTest, FromPcm16AndSamples) {
  auto c = AudioClip::fromPcm16("s", {0, 16384, -32768, 32767}, 2);
  EXPECT_EQ(c->channels(), 2);
  EXPECT_EQ(c->frameCount(), 2);
  EXPECT_FLOAT_EQ(c->samples()[1], 0.5f);
  EXPECT_FLOAT_EQ(c->samples()[2], -1.0f);
  auto odd = AudioClip::fromSamples("odd", {0.1f, 0.2f, 0.3f}, 2);  // partial frame dropped
  EXPECT_EQ(odd->frameCount(), 1);
}

TEST(AudioClipTest, LoadsWavConvertedTo44100) {
  namespace fs = std::filesystem;
  // The process id keeps test runs going on at the same time out of each other's folder.
  fs::path dir = fs::temp_directory_path() / ("eng_audio_clip_test_" + std::to_string(getpid()));
  fs::create_directories(dir);
  // 0.25 s of a stereo 220 Hz sine at 22050 Hz.
  std::vector<int16_t> pcm(22050 / 4 * 2);
  // Halving the index gives left and right the same value. The 5512 frames at 22050 Hz last just
  // under 0.25 s.
  for (size_t i = 0; i < pcm.size(); ++i)
    pcm[i] = static_cast<int16_t>(
        16000.0 * std::sin(2.0 * 3.14159265 * 220.0 * static_cast<double>(i / 2) / 22050.0));
  writeWav16((dir / "Crack-1.WAV").string(), 22050, 2, pcm);

  std::string error;
  auto clip = AudioClip::loadWav((dir / "Crack-1.WAV").string(), &error);
  ASSERT_TRUE(clip) << error;
  // The name is the file name without its extension, and an extension in capitals is accepted.
  EXPECT_EQ(clip->name(), "Crack-1");
  EXPECT_EQ(clip->channels(), 2);
  EXPECT_EQ(clip->frequency(), 44100);
  EXPECT_NEAR(clip->length(), 0.25f, 0.01f);
  float peak = 0.0f;
  for (float s : clip->samples()) peak = std::max(peak, std::fabs(s));
  // Converting to 44100 Hz must keep the level: 16000 / 32768 is about 0.49.
  EXPECT_NEAR(peak, 16000.0f / 32768.0f, 0.02f);

  std::ofstream(dir / "junk.wav") << "not a wav";
  EXPECT_FALSE(AudioClip::loadWav((dir / "junk.wav").string(), &error));
  // Searching backwards from position 0 can only match at the very start, so this checks that the
  // message begins with the file's path.
  EXPECT_EQ(error.rfind((dir / "junk.wav").string() + ": ", 0), 0u) << error;
  fs::remove_all(dir);
}

// A RIFF file of the given chunks ("fmt " and "data" in the order given).
std::string riff(const std::vector<std::pair<std::string, std::string>>& chunks) {
  auto u32 = [](uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
  std::string body = "WAVE";
  for (const auto& [id, bytes] : chunks) {
    body += id + u32(static_cast<uint32_t>(bytes.size())) + bytes;
    // Chunks start on even offsets, so an odd one gets a padding byte that its own size does not
    // count. The three sample bytes of the 8-bit case and the nine of the 24-bit case need it.
    if (bytes.size() % 2) body += '\0';
  }
  return "RIFF" + u32(static_cast<uint32_t>(body.size())) + body;
}

std::string fmtChunk(uint16_t tag, int channels, int bits, int blockAlign = 0,
                     bool extensible = false) {
  auto u16 = [](uint16_t v) { return std::string(reinterpret_cast<const char*>(&v), 2); };
  auto u32 = [](uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
  // Zero means work it out: 2 channels of 16 bits make 4 bytes a frame. A caller passes a value to
  // write a wrong frame size, or where the division would give 0, as for one channel of 4 bits.
  if (blockAlign == 0) blockAlign = channels * bits / 8;
  std::string c = u16(extensible ? 0xFFFE : tag) + u16(static_cast<uint16_t>(channels)) +
                  u32(44100) + u32(static_cast<uint32_t>(44100 * blockAlign)) +
                  u16(static_cast<uint16_t>(blockAlign)) + u16(static_cast<uint16_t>(bits));
  // The extension is 22 bytes: 2 for the valid bits, 4 for the channel mask and 16 for the
  // sub-format, which begins with the real tag. The other 14 bytes are filler, so the loader has
  // to go by the tag.
  if (extensible)
    c += u16(22) + u16(static_cast<uint16_t>(bits)) + u32(0) + u16(tag) + std::string(14, '\x10');
  return c;
}

// Every sample format a WAV may hold reads as the same three values, -1, 0 and 0.5.
TEST(AudioClipTest, ReadsEachSampleFormat) {
  // Lowest byte first, by shifting, so it also works for 3 byte samples: 16384 in two bytes is
  // 0x00, 0x40.
  auto le = [](int64_t v, int bytes) {
    std::string s;
    for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
  };
  auto f32 = [](float v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
  auto f64 = [](double v) { return std::string(reinterpret_cast<const char*>(&v), 8); };
  struct Case {
    const char* what;
    uint16_t tag;
    int bits;
    bool extensible;
    std::string samples;
  };
  // 8-bit samples are unsigned around 128, so 0, 128 and 192 stand for -1, 0 and 0.5. The other
  // whole-number formats are signed, with their lowest value as -1 and half their range as 0.5.
  const std::vector<Case> cases = {
      {"8-bit", 1, 8, false, le(0, 1) + le(128, 1) + le(192, 1)},
      {"16-bit", 1, 16, false, le(-32768, 2) + le(0, 2) + le(16384, 2)},
      {"24-bit", 1, 24, false, le(-8388608, 3) + le(0, 3) + le(4194304, 3)},
      {"32-bit", 1, 32, false, le(INT32_MIN, 4) + le(0, 4) + le(1 << 30, 4)},
      {"float", 3, 32, false, f32(-1.0f) + f32(0.0f) + f32(0.5f)},
      {"double", 3, 64, false, f64(-1.0) + f64(0.0) + f64(0.5)},
      {"extensible 16-bit", 1, 16, true, le(-32768, 2) + le(0, 2) + le(16384, 2)},
  };
  namespace fs = std::filesystem;
  const fs::path file =
      fs::temp_directory_path() / ("eng_wav_" + std::to_string(getpid()) + ".wav");
  for (const Case& c : cases) {
    // The stream is gone at the end of the statement, so the file is closed before it is read;
    // each case overwrites the same file.
    std::ofstream(file, std::ios::binary)
        << riff({{"fmt ", fmtChunk(c.tag, 1, c.bits, 0, c.extensible)}, {"data", c.samples}});
    std::string error;
    auto clip = AudioClip::loadWav(file.string(), &error);
    ASSERT_TRUE(clip) << c.what << ": " << error;
    // Compared exactly, as all three values can be held in a float without rounding.
    EXPECT_EQ(clip->samples(), (std::vector<float>{-1.0f, 0.0f, 0.5f})) << c.what;
  }

  struct Bad {
    const char* what;
    std::string file;
    const char* reason;
  };
  // Two 16-bit samples, 4 bytes: two mono frames or one stereo frame.
  const std::string two = le(1, 2) + le(2, 2);
  // In the frame size row the header claims 3 bytes where 2 channels of 16 bits need 4. The data
  // first row holds two good chunks in the wrong order, since samples cannot be read before their
  // format is known.
  const std::vector<Bad> bad = {
      {"three channels", riff({{"fmt ", fmtChunk(1, 3, 16)}, {"data", two + two + two}}),
       "got 3 channels"},
      {"compressed", riff({{"fmt ", fmtChunk(2, 1, 4, 1)}, {"data", two}}), "format 2"},
      {"frame size", riff({{"fmt ", fmtChunk(1, 2, 16, 3)}, {"data", two}}), "3 bytes"},
      {"data first", riff({{"data", two}, {"fmt ", fmtChunk(1, 1, 16)}}), "before their format"},
      {"no data", riff({{"fmt ", fmtChunk(1, 1, 16)}}), "no data chunk"},
      {"not RIFF", "RIFX" + std::string(40, '\0'), "not a RIFF/WAVE file"},
  };
  for (const Bad& b : bad) {
    std::ofstream(file, std::ios::binary) << b.file;
    std::string error;
    EXPECT_FALSE(AudioClip::loadWav(file.string(), &error)) << b.what;
    EXPECT_NE(error.find(b.reason), std::string::npos) << b.what << ": " << error;
    EXPECT_EQ(error.rfind(file.string() + ": ", 0), 0u) << b.what << ": " << error;
  }

  // A file cut short in its samples keeps the whole frames it still has.
  std::string cut = riff({{"fmt ", fmtChunk(1, 2, 16)}, {"data", two + two + two}});
  // Three stereo frames take 12 bytes; 9 remain, which is two whole frames and one stray byte,
  // while the chunk header still claims 12.
  cut.resize(cut.size() - 3);
  std::ofstream(file, std::ios::binary) << cut;
  std::string error;
  auto clip = AudioClip::loadWav(file.string(), &error);
  ASSERT_TRUE(clip) << error;
  EXPECT_EQ(clip->frameCount(), 2);
  fs::remove(file);
}

}  // namespace
}  // namespace eng
