// make_icons OUTDIR [content-root]: the desktop icon at the usual sizes, drawn from the
// game's own art: the bat from the weapon shop, on the game's purple tile. Writes
// OUTDIR/<N>x<N>/apps/<id>.png for each size, the layout of an icon theme, so the install
// copies OUTDIR as it is. Exit status 0 when every size is written, 1 otherwise.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>

#include <glm/gtc/quaternion.hpp>

#include "engine/assets/engine_types.h"
#include "engine/assets/image_gen.h"
#include "engine/content/library.h"
#include "engine/platform/log.h"
#include "engine/render/mesh.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#endif
#include <stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace fs = std::filesystem;

namespace {

constexpr int kSizes[] = {16, 24, 32, 48, 64, 128, 256, 512};
constexpr const char* kIconName = BONECRUX_APP_ID ".png";
constexpr const char* kArt = "Weapons/Meshes/Bat";

// `top` over `bottom`, both straight (not premultiplied) RGBA8 of one size.
void over(std::vector<uint8_t>& bottom, const std::vector<uint8_t>& top) {
  for (size_t i = 0; i + 3 < bottom.size(); i += 4) {
    const float a = top[i + 3] / 255.0f;
    const float b = bottom[i + 3] / 255.0f;
    const float out = a + b * (1.0f - a);
    for (int c = 0; c < 3; ++c) {
      const float v = out > 0.0f ? (top[i + c] * a + bottom[i + c] * b * (1.0f - a)) / out : 0.0f;
      bottom[i + c] = static_cast<uint8_t>(std::clamp(v + 0.5f, 0.0f, 255.0f));
    }
    bottom[i + 3] = static_cast<uint8_t>(std::clamp(out * 255.0f + 0.5f, 0.0f, 255.0f));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3 || std::string(argv[1]).starts_with("-")) {
    std::fprintf(stderr, "usage: make_icons OUTDIR [content-root]\n");
    return 2;
  }
  eng::Log::get().setEcho(false);
  const fs::path out = argv[1];
  eng::ContentLibrary library(argc == 3 ? fs::path(argv[2]) : eng::ContentLibrary::defaultRoot());
  eng::registerEngineAssets(library);
  std::string why;
  auto mesh = library.load<eng::Mesh>(kArt, &why);
  if (!mesh) {
    std::fprintf(stderr, "make_icons: the art %s cannot be loaded: %s\n", kArt, why.c_str());
    return 1;
  }
  // As the weapon shop shows it: tilted, outlined in the interface's ink.
  const eng::Quat tilt = glm::angleAxis(glm::radians(-40.0f), eng::Vec3(0.0f, 0.0f, 1.0f));
  const eng::Color ink{0x2B / 255.0f, 0x1B / 255.0f, 0x4A / 255.0f, 1.0f};
  const eng::Color top{0xA0 / 255.0f, 0x7B / 255.0f, 0xFF / 255.0f, 1.0f};
  const eng::Color bottom{0x6D / 255.0f, 0x3F / 255.0f, 0xE0 / 255.0f, 1.0f};
  for (const int n : kSizes) {
    const float s = static_cast<float>(n);
    auto tile = eng::image_gen::verticalGradient(n, n, top, bottom, s * 0.22f);
    auto art = eng::image_gen::meshPicture(*mesh, tilt, n, n, ink, std::max(1.0f, s / 48.0f));
    if (!tile || !art || tile->rgba.size() != art->rgba.size()) {
      std::fprintf(stderr, "make_icons: the %dx%d picture could not be drawn\n", n, n);
      return 1;
    }
    over(tile->rgba, art->rgba);
    const fs::path dir = out / fmt::format("{}x{}", n, n) / "apps";
    std::error_code ec;
    fs::create_directories(dir, ec);
    const std::string file = (dir / kIconName).string();
    if (ec || !stbi_write_png(file.c_str(), n, n, 4, tile->rgba.data(), n * 4)) {
      std::fprintf(stderr, "make_icons: cannot write %s\n", file.c_str());
      return 1;
    }
  }
  return 0;
}
