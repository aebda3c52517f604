// Generated pictures for sprites and textures: flat colours, anti-aliased rounded
// rectangles, circles and rings, vertical gradients. RGBA8, top row first.
#pragma once

#include <memory>

#include "engine/core/math.h"
#include "engine/render/draw2d.h"

namespace eng {
class Mesh;
}

namespace eng::image_gen {

/// The widest and tallest picture made here (and read from a PNG): 4096 x 4096 RGBA is
/// 64 MB already. Sizes are clamped to 1..kMaxPictureSize.
inline constexpr int kMaxPictureSize = 4096;

/// w x h pixels of one colour.
std::shared_ptr<Texture> solid(int w, int h, Color c);
/// A rounded rectangle filling w x h with corner `radius` (pixels, clamped to half the
/// shorter side; a circle when it is that). With `thickness` > 0 only a frame of that
/// width is drawn. Edges are anti-aliased; outside is transparent.
std::shared_ptr<Texture> roundedRect(int w, int h, float radius, float thickness, Color c);
/// `top` at the first row blending to `bottom` at the last; with `radius` > 0 its corners
/// are rounded as roundedRect's (a round picture when it is half the shorter side).
std::shared_ptr<Texture> verticalGradient(int w, int h, Color top, Color bottom,
                                          float radius = 0.0f);
/// A star of `points` points (at least 3) filling w x h, one point straight up; its inner
/// corners lie at `inner` (0..1) of the outer radius. Edges are anti-aliased.
std::shared_ptr<Texture> star(int w, int h, int points, float inner, Color c);

/// A picture of a mesh turned by `rotation`, seen along +z (as the game camera sees
/// the play plane) without perspective, fitted into w x h with a margin, lit from the
/// upper left, with a dark `outline` of `outlineWidth` pixels around its silhouette.
/// Vertex colours are kept; the background is transparent. Rendered at twice the size
/// and averaged, so edges are smooth.
std::shared_ptr<Texture> meshPicture(const Mesh& mesh, Quat rotation, int w, int h, Color outline,
                                     float outlineWidth);

}  // namespace eng::image_gen
