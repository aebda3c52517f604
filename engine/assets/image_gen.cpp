/*
 * Draws pictures on the CPU, pixel by pixel, into RGBA8 textures. The drawing functions get a
 * transparent texture from blank(), which also clamps their w and h, then work out a cover from 0
 * to 1 for the pixels and store them through put(). Alpha is straight: cover scales alpha and
 * leaves red, green and blue alone. The rounded shapes derive cover from a distance, the star from
 * counted samples, and the mesh picture from a depth-tested image at double size that is averaged
 * down.
 */
#include "engine/assets/image_gen.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/render/mesh.h"

namespace eng::image_gen {

namespace {
// Adding 0.5 before the cast rounds to nearest instead of cutting off: 0.5 gives 127.5 + 0.5 =
// 128, and 1.0 gives 255.5, stored as 255.
uint8_t byte(float v) {
  return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

// Takes w and h by reference so the caller's loops run over the clamped size; with the sizes first
// asked for, put() could write past the pixels allocated here.
std::shared_ptr<Texture> blank(int& w, int& h) {
  w = std::clamp(w, 1, kMaxPictureSize);
  h = std::clamp(h, 1, kMaxPictureSize);
  auto t = std::make_shared<Texture>();
  t->width = w;
  t->height = h;
  t->rgba.assign(static_cast<size_t>(w) * h * 4, 0);
  return t;
}

// Does no bounds check: x and y must lie inside the texture.
void put(Texture& t, int x, int y, Color c) {
  uint8_t* p = &t.rgba[(static_cast<size_t>(y) * t.width + x) * 4];
  p[0] = byte(c.r);
  p[1] = byte(c.g);
  p[2] = byte(c.b);
  p[3] = byte(c.a);
}

// Signed distance from a point to a rounded box of half extents `half`, corner `r`.
float roundedBoxDistance(Vec2 p, Vec2 half, float r) {
  // q is measured from the centre of the nearest corner circle. The length term counts outside
  // that centre, the min term inside it. With half (10, 10) and r 4, the point (10, 0) gives q (4,
  // -6) and 4 + 0 - 4 = 0, on the edge; the centre gives 0 - 6 - 4 = -10.
  Vec2 q = glm::abs(p) - half + Vec2(r);
  return glm::length(glm::max(q, Vec2(0.0f))) + std::min(std::max(q.x, q.y), 0.0f) - r;
}
}  // namespace

std::shared_ptr<Texture> solid(int w, int h, Color c) {
  auto t = blank(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) put(*t, x, y, c);
  return t;
}

std::shared_ptr<Texture> roundedRect(int w, int h, float radius, float thickness, Color c) {
  auto t = blank(w, h);
  const Vec2 half(w * 0.5f, h * 0.5f);
  // Keeps half - r from going negative, which the distance formula relies on.
  const float r = std::clamp(radius, 0.0f, std::min(half.x, half.y));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Measures from pixel centres, so the shape is symmetric: a width of 4 gives x from -1.5 to
      // 1.5.
      Vec2 p(x + 0.5f - half.x, y + 0.5f - half.y);
      float d = roundedBoxDistance(p, half, r);
      // Coverage over one pixel of distance: a soft, clean edge at any size.
      float cover = std::clamp(0.5f - d, 0.0f, 1.0f);
      // Fades out the inside to leave a frame. d is negative inside, so with thickness 3 the
      // factor is 1 at d = -2, 0.5 at d = -3 and 0 at d = -4.
      if (thickness > 0.0f) cover *= std::clamp(0.5f + d + thickness, 0.0f, 1.0f);
      put(*t, x, y, Color(c.r, c.g, c.b, c.a * cover));
    }
  return t;
}

std::shared_ptr<Texture> verticalGradient(int w, int h, Color top, Color bottom, float radius) {
  auto t = blank(w, h);
  const Vec2 half(w * 0.5f, h * 0.5f);
  const float r = std::clamp(radius, 0.0f, std::min(half.x, half.y));
  for (int y = 0; y < h; ++y) {
    // Dividing by h - 1 makes the last row exactly `bottom`; a single row would divide by zero, so
    // it takes `top`.
    float f = h > 1 ? static_cast<float>(y) / static_cast<float>(h - 1) : 0.0f;
    Color c = glm::mix(top, bottom, f);
    for (int x = 0; x < w; ++x) {
      float cover = 1.0f;
      // Square corners can skip the distance: the outermost pixel centres lie half a pixel inside
      // and would get full cover anyway.
      if (r > 0.0f)
        cover = std::clamp(
            0.5f - roundedBoxDistance(Vec2(x + 0.5f - half.x, y + 0.5f - half.y), half, r), 0.0f,
            1.0f);
      put(*t, x, y, Color(c.r, c.g, c.b, c.a * cover));
    }
  }
  return t;
}

std::shared_ptr<Texture> star(int w, int h, int points, float inner, Color c) {
  auto t = blank(w, h);
  const int n = std::max(points, 3);
  const Vec2 centre(w * 0.5f, h * 0.5f);
  // The shorter side sets the radius, so the star stays regular in an oblong picture.
  const float outer = std::min(w, h) * 0.5f;
  const float in = outer * std::clamp(inner, 0.05f, 1.0f);
  std::vector<Vec2> corner;
  for (int k = 0; k < 2 * n; ++k) {
    // Corners alternate between outer and inner radius in steps of pi / n, 36 degrees for five
    // points. Corner 0 has angle 0 and lands above the centre, because y grows downwards.
    const float a = 3.14159265f * static_cast<float>(k) / static_cast<float>(n);
    const float r = k % 2 == 0 ? outer : in;
    corner.emplace_back(centre.x + r * std::sin(a), centre.y - r * std::cos(a));
  }
  // Even-odd test: a ray from p towards +x flips `odd` at each side it crosses. j trails i and
  // starts at the last corner, which closes the outline.
  auto inside = [&](Vec2 p) {
    bool odd = false;
    for (size_t i = 0, j = corner.size() - 1; i < corner.size(); j = i++) {
      const Vec2 a = corner[i], b = corner[j];
      // The first comparison is false for a horizontal side, so the division by b.y - a.y is never
      // reached with zero.
      if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
        odd = !odd;
    }
    return odd;
  };
  // Four by four samples a pixel: a smooth edge without a distance function for stars.
  constexpr int kSamples = 4;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int hits = 0;
      for (int sy = 0; sy < kSamples; ++sy)
        for (int sx = 0; sx < kSamples; ++sx)
          if (inside(Vec2(x + (sx + 0.5f) / kSamples, y + (sy + 0.5f) / kSamples))) ++hits;
      const float cover = static_cast<float>(hits) / (kSamples * kSamples);
      put(*t, x, y, Color(c.r, c.g, c.b, c.a * cover));
    }
  return t;
}

std::shared_ptr<Texture> meshPicture(const Mesh& mesh, Quat rotation, int w, int h, Color outline,
                                     float outlineWidth) {
  auto t = blank(w, h);
  const size_t n = mesh.positions.size();
  // Nothing to draw: the picture stays fully transparent.
  if (n == 0 || mesh.indices.size() < 3) return t;
  constexpr int kSuper = 2;
  const int sw = w * kSuper, sh = h * kSuper;
  std::vector<Vec3> p(n);
  Bounds b;
  for (size_t i = 0; i < n; ++i) {
    p[i] = rotation * mesh.positions[i];
    b.encapsulate(p[i]);
  }
  // The margin is in double-size pixels: a 100 x 100 picture with outline 2 has pad 4 + 12 = 16,
  // leaving 168 of 200 for the mesh.
  const float pad =
      std::max(0.0f, outlineWidth) * kSuper + 0.06f * static_cast<float>(std::min(sw, sh));
  const Vec3 size = b.size();
  // One scale for both axes keeps the proportions; the 1e-6 floor avoids dividing by zero for a
  // mesh seen edge-on.
  const float scale = std::min((sw - 2.0f * pad) / std::max(size.x, 1e-6f),
                               (sh - 2.0f * pad) / std::max(size.y, 1e-6f));
  // Padding that uses up the whole picture makes the scale zero or negative. The negated test also
  // catches NaN.
  if (!(scale > 0.0f)) return t;
  const Vec2 centre(b.center().x, b.center().y);
  // Screen x right, y down; the viewer looks along +z, so a smaller z is nearer.
  auto toScreen = [&](Vec3 v) {
    return Vec3((v.x - centre.x) * scale + sw * 0.5f, (centre.y - v.y) * scale + sh * 0.5f, v.z);
  };
  // Each pixel keeps the triangle drawn there, not its colour: a quarter of the memory
  // of a colour per pixel, and the outline marks pixels in place instead of a copy.
  constexpr uint32_t kEmpty = std::numeric_limits<uint32_t>::max();
  // The two highest values are markers, so `drawn < kOutline` means a triangle index. `shade` is
  // capped at kOutline entries to keep indices clear of them.
  constexpr uint32_t kOutline = kEmpty - 1;
  std::vector<float> depth(static_cast<size_t>(sw) * sh, 1e30f);
  std::vector<uint32_t> drawn(static_cast<size_t>(sw) * sh, kEmpty);
  std::vector<Color> shade(std::min<size_t>(mesh.indices.size() / 3, kOutline), Color(0.0f));
  const Vec3 light = glm::normalize(Vec3(-0.45f, 0.65f, -0.6f));
  for (size_t k = 0; k + 2 < mesh.indices.size(); k += 3) {
    const uint32_t ia = mesh.indices[k], ib = mesh.indices[k + 1], ic = mesh.indices[k + 2];
    if (ia >= n || ib >= n || ic >= n) continue;
    const Vec3 a = toScreen(p[ia]), bb = toScreen(p[ib]), c = toScreen(p[ic]);
    // Taken from the rotated positions, not the screen ones, whose flipped y and scaled x and y
    // would distort the direction.
    Vec3 normal = glm::cross(p[ib] - p[ia], p[ic] - p[ia]);
    const float len = glm::length(normal);
    if (len <= 0.0f) continue;
    normal /= len;
    if (normal.z > 0.0f) continue;  // faces away from the viewer
    // Vertex colours count only when there is one per position, otherwise the mesh is white. The
    // first corner colours the whole triangle.
    const Color base = mesh.colors.size() == n ? mesh.colors[ia] : Color(1.0f);
    // Ranges from 0.55 in shadow to 1 facing the light; a face turned straight at the viewer gets
    // about 0.82.
    const float lit = 0.55f + 0.45f * std::max(0.0f, glm::dot(normal, light));
    const uint32_t triangle = static_cast<uint32_t>(k / 3);
    if (triangle >= shade.size()) break;
    shade[triangle] = Color(base.r * lit, base.g * lit, base.b * lit, 1.0f);
    const float area = (bb.x - a.x) * (c.y - a.y) - (bb.y - a.y) * (c.x - a.x);
    if (std::abs(area) < 1e-6f) continue;
    const int x0 = std::max(0, static_cast<int>(std::floor(std::min({a.x, bb.x, c.x}))));
    const int x1 = std::min(sw - 1, static_cast<int>(std::ceil(std::max({a.x, bb.x, c.x}))));
    const int y0 = std::max(0, static_cast<int>(std::floor(std::min({a.y, bb.y, c.y}))));
    const int y1 = std::min(sh - 1, static_cast<int>(std::ceil(std::max({a.y, bb.y, c.y}))));
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        const float px = x + 0.5f, py = y + 0.5f;
        // w0, w1 and w2 are the weights of a, bb and c. Dividing by the signed area makes them
        // positive inside for either winding.
        const float w0 = ((bb.x - px) * (c.y - py) - (bb.y - py) * (c.x - px)) / area;
        const float w1 = ((c.x - px) * (a.y - py) - (c.y - py) * (a.x - px)) / area;
        const float w2 = 1.0f - w0 - w1;
        if (w0 < 0.0f || w1 < 0.0f || w2 < 0.0f) continue;
        const float z = w0 * a.z + w1 * bb.z + w2 * c.z;
        const size_t at = static_cast<size_t>(y) * sw + x;
        // On equal depth the triangle drawn first stays.
        if (z >= depth[at]) continue;
        depth[at] = z;
        drawn[at] = triangle;
      }
  }
  // Swapping with an empty vector releases the memory, which clear() would not.
  std::vector<float>().swap(depth);
  // The outline: empty pixels within outlineWidth of the silhouette. The coloured pixel
  // nearest an empty one always has an uncoloured side (a neighbour towards the empty
  // pixel would be nearer), so stamping the reach around the silhouette's edge pixels
  // marks the same pixels as searching around every empty one, at a fraction of the cost.
  const int reach = static_cast<int>(std::ceil(std::max(0.0f, outlineWidth) * kSuper));
  if (reach > 0) {
    // Pixels outside the picture count as unfilled, so a shape touching the border has an edge
    // there. Outline marks do too, which stops the outline from growing out of its own marks
    // during this scan.
    auto filled = [&](int x, int y) {
      return x >= 0 && y >= 0 && x < sw && y < sh &&
             drawn[static_cast<size_t>(y) * sw + x] < kOutline;
    };
    for (int y = 0; y < sh; ++y)
      for (int x = 0; x < sw; ++x) {
        if (!filled(x, y) ||
            (filled(x - 1, y) && filled(x + 1, y) && filled(x, y - 1) && filled(x, y + 1)))
          continue;
        for (int dy = std::max(-reach, -y); dy <= std::min(reach, sh - 1 - y); ++dy)
          for (int dx = std::max(-reach, -x); dx <= std::min(reach, sw - 1 - x); ++dx) {
            if (dx * dx + dy * dy > reach * reach) continue;
            const size_t at = static_cast<size_t>(y + dy) * sw + (x + dx);
            // Changes only pixels without a triangle, so the outline never covers the mesh.
            if (drawn[at] >= kOutline) drawn[at] = kOutline;
          }
      }
  }
  auto colour = [&](size_t at) {
    const uint32_t d = drawn[at];
    return d == kEmpty ? Color(0.0f) : d == kOutline ? outline : shade[d];
  };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      Color sum(0.0f);
      for (int dy = 0; dy < kSuper; ++dy)
        for (int dx = 0; dx < kSuper; ++dx) {
          const Color c = colour(static_cast<size_t>(y * kSuper + dy) * sw + (x * kSuper + dx));
          // Colours are weighted by alpha so that empty samples do not darken edges. One opaque
          // red sample and three empty ones average to (0.25, 0, 0, 0.25), and dividing by alpha
          // below gives pure red at alpha 0.25.
          sum += Color(c.r * c.a, c.g * c.a, c.b * c.a, c.a);
        }
      sum /= static_cast<float>(kSuper * kSuper);
      const Color straight =
          sum.a > 0.0f ? Color(sum.r / sum.a, sum.g / sum.a, sum.b / sum.a, sum.a) : Color(0.0f);
      put(*t, x, y, straight);
    }
  return t;
}

}  // namespace eng::image_gen
