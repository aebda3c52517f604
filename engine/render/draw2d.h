// The 2D overlay contract between the interface layer and the renderers.
//
// The interface builds one DrawList2D per frame in canvas pixels (origin at the
// top-left of the window, y down) and hands it to Renderer::submitOverlay. The GL
// renderer draws it over the 3D picture in order; the headless renderer keeps it
// for tests.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/math.h"

namespace eng {

/// RGBA8 pixels on the CPU, uploaded to the GPU by the GL renderer on first use
/// and again whenever `version` changes.
struct Texture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // width * height * 4 (width * height when coverageOnly)
  uint64_t version = 1;
  /// Filled in by the renderer that uploaded it; 0 means not uploaded.
  uint32_t gpuHandle = 0;
  /// Produced by a camera rendering to this texture (rgba then stays empty).
  bool renderTarget = false;
  bool linearFilter = true;
  /// One byte per pixel, read as white with that alpha (font atlases: a quarter of
  /// the memory of RGBA on both sides of the renderer).
  bool coverageOnly = false;
};

/// One textured, coloured quad. Corners are given explicitly so rotated quads work.
struct Quad2D {
  Vec2 p[4];   // top-left, top-right, bottom-right, bottom-left, in pixels
  Vec2 uv[4];  // matching texture coordinates (0..1)
  // uv (0, 0) is the top-left of the image: the first row of Texture::rgba, and the
  // top of what a camera drew into a render-target texture.
  Color color{1.0f};                 // multiplied with the texture (or used alone without one)
  std::shared_ptr<Texture> texture;  // null: flat colour
  bool alphaIsCoverage = false;      // font atlas: texture alpha is coverage, rgb ignored
};

struct DrawList2D {
  std::vector<Quad2D> quads;
  /// Pixel size of the canvas the list was laid out for.
  Vec2 size{0.0f};
  void clear() { quads.clear(); }
};

}  // namespace eng
