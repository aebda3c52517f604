// Audio through SDL_mixer: each voice plays on a mixer channel.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "engine/audio/audio.h"
#include "engine/platform/library_versions.h"

struct Mix_Chunk;

namespace eng {

/// Opens the default output device (44.1 kHz stereo) at construction. When it cannot,
/// it logs one line and behaves like a silent backend: the timing of voices, and so
/// isPlaying(), is kept either way. Owns SDL's audio subsystem while it lives.
class SdlMixerAudio : public Audio {
 public:
  /// `channels`: how many voices can sound at once; a play beyond that is not heard
  /// but is still timed.
  explicit SdlMixerAudio(int channels = 32);
  /// SDL_mixer, the one loaded.
  static LibraryVersion libraryVersion();
  ~SdlMixerAudio() override;

  /// The device is open and voices are heard.
  bool available() const { return open_; }
  /// Mixer channels sounding right now (0 when unavailable).
  int channelsPlaying() const;

 protected:
  void voiceStarted(Voice& v) override;
  void voiceEnded(Voice& v, double now, bool finishedNaturally) override;
  void voiceGain(Voice& v, float gain) override;

 private:
  struct Chunk;
  Chunk* chunkFor(const std::shared_ptr<AudioClip>& clip, float pitch);
  void releaseUnused();

  bool open_ = false;
  bool sdlInit_ = false;
  std::unordered_map<std::string, std::unique_ptr<Chunk>> chunks_;  // by clip and pitch
};

}  // namespace eng
