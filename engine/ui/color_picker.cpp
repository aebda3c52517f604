/*
 * Draws a list of colours as a grid of squares and turns pointer positions back into a colour.
 * Presses and drags both run through pickAt, which finds the cell with swatchAt and hands its
 * colour to setColor, where listeners are notified. No selected index is stored: it is found again
 * by comparing the current colour with the swatches, so the frame follows the colour however it
 * was set. swatchRectIn and swatchAt each work out columns and rows, and the two must agree or the
 * finger picks a different swatch from the one drawn under it.
 */
#include "engine/ui/color_picker.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"

namespace eng {

namespace {

// A colour from hue (0..1), saturation and value.
Color hsv(float h, float s, float v) {
  // The hue circle is cut into six sectors: i is the sector and f the position within it. Hue
  // 0.125 gives 0.75, so sector 0 with f = 0.75, where red is full and green is three quarters of
  // the way up from p to v.
  const float i = std::floor(h * 6.0f);
  const float f = h * 6.0f - i;
  const float p = v * (1.0f - s), q = v * (1.0f - f * s), t = v * (1.0f - (1.0f - f) * s);
  // The remainder brings hue 1 (sector 6) back to sector 0, the same red as hue 0.
  switch (static_cast<int>(i) % 6) {
    case 0:
      return {v, t, p, 1.0f};
    case 1:
      return {q, v, p, 1.0f};
    case 2:
      return {p, v, t, 1.0f};
    case 3:
      return {p, q, v, 1.0f};
    case 4:
      return {t, p, v, 1.0f};
    default:
      return {v, p, q, 1.0f};
  }
}

// The same colour to the 8 bits a material or a saved colour keeps.
bool sameColour(Color a, Color b) {
  // Alpha counts too, and values outside 0..1 match the nearest limit. 0.5 and 0.501 both round to
  // 128, so they are the same colour.
  for (int i = 0; i < 4; ++i)
    if (std::lround(std::clamp(a[i], 0.0f, 1.0f) * 255.0f) !=
        std::lround(std::clamp(b[i], 0.0f, 1.0f) * 255.0f))
      return false;
  return true;
}

void addQuad(const Rect& r, Color c, const std::shared_ptr<Sprite>& sprite,
             std::vector<Quad2D>& out) {
  Quad2D q;
  // Corners run clockwise from the top left with y up, while the first v belongs to the top edge;
  // both arrays must keep this order.
  const Vec2 p[4] = {{r.min.x, r.max.y}, r.max, {r.max.x, r.min.y}, r.min};
  const Vec4 uv = sprite ? sprite->uv : Vec4(0.0f, 0.0f, 1.0f, 1.0f);
  const Vec2 uvs[4] = {{uv.x, uv.y}, {uv.z, uv.y}, {uv.z, uv.w}, {uv.x, uv.w}};
  for (int i = 0; i < 4; ++i) {
    q.p[i] = p[i];
    q.uv[i] = uvs[i];
  }
  q.color = c;
  q.texture = sprite ? sprite->texture : nullptr;
  out.push_back(std::move(q));
}

}  // namespace

std::vector<Color> ColorPicker::defaultPalette() {
  std::vector<Color> out;
  constexpr int kHues = 8;
  const float rows[3][2] = {{0.35f, 1.0f}, {0.85f, 0.95f}, {0.9f, 0.55f}};  // saturation, value
  for (const auto& row : rows)
    for (int h = 0; h < kHues; ++h)
      out.push_back(hsv(static_cast<float>(h) / kHues, row[0], row[1]));
  for (int g = 0; g < kHues; ++g) {
    // Dividing by one less than the count makes the last grey exactly 0. With the 24 hues this
    // gives 32 swatches, four full rows at the default 8 columns.
    const float v = 1.0f - static_cast<float>(g) / (kHues - 1);
    out.push_back({v, v, v, 1.0f});
  }
  return out;
}

const std::vector<Color>& ColorPicker::swatches() const {
  static const std::vector<Color> palette = defaultPalette();
  return colors.empty() ? palette : colors;
}

void ColorPicker::setColor(Color c) {
  // A finger sliding within one swatch notifies only once, because the repeated colour stops here.
  // The new colour is stored before the event, so listeners that read color() see it.
  if (sameColour(c, color_)) return;
  color_ = c;
  onValueChanged.invoke(c);
}

void ColorPicker::setColorWithoutNotify(Color c) {
  color_ = c;
}

int ColorPicker::selectedIndex() const {
  const std::vector<Color>& s = swatches();
  // When two swatches share a colour, the first one is framed.
  for (size_t i = 0; i < s.size(); ++i)
    if (sameColour(s[i], color_)) return static_cast<int>(i);
  return -1;
}

bool ColorPicker::isInteractable() const {
  return interactable && groupStateOf(object()).interactable;
}

Rect ColorPicker::swatchRectIn(const Rect& rect, int i) const {
  const int n = static_cast<int>(swatches().size());
  const int cols = std::max(1, std::min(columns, n));
  // Rounds up so a partial row gets its space: 10 swatches in 8 columns need 2 rows.
  const int rows = (n + cols - 1) / cols;
  const Vec2 cell(
      (rect.width() - spacing * static_cast<float>(cols - 1)) / static_cast<float>(cols),
      (rect.height() - spacing * static_cast<float>(rows - 1)) / static_cast<float>(rows));
  // Swatches stay square by taking the shorter cell side, centred in the cell. With 8 columns, 4
  // rows and spacing 8, an 856x224 rectangle has 100x50 cells and squares of 50; swatch 9 is
  // centred 158 from the left and 83 from the top. Spacing larger than the rectangle gives size 0,
  // not a negative one.
  const float side = std::max(0.0f, std::min(cell.x, cell.y));
  const int col = i % cols, row = i / cols;
  const Vec2 centre(rect.min.x + (cell.x + spacing) * static_cast<float>(col) + cell.x * 0.5f,
                    rect.max.y - (cell.y + spacing) * static_cast<float>(row) - cell.y * 0.5f);
  return {centre - Vec2(side * 0.5f), centre + Vec2(side * 0.5f)};
}

Rect ColorPicker::swatchRect(int i) const {
  const RectTransform* rt = rectTransform();
  return rt ? swatchRectIn(rt->rect(), i) : Rect{};
}

int ColorPicker::swatchAt(Vec2 screenPoint, bool clamp) const {
  const RectTransform* rt = rectTransform();
  const int n = static_cast<int>(swatches().size());
  Vec2 local;
  if (rt == nullptr || n == 0 || !screenPointToLocalPointInRectangle(*rt, screenPoint, local))
    return -1;
  const Rect r = rt->rect();
  if (!clamp && !r.contains(local)) return -1;
  // Every point of the grid belongs to the swatch of its cell, gaps included, so a
  // sliding finger never falls between two.
  const int cols = std::max(1, std::min(columns, n));
  const int rows = (n + cols - 1) / cols;
  auto cellOf = [](float t, int count) {
    // A point exactly on the right or bottom edge gives t = 1 and would index one past the end;
    // the clamp brings it back, and also pulls in points outside the grid.
    return std::clamp(static_cast<int>(std::floor(t * static_cast<float>(count))), 0, count - 1);
  };
  const float fx = r.width() > 0.0f ? (local.x - r.min.x) / r.width() : 0.0f;
  const float fy = r.height() > 0.0f ? (r.max.y - local.y) / r.height() : 0.0f;
  const int col = cellOf(fx, cols), row = cellOf(fy, rows);
  const int i = row * cols + col;
  if (i < n) return i;
  // Past the end of a short last row: the last swatch when clamping, nothing otherwise.
  return clamp ? n - 1 : -1;
}

void ColorPicker::pickAt(Vec2 screenPoint, bool clamp) {
  if (!isActiveAndEnabled() || !isInteractable()) return;
  const int i = swatchAt(screenPoint, clamp);
  if (i >= 0) setColor(swatches()[static_cast<size_t>(i)]);
}

void ColorPicker::onPointerDown(const PointerEventData& e) {
  pickAt(e.position, false);
}

void ColorPicker::onPointerDrag(const PointerEventData& e) {
  pickAt(e.position, true);
}

void ColorPicker::buildQuads(const Rect& rect, Color finalColor, float /*pixelsPerUnit*/,
                             std::vector<Quad2D>& out) const {
  const std::vector<Color>& s = swatches();
  const int picked = selectedIndex();
  for (size_t i = 0; i < s.size(); ++i)
    addQuad(swatchRectIn(rect, static_cast<int>(i)), s[i] * finalColor, swatchSprite, out);
  if (picked < 0) return;
  const Rect sw = swatchRectIn(rect, picked);
  // The frame keeps its own colour and takes only the alpha, so it fades with the graphic without
  // being tinted.
  const Color ring = ringColor * Color(1.0f, 1.0f, 1.0f, finalColor.a);
  const Rect outer{sw.min - Vec2(ringWidth), sw.max + Vec2(ringWidth)};
  if (ringSprite) {
    addQuad(outer, ring, ringSprite, out);
    return;
  }
  const float w = ringWidth;
  // The bottom and top bars span the full width and the side bars fit between them. Overlapping
  // corners would blend twice and show darker or brighter when the ring is translucent.
  addQuad({outer.min, {outer.max.x, outer.min.y + w}}, ring, nullptr, out);
  addQuad({{outer.min.x, outer.max.y - w}, outer.max}, ring, nullptr, out);
  addQuad({{outer.min.x, outer.min.y + w}, {outer.min.x + w, outer.max.y - w}}, ring, nullptr, out);
  addQuad({{outer.max.x - w, outer.min.y + w}, {outer.max.x, outer.max.y - w}}, ring, nullptr, out);
}

void ColorPicker::reflect(FieldVisitor& v) {
  Graphic::reflect(v);
  field(v, "colors", colors);
  field(v, "columns", columns);
  field(v, "spacing", spacing);
  field(v, "swatchSprite", swatchSprite);
  field(v, "ringSprite", ringSprite);
  field(v, "ringColor", ringColor);
  field(v, "ringWidth", ringWidth);
  field(v, "interactable", interactable);
  // The visitor works on a copy that is then stored directly, so a colour written by it does not
  // raise onValueChanged.
  Color c = color_;
  field(v, "color", c);
  color_ = c;
  columns = std::max(1, columns);
}

}  // namespace eng
