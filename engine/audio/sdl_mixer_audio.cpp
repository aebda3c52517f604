#include "engine/audio/sdl_mixer_audio.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include <fmt/format.h>

#include "engine/platform/log.h"

namespace eng {

// Converted sample data for one clip at one pitch: stereo S16 at the device rate.
// SDL_mixer cannot change pitch, so a pitched voice gets its own resampled chunk.
struct SdlMixerAudio::Chunk {
  std::weak_ptr<AudioClip> clip;
  std::vector<int16_t> pcm;
  Mix_Chunk* chunk = nullptr;
  int users = 0;
  ~Chunk() {
    if (chunk) Mix_FreeChunk(chunk);
  }
};

namespace {

// ALSA prints every step of a failed device search to stderr (eight lines on a machine
// without a sound card) before SDL reports the failure in one. Its messages go to a
// handler that drops them: the line below names the failure, and the game plays on
// silently either way. The library is looked up at run time, as SDL itself loads it.
void dropAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

void quietAlsa() {
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetHandler = int (*)(Handler);
  static const bool done = [] {
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
    if (alsa == nullptr) return true;  // no ALSA: nothing to quiet (kept loaded otherwise)
    if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
      set(&dropAlsaMessage);
    return true;
  }();
  (void)done;
}

}  // namespace

LibraryVersion SdlMixerAudio::libraryVersion() {
  const SDL_version* v = Mix_Linked_Version();
  return {"SDL2_mixer", fmt::format("{}.{}.{}", v->major, v->minor, v->patch)};
}

SdlMixerAudio::SdlMixerAudio(int channels) {
  quietAlsa();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    logLine("Audio: no sound device ({}); playing silently", SDL_GetError());
    return;
  }
  sdlInit_ = true;
  // allowed_changes = 0: SDL converts to whatever the hardware wants, so chunk data can
  // always be written in this one format.
  if (Mix_OpenAudioDevice(AudioClip::kSampleRate, AUDIO_S16SYS, 2, 1024, nullptr, 0) != 0) {
    logLine("Audio: no sound device ({}); playing silently", Mix_GetError());
    return;
  }
  Mix_AllocateChannels(std::max(channels, 1));
  open_ = true;
}

SdlMixerAudio::~SdlMixerAudio() {
  if (open_) {
    Mix_HaltChannel(-1);
    chunks_.clear();
    Mix_CloseAudio();
  }
  if (sdlInit_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

int SdlMixerAudio::channelsPlaying() const {
  return open_ ? Mix_Playing(-1) : 0;
}

SdlMixerAudio::Chunk* SdlMixerAudio::chunkFor(const std::shared_ptr<AudioClip>& clip, float pitch) {
  const int pitchKey = static_cast<int>(std::lround(pitch * 1000.0f));
  std::string key = fmt::format("{}@{}", static_cast<const void*>(clip.get()), pitchKey);
  auto it = chunks_.find(key);
  if (it != chunks_.end()) {
    // The address may belong to a new clip once the old one is gone.
    if (it->second->clip.lock() == clip) return it->second.get();
    if (it->second->users > 0) return nullptr;
    chunks_.erase(it);
  }

  auto c = std::make_unique<Chunk>();
  c->clip = clip;
  const std::vector<float>& in = clip->samples();
  const int ch = clip->channels();
  const int64_t srcFrames = clip->frameCount();
  const double step = pitchKey == 1000 ? 1.0 : static_cast<double>(pitch);
  const auto outFrames = static_cast<int64_t>(std::floor(static_cast<double>(srcFrames) / step));
  c->pcm.resize(static_cast<size_t>(outFrames) * 2);
  auto sample = [&](int64_t frame, int channel) {
    frame = std::clamp<int64_t>(frame, 0, srcFrames - 1);
    return in[static_cast<size_t>(frame * ch + (ch == 2 ? channel : 0))];
  };
  auto toS16 = [](float f) {
    return static_cast<int16_t>(std::lround(std::clamp(f, -1.0f, 1.0f) * 32767.0f));
  };
  for (int64_t i = 0; i < outFrames; ++i) {
    // Linear interpolation is plenty for short effects at modest pitch changes.
    const double pos = static_cast<double>(i) * step;
    const auto f0 = static_cast<int64_t>(pos);
    const auto t = static_cast<float>(pos - static_cast<double>(f0));
    for (int k = 0; k < 2; ++k)
      c->pcm[static_cast<size_t>(i * 2 + k)] =
          toS16(sample(f0, k) * (1.0f - t) + sample(f0 + 1, k) * t);
  }
  if (c->pcm.empty()) return nullptr;
  c->chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(c->pcm.data()),
                               static_cast<Uint32>(c->pcm.size() * sizeof(int16_t)));
  if (!c->chunk) return nullptr;
  Chunk* raw = c.get();
  chunks_[key] = std::move(c);
  return raw;
}

void SdlMixerAudio::voiceStarted(Voice& v) {
  if (!open_) return;
  releaseUnused();
  Chunk* c = chunkFor(v.clip, v.pitch);
  if (!c) return;
  v.channel = Mix_PlayChannel(-1, c->chunk, v.loop ? -1 : 0);
  if (v.channel < 0) return;  // every channel busy: timed but not heard
  ++c->users;
  v.backendData = c;
  // A channel a finished voice still claims in the bookkeeping now belongs to this one.
  for (Voice& other : voices_)
    if (other.id != v.id && other.channel == v.channel) {
      if (auto* oc = static_cast<Chunk*>(other.backendData)) --oc->users;
      other.channel = -1;
      other.backendData = nullptr;
    }
  Mix_Volume(v.channel, static_cast<int>(std::lround(gainOf(v) * MIX_MAX_VOLUME)));
}

void SdlMixerAudio::voiceEnded(Voice& v, double, bool) {
  auto* c = static_cast<Chunk*>(v.backendData);
  if (!open_ || v.channel < 0 || c == nullptr) return;
  --c->users;
  // The mixer may have finished this sound a moment before the clock did and given the
  // channel to a newer voice; only halt a channel no other live voice owns.
  bool shared = false;
  for (const Voice& other : voices_)
    if (other.id != v.id && other.channel == v.channel) shared = true;
  if (!shared && Mix_GetChunk(v.channel) == c->chunk) Mix_HaltChannel(v.channel);
  v.channel = -1;
  v.backendData = nullptr;
}

void SdlMixerAudio::voiceGain(Voice& v, float gain) {
  if (!open_ || v.channel < 0) return;
  Mix_Volume(v.channel, static_cast<int>(std::lround(gain * MIX_MAX_VOLUME)));
}

void SdlMixerAudio::releaseUnused() {
  for (auto it = chunks_.begin(); it != chunks_.end();) {
    if (it->second->users == 0 && it->second->clip.expired())
      it = chunks_.erase(it);
    else
      ++it;
  }
}

}  // namespace eng
