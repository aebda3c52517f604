// The 2D overlay contract between the interface layer and the renderers.
//
// The interface builds one DrawList2D per frame in canvas pixels (origin at the
// top-left of the window, y down) and hands it to Renderer::submitOverlay. The GL
// renderer draws it over the 3D picture in order; the headless renderer keeps it
// for tests.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/math.h"

namespace eng {

/// RGBA8 pixels on the CPU, uploaded to the GPU by the GL renderer on first use
/// and again whenever `version` changes.
///
/// A texture with `remake` (the loaders give one to pictures they generate or read from
/// a file) may not hold its pixels: a generated picture is made when first needed, and
/// the GL renderer lets the CPU copy go once the GPU has its own. Read such pixels
/// through ensurePixels(), and do not edit them in place (a remake would undo it).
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
  /// Fills `rgba` with the whole picture again, from what it was made of.
  std::function<void(Texture&)> remake;

  /// True when `rgba` holds the whole picture, making it first when it can be made.
  bool ensurePixels() {
    const size_t want = static_cast<size_t>(width > 0 ? width : 0) *
                        static_cast<size_t>(height > 0 ? height : 0) * (coverageOnly ? 1 : 4);
    if (want > 0 && rgba.size() < want && remake) remake(*this);
    return want > 0 && rgba.size() >= want;
  }
  /// Lets the CPU pixels go when they can be made again (after an upload).
  void releasePixels() {
    if (remake) std::vector<uint8_t>().swap(rgba);
  }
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
  /// A frame capture (Renderer::captureNextFrame) shows quads [0, capturedQuads) only:
  /// the rest, drawn last, is interface meant for the screen alone (a recorder's own
  /// controls). All of them by default.
  size_t capturedQuads = static_cast<size_t>(-1);
  void clear() {
    quads.clear();
    capturedQuads = static_cast<size_t>(-1);
  }
};

}  // namespace eng
