/*
 * Turns a JSON description of layered tones and noise into a mono clip. synthesizeClip() reads and
 * range-checks the document into a SynthSound, and renderSynth() runs only if no fault was found,
 * because its arithmetic relies on those ranges. Rendering adds the layers one after another into
 * a shared buffer, passing each sample through oscillator, low-pass and envelope, and applies
 * volume and clipping once at the end.
 */
#include "engine/assets/sound_synth.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/doc_reader.h"
#include "engine/audio/audio.h"

namespace eng {

namespace {
constexpr float kTwoPi = 6.28318530718f;

// Level at t seconds into the layer, 0 outside it. The fall starts from 1 where the attack ends,
// so there is no jump: with attack 0.002, decay 0.08 and sustain 0, the level at 0.082 s is
// exp(-1), about 0.37. With decay 0 it holds at 1 and sustain has no effect. The release
// multiplies whatever level is current, even during the attack.
float envelope(const SynthLayer& l, float t) {
  if (t < 0.0f || t >= l.duration) return 0.0f;
  float e = 1.0f;
  if (l.attack > 0.0f && t < l.attack) {
    e = t / l.attack;
  } else if (l.decay > 0.0f) {
    float since = t - l.attack;
    e = l.sustain + (1.0f - l.sustain) * std::exp(-since / l.decay);
  }
  float left = l.duration - t;
  if (l.release > 0.0f && left < l.release) e *= left / l.release;
  return e;
}
}  // namespace

std::vector<float> renderSynth(const SynthSound& sound) {
  const float rate = static_cast<float>(AudioClip::kSampleRate);
  float end = 0.0f;
  for (const SynthLayer& l : sound.layers) end = std::max(end, l.start + l.duration);
  std::vector<float> out(static_cast<size_t>(std::ceil(end * rate)), 0.0f);
  // One generator runs on through the noise layers in order, so adding or reordering them changes
  // the hiss of the later ones.
  uint32_t state = sound.seed == 0 ? 1u : sound.seed;
  for (const SynthLayer& l : sound.layers) {
    const size_t first = static_cast<size_t>(l.start * rate);
    const size_t count = static_cast<size_t>(l.duration * rate);
    // One-pole low-pass: y += a * (x - y).
    const float a = l.lowpass > 0.0f ? 1.0f - std::exp(-kTwoPi * l.lowpass / rate) : 1.0f;
    // The floor of 1 Hz keeps the ratio f1 / f0 finite and above zero for pow().
    const float f0 = std::max(l.frequency, 1.0f), f1 = std::max(l.frequencyEnd, 1.0f);
    float phase = 0.0f, y = 0.0f;
    for (size_t i = 0; i < count && first + i < out.size(); ++i) {
      const float t = static_cast<float>(i) / rate;
      float x = 0.0f;
      if (l.wave == SynthWave::Noise) {
        state = state * 1664525u + 1013904223u;  // LCG: the same seed, the same hiss
        // The top 24 bits fit a float exactly and are mapped to the range from -1 up to just below
        // 1.
        x = static_cast<float>(state >> 8) / static_cast<float>(1u << 24) * 2.0f - 1.0f;
      } else {
        // Equal times give equal pitch ratios: a glide from 180 to 60 Hz is at about 104 Hz
        // halfway, not 120. The division needs a duration above zero.
        const float f = f0 * std::pow(f1 / f0, t / l.duration);
        switch (l.wave) {
          case SynthWave::Sine:
            x = std::sin(kTwoPi * phase);
            break;
          case SynthWave::Square:
            x = phase < 0.5f ? 1.0f : -1.0f;
            break;
          case SynthWave::Triangle:
            x = 4.0f * std::fabs(phase - 0.5f) - 1.0f;
            break;
          case SynthWave::Saw:
            x = 2.0f * phase - 1.0f;
            break;
          case SynthWave::Noise:
            break;
        }
        // Phase counts cycles and is accumulated, so a changing pitch bends the wave without
        // jumps. Dropping the whole part keeps it in 0..1, as the wave shapes above expect.
        phase += f / rate;
        phase -= std::floor(phase);
      }
      // With no low-pass, a is 1 and y simply equals x.
      y += a * (x - y);
      out[first + i] += y * l.amplitude * envelope(l, t);
    }
  }
  for (float& s : out) s = std::clamp(s * sound.volume, -1.0f, 1.0f);
  return out;
}

std::shared_ptr<AudioClip> synthesizeClip(const Document& doc, std::string& error) {
  assets_detail::DocReader r(doc);
  const nlohmann::json& root = doc.json;
  r.checkKeys(root, "", {"layers", "volume", "seed"});
  SynthSound sound;
  r.read(root, "", "volume", sound.volume);
  r.range("", "volume", sound.volume, 0.0f, 1.0f);
  int seed = 1;
  // A negative seed wraps to a large unsigned value.
  if (r.read(root, "", "seed", seed)) sound.seed = static_cast<uint32_t>(seed);
  auto layers = root.find("layers");
  if (layers == root.end() || !layers->is_array() || layers->empty()) {
    r.fail("/layers", "expected a non-empty list of layers");
  } else {
    for (size_t i = 0; i < layers->size(); ++i) {
      const nlohmann::json& lj = (*layers)[i];
      std::string p = "/layers/" + std::to_string(i);
      r.checkKeys(lj, p,
                  {"wave", "frequency", "frequencyEnd", "amplitude", "start", "duration", "attack",
                   "decay", "sustain", "release", "lowpass"});
      SynthLayer l;
      std::string wave = "sine";
      r.read(lj, p, "wave", wave);
      if (wave == "sine")
        l.wave = SynthWave::Sine;
      else if (wave == "square")
        l.wave = SynthWave::Square;
      else if (wave == "triangle")
        l.wave = SynthWave::Triangle;
      else if (wave == "saw")
        l.wave = SynthWave::Saw;
      else if (wave == "noise")
        l.wave = SynthWave::Noise;
      else
        r.fail(p + "/wave", "expected sine, square, triangle, saw or noise, found '" + wave + "'");
      r.read(lj, p, "frequency", l.frequency);
      // Set before frequencyEnd is read, so a layer that leaves it out holds a steady pitch
      // instead of gliding to the struct's default of 440 Hz.
      l.frequencyEnd = l.frequency;
      r.read(lj, p, "frequencyEnd", l.frequencyEnd);
      r.read(lj, p, "amplitude", l.amplitude);
      r.read(lj, p, "start", l.start);
      r.read(lj, p, "duration", l.duration);
      r.read(lj, p, "attack", l.attack);
      r.read(lj, p, "decay", l.decay);
      r.read(lj, p, "sustain", l.sustain);
      r.read(lj, p, "release", l.release);
      r.read(lj, p, "lowpass", l.lowpass);
      r.range(p, "frequency", l.frequency, 1.0f, 20000.0f);
      r.range(p, "frequencyEnd", l.frequencyEnd, 1.0f, 20000.0f);
      r.range(p, "amplitude", l.amplitude, 0.0f, 1.0f);
      r.range(p, "start", l.start, 0.0f, 30.0f);
      r.range(p, "duration", l.duration, 0.001f, 30.0f);
      r.range(p, "sustain", l.sustain, 0.0f, 1.0f);
      r.range(p, "attack", l.attack, 0.0f, 30.0f);
      r.range(p, "decay", l.decay, 0.0f, 30.0f);
      r.range(p, "release", l.release, 0.0f, 30.0f);
      r.range(p, "lowpass", l.lowpass, 0.0f, 20000.0f);
      sound.layers.push_back(l);
    }
  }
  // Faults are gathered in the reader while parsing carries on, and are checked here before
  // anything is rendered.
  if (!r.ok()) {
    error = r.message();
    return nullptr;
  }
  // Without a slash, find_last_of gives npos, and npos + 1 wraps to 0, so the whole path becomes
  // the name.
  std::string name = doc.path.substr(doc.path.find_last_of('/') + 1);
  return AudioClip::fromSamples(name, renderSynth(sound), 1);
}

}  // namespace eng
