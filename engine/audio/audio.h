// Sound: clips (sample data), sources (components that play clips) and the Audio
// system that mixes them through a backend.
//
// Timing follows the world's unscaled clock (Time::unscaledTime): a slow-motion dip or
// a pause does not stretch a sound. A voice of length L started at real time t plays
// while unscaledTime < t + L / |pitch| and is finished from then on (looping voices
// never finish). Both backends keep that bookkeeping, so isPlaying() is the same
// headless and with a device.
//
// Register the system as Audio so sources can find it:
//   auto* audio = eng::Audio::install(world, std::make_unique<eng::SilentAudio>());
// Without an Audio in the world, sources stay silent and never report playing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/world.h"

namespace eng {

/// Sample data of one sound: interleaved float PCM in -1..1 at kSampleRate, mono or
/// stereo. Immutable once made; shared by the sources that play it.
class AudioClip {
 public:
  static constexpr int kSampleRate = 44100;

  /// From interleaved float samples at kSampleRate (the game synthesises sounds this way).
  /// `channels` must be 1 or 2; a trailing partial frame is dropped.
  static std::shared_ptr<AudioClip> fromSamples(std::string name, std::vector<float> samples,
                                                int channels = 1);
  /// From interleaved signed 16-bit samples at kSampleRate.
  static std::shared_ptr<AudioClip> fromPcm16(std::string name, const std::vector<int16_t>& samples,
                                              int channels = 1);
  /// Decodes a WAV file (8, 16, 24 or 32-bit PCM, 32 or 64-bit float, plain or
  /// extensible header), converted to float at kSampleRate (linear interpolation when
  /// its rate differs); more than two channels are refused. nullptr and `error` set
  /// ("PATH: reason") on failure. The name is the file name without directory or ".wav".
  static std::shared_ptr<AudioClip> loadWav(const std::string& path, std::string* error);

  const std::string& name() const { return name_; }
  int channels() const { return channels_; }
  int frequency() const { return kSampleRate; }
  /// Sample frames (one sample per channel each).
  int64_t frameCount() const { return static_cast<int64_t>(samples_.size()) / channels_; }
  /// Seconds at pitch 1.
  float length() const {
    return static_cast<float>(frameCount()) / static_cast<float>(kSampleRate);
  }
  const std::vector<float>& samples() const { return samples_; }

 private:
  AudioClip(std::string name, std::vector<float> samples, int channels);
  std::string name_;
  std::vector<float> samples_;
  int channels_ = 1;
};

class Audio;

/// The mix a source belongs to; each can be switched off on its own (the player's sound
/// and music settings).
enum class AudioBus { Effects = 0, Music = 1 };

/// Plays clips from its object. Designer fields: clip, volume, pitch, loop, playOnAwake,
/// mute, spatialBlend (kept for content, ignored: every sound is heard flat).
class AudioSource : public Component {
  ENG_COMPONENT(AudioSource)
 public:
  std::shared_ptr<AudioClip> clip;
  /// 0..1, applies live to every voice of this source (one-shots included).
  float volume = 1.0f;
  /// Playback speed and pitch of play() and of one-shots started after a change;
  /// 0 or less is treated as 0.01.
  float pitch = 1.0f;
  /// play() repeats `clip` until stop().
  bool loop = false;
  /// Plays `clip` each time the source becomes enabled.
  bool playOnAwake = true;
  /// Silences this source without stopping it (voices keep their time).
  bool mute = false;
  float spatialBlend = 0.0f;
  /// Which mix the source plays in (designer field "bus": 0 effects, 1 music).
  AudioBus bus = AudioBus::Effects;

  /// Starts `clip` from its beginning, replacing the voice a previous play() started
  /// (one-shots keep playing). Nothing happens without a clip, or while the source is
  /// not active and enabled.
  void play();
  /// Plays `c` once over whatever else plays, at volume × volumeScale; several may overlap.
  void playOneShot(const std::shared_ptr<AudioClip>& c, float volumeScale = 1.0f);
  /// Stops every voice of this source, one-shots included.
  void stop();
  /// A voice of this source (play() or a one-shot) is still playing.
  bool isPlaying() const;

  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;
  void reflect(FieldVisitor& v) override;

 private:
  Audio* audio() const;
};

/// The audio system: voices started by sources, their timing on the unscaled clock,
/// master volume and mute. Backends (SilentAudio, SdlMixerAudio) do the output.
class Audio : public System {
 public:
  /// Adds `audio` to the world registered as Audio and returns it with its own type.
  template <class T>
  static T* install(World& world, std::unique_ptr<T> audio) {
    T* raw = audio.get();
    world.add<Audio>(std::unique_ptr<Audio>(std::move(audio)));
    return raw;
  }
  /// The Audio registered in `world`, or nullptr.
  static Audio* of(const World& world) { return world.get<Audio>(); }

  ~Audio() override;

  /// 0..1 over every voice.
  void setMasterVolume(float v);
  float masterVolume() const { return masterVolume_; }
  void setMuted(bool m);
  bool muted() const { return muted_; }
  /// Switches a bus off or on. While a bus is off its sources start no voice that would
  /// end on its own (plays and one-shots are dropped), and its looping voices keep their
  /// time at zero gain, so switching the bus back on resumes them where they would be.
  void setBusEnabled(AudioBus bus, bool enabled);
  bool busEnabled(AudioBus bus) const { return busEnabled_[static_cast<int>(bus)]; }

  /// Voices still playing, every source counted, as of the last frame's late update
  /// or the last play or stop.
  int playingCount() const;
  void stopAll();

  // Used by AudioSource.
  void play(AudioSource& source, std::shared_ptr<AudioClip> clip, bool oneShot, float volumeScale);
  void stop(const AudioSource& source);
  bool isPlaying(const AudioSource& source) const;

  void lateUpdate(World& world) override;
  void componentDestroyed(World& world, Component& c) override;

 protected:
  struct Voice {
    uint64_t id = 0;
    const AudioSource* source = nullptr;
    Ref<AudioSource> sourceRef;
    std::shared_ptr<AudioClip> clip;
    bool oneShot = false;
    bool loop = false;
    float volumeScale = 1.0f;
    float pitch = 1.0f;
    double start = 0.0;           // unscaled seconds
    double end = 0.0;             // unscaled seconds; ignored when looping
    int channel = -1;             // backend: output channel, -1 when none
    void* backendData = nullptr;  // backend: what the voice plays from
  };

  /// Effective gain of a voice now: master × source volume × one-shot scale, 0 when muted
  /// or when its bus is off.
  float gainOf(const Voice& v) const;
  bool finished(const Voice& v, double now) const { return !v.loop && now >= v.end; }

  // Backend hooks; the base class has already updated its bookkeeping.
  virtual void voiceStarted(Voice&) {}
  /// `finishedNaturally`: it reached its end on the clock (false: stopped or replaced).
  virtual void voiceEnded(Voice&, double /*now*/, bool /*finishedNaturally*/) {}
  /// Called every frame for each live voice and after master changes.
  virtual void voiceGain(Voice&, float /*gain*/) {}

  std::vector<Voice> voices_;

 private:
  void endVoices(const AudioSource* source, bool oneShotsToo, double now);
  double now_ = 0.0;  // last known unscaled time
  uint64_t nextVoice_ = 1;
  float masterVolume_ = 1.0f;
  bool muted_ = false;
  bool busEnabled_[2] = {true, true};
};

/// No output: keeps the timing and records every play, for tests and headless runs.
class SilentAudio : public Audio {
 public:
  struct Play {
    std::string clip;    // clip name
    std::string object;  // path of the source's object
    bool oneShot = false;
    bool loop = false;
    float gain = 1.0f;  // effective gain when it started
    float pitch = 1.0f;
    double start = 0.0;  // unscaled seconds
    /// When it ended (finished, stopped or replaced); -1 while it plays.
    double end = -1.0;
    bool finishedNaturally = false;
  };
  /// Every play since the last clear, in start order.
  const std::vector<Play>& plays() const { return plays_; }
  /// Forgets the records; voices still playing are no longer tracked in them.
  void clearPlays() {
    plays_.clear();
    open_.clear();
  }
  /// How many plays of a clip by that name were recorded.
  int countPlays(const std::string& clipName) const;

 protected:
  void voiceStarted(Voice& v) override;
  void voiceEnded(Voice& v, double now, bool finishedNaturally) override;

 private:
  std::vector<Play> plays_;
  std::vector<std::pair<uint64_t, size_t>> open_;  // voice id -> index in plays_
};

}  // namespace eng
