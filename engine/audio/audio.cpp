/*
 * Connects sources to the voices that sound for them. A source holds no playback state: it looks
 * up the world's Audio on each call, and Audio keeps the voices in voices_ and decides by the
 * unscaled clock when they end. Backends follow through the hooks voiceStarted, voiceEnded and
 * voiceGain; SilentAudio uses the first two to keep a log. now_ holds the clock as last seen by a
 * play, a stop or the late update, for calls that have no world at hand.
 */
#include "engine/audio/audio.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/reflect.h"
#include "engine/platform/log.h"

namespace eng {

// ---- AudioClip ---------------------------------------------------------------------

AudioClip::AudioClip(std::string name, std::vector<float> samples, int channels)
    : name_(std::move(name)), samples_(std::move(samples)), channels_(channels) {}

std::shared_ptr<AudioClip> AudioClip::fromSamples(std::string name, std::vector<float> samples,
                                                  int channels) {
  // Must come first: a channel count of 0 would divide by zero in the next line. Five stereo
  // samples are then cut to four.
  channels = std::clamp(channels, 1, 2);
  samples.resize(samples.size() - samples.size() % static_cast<size_t>(channels));
  return std::shared_ptr<AudioClip>(new AudioClip(std::move(name), std::move(samples), channels));
}

std::shared_ptr<AudioClip> AudioClip::fromPcm16(std::string name,
                                                const std::vector<int16_t>& samples, int channels) {
  // Dividing by 32768 maps -32768 to exactly -1 and 32767 to just under 1.
  std::vector<float> f(samples.size());
  for (size_t i = 0; i < samples.size(); ++i) f[i] = static_cast<float>(samples[i]) / 32768.0f;
  return fromSamples(std::move(name), std::move(f), channels);
}

// ---- AudioSource -------------------------------------------------------------------

Audio* AudioSource::audio() const {
  return Audio::of(world());
}

void AudioSource::play() {
  if (!clip || !isActiveAndEnabled()) return;
  if (Audio* a = audio()) a->play(*this, clip, false, 1.0f);
}

void AudioSource::playOneShot(const std::shared_ptr<AudioClip>& c, float volumeScale) {
  if (!c || !isActiveAndEnabled()) return;
  if (Audio* a = audio()) a->play(*this, c, true, volumeScale);
}

// Unlike play(), this does not ask whether the source is active, because onDisable() and
// onDestroy() rely on it.
void AudioSource::stop() {
  if (Audio* a = audio()) a->stop(*this);
}

bool AudioSource::isPlaying() const {
  const Audio* a = audio();
  return a != nullptr && a->isPlaying(*this);
}

void AudioSource::onEnable() {
  if (playOnAwake) play();
}

// A disabled or destroyed source falls silent, as the sound belongs to the object.
void AudioSource::onDisable() {
  stop();
}
void AudioSource::onDestroy() {
  stop();
}

void AudioSource::reflect(FieldVisitor& v) {
  field(v, "clip", clip);
  field(v, "volume", volume);
  field(v, "pitch", pitch);
  field(v, "loop", loop);
  field(v, "playOnAwake", playOnAwake);
  field(v, "mute", mute);
  field(v, "spatialBlend", spatialBlend);
  field(v, "bus", bus);
}

// ---- Audio -------------------------------------------------------------------------

Audio::~Audio() = default;

// Reads the source through sourceRef, and a voice whose source is gone gets gain 0. volumeScale
// has no upper limit: master 0.5, volume 0.8 and scale 1.5 give 0.6, but a large scale can exceed
// 1.
float Audio::gainOf(const Voice& v) const {
  const AudioSource* s = v.sourceRef.get();
  if (muted_ || s == nullptr || s->mute || !busEnabled(s->bus)) return 0.0f;
  return std::clamp(masterVolume_, 0.0f, 1.0f) * std::clamp(s->volume, 0.0f, 1.0f) *
         std::max(v.volumeScale, 0.0f);
}

// Reaches running voices at once, whereas a change to a source's own volume or mute waits for the
// next lateUpdate().
void Audio::setMasterVolume(float v) {
  masterVolume_ = std::clamp(v, 0.0f, 1.0f);
  for (Voice& voice : voices_) voiceGain(voice, gainOf(voice));
}

void Audio::setMuted(bool m) {
  muted_ = m;
  for (Voice& voice : voices_) voiceGain(voice, gainOf(voice));
}

void Audio::setBusEnabled(AudioBus bus, bool enabled) {
  // The enum value is the array index, so a new bus needs a larger busEnabled_.
  busEnabled_[static_cast<int>(bus)] = enabled;
  for (Voice& voice : voices_) voiceGain(voice, gainOf(voice));
}

// Filters by now_ because voices that have run out stay in the list until they are next swept.
int Audio::playingCount() const {
  return static_cast<int>(std::count_if(voices_.begin(), voices_.end(),
                                        [&](const Voice& v) { return !finished(v, now_); }));
}

void Audio::stopAll() {
  for (Voice& v : voices_) voiceEnded(v, now_, false);
  voices_.clear();
}

// `clip` must not be null, since its length is read below; AudioSource checks this before calling.
void Audio::play(AudioSource& source, std::shared_ptr<AudioClip> clip, bool oneShot,
                 float volumeScale) {
  now_ = source.world().time().unscaledTime;
  // Happens before the bus check, so a play() on a switched-off bus still ends the source's
  // previous voice.
  if (!oneShot) endVoices(&source, false, now_);
  // A switched-off bus drops what would be over before anyone could hear it; loops are
  // kept (silent) so they come back in time when the bus is switched on again.
  if (!busEnabled(source.bus) && (oneShot || !source.loop)) return;
  Voice v;
  v.id = nextVoice_++;
  // The plain pointer only identifies the source in comparisons; sourceRef is the one to read
  // through.
  v.source = &source;
  v.sourceRef = &source;
  v.oneShot = oneShot;
  v.loop = !oneShot && source.loop;
  v.volumeScale = volumeScale;
  v.pitch = source.pitch > 0.01f ? source.pitch : 0.01f;
  v.start = now_;
  // Pitch shortens or stretches the voice: a 2 second clip at pitch 0.5 ends 4 seconds after its
  // start. This must precede the move of `clip` below.
  v.end = now_ + static_cast<double>(clip->length()) / static_cast<double>(v.pitch);
  v.clip = std::move(clip);
  voices_.push_back(std::move(v));
  // Passes the stored voice, so what a backend writes into it persists. The reference must not be
  // kept, as later plays and removals move the elements.
  voiceStarted(voices_.back());
}

void Audio::stop(const AudioSource& source) {
  endVoices(&source, true, source.world().time().unscaledTime);
}

// Asks the world's clock instead of now_, so the answer is right even between late updates.
bool Audio::isPlaying(const AudioSource& source) const {
  const double now = source.world().time().unscaledTime;
  return std::any_of(voices_.begin(), voices_.end(),
                     [&](const Voice& v) { return v.source == &source && !finished(v, now); });
}

// Moves the voices to end behind the others, keeping both groups in order, and tells the backend
// about each before it is erased.
void Audio::endVoices(const AudioSource* source, bool oneShotsToo, double now) {
  now_ = now;
  auto keep = std::stable_partition(voices_.begin(), voices_.end(), [&](const Voice& v) {
    return !(v.source == source && (oneShotsToo || !v.oneShot));
  });
  for (auto it = keep; it != voices_.end(); ++it) {
    // A voice that already ran out on the clock ended naturally, whoever noticed.
    const bool natural = finished(*it, now);
    // A voice due to end at 3.0 and stopped at 3.2 is reported as ended naturally at 3.0.
    voiceEnded(*it, natural ? it->end : now, natural);
  }
  voices_.erase(keep, voices_.end());
}

void Audio::lateUpdate(World& world) {
  now_ = world.time().unscaledTime;
  auto keep = std::stable_partition(voices_.begin(), voices_.end(),
                                    [&](const Voice& v) { return !finished(v, now_); });
  for (auto it = keep; it != voices_.end(); ++it) voiceEnded(*it, it->end, true);
  voices_.erase(keep, voices_.end());
  // Runs each frame because volume and mute are plain fields that can change without notice;
  // finished voices are already gone by now.
  for (Voice& v : voices_) voiceGain(v, gainOf(v));
}

// Removes voices that still hold this address, so they cannot be taken for those of a later source
// created at the same place. If the source was already stopped, nothing matches.
void Audio::componentDestroyed(World& world, Component& c) {
  if (auto* s = dynamic_cast<AudioSource*>(&c)) endVoices(s, true, world.time().unscaledTime);
}

// ---- SilentAudio -------------------------------------------------------------------

void SilentAudio::voiceStarted(Voice& v) {
  // Records path, gain and pitch as they are at the start; later changes to the source do not show
  // here.
  Play p;
  p.clip = v.clip->name();
  if (const AudioSource* s = v.sourceRef.get()) p.object = s->object().path();
  p.oneShot = v.oneShot;
  p.loop = v.loop;
  p.gain = gainOf(v);
  p.pitch = v.pitch;
  p.start = v.start;
  // Taken before the push, so plays_.size() is the index the new record will get.
  open_.emplace_back(v.id, plays_.size());
  plays_.push_back(std::move(p));
}

void SilentAudio::voiceEnded(Voice& v, double now, bool finishedNaturally) {
  auto it =
      std::find_if(open_.begin(), open_.end(), [&](const auto& e) { return e.first == v.id; });
  // After clearPlays() a running voice has no entry here, and its end goes unrecorded.
  if (it == open_.end()) return;
  if (it->second < plays_.size()) {
    plays_[it->second].end = now;
    plays_[it->second].finishedNaturally = finishedNaturally;
  }
  open_.erase(it);
}

// Compares names, so different clips sharing a name count together. Plays dropped by a
// switched-off bus never reach the log.
int SilentAudio::countPlays(const std::string& clipName) const {
  return static_cast<int>(std::count_if(plays_.begin(), plays_.end(),
                                        [&](const Play& p) { return p.clip == clipName; }));
}

}  // namespace eng
