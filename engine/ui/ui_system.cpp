#include "engine/ui/ui_system.h"

#include <algorithm>

#include "engine/core/small_sort.h"
#include "engine/input/input.h"
#include "engine/ui/widgets.h"

namespace eng {

namespace {

// A template rather than a std::function: the interface is walked several times a
// frame, and a capturing function object would be allocated each time.
template <class Fn>
void walk(Object& o, GroupState state, Fn& fn) {
  if (!o.activeSelf()) return;
  o.forEachComponent<CanvasGroup>([&](CanvasGroup& g) {
    if (!g.enabled()) return;
    if (g.ignoreParentGroups) state = GroupState{};
    state.alpha *= g.alpha;
    state.interactable = state.interactable && g.interactable;
    state.blocksRaycasts = state.blocksRaycasts && g.blocksRaycasts;
  });
  o.forEachComponent<Graphic>([&](Graphic& gr) {
    if (gr.enabled()) fn(gr, state);
  });
  o.forEachComponent<RectMask>([&](RectMask& m) {
    RectTransform* rt = o.getComponent<RectTransform>();
    if (!m.enabled() || rt == nullptr) return;
    const Rect r = rt->screenRect();
    state.clip =
        state.clipped ? Rect{glm::max(state.clip.min, r.min), glm::min(state.clip.max, r.max)} : r;
    state.clipped = true;
  });
  // Children may be re-parented by callbacks elsewhere, never during this walk.
  for (Object* ch : o.children()) walk(*ch, state, fn);
}

// The first object from `o` up with an enabled PointerHandler.
Object* handlerFor(Object* o) {
  for (; o != nullptr; o = o->parent())
    for (auto& c : o->components())
      if (c->isActiveAndEnabled() && detail::componentAs<PointerHandler>(c.get()) != nullptr)
        return o;
  return nullptr;
}

// Cuts a quad to `clip`. False when nothing is left. Only quads that are axis-aligned
// on the screen are cut; others are kept whole unless their bounds miss the clip.
bool clipQuad(Quad2D& q, const Rect& clip) {
  Rect b{glm::min(glm::min(q.p[0], q.p[1]), glm::min(q.p[2], q.p[3])),
         glm::max(glm::max(q.p[0], q.p[1]), glm::max(q.p[2], q.p[3]))};
  if (b.max.x <= clip.min.x || b.min.x >= clip.max.x || b.max.y <= clip.min.y ||
      b.min.y >= clip.max.y)
    return false;
  const bool aligned = q.p[0].y == q.p[1].y && q.p[1].x == q.p[2].x && q.p[2].y == q.p[3].y &&
                       q.p[3].x == q.p[0].x && q.p[0].x < q.p[1].x && q.p[0].y < q.p[3].y;
  if (!aligned) return true;
  const Rect c{glm::max(b.min, clip.min), glm::min(b.max, clip.max)};
  const Vec2 size = b.size();
  auto frac = [&](Vec2 p) { return (p - b.min) / size; };
  // uv at a fraction of the box, bilinear over the four corners.
  const Vec2 uvTop[2] = {q.uv[0], q.uv[1]}, uvBottom[2] = {q.uv[3], q.uv[2]};
  auto uvAt = [&](Vec2 f) {
    return glm::mix(glm::mix(uvTop[0], uvTop[1], f.x), glm::mix(uvBottom[0], uvBottom[1], f.x),
                    f.y);
  };
  const Vec2 corners[4] = {c.min, {c.max.x, c.min.y}, c.max, {c.min.x, c.max.y}};
  for (int i = 0; i < 4; ++i) {
    q.p[i] = corners[i];
    q.uv[i] = uvAt(frac(corners[i]));
  }
  return true;
}

template <class Fn>
void send(Object* o, Fn&& fn) {
  if (o == nullptr) return;
  std::vector<Ref<Component>> targets;
  for (auto& c : o->components())
    if (c->isActiveAndEnabled() && detail::componentAs<PointerHandler>(c.get()) != nullptr)
      targets.emplace_back(c.get());
  for (auto& r : targets)
    if (Component* c = r.get(); c != nullptr && c->isActiveAndEnabled())
      fn(*detail::componentAs<PointerHandler>(c));
}

}  // namespace

namespace {

void collectRootCanvases(const World& world, std::vector<Canvas*>& out) {
  world.activeComponentsInto(out);
  std::erase_if(out, [](const Canvas* c) { return !c->isRootCanvas(); });
  stableSortSmall(out.begin(), out.end(),
                  [](const Canvas* a, const Canvas* b) { return a->sortOrder < b->sortOrder; });
}

template <class Fn>
void walkGraphics(const Canvas& canvas, Fn&& fn) {
  if (!canvas.object().activeInHierarchy()) return;
  walk(canvas.object(), GroupState{}, fn);
}

}  // namespace

std::vector<Canvas*> UiSystem::rootCanvases(const World& world) {
  std::vector<Canvas*> out;
  collectRootCanvases(world, out);
  return out;
}

void UiSystem::forEachGraphic(const Canvas& canvas,
                              const std::function<void(Graphic&, const GroupState&)>& fn) {
  walkGraphics(canvas, fn);
}

DrawList2D UiSystem::build(World& world, const std::function<bool(const Canvas&)>& only) {
  DrawList2D list;
  buildInto(world, list, only);
  return list;
}

void UiSystem::buildInto(World& world, DrawList2D& list,
                         const std::function<bool(const Canvas&)>& only) {
  list.clear();
  list.size = screenSize_;
  // About as many quads as last frame: grown once, not doubled up to it every frame.
  list.quads.reserve(last_.quads.size());
  std::vector<Quad2D>& quads = scratchQuads_;
  std::vector<Vec4>& effects = scratchEffects_;
  collectRootCanvases(world, canvases_);
  for (Canvas* canvas : canvases_) {
    if (only && !only(*canvas)) continue;
    canvas->applyScreen();
    if (!canvas->shownInCaptures && list.capturedQuads > list.quads.size())
      list.capturedQuads = list.quads.size();
    canvas->object().getComponentsInChildren<Selectable>(selectables_);
    for (Selectable* s : selectables_)
      if (s->isActiveAndEnabled()) s->refreshVisuals();
    const bool overlay = canvas->renderMode == CanvasRenderMode::ScreenSpaceOverlay;
    const float screenHeight = canvas->screenSize().y;
    // Drawing moves and resizes nothing.
    const RectLayoutPass pass;
    walkGraphics(*canvas, [&](Graphic& g, const GroupState& state) {
      RectTransform* rt = g.rectTransform();
      if (rt == nullptr) return;
      Color c = g.color * g.tint();
      c.a *= g.renderAlpha() * state.alpha;
      if (c.a <= 0.0f) return;
      const Rect r = rt->rect();
      const Mat4 m = g.transform().localToWorld();
      effects.clear();
      g.object().forEachComponent<Shadow>([&](Shadow& fx) {
        if (!fx.enabled()) return;
        const Shadow::Offsets offsets = fx.offsets();
        effects.push_back(fx.effectColor);
        effects.emplace_back(fx.useGraphicAlpha ? 1.0f : 0.0f, static_cast<float>(offsets.size()),
                             0.0f, 0.0f);
        for (Vec2 off : offsets) effects.emplace_back(off, 0.0f, 0.0f);
      });
      auto toScreen = [&](Vec2 p, Vec2& out) {
        if (overlay) {
          // Canvas::worldToScreen of an overlay, on the plane z = 0 of the graphic,
          // summed in the order the full product sums: the same pixels, a quarter of
          // the work for every corner of every glyph.
          const Vec4 w = (m[0] * p.x + m[1] * p.y) + m[3];
          out = Vec2(w.x, screenHeight - w.y);
          return true;
        }
        Vec3 s;
        if (!canvas->worldToScreen(Vec3(m * Vec4(p, 0.0f, 1.0f)), s)) return false;
        out = Vec2(s);
        return true;
      };
      Vec2 o, ux;
      const float ppu =
          toScreen(Vec2(0.0f), o) && toScreen(Vec2(1.0f, 0.0f), ux) ? glm::length(ux - o) : 1.0f;
      // Most of an interface stands still, and what moves mostly slides or fades: an
      // overlay graphic whose look, rectangle and colour are those of last frame keeps
      // last frame's quads, and maps them to the screen again only when it moved. The
      // look is checked first, so the graphic's record of it stays current either way.
      Graphic::DrawCache& cache = g.drawCache();
      const bool sameLook = g.lookUnchanged();
      bool keepLocal = false, keepScreen = false;
      if (sameLook && overlay && cache.valid && cache.rect == r && cache.tint == g.tint() &&
          cache.pixelsPerUnit == ppu && cache.effects == effects) {
        if (cache.color == c && cache.groupAlpha == state.alpha) {
          keepLocal = true;
          keepScreen = cache.model == m && cache.screenHeight == screenHeight &&
                       cache.clipped == state.clipped &&
                       (!state.clipped || cache.clip == state.clip);
        } else {
          keepLocal = effects.empty() && g.recolor(cache.local, c);
        }
      }
      if (keepScreen) {
        list.quads.insert(list.quads.end(), cache.screen.begin(), cache.screen.end());
        return;
      }
      if (!keepLocal) {
        cache.local.clear();
        g.buildQuads(r, c, ppu, cache.local);
        // Shadow and outline components draw recoloured copies behind the graphic.
        quads.clear();
        g.object().forEachComponent<Shadow>([&](Shadow& fx) {
          if (!fx.enabled()) return;
          for (Vec2 off : fx.offsets())
            for (const Quad2D& q : cache.local) {
              Quad2D copy = q;
              for (Vec2& p : copy.p) p += off;
              copy.color = Color(Vec3(fx.effectColor),
                                 fx.effectColor.a * (fx.useGraphicAlpha ? q.color.a : state.alpha));
              quads.push_back(std::move(copy));
            }
        });
        if (!quads.empty()) {
          quads.insert(quads.end(), cache.local.begin(), cache.local.end());
          std::swap(quads, cache.local);
        }
      }
      const size_t first = list.quads.size();
      for (const Quad2D& from : cache.local) {
        Quad2D q = from;
        bool ok = true;
        for (Vec2& p : q.p) ok = ok && toScreen(p, p);
        if (ok && (!state.clipped || clipQuad(q, state.clip))) list.quads.push_back(std::move(q));
      }
      cache.valid = overlay;
      cache.model = m;
      cache.rect = r;
      cache.color = c;
      cache.tint = g.tint();
      cache.groupAlpha = state.alpha;
      cache.pixelsPerUnit = ppu;
      cache.screenHeight = screenHeight;
      cache.clipped = state.clipped;
      cache.clip = state.clip;
      cache.effects = effects;
      cache.screen.assign(list.quads.begin() + static_cast<std::ptrdiff_t>(first),
                          list.quads.end());
    });
  }
}

void UiSystem::render(World& world) {
  // Built into last frame's list and swapped: both keep their room from frame to frame.
  buildInto(world, next_, {});
  std::swap(last_, next_);
  if (sink_) sink_(last_);
}

template <class Fn>
void UiSystem::forEachHit(const World& world, Vec2 point, Fn&& fn) const {
  // A raycast moves and resizes nothing.
  const RectLayoutPass pass;
  collectRootCanvases(world, rayCanvases_);
  for (Canvas* canvas : rayCanvases_)
    walkGraphics(*canvas, [&](Graphic& g, const GroupState& state) {
      if (!g.raycastTarget || !state.blocksRaycasts) return;
      if (state.clipped && !state.clip.contains(point)) return;
      if (RectTransform* rt = g.rectTransform(); rt && rectangleContainsScreenPoint(*rt, point))
        fn(g);
    });
}

std::vector<Graphic*> UiSystem::raycastAll(const World& world, Vec2 point) const {
  std::vector<Graphic*> hits;
  forEachHit(world, point, [&](Graphic& g) { hits.push_back(&g); });
  std::reverse(hits.begin(), hits.end());
  return hits;
}

Graphic* UiSystem::raycast(const World& world, Vec2 point) const {
  // The last drawn is the topmost.
  Graphic* top = nullptr;
  forEachHit(world, point, [&](Graphic& g) { top = &g; });
  return top;
}

Object* UiSystem::handlerObjectAt(const World& world, Vec2 point) const {
  Graphic* top = raycast(world, point);
  return top ? handlerFor(&top->object()) : nullptr;
}

// A press that began on a widget inside a scroll view becomes a scroll once the finger
// has moved far enough: the widget is released (no click follows, since the release
// goes to the scroll view) and the scroll view follows from the press point.
void UiSystem::handOverToScrollView(const PointerEventData& e) {
  Object* down = pressed_.get();
  if (down == nullptr) return;
  bool takesDrag = false;
  for (auto& c : down->components())
    if (auto* h = dynamic_cast<PointerHandler*>(c.get()); h && c->isActiveAndEnabled())
      takesDrag = takesDrag || h->takesDrag();
  if (takesDrag) return;
  ScrollView* scroll = nullptr;
  for (Object* o = down->parent(); o != nullptr && scroll == nullptr; o = o->parent())
    if (auto* s = o->getComponent<ScrollView>(); s && s->isActiveAndEnabled()) scroll = s;
  if (scroll == nullptr || glm::length(e.position - e.pressPosition) <= scroll->dragThreshold)
    return;
  send(down, [&](PointerHandler& h) { h.onPointerUp(e); });
  pressed_ = &scroll->object();
  scroll->beginDrag(e.pressPosition);
}

void UiSystem::processPointer(World& world, const PointerState& p) {
  // One raycast serves the target and the hover chain.
  Graphic* top = raycast(world, p.position);
  Object* target = top ? handlerFor(&top->object()) : nullptr;
  PointerEventData e;
  e.position = p.position;
  e.pressPosition = pressPosition_;
  e.delta = havePosition_ ? p.position - lastPosition_ : Vec2(0.0f);
  lastPosition_ = p.position;
  havePosition_ = true;

  // Enter and exit run along the hierarchy: an object counts as hovered while the
  // pointer is over it or any of its descendants, so a panel's trigger keeps its
  // enter while the pointer moves between its children.
  std::vector<Ref<Object>>& chain = chainScratch_;
  chain.clear();
  if (top)
    for (Object* o = &top->object(); o != nullptr; o = o->parent()) chain.emplace_back(o);
  auto contains = [](const std::vector<Ref<Object>>& v, const Ref<Object>& o) {
    return std::find(v.begin(), v.end(), o) != v.end();
  };
  for (const Ref<Object>& o : hoverChain_)
    if (o && !contains(chain, o)) send(o.get(), [&](PointerHandler& h) { h.onPointerExit(e); });
  for (const Ref<Object>& o : chain)
    if (!contains(hoverChain_, o)) send(o.get(), [&](PointerHandler& h) { h.onPointerEnter(e); });
  std::swap(hoverChain_, chain);
  hovered_ = target;
  if (p.pressed) {
    pressPosition_ = e.pressPosition = p.position;
    pressed_ = target;
    send(target, [&](PointerHandler& h) { h.onPointerDown(e); });
  }
  if (p.held && !p.pressed && e.delta != Vec2(0.0f)) {
    handOverToScrollView(e);
    send(pressed_.get(), [&](PointerHandler& h) { h.onPointerDrag(e); });
  }
  if (p.released) {
    Object* down = pressed_.get();
    send(down, [&](PointerHandler& h) { h.onPointerUp(e); });
    // A click needs the release over the object that took the press.
    if (down != nullptr && down == handlerObjectAt(world, p.position))
      send(down, [&](PointerHandler& h) { h.onPointerClick(e); });
    pressed_.reset();
  }
  // A press that began on a widget (a slider being dragged) keeps the pointer on it.
  overUi_ = target != nullptr || pressed_.get() != nullptr;
  if (auto* input = world.get<Input>()) input->pointerOverUi = overUi_;
}

void UiSystem::beginFrame(World& world) {
  // Hooks this frame read interface transforms directly: bring them to this screen.
  collectRootCanvases(world, canvases_);
  for (Canvas* c : canvases_) c->applyScreen();
  Input* input = world.get<Input>();
  if (input == nullptr) return;
  processPointer(world, PointerState{input->pointerPosition(), input->pointerPressed(),
                                     input->pointerHeld(), input->pointerReleased()});
}

}  // namespace eng
