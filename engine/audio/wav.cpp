// Reading WAV files without SDL: the loader runs in headless targets too (the content
// checker, the tests, the bot), which must not need the windowing library to know how
// long a sound is.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/audio/audio.h"

namespace eng {
namespace {

// Turns the bytes of a WAV file into interleaved float samples at the engine's sample rate.
// loadWav walks the file's chunks to find the format and the sample data, and checks both before
// it decodes anything. sampleAt then converts each stored sample, resample runs only when the
// file's rate differs, and clipName supplies the name handed to fromSamples. The helpers check
// nothing themselves: they rely on loadWav having refused unsupported layouts and empty input
// first.
constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;

// Assembled byte by byte, so `p` needs no alignment; the caller makes sure both bytes exist.
uint16_t le16(const unsigned char* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t le32(const unsigned char* p) {
  // Each byte is widened to unsigned before shifting: a top byte of 0x80 or more shifted by 24
  // would not fit a signed int.
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

struct Format {
  uint16_t tag = 0;
  int channels = 0;
  uint32_t rate = 0;
  int bits = 0;
  int blockAlign = 0;
};

// One sample at `p` in -1..1 (integer formats scale by their full range, as a player
// would: 8-bit is unsigned around 128, wider ones are signed).
float sampleAt(const unsigned char* p, const Format& f) {
  if (f.tag == kFormatFloat) {
    if (f.bits == 32) {
      float v;
      // Copied rather than cast, since a sample in the byte buffer may not be aligned for a float.
      std::memcpy(&v, p, sizeof v);
      return v;
    }
    double v;
    std::memcpy(&v, p, sizeof v);
    // Past a float's range the conversion is undefined; a sample is heard within -1..1.
    return static_cast<float>(std::clamp(v, -1.0, 1.0));
  }
  switch (f.bits) {
    case 8:
      // Byte 0 gives -1, 128 gives 0 and 255 gives 127/128, just under 1.
      return static_cast<float>(static_cast<int>(p[0]) - 128) / 128.0f;
    case 16:
      return static_cast<float>(static_cast<int16_t>(le16(p))) / 32768.0f;
    case 24: {
      // Moves the 24 bits to the top of the word so their sign bit becomes the word's; the shift
      // back down then copies it. Bytes FF FF FF become 0xFFFFFF00, which is -256, and end as -1.
      const auto u = static_cast<uint32_t>(p[0] | (p[1] << 8) | (p[2] << 16)) << 8;
      return static_cast<float>(static_cast<int32_t>(u) >> 8) / 8388608.0f;
    }
    // Only 32-bit integers get here, as loadWav lets no other width through.
    default:
      return static_cast<float>(static_cast<double>(static_cast<int32_t>(le32(p))) / 2147483648.0);
  }
}

// Linear interpolation to `to` Hz; each channel on its own.
std::vector<float> resample(const std::vector<float>& in, int channels, uint32_t from,
                            uint32_t to) {
  // Needs at least one frame: with none, `frames - 1` below would wrap around.
  const size_t frames = in.size() / static_cast<size_t>(channels);
  const auto outFrames = static_cast<size_t>(static_cast<double>(frames) * static_cast<double>(to) /
                                             static_cast<double>(from));
  std::vector<float> out(outFrames * static_cast<size_t>(channels));
  const double step = static_cast<double>(from) / static_cast<double>(to);
  for (size_t i = 0; i < outFrames; ++i) {
    const double at = static_cast<double>(i) * step;
    // Both neighbours stop at the last frame. Going from 22050 to 44100 Hz, 2 frames become 4:
    // output 1 reads position 0.5, halfway between them, and output 3 reads 1.5, where a and b are
    // both frame 1, so it repeats.
    const auto a = std::min(static_cast<size_t>(at), frames - 1);
    const size_t b = std::min(a + 1, frames - 1);
    const auto t = static_cast<float>(at - static_cast<double>(a));
    for (int c = 0; c < channels; ++c) {
      const float va = in[a * static_cast<size_t>(channels) + static_cast<size_t>(c)];
      const float vb = in[b * static_cast<size_t>(channels) + static_cast<size_t>(c)];
      out[i * static_cast<size_t>(channels) + static_cast<size_t>(c)] = va + (vb - va) * t;
    }
  }
  return out;
}

std::string clipName(const std::string& path) {
  std::string name = path;
  if (size_t slash = name.find_last_of("/\\"); slash != std::string::npos)
    name = name.substr(slash + 1);
  // A file called just ".wav" keeps its whole name instead of ending up with an empty one.
  if (name.size() > 4) {
    std::string ext = name.substr(name.size() - 4);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ext == ".wav") name.resize(name.size() - 4);
  }
  return name;
}

}  // namespace

std::shared_ptr<AudioClip> AudioClip::loadWav(const std::string& path, std::string* error) {
  auto fail = [&](const std::string& why) -> std::shared_ptr<AudioClip> {
    if (error) *error = path + ": " + why;
    return nullptr;
  };
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail("cannot read WAV: cannot open the file");
  // The extra parentheses around the first argument keep this from being parsed as a function
  // declaration. `data` later points into this buffer, so it has to outlive the decoding.
  const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
      std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
    return fail("cannot read WAV: not a RIFF/WAVE file");

  Format f;
  bool haveFormat = false;
  const unsigned char* data = nullptr;
  size_t dataBytes = 0;
  size_t at = 12;
  // Room for the 8-byte chunk header also means `body` is at most the file size, so the
  // subtraction below cannot wrap.
  while (at + 8 <= bytes.size()) {
    const unsigned char* chunk = bytes.data() + at;
    const size_t size = le32(chunk + 4);
    const size_t body = at + 8;
    const size_t present = std::min(size, bytes.size() - body);
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (present < 16) return fail("cannot read WAV: its format chunk is too short");
      const unsigned char* p = bytes.data() + body;
      f.tag = le16(p);
      f.channels = le16(p + 2);
      f.rate = le32(p + 4);
      f.blockAlign = le16(p + 12);
      f.bits = le16(p + 14);
      if (f.tag == kFormatExtensible) {
        if (present < 26) return fail("cannot read WAV: its extensible format chunk is too short");
        f.tag = le16(p + 24);  // the sub-format's first two bytes are the plain tag
      }
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (!haveFormat) return fail("cannot read WAV: the samples come before their format");
      // A file cut short keeps the samples it still has.
      data = bytes.data() + body;
      dataBytes = present;
      break;
    }
    // A chunk claiming more than the file holds has no successor to find.
    if (size > bytes.size() - body) break;
    // A 5-byte chunk is followed by one pad byte, so the next starts at body + 6.
    at = body + size + (size & 1);  // chunks are padded to an even length
  }
  if (!haveFormat) return fail("cannot read WAV: no format chunk");
  if (data == nullptr) return fail("cannot read WAV: no data chunk");
  if (f.channels < 1 || f.channels > 2)
    return fail("expected a mono or stereo WAV, got " + std::to_string(f.channels) + " channels");
  const bool integer =
      f.tag == kFormatPcm && (f.bits == 8 || f.bits == 16 || f.bits == 24 || f.bits == 32);
  const bool floating = f.tag == kFormatFloat && (f.bits == 32 || f.bits == 64);
  if (!integer && !floating)
    return fail(
        "cannot read WAV: expected 8, 16, 24 or 32-bit PCM or 32 or 64-bit float, got "
        "format " +
        std::to_string(f.tag) + " with " + std::to_string(f.bits) + " bits");
  const int sampleBytes = f.bits / 8;
  // Guarantees tightly packed samples and a non-zero divisor below; 24-bit stereo must have 6-byte
  // frames.
  if (f.blockAlign != sampleBytes * f.channels)
    return fail("cannot read WAV: a frame of " + std::to_string(f.blockAlign) +
                " bytes does not hold " + std::to_string(f.channels) + " samples of " +
                std::to_string(f.bits) + " bits");
  if (f.rate < 1000 || f.rate > 384000)
    return fail("cannot read WAV: a sample rate of " + std::to_string(f.rate) +
                " Hz is out of 1000..384000");

  // Rounds down, dropping an incomplete last frame: 10 bytes of 4-byte frames give 2.
  const size_t frames = dataBytes / static_cast<size_t>(f.blockAlign);
  std::vector<float> samples(frames * static_cast<size_t>(f.channels));
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = sampleAt(data + i * static_cast<size_t>(sampleBytes), f);
  if (f.rate != static_cast<uint32_t>(kSampleRate) && frames > 0)
    samples = resample(samples, f.channels, f.rate, static_cast<uint32_t>(kSampleRate));
  return fromSamples(clipName(path), std::move(samples), f.channels);
}

}  // namespace eng
