/*
 * Encodes RGBA pixels to PNG bytes in memory, then writes them to disk, logging whichever stage
 * fails.
 */
#include "engine/render/gl_png.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/platform/log.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#endif
#include <stb/stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace eng::gl {

bool writePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba) {
  // Encoded in memory and written here: stb's own file writer ignores write and close
  // errors, so a full disk would pass for a saved picture.
  std::vector<uint8_t> png;
  // The encoder passes its output through the context pointer; appending keeps the result whole
  // however many pieces arrive.
  auto append = [](void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    const auto* bytes = static_cast<const uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
  };
  // The last argument is the row stride in bytes. rgba must hold width * height * 4 bytes, as its
  // size is not checked here.
  if (!stbi_write_png_to_func(append, &png, width, height, 4, rgba.data(), width * 4)) {
    logWarning("Screenshot: could not encode {}", path);
    return false;
  }
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    logWarning("Screenshot: could not write {}: {}", path, std::strerror(errno));
    return false;
  }
  const bool written = std::fwrite(png.data(), 1, png.size(), f) == png.size();
  // fclose can overwrite errno, so the write's own error is kept for the message.
  const int writeErrno = errno;
  // Closing flushes buffered bytes, so a full disk may only show here. It also runs after a failed
  // write, to release the handle.
  const bool closed = std::fclose(f) == 0;
  if (written && closed) return true;
  logWarning("Screenshot: could not write {}: {}", path,
             std::strerror(written ? errno : writeErrno));
  return false;
}

}  // namespace eng::gl
