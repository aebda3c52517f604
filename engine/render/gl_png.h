// Writing RGBA8 pictures as PNG files. Internal to eng_render_gl.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace eng::gl {

/// Writes `rgba` (rows from the top, 4 bytes a pixel) to `path`. False, logged, when
/// it could not be encoded or written in full.
bool writePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba);

}  // namespace eng::gl
