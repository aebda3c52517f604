// Decodes an animated WebP whole with libwebp's demuxer and decoder, so the tests read a
// reel the way any viewer would: frame count, canvas size, timestamps and pixels.
#pragma once

#include <webp/decode.h>
#include <webp/demux.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace probe {

struct DecodedWebp {
  /// Empty when the file decoded whole; otherwise what went wrong.
  std::string error;
  int width = 0, height = 0;
  int frameCount = 0;  // as the container says
  int loopCount = -1;
  /// Each frame's end time in ms (the decoder's timestamps) and its RGBA8 canvas.
  std::vector<int> endMs;
  std::vector<std::vector<uint8_t>> frames;
  bool ok() const { return error.empty(); }
};

inline DecodedWebp decodeAnimatedWebp(const std::string& path) {
  DecodedWebp out;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    out.error = "cannot open " + path;
    return out;
  }
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
  WebPData data{bytes.data(), bytes.size()};
  WebPAnimDecoderOptions options;
  if (!WebPAnimDecoderOptionsInit(&options)) {
    out.error = "libwebp version mismatch";
    return out;
  }
  options.color_mode = MODE_RGBA;
  options.use_threads = 0;
  WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
  if (decoder == nullptr) {
    out.error = "not an animated WebP: " + path;
    return out;
  }
  WebPAnimInfo info;
  if (!WebPAnimDecoderGetInfo(decoder, &info)) {
    out.error = "no animation info";
  } else {
    out.width = static_cast<int>(info.canvas_width);
    out.height = static_cast<int>(info.canvas_height);
    out.frameCount = static_cast<int>(info.frame_count);
    out.loopCount = static_cast<int>(info.loop_count);
    const size_t frameBytes = static_cast<size_t>(out.width) * static_cast<size_t>(out.height) * 4;
    while (WebPAnimDecoderHasMoreFrames(decoder)) {
      uint8_t* pixels = nullptr;
      int timestamp = 0;
      if (!WebPAnimDecoderGetNext(decoder, &pixels, &timestamp)) {
        out.error = "frame " + std::to_string(out.frames.size() + 1) + " does not decode";
        break;
      }
      out.endMs.push_back(timestamp);
      out.frames.emplace_back(pixels, pixels + frameBytes);
    }
  }
  WebPAnimDecoderDelete(decoder);
  return out;
}

}  // namespace probe
