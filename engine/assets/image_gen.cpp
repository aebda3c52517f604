#include "engine/assets/image_gen.h"

#include <algorithm>
#include <cmath>

namespace eng::image_gen {

namespace {
uint8_t byte(float v) {
  return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

std::shared_ptr<Texture> blank(int& w, int& h) {
  w = std::clamp(w, 1, kMaxPictureSize);
  h = std::clamp(h, 1, kMaxPictureSize);
  auto t = std::make_shared<Texture>();
  t->width = w;
  t->height = h;
  t->rgba.assign(static_cast<size_t>(w) * h * 4, 0);
  return t;
}

void put(Texture& t, int x, int y, Color c) {
  uint8_t* p = &t.rgba[(static_cast<size_t>(y) * t.width + x) * 4];
  p[0] = byte(c.r);
  p[1] = byte(c.g);
  p[2] = byte(c.b);
  p[3] = byte(c.a);
}

// Signed distance from a point to a rounded box of half extents `half`, corner `r`.
float roundedBoxDistance(Vec2 p, Vec2 half, float r) {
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
  const float r = std::clamp(radius, 0.0f, std::min(half.x, half.y));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      Vec2 p(x + 0.5f - half.x, y + 0.5f - half.y);
      float d = roundedBoxDistance(p, half, r);
      // Coverage over one pixel of distance: a soft, clean edge at any size.
      float cover = std::clamp(0.5f - d, 0.0f, 1.0f);
      if (thickness > 0.0f) cover *= std::clamp(0.5f + d + thickness, 0.0f, 1.0f);
      put(*t, x, y, Color(c.r, c.g, c.b, c.a * cover));
    }
  return t;
}

std::shared_ptr<Texture> verticalGradient(int w, int h, Color top, Color bottom) {
  auto t = blank(w, h);
  for (int y = 0; y < h; ++y) {
    float f = h > 1 ? static_cast<float>(y) / static_cast<float>(h - 1) : 0.0f;
    Color c = glm::mix(top, bottom, f);
    for (int x = 0; x < w; ++x) put(*t, x, y, c);
  }
  return t;
}

}  // namespace eng::image_gen
