// Synthesised sounds: a few layers of tone or noise, each with its own pitch glide and
// envelope, mixed into one mono clip. Deterministic: the same description gives the
// same samples.
//
// As a content document:
//   {"kind": "AudioClip", "volume": 0.8, "seed": 7, "layers": [
//     {"wave": "noise", "duration": 0.12, "attack": 0.001, "decay": 0.03, "lowpass": 3000},
//     {"wave": "sine", "frequency": 180, "frequencyEnd": 60, "duration": 0.2, "decay": 0.08}]}
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace eng {

class AudioClip;
struct Document;

enum class SynthWave { Sine, Square, Triangle, Saw, Noise };

struct SynthLayer {
  SynthWave wave = SynthWave::Sine;
  /// Hz at the start and at the end of the layer (an exponential glide); unused by noise.
  float frequency = 440.0f;
  float frequencyEnd = 440.0f;
  /// Peak level 0..1.
  float amplitude = 1.0f;
  /// Seconds from the clip's start, and the layer's length (> 0).
  float start = 0.0f;
  float duration = 0.2f;
  /// Envelope, seconds: a linear rise over `attack`, then an exponential fall towards
  /// `sustain` (0..1) with time constant `decay` (0: no fall), and a linear fade to
  /// silence over the last `release` seconds.
  float attack = 0.002f;
  float decay = 0.0f;
  float sustain = 0.0f;
  float release = 0.01f;
  /// One-pole low-pass cut-off in Hz (0: none); softens noise into thuds and crunches.
  float lowpass = 0.0f;
};

struct SynthSound {
  std::vector<SynthLayer> layers;
  /// Master level 0..1 applied after mixing; the mix is clipped to -1..1.
  float volume = 1.0f;
  /// Seeds the noise.
  uint32_t seed = 1;
};

/// Mono float samples at AudioClip::kSampleRate, as long as the latest layer end.
std::vector<float> renderSynth(const SynthSound& sound);

/// Reads an "AudioClip" document (format above). nullptr and `error` (naming file, line
/// and place) on a fault.
std::shared_ptr<AudioClip> synthesizeClip(const Document& doc, std::string& error);

}  // namespace eng
