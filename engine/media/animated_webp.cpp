/*
 * Encodes queued RGBA frames one at a time on a worker thread, gathers them in a libwebp mux, and
 * writes the assembled bytes to a part file that is renamed at the end. Callers hand frames over
 * through queue_, which run() alone consumes. mutex_ guards the queue, finishing_ and error_, and
 * state_ changes only while it is held. wake_ works in both directions: it brings work and stop
 * requests to the worker and the end state to wait().
 */
#include "engine/media/animated_webp.h"

#include <webp/encode.h>
#include <webp/mux.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <utility>

namespace eng {

namespace {

// "out/a.webp" becomes "out/.a.webp.part". Sharing the folder keeps both names on one filesystem,
// which the final rename needs. A path ending in a slash gives an empty result, which run() turns
// into a failure.
std::filesystem::path partPathFor(const std::filesystem::path& path) {
  if (!path.has_filename()) return {};
  return path.parent_path() / ("." + path.filename().string() + ".part");
}

// The encoder's picture of one RGBA8 frame; false when libwebp runs out of memory.
bool importFrame(WebPPicture& picture, const std::vector<uint8_t>& rgba, int width, int height) {
  if (!WebPPictureInit(&picture)) return false;
  picture.width = width;
  picture.height = height;
  picture.use_argb = 1;
  return WebPPictureImportRGBA(&picture, rgba.data(), width * 4) != 0;
}

// Closes and removes a part file left by a write that did not finish.
void discard(std::FILE*& file, const std::filesystem::path& part) {
  if (file != nullptr) std::fclose(file);
  file = nullptr;
  std::error_code ec;
  std::filesystem::remove(part, ec);
}

}  // namespace

LibraryVersion webpLibraryVersion() {
  const int v = WebPGetEncoderVersion();
  return {"libwebp", std::to_string((v >> 16) & 0xff) + "." + std::to_string((v >> 8) & 0xff) +
                         "." + std::to_string(v & 0xff)};
}

const char* animatedWebpStateName(AnimatedWebpWriter::State state) {
  switch (state) {
    case AnimatedWebpWriter::State::Encoding:
      return "encoding";
    case AnimatedWebpWriter::State::Done:
      return "done";
    case AnimatedWebpWriter::State::Failed:
      return "failed";
    case AnimatedWebpWriter::State::Cancelled:
      return "cancelled";
  }
  return "?";
}

AnimatedWebpWriter::AnimatedWebpWriter(std::filesystem::path path,
                                       const AnimatedWebpOptions& options)
    : path_(std::move(path)), partPath_(partPathFor(path_)), options_(options) {
  // Started in the body, once every member has its initial value, because run() reads them
  // straight away.
  worker_ = std::thread([this] { run(); });
}

AnimatedWebpWriter::~AnimatedWebpWriter() {
  cancel();
  if (worker_.joinable()) worker_.join();
}

bool AnimatedWebpWriter::addFrame(std::vector<uint8_t> rgba, int durationMs) {
  // Negative sizes count as 0, so the cast cannot wrap to a huge number; 270 x 480 gives 518400
  // bytes.
  const size_t expected = static_cast<size_t>(std::max(options_.width, 0)) *
                          static_cast<size_t>(std::max(options_.height, 0)) * 4;
  if (rgba.size() != expected || expected == 0) return false;
  {
    std::lock_guard lock(mutex_);
    if (finishing_ || cancelled_.load() || state_.load() != State::Encoding) return false;
    // A WebP frame stores its duration in 24 bits, hence the top of 16777215 ms; 0 or less becomes
    // 1.
    queue_.push_back({std::move(rgba), std::clamp(durationMs, 1, (1 << 24) - 1)});
    ++framesAdded_;
  }
  // Wakes all, because a thread in wait() sleeps on the same condition and a single notify could
  // go to it instead of the worker.
  wake_.notify_all();
  return true;
}

void AnimatedWebpWriter::finish() {
  {
    std::lock_guard lock(mutex_);
    finishing_ = true;
  }
  wake_.notify_all();
}

void AnimatedWebpWriter::cancel() {
  {
    std::lock_guard lock(mutex_);
    if (state_.load() != State::Encoding) return;
    // Only the request is recorded here; state_ stays Encoding until run() has removed the part
    // file and set Cancelled.
    cancelled_ = true;
    queue_.clear();
  }
  wake_.notify_all();
}

// Without a finish(), a cancel() or a failure the worker does not end, and this blocks for good.
AnimatedWebpWriter::State AnimatedWebpWriter::wait() {
  std::unique_lock lock(mutex_);
  wake_.wait(lock, [this] { return state_.load() != State::Encoding; });
  return state_.load();
}

float AnimatedWebpWriter::progress() const {
  const State s = state_.load();
  if (s == State::Done) return 1.0f;
  // The larger count is used, so adding more frames than announced does not push the ratio past 1.
  // With 90 expected, 45 encoded gives 0.5, and 90 gives 0.99 until Done.
  const int total = std::max(options_.expectedFrames, framesAdded_.load());
  if (total <= 0) return 0.0f;
  // The file's assembly and write come after the last frame: not done until then.
  return std::min(0.99f, static_cast<float>(framesEncoded_.load()) / static_cast<float>(total));
}

std::string AnimatedWebpWriter::error() const {
  std::lock_guard lock(mutex_);
  return error_;
}

size_t AnimatedWebpWriter::queued() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

void AnimatedWebpWriter::fail(std::string why) {
  {
    // The text is stored before the state, under one lock, so whoever sees Failed finds the reason
    // in error(). The mutex is not recursive, so callers must have released it.
    std::lock_guard lock(mutex_);
    error_ = std::move(why);
    queue_.clear();
    state_ = State::Failed;
  }
  wake_.notify_all();
}

void AnimatedWebpWriter::run() {
  const std::string name = path_.string();
  if (partPath_.empty()) {
    fail("cannot write '" + name + "': it names no file");
    return;
  }
  if (options_.width <= 0 || options_.height <= 0 || options_.width > WEBP_MAX_DIMENSION ||
      options_.height > WEBP_MAX_DIMENSION) {
    fail("cannot write '" + name + "': a picture of " + std::to_string(options_.width) + " x " +
         std::to_string(options_.height) + " pixels cannot be a WebP frame");
    return;
  }
  // Opened before any frame is encoded, so a folder that cannot be written says so at once.
  std::FILE* file = std::fopen(partPath_.c_str(), "wb");
  if (file == nullptr) {
    fail("cannot write '" + name + "': " + std::strerror(errno));
    return;
  }

  WebPConfig config;
  WebPMux* mux = WebPMuxNew();
  if (!WebPConfigInit(&config) || mux == nullptr) {
    WebPMuxDelete(mux);
    discard(file, partPath_);
    fail("cannot write '" + name + "': this libwebp does not match the one built against");
    return;
  }
  config.lossless = options_.lossless ? 1 : 0;
  config.quality = std::clamp(options_.quality, 0.0f, 100.0f);
  config.method = std::clamp(options_.method, 0, 6);
  // Each frame is a whole picture of its own in the file. libwebp's animation encoder
  // would store only what changed, but it also folds a frame that looks like the one
  // before into a longer showing of that one, and a reader counting frames (or
  // scrubbing by them) would then see fewer than were drawn.
  std::string failure;
  bool cancelled = false;
  for (;;) {
    Frame frame;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return cancelled_.load() || finishing_ || !queue_.empty(); });
      // Tested before the queue, so a cancel beats both waiting frames and finish().
      if (cancelled_.load()) {
        cancelled = true;
        break;
      }
      if (queue_.empty()) break;  // finishing, everything encoded
      // Moved out so that the slow encode runs without the lock and does not hold up addFrame().
      frame = std::move(queue_.front());
      queue_.pop_front();
    }
    WebPPicture picture;
    WebPMemoryWriter bytes;
    WebPMemoryWriterInit(&bytes);
    if (!importFrame(picture, frame.rgba, options_.width, options_.height)) {
      failure = "out of memory for a frame";
    } else {
      picture.writer = WebPMemoryWrite;
      picture.custom_ptr = &bytes;
      if (!WebPEncode(&config, &picture))
        failure = "the encoder refused frame " + std::to_string(framesEncoded_.load() + 1) +
                  " (error " + std::to_string(static_cast<int>(picture.error_code)) + ")";
    }
    WebPPictureFree(&picture);
    if (failure.empty()) {
      WebPMuxFrameInfo info{};
      info.bitstream.bytes = bytes.mem;
      info.bitstream.size = bytes.size;
      info.id = WEBP_CHUNK_ANMF;
      info.duration = frame.durationMs;
      info.dispose_method = WEBP_MUX_DISPOSE_NONE;
      info.blend_method = WEBP_MUX_NO_BLEND;
      // The last argument asks the mux to copy the bitstream, which lets the buffer be cleared
      // right after.
      if (WebPMuxPushFrame(mux, &info, 1) != WEBP_MUX_OK) failure = "out of memory for a frame";
    }
    WebPMemoryWriterClear(&bytes);
    if (!failure.empty()) break;
    ++framesEncoded_;
  }

  WebPData data;
  WebPDataInit(&data);
  if (!cancelled && failure.empty()) {
    WebPMuxAnimParams params;
    params.bgcolor = 0xff000000u;
    params.loop_count = std::max(options_.loopCount, 0);
    if (framesEncoded_.load() == 0) {
      failure = "no frames";
    } else if (WebPMuxSetCanvasSize(mux, options_.width, options_.height) != WEBP_MUX_OK ||
               WebPMuxSetAnimationParams(mux, &params) != WEBP_MUX_OK ||
               WebPMuxAssemble(mux, &data) != WEBP_MUX_OK) {
      failure = "the frames could not be put together into one file";
    }
  }
  WebPMuxDelete(mux);

  if (!cancelled && failure.empty()) {
    // A full disk may show only at the flush or the close, so both are checked.
    const bool wrote = std::fwrite(data.bytes, 1, data.size, file) == data.size &&
                       std::fflush(file) == 0 && ::fsync(fileno(file)) == 0;
    // Saved now because fclose may overwrite errno.
    const int writeErrno = errno;
    const bool closed = std::fclose(file) == 0;
    // Tells discard() that the file is already closed; closing it twice is undefined.
    file = nullptr;
    if (!wrote || !closed) failure = std::strerror(wrote ? errno : writeErrno);
  }
  WebPDataClear(&data);

  if (!cancelled && failure.empty()) {
    // The lock is held from the check through the rename to the state change. cancel() takes the
    // same lock, so it lands either before, and no file appears, or after, and finds Done.
    std::unique_lock lock(mutex_);
    // A cancel that came while the file was assembled still wins: nothing appears.
    if (!cancelled_.load()) {
      std::error_code ec;
      std::filesystem::rename(partPath_, path_, ec);
      if (ec) {
        failure = ec.message();
      } else {
        state_ = State::Done;
        lock.unlock();
        wake_.notify_all();
        return;
      }
    } else {
      cancelled = true;
    }
  }
  // Reached by cancel and failure alike. Removal comes before the end state is published, so a
  // caller returning from wait() does not meet the part file.
  discard(file, partPath_);
  if (!failure.empty()) {
    fail("cannot write '" + name + "': " + failure);
    return;
  }
  {
    std::lock_guard lock(mutex_);
    state_ = State::Cancelled;
  }
  wake_.notify_all();
}

}  // namespace eng
