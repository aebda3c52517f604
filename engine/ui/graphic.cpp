/*
 * Builds the textured quads of an image: one rectangle, a nine-piece frame, or a part revealed by
 * a fill amount. buildQuads first settles the box through drawRect, then emits quads whose corners
 * run clockwise from the top left. The final colour is only copied into each quad and never shapes
 * the geometry, which is why recolor can repaint quads built earlier. lookUnchanged tells whether
 * the image's own fields still match those quads; the rectangle is not part of that comparison, so
 * a resize has to be noticed separately.
 */
#include "engine/ui/graphic.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "engine/core/reflect.h"

namespace eng {

namespace {

constexpr float kPi = 3.14159265358979f;

// Maps a point by its place in the whole box, not in the piece being drawn. A bar filled to half
// therefore shows half of the picture instead of squeezing all of it.
struct UvMap {
  Rect box;
  Vec4 uv;
  // v0 is the top of the picture and local y grows upwards.
  Vec2 operator()(Vec2 p) const {
    const float fx = box.width() > 0.0f ? (p.x - box.min.x) / box.width() : 0.0f;
    const float fy = box.height() > 0.0f ? (box.max.y - p.y) / box.height() : 0.0f;
    return Vec2(uv.x + fx * (uv.z - uv.x), uv.y + fy * (uv.w - uv.y));
  }
};

Quad2D makeQuad(const Vec2 (&p)[4], const UvMap& map, Color c,
                const std::shared_ptr<Texture>& tex) {
  Quad2D q;
  for (int i = 0; i < 4; ++i) {
    q.p[i] = p[i];
    q.uv[i] = map(p[i]);
  }
  q.color = c;
  q.texture = tex;
  return q;
}

void addRect(const Rect& r, const UvMap& map, Color c, const std::shared_ptr<Texture>& tex,
             std::vector<Quad2D>& out) {
  const Vec2 p[4] = {{r.min.x, r.max.y}, r.max, {r.max.x, r.min.y}, r.min};
  out.push_back(makeQuad(p, map, c, tex));
}

// Where the ray from the centre at `angle` leaves the square [-1, 1]^2.
Vec2 squarePoint(float angle) {
  const Vec2 d(std::cos(angle), std::sin(angle));
  // Dividing by the larger component puts that one on the edge: 30 degrees gives (0.87, 0.5),
  // which becomes (1, 0.58). Sine and cosine are never both zero, so the divisor is not either.
  return d / std::max(std::abs(d.x), std::abs(d.y));
}

}  // namespace

Vec2 Sprite::pixelSize() const {
  if (!texture) return Vec2(1.0f);
  // The absolute value keeps the size positive for a mirrored sprite, whose uv runs backwards.
  return Vec2(std::abs(uv.z - uv.x) * static_cast<float>(texture->width),
              std::abs(uv.w - uv.y) * static_cast<float>(texture->height));
}

std::shared_ptr<Sprite> Sprite::fromTexture(std::shared_ptr<Texture> texture, std::string name) {
  auto s = std::make_shared<Sprite>();
  s->name = std::move(name);
  s->texture = std::move(texture);
  return s;
}

std::shared_ptr<Sprite> Sprite::solid(int w, int h, Color c, std::string name) {
  auto t = std::make_shared<Texture>();
  t->width = w;
  t->height = h;
  t->rgba.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  for (size_t i = 0; i < t->rgba.size(); i += 4)
    for (int k = 0; k < 4; ++k)
      t->rgba[i + static_cast<size_t>(k)] =
          static_cast<uint8_t>(std::clamp(c[k], 0.0f, 1.0f) * 255.0f + 0.5f);
  return fromTexture(std::move(t), std::move(name));
}

void Graphic::reflect(FieldVisitor& v) {
  field(v, "color", color);
  field(v, "raycastTarget", raycastTarget);
}

Rect Image::drawRect(const Rect& rect) const {
  if (!preserveAspect || !sprite) return rect;
  const Vec2 px = sprite->pixelSize();
  if (px.x <= 0.0f || px.y <= 0.0f || rect.width() <= 0.0f || rect.height() <= 0.0f) return rect;
  const float spriteAspect = px.x / px.y;
  Vec2 size = rect.size();
  // Only the side that is too long shrinks, so the picture always fits inside. A square sprite in
  // a 200x100 rectangle is drawn 100x100 in the middle.
  if (size.x / size.y > spriteAspect)
    size.x = size.y * spriteAspect;
  else
    size.y = size.x / spriteAspect;
  const Vec2 c = rect.center();
  return Rect{c - size * 0.5f, c + size * 0.5f};
}

void Image::buildQuads(const Rect& rect, Color finalColor, float /*pixelsPerUnit*/,
                       std::vector<Quad2D>& out) const {
  const Rect box = drawRect(rect);
  const std::shared_ptr<Texture> tex = sprite ? sprite->texture : nullptr;
  const UvMap map{box, sprite ? sprite->uv : Vec4(0.0f, 0.0f, 1.0f, 1.0f)};
  // Slicing reads the sprite's borders, so without a sprite it falls back to a plain rectangle.
  // Everything below in the sliced branch relies on the sprite being set.
  if (type == ImageType::Simple || (type == ImageType::Sliced && !sprite)) {
    addRect(box, map, finalColor, tex, out);
    return;
  }
  if (type == ImageType::Sliced) {
    const Vec2 texSize =
        tex ? Vec2(static_cast<float>(tex->width), static_cast<float>(tex->height)) : Vec2(1.0f);
    const float k = pixelsPerUnitMultiplier > 0.0f ? 1.0f / pixelsPerUnitMultiplier : 1.0f;
    // Borders in units; shrunk together when the box is smaller than they are.
    Vec2 lo(sprite->border.x * k, sprite->border.y * k);
    Vec2 hi(sprite->border.z * k, sprite->border.w * k);
    for (int a = 0; a < 2; ++a) {
      const float need = lo[a] + hi[a], have = box.size()[a];
      // Both borders shrink by the same ratio: 30 and 10 in a box 20 wide become 15 and 5. The
      // middle column then has no width and is skipped below.
      if (need > have && need > 0.0f) {
        lo[a] *= have / need;
        hi[a] *= have / need;
      }
    }
    const Vec4 uv = sprite->uv;
    const float xs[4] = {box.min.x, box.min.x + lo.x, box.max.x - hi.x, box.max.x};
    const float ys[4] = {box.min.y, box.min.y + lo.y, box.max.y - hi.y, box.max.y};
    // Texture coordinates use the borders in texture pixels, not the scaled ones in units, so a
    // shrunken corner still shows its whole picture. They divide by the full texture size because
    // uv is a fraction of the texture, not of the sprite.
    const float us[4] = {uv.x, uv.x + sprite->border.x / texSize.x,
                         uv.z - sprite->border.z / texSize.x, uv.z};
    // v grows downwards: the bottom border sits at the v1 end.
    const float vs[4] = {uv.w, uv.w - sprite->border.y / texSize.y,
                         uv.y + sprite->border.w / texSize.y, uv.y};
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i) {
        if (i == 1 && j == 1 && !fillCenter) continue;
        if (xs[i + 1] <= xs[i] || ys[j + 1] <= ys[j]) continue;
        Quad2D q;
        q.p[0] = {xs[i], ys[j + 1]};
        q.p[1] = {xs[i + 1], ys[j + 1]};
        q.p[2] = {xs[i + 1], ys[j]};
        q.p[3] = {xs[i], ys[j]};
        q.uv[0] = {us[i], vs[j + 1]};
        q.uv[1] = {us[i + 1], vs[j + 1]};
        q.uv[2] = {us[i + 1], vs[j]};
        q.uv[3] = {us[i], vs[j]};
        q.color = finalColor;
        q.texture = tex;
        out.push_back(q);
      }
    return;
  }
  const float f = std::clamp(fillAmount, 0.0f, 1.0f);
  if (f <= 0.0f) return;
  switch (fillMethod) {
    case FillMethod::Horizontal: {
      Rect r = box;
      const float w = box.width() * f;
      // Any origin other than the right one fills from the left; the vertical fill likewise starts
      // at the bottom unless told otherwise.
      if (fillOrigin == kFillOriginRight)
        r.min.x = box.max.x - w;
      else
        r.max.x = box.min.x + w;
      addRect(r, map, finalColor, tex, out);
      return;
    }
    case FillMethod::Vertical: {
      Rect r = box;
      const float h = box.height() * f;
      if (fillOrigin == kFillOriginTop)
        r.min.y = box.max.y - h;
      else
        r.max.y = box.min.y + h;
      addRect(r, map, finalColor, tex, out);
      return;
    }
    case FillMethod::Radial360: {
      if (f >= 1.0f) {
        addRect(box, map, finalColor, tex, out);
        return;
      }
      // A fan from the centre to the edge points between the start and end angles,
      // with every corner of the box passed on the way. Angles are measured in the
      // box's normalised square, so each quarter of the fill is one quadrant.
      static constexpr float kStart[4] = {-kPi / 2, 0.0f, kPi / 2, kPi};  // bottom right top left
      const float a0 = kStart[std::clamp(fillOrigin, 0, 3)];
      const float sweep = f * 2.0f * kPi;
      const float sign = fillClockwise ? -1.0f : 1.0f;
      // Holds how far each fan point lies from the start, measured in the direction of turning, so
      // sorting gives the order in which the sweep passes them.
      std::vector<float> ts{0.0f};
      for (int k = 0; k < 4; ++k) {
        const float corner = kPi / 4 + static_cast<float>(k) * kPi / 2;
        // fmod keeps the sign of its input, so negative distances are moved up a full turn.
        // Filling a quarter clockwise from the top, the top right corner lies at 45 degrees and is
        // kept, while the others come out at 135, 225 and 315, beyond the 90 degree sweep.
        float t = std::fmod((corner - a0) * sign, 2.0f * kPi);
        if (t < 0.0f) t += 2.0f * kPi;
        // A corner lying on the start or end would add a triangle without area, hence the small
        // margin. A corner left out wrongly would let the fan cut straight across it.
        if (t > 1e-6f && t < sweep - 1e-6f) ts.push_back(t);
      }
      std::sort(ts.begin(), ts.end());
      ts.push_back(sweep);
      const Vec2 c = box.center();
      const Vec2 half = box.size() * 0.5f;
      auto at = [&](float t) { return c + squarePoint(a0 + sign * t) * half; };
      for (size_t i = 0; i + 1 < ts.size(); ++i) {
        Vec2 a = at(ts[i]), b = at(ts[i + 1]);
        // Keep the corners in screen order (clockwise as seen) whichever way we turn.
        if (!fillClockwise) std::swap(a, b);
        // The last point is doubled because a quad needs four corners and a fan piece has three.
        const Vec2 p[4] = {c, a, b, b};
        out.push_back(makeQuad(p, map, finalColor, tex));
      }
      return;
    }
  }
}

bool Image::lookUnchanged() const {
  // A subclass may draw from fields of its own.
  if (typeid(*this) != typeid(Image)) return false;
  // The sprite's contents are copied as well as its address, since a sprite can be edited in
  // place. Colour is left out because recolor handles it.
  Look now;
  if (sprite) {
    now.sprite = sprite.get();
    now.texture = sprite->texture.get();
    if (now.texture != nullptr) {
      now.textureWidth = now.texture->width;
      now.textureHeight = now.texture->height;
    }
    now.uv = sprite->uv;
    now.border = sprite->border;
  }
  now.type = type;
  now.fillMethod = fillMethod;
  now.fillOrigin = fillOrigin;
  now.fillAmount = fillAmount;
  now.fillClockwise = fillClockwise;
  now.preserveAspect = preserveAspect;
  now.fillCenter = fillCenter;
  now.pixelsPerUnitMultiplier = pixelsPerUnitMultiplier;
  if (look_ && *look_ == now) return true;
  // Remembers the new look even though the method is const, so each change is reported once. A
  // caller that gets false must rebuild its quads then; the next call already compares with the
  // new state. The first call returns false because nothing is stored yet.
  look_ = now;
  return false;
}

bool Image::recolor(std::vector<Quad2D>& quads, Color finalColor) const {
  if (typeid(*this) != typeid(Image)) return false;
  // Every quad of an image takes the final colour as it is.
  for (Quad2D& q : quads) q.color = finalColor;
  return true;
}

void Image::setNativeSize() {
  RectTransform* rt = rectTransform();
  if (!sprite || rt == nullptr) return;
  // A multiplier of 2 sizes a 100x50 pixel sprite to 50x25 units. Zero or less counts as 1, as it
  // does for sliced borders.
  const float k = pixelsPerUnitMultiplier > 0.0f ? pixelsPerUnitMultiplier : 1.0f;
  rt->setSize(sprite->pixelSize() / k);
}

void Image::reflect(FieldVisitor& v) {
  Graphic::reflect(v);
  field(v, "sprite", sprite);
  field(v, "type", type);
  field(v, "fillMethod", fillMethod);
  field(v, "fillOrigin", fillOrigin);
  field(v, "fillAmount", fillAmount);
  field(v, "fillClockwise", fillClockwise);
  field(v, "preserveAspect", preserveAspect);
  field(v, "fillCenter", fillCenter);
  field(v, "pixelsPerUnitMultiplier", pixelsPerUnitMultiplier);
}

void Shadow::reflect(FieldVisitor& v) {
  field(v, "effectColor", effectColor);
  field(v, "effectDistance", effectDistance);
  field(v, "useGraphicAlpha", useGraphicAlpha);
}

Shadow::Offsets Outline::offsets() const {
  const Vec2 d = effectDistance;
  // The four sign combinations put one copy on each diagonal, so the signs of effectDistance make
  // no difference to the set: (2, -2) and (2, 2) give the same four offsets in another order.
  return {{d, {-d.x, d.y}, {d.x, -d.y}, -d}, 4};
}

}  // namespace eng
