/*
 * Plays tweens and sequences out of one slot table. A handle names a slot by index and generation,
 * and resolve() turns it into an Anim, or into null once that Anim is retired. Each frame
 * advance() adds time to the root Anims and calls render(), which starts an Anim when its delay is
 * over, finds its loop and eased fraction, and then writes through its track or moves a sequence's
 * children, which come back through render(). Callbacks may create or kill tweens at nearly any
 * point, so killed is checked after each one and retired Anims stay allocated while busy_ is above
 * zero.
 */
#include "engine/tween/tween.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "engine/core/component.h"
#include "engine/platform/log.h"

namespace eng {

namespace detail {

/// What a tween writes. begin() reads the start value when the tween starts.
struct TrackBase {
  virtual ~TrackBase() = default;
  // Must give the same result when called twice in a row: a speed-based tween calls it once to
  // measure distance() and again with its real duration.
  virtual void begin(float duration, bool relative, bool from, std::mt19937_64& rng) = 0;
  /// Writes the value at eased fraction `e` (may leave 0..1 for overshooting eases).
  virtual void apply(float e) = 0;
  /// Distance from start to end, for speed-based tweens.
  virtual float distance() const { return 0.0f; }
};

// Lets delay() use the ordinary timeline, loops and callbacks while writing nothing.
struct NullTrack final : TrackBase {
  void begin(float, bool, bool, std::mt19937_64&) override {}
  void apply(float) override {}
};

// The fraction is not clamped, so an overshooting ease passes the end: from 0 to 10, e = 1.1 gives
// 11.
template <class T>
T blend(const T& a, const T& b, float e) {
  return a + (b - a) * e;
}
template <>
Quat blend(const Quat& a, const Quat& b, float e) {
  // glm::slerp flips one end when needed, so the turn is the shortest one.
  return glm::normalize(glm::slerp(a, b, e));
}
template <class T>
T offsetBy(const T& a, const T& b) {
  return a + b;
}
// The offset is multiplied on the right, so a relative turn is about the axes of the start
// rotation, not those of the space around it.
template <>
Quat offsetBy(const Quat& a, const Quat& b) {
  return a * b;
}
float gap(float a, float b) {
  return std::fabs(b - a);
}
template <class V>
float gap(const V& a, const V& b) {
  return glm::length(b - a);
}
// The angle between two rotations in degrees, so the speed of a speed-based turn is in degrees per
// second. The absolute value treats q and -q as the same rotation, and the min keeps rounding from
// taking acos out of its range. A dot product of 0.7071 gives 2 * 45 = 90 degrees.
float gap(const Quat& a, const Quat& b) {
  const float d = std::min(1.0f, std::fabs(glm::dot(glm::normalize(a), glm::normalize(b))));
  return glm::degrees(2.0f * std::acos(d));
}

// Animates one value through a getter and a setter. given is what the caller asked for, a target
// or an offset; start and end are worked out from it in begin().
template <class T>
struct ValueTrack final : TrackBase {
  std::function<T()> get;
  std::function<void(const T&)> set;
  T given{};
  T fixedStart{};
  bool hasFixedStart = false;
  T start{};
  T end{};

  void begin(float, bool relative, bool from, std::mt19937_64&) override {
    // fromTo() supplies no getter, so this branch has to return before get() is called. The from
    // flag has no effect here.
    if (hasFixedStart) {
      start = fixedStart;
      end = relative ? offsetBy(fixedStart, given) : given;
      return;
    }
    const T current = get();
    // With a current value of 2 and given = 5, a plain tween runs 2 to 5, a relative one 2 to 7, a
    // from tween 5 to 2, and one that is both 7 to 2.
    const T target = relative ? offsetBy(current, given) : given;
    start = from ? target : current;
    end = from ? current : target;
  }
  void apply(float e) override { set(blend(start, end, e)); }
  float distance() const override { return gap(start, end); }
};

/// Offsets around the start value along a path of random waypoints, back to zero.
struct ShakeTrack final : TrackBase {
  std::function<Vec3()> get;
  std::function<void(const Vec3&)> set;
  Vec3 strength{1.0f};
  int vibrato = 10;
  float randomness = 90.0f;
  bool fadeOut = true;
  Vec3 start{0.0f};
  std::vector<Vec3> points;  // offsets, first and last are zero

  void begin(float duration, bool, bool, std::mt19937_64& rng) override {
    start = get();
    // vibrato counts swings per second: 10 over half a second gives 5 waypoints. Even the shortest
    // shake gets one, so the path has at least three points and apply() has a segment to work on.
    const int count = std::max(1, static_cast<int>(std::lround(vibrato * duration)));
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::uniform_real_distribution<float> spread(
        0.0f, glm::radians(std::clamp(randomness, 0.0f, 180.0f)));
    // Draws points in a cube and keeps those inside the unit ball, so that no direction is
    // favoured. Points too close to the centre are drawn again because they cannot be normalised
    // reliably.
    auto randomDirection = [&] {
      for (;;) {
        const Vec3 v(unit(rng), unit(rng), unit(rng));
        const float len = glm::length(v);
        if (len > 1e-3f && len <= 1.0f) return v / len;
      }
    };
    points.assign(1, Vec3(0.0f));
    Vec3 dir = randomDirection();
    for (int i = 0; i < count; ++i) {
      // Each swing heads back roughly the way it came, strayed by up to `randomness`.
      const Vec3 back = -dir;
      Vec3 side = glm::cross(back, randomDirection());
      // The cross product vanishes when the random direction is parallel to back. The Z axis and
      // then the X axis step in; back cannot be parallel to both, so side can be normalised.
      if (glm::length(side) < 1e-3f) side = glm::cross(back, Vec3(0, 0, 1));
      if (glm::length(side) < 1e-3f) side = glm::cross(back, Vec3(1, 0, 0));
      side = glm::normalize(side);
      // An angle of 0 goes straight back and 90 degrees goes fully sideways, so a randomness of 0
      // shakes along a single line.
      const float a = spread(rng);
      dir = glm::normalize(back * std::cos(a) + side * std::sin(a));
      // With 4 waypoints the fade runs 1, 0.75, 0.5, 0.25.
      const float fade = fadeOut ? 1.0f - static_cast<float>(i) / static_cast<float>(count) : 1.0f;
      points.push_back(dir * strength * fade);
    }
    points.push_back(Vec3(0.0f));
  }
  void apply(float e) override {
    // The path is cut into points.size() - 1 equal segments. With 7 points, e = 0.5 gives x = 3,
    // which is the start of segment 3. At e = 1, x is 6, but k is held at 5 and f becomes 1, which
    // lands on the last point without reading past it.
    const float x = std::clamp(e, 0.0f, 1.0f) * static_cast<float>(points.size() - 1);
    const size_t k = std::min(static_cast<size_t>(x), points.size() - 2);
    const float f = x - static_cast<float>(k);
    set(start + blend(points[k], points[k + 1], f));
  }
};

/// A decaying oscillation towards start + punch and back.
struct PunchTrack final : TrackBase {
  std::function<Vec3()> get;
  std::function<void(const Vec3&)> set;
  Vec3 punch{0.0f};
  int vibrato = 10;
  float elasticity = 1.0f;
  Vec3 start{0.0f};

  void begin(float, bool, bool, std::mt19937_64&) override { start = get(); }
  void apply(float e) override {
    const float t = std::clamp(e, 0.0f, 1.0f);
    // vibrato counts half waves over the whole tween. With 10 of them the first peak is at t =
    // 0.05, where the fade below leaves 0.95 of the punch.
    float wave = std::sin(t * static_cast<float>(std::max(1, vibrato)) * glm::pi<float>());
    // Every second half wave swings back past the start value; elasticity scales that part, and 0
    // removes it.
    if (wave < 0.0f) wave *= std::clamp(elasticity, 0.0f, 1.0f);
    set(start + punch * (wave * (1.0f - t)));
  }
};

// One entry on a sequence's timeline. The child is held by handle, so one that has been retired no
// longer resolves and is passed over.
struct Item {
  enum class Kind { Append, Join, Insert, Interval, Callback, InsertCallback };
  Kind kind;
  float at = 0.0f;  // insert time, or the interval's length
  TweenHandle child;
  std::function<void()> callback;
  float start = 0.0f;  // resolved at layout
};

// Settings and playback state of one tween or sequence. A tween has a track and no items; a
// sequence has items and no track, and its duration comes from layout().
struct Anim {
  uint32_t index = 0;
  bool isSequence = false;
  std::string id;
  float delay = 0.0f;
  float duration = 0.0f;  // one loop; a speed until start for speed-based tweens
  double elapsed = 0.0;
  int loops = 1;  // -1 forever
  LoopType loopType = LoopType::Restart;
  Ease ease = Ease::OutQuad;
  bool unscaled = false;
  bool relative = false;
  bool from = false;
  bool speedBased = false;
  bool hasTarget = false;
  std::shared_ptr<LifeToken> target;
  std::function<void()> onStart, onUpdate, onComplete;

  Anim* parent = nullptr;  // the sequence driving it
  bool started = false;
  bool killed = false;
  // Created during an advance() pass, and so left out until the next one; otherwise its first step
  // would depend on which slot it got.
  bool fresh = false;
  bool childDone = false;  // inside a sequence: reached its end in this loop
  // The position render() was last given. It begins below 0 so that a sequence child's first move,
  // to position 0, is not taken for no move.
  double lastPos = -1.0;
  int completedLoops = 0;

  std::unique_ptr<TrackBase> track;

  std::vector<Item> items;
  bool laidOut = false;
  // The loop the children are in now; renderSequence() compares against it to notice a change of
  // loop.
  int seqLoop = 0;
  // The timeline time the children were last moved to. It begins below 0 so that a callback placed
  // at 0 is crossed and runs.
  double cursor = -1.0;

  // A tween that was never bound has no target to lose. A bound one counts as orphaned when its
  // token is null or no longer alive.
  bool targetGone() const { return hasTarget && !(target && target->alive); }
  // Settings that shape the timeline are fixed once it runs.
  bool timingLocked() const { return started || (parent != nullptr && parent->started); }
  // The delay is played once, not per loop: a delay of 1, a duration of 2 and 3 loops span 7
  // seconds. A forever loop is counted as one.
  double span() const { return delay + static_cast<double>(duration) * std::max(1, loops); }
};

}  // namespace detail

using detail::Anim;
using detail::Item;

namespace {
// Frame times are sums of floats: this close to the end counts as the end.
constexpr double kEndSlack = 1e-5;
}  // namespace

// ============================================================================
// TweenHandle
// ============================================================================

Anim* TweenHandle::anim() const {
  // The setters and queries below go through this lookup, so on an empty, finished or killed
  // handle they do nothing or return a zero value.
  return system_ ? system_->resolve(index_, generation_) : nullptr;
}
bool TweenHandle::active() const {
  return anim() != nullptr;
}
bool TweenHandle::isSequence() const {
  Anim* a = anim();
  return a && a->isSequence;
}

TweenHandle TweenHandle::setDelay(float seconds) const {
  if (Anim* a = anim(); a && !a->timingLocked()) a->delay = std::max(0.0f, seconds);
  return *this;
}
TweenHandle TweenHandle::setEase(Ease ease) const {
  // Not locked while playing: the next render() uses the new curve, so the value can jump.
  if (Anim* a = anim()) a->ease = ease;
  return *this;
}
TweenHandle TweenHandle::setLoops(int count, LoopType type) const {
  if (Anim* a = anim(); a && !a->timingLocked()) {
    // -1 loops forever; 0 and other negative counts become 1.
    a->loops = count == -1 ? -1 : std::max(1, count);
    a->loopType = type;
  }
  return *this;
}
TweenHandle TweenHandle::setId(std::string id) const {
  if (Anim* a = anim()) a->id = std::move(id);
  return *this;
}
TweenHandle TweenHandle::setUnscaled(bool unscaled) const {
  if (Anim* a = anim()) a->unscaled = unscaled;
  return *this;
}
TweenHandle TweenHandle::setRelative(bool relative) const {
  // begin() reads this when the tween starts, so a later change would have no effect. Sequences
  // have no track that could use it.
  if (Anim* a = anim(); a && !a->started && !a->isSequence) a->relative = relative;
  return *this;
}
TweenHandle TweenHandle::setFrom(bool from) const {
  if (Anim* a = anim(); a && !a->started && !a->isSequence) a->from = from;
  return *this;
}
TweenHandle TweenHandle::setSpeedBased(bool speedBased) const {
  // Until the start, duration then holds units per second, which render() turns into seconds.
  if (Anim* a = anim(); a && !a->timingLocked() && !a->isSequence) a->speedBased = speedBased;
  return *this;
}
// Ties the tween to the target's life. Once the target is gone, render() retires the tween without
// running onComplete.
TweenHandle TweenHandle::bind(const Ref<Object>& target) const {
  if (Anim* a = anim()) {
    a->hasTarget = true;
    // An already-empty target leaves a dead token: the tween dies in its first pass.
    a->target = target ? target.get()->lifeToken() : nullptr;
  }
  return *this;
}
TweenHandle TweenHandle::bind(const Ref<Component>& target) const {
  if (Anim* a = anim()) {
    a->hasTarget = true;
    a->target = target ? target.get()->lifeToken() : nullptr;
  }
  return *this;
}
TweenHandle TweenHandle::onStart(std::function<void()> fn) const {
  if (Anim* a = anim()) a->onStart = std::move(fn);
  return *this;
}
TweenHandle TweenHandle::onUpdate(std::function<void()> fn) const {
  if (Anim* a = anim()) a->onUpdate = std::move(fn);
  return *this;
}
TweenHandle TweenHandle::onComplete(std::function<void()> fn) const {
  if (Anim* a = anim()) a->onComplete = std::move(fn);
  return *this;
}

namespace {
bool isAncestor(const Anim* maybeAncestor, const Anim* a) {
  // The walk starts at the Anim itself, so placing a sequence into itself is caught as well.
  for (const Anim* p = a; p; p = p->parent)
    if (p == maybeAncestor) return true;
  return false;
}

// A sequence that can still take items, and a child that can be placed in it.
bool canPlace(Anim* s, Anim* c, const char* what) {
  if (!s) return false;
  if (!s->isSequence) {
    logLine("tween: {} on a tween that is not a sequence, ignored", what);
    return false;
  }
  if (s->started) {
    logLine("tween: {} on a sequence that has started, ignored", what);
    return false;
  }
  if (c == nullptr) return true;
  // A child has one parent, and starting is left to the sequence. Placing an ancestor would make a
  // cycle, and layout() and render() would recurse without end.
  if (c->parent != nullptr || c->started || isAncestor(c, s)) {
    logLine(
        "tween: {} of a tween that has started, is already placed or holds the sequence, ignored",
        what);
    return false;
  }
  return true;
}
}  // namespace

TweenHandle TweenHandle::append(TweenHandle t) const {
  Anim* s = anim();
  // A handle from another TweenSystem is treated as empty, since its index would name an unrelated
  // slot in this one.
  Anim* c = t.system_ == system_ ? t.anim() : nullptr;
  if (!c) {
    if (s) logLine("tween: append of an empty tween handle, ignored");
    return *this;
  }
  if (canPlace(s, c, "append")) {
    // From here on advance() skips the child, because it has a parent, and the sequence alone
    // moves it.
    c->parent = s;
    s->items.push_back({Item::Kind::Append, 0.0f, t, nullptr, 0.0f});
  }
  return *this;
}
TweenHandle TweenHandle::join(TweenHandle t) const {
  Anim* s = anim();
  Anim* c = t.system_ == system_ ? t.anim() : nullptr;
  if (!c) {
    if (s) logLine("tween: join of an empty tween handle, ignored");
    return *this;
  }
  if (canPlace(s, c, "join")) {
    c->parent = s;
    s->items.push_back({Item::Kind::Join, 0.0f, t, nullptr, 0.0f});
  }
  return *this;
}
TweenHandle TweenHandle::insert(float atSeconds, TweenHandle t) const {
  Anim* s = anim();
  Anim* c = t.system_ == system_ ? t.anim() : nullptr;
  if (!c) {
    if (s) logLine("tween: insert of an empty tween handle, ignored");
    return *this;
  }
  if (canPlace(s, c, "insert")) {
    c->parent = s;
    s->items.push_back({Item::Kind::Insert, std::max(0.0f, atSeconds), t, nullptr, 0.0f});
  }
  return *this;
}
TweenHandle TweenHandle::appendInterval(float seconds) const {
  if (Anim* s = anim(); canPlace(s, nullptr, "appendInterval"))
    s->items.push_back({Item::Kind::Interval, std::max(0.0f, seconds), {}, nullptr, 0.0f});
  return *this;
}
TweenHandle TweenHandle::appendCallback(std::function<void()> fn) const {
  if (Anim* s = anim(); canPlace(s, nullptr, "appendCallback"))
    s->items.push_back({Item::Kind::Callback, 0.0f, {}, std::move(fn), 0.0f});
  return *this;
}
TweenHandle TweenHandle::insertCallback(float atSeconds, std::function<void()> fn) const {
  if (Anim* s = anim(); canPlace(s, nullptr, "insertCallback"))
    s->items.push_back(
        {Item::Kind::InsertCallback, std::max(0.0f, atSeconds), {}, std::move(fn), 0.0f});
  return *this;
}

void TweenHandle::kill(bool complete) const {
  Anim* a = anim();
  // A child cannot be killed by its own handle; it ends with its sequence.
  if (!a || a->parent != nullptr) return;
  TweenSystem::Busy busy(*system_);
  if (complete)
    system_->completeAndKill(*a);
  else
    system_->retire(*a);
}
float TweenHandle::duration() const {
  Anim* a = anim();
  // One loop, without the delay. Before the start this is still the speed for a speed-based tween,
  // and 0 for a sequence that has not been laid out.
  return a ? a->duration : 0.0f;
}
float TweenHandle::elapsed() const {
  Anim* a = anim();
  // Includes the delay. Time is added to root tweens only, so this does not move while a child
  // plays inside a sequence.
  return a ? static_cast<float>(a->elapsed) : 0.0f;
}
int TweenHandle::completedLoops() const {
  Anim* a = anim();
  return a ? a->completedLoops : 0;
}

// ============================================================================
// TweenSystem: creation
// ============================================================================

TweenSystem::TweenSystem() {
  slots_.reserve(static_cast<size_t>(tweenCapacity_ + sequenceCapacity_));
}
TweenSystem::~TweenSystem() = default;

Anim* TweenSystem::resolve(uint32_t index, uint32_t generation) const {
  if (index >= slots_.size()) return nullptr;
  const Slot& s = slots_[index];
  // A handle goes stale in three ways: its slot is empty, the slot has moved on to a newer
  // generation, or the Anim is killed and waits for flush(). A handle to generation 0 of a slot
  // therefore cannot reach a tween that later reuses that slot.
  if (!s.anim || s.generation != generation || s.anim->killed) return nullptr;
  return s.anim.get();
}

// The capacities are not limits: they size the reservation and decide when to log. With a capacity
// of 4 and 4 active, the next creation raises it to 8.
void TweenSystem::growIfNeeded(bool isSequence) {
  int& cap = isSequence ? sequenceCapacity_ : tweenCapacity_;
  const int active = isSequence ? activeSequences_ : activeTweens_;
  if (active < cap) return;
  const int old = cap;
  cap = std::max(1, cap * 2);
  logLine("tween: more than {} active {}, capacity raised to {}", old,
          isSequence ? "sequences" : "tweens", cap);
  slots_.reserve(static_cast<size_t>(tweenCapacity_ + sequenceCapacity_));
}

TweenHandle TweenSystem::create(std::unique_ptr<detail::TrackBase> track, float seconds,
                                bool isSequence) {
  growIfNeeded(isSequence);
  // Each Anim has its own allocation, so references to it further up the call stack stay good when
  // a callback creates a tween and slots_ grows.
  auto a = std::make_unique<Anim>();
  a->isSequence = isSequence;
  a->duration = std::max(0.0f, seconds);
  a->track = std::move(track);
  // A linear timeline plays the children at their own pace, and render() keeps it in double
  // precision.
  if (isSequence) a->ease = Ease::Linear;
  uint32_t index;
  if (!freeSlots_.empty()) {
    // A reused slot keeps the generation that retire() raised, which is what separates the new
    // tween from old handles.
    index = freeSlots_.back();
    freeSlots_.pop_back();
  } else {
    index = static_cast<uint32_t>(slots_.size());
    slots_.emplace_back();
  }
  a->index = index;
  if (inPass_) {
    a->fresh = true;
    fresh_.push_back(index);
  }
  slots_[index].anim = std::move(a);
  ++(isSequence ? activeSequences_ : activeTweens_);
  return TweenHandle(this, index, slots_[index].generation);
}

template <TweenValue T>
TweenHandle TweenSystem::to(std::type_identity_t<std::function<T()>> get,
                            std::type_identity_t<std::function<void(const T&)>> set, T end,
                            float seconds) {
  // Nothing is read yet: the start value is taken when the tween starts, after any delay. The
  // type_identity_t parameters leave T to be deduced from end alone, so lambdas can be passed for
  // get and set.
  auto track = std::make_unique<detail::ValueTrack<T>>();
  track->get = std::move(get);
  track->set = std::move(set);
  track->given = end;
  return create(std::move(track), seconds, false);
}

template <TweenValue T>
TweenHandle TweenSystem::fromTo(std::type_identity_t<std::function<void(const T&)>> set, T start,
                                T end, float seconds) {
  auto track = std::make_unique<detail::ValueTrack<T>>();
  track->set = std::move(set);
  track->given = end;
  track->fixedStart = start;
  track->hasFixedStart = true;
  return create(std::move(track), seconds, false);
}

// The templates are defined in this file, so other files can link only to the types instantiated
// here. A new value type needs a line below, and blend, offsetBy and gap have to work for it.
#define ENG_TWEEN_INSTANTIATE(T)                                                                \
  template TweenHandle TweenSystem::to<T>(std::function<T()>, std::function<void(const T&)>, T, \
                                          float);                                               \
  template TweenHandle TweenSystem::fromTo<T>(std::function<void(const T&)>, T, T, float);
ENG_TWEEN_INSTANTIATE(float)
ENG_TWEEN_INSTANTIATE(Vec2)
ENG_TWEEN_INSTANTIATE(Vec3)
ENG_TWEEN_INSTANTIATE(Vec4)
ENG_TWEEN_INSTANTIATE(Quat)
#undef ENG_TWEEN_INSTANTIATE

TweenHandle TweenSystem::delay(float seconds) {
  return create(std::make_unique<detail::NullTrack>(), seconds, false);
}
TweenHandle TweenSystem::sequence() {
  return create(nullptr, 0.0f, true);
}

// ---- Transform shortcuts ------------------------------------------------------------

TweenHandle TweenSystem::bound(TweenHandle h, Transform& t, Ease ease) {
  // The shortcuts capture a raw Transform pointer. The binding is what protects it: render() looks
  // at the object's token first and retires the tween once the object is gone, so keep the binding
  // on this object.
  return h.bind(Ref<Object>(&t.object())).setEase(ease);
}

TweenHandle TweenSystem::move(Transform& t, Vec3 end, float seconds) {
  Transform* p = &t;
  return bound(to<Vec3>([p] { return p->position(); }, [p](const Vec3& v) { p->setPosition(v); },
                        end, seconds),
               t, Ease::OutQuad);
}
TweenHandle TweenSystem::moveLocal(Transform& t, Vec3 end, float seconds) {
  Transform* p = &t;
  return bound(to<Vec3>([p] { return p->localPosition(); },
                        [p](const Vec3& v) { p->setLocalPosition(v); }, end, seconds),
               t, Ease::OutQuad);
}

namespace {
// One axis of a position, the other two read fresh at every write.
template <bool kLocal>
std::pair<std::function<float()>, std::function<void(const float&)>> axisAccess(Transform* p,
                                                                                int axis) {
  auto get = [p, axis] { return (kLocal ? p->localPosition() : p->position())[axis]; };
  auto set = [p, axis](const float& x) {
    // Reading the whole position again at each write lets moveX and moveY run on the same
    // transform without undoing each other.
    Vec3 v = kLocal ? p->localPosition() : p->position();
    v[axis] = x;
    if (kLocal)
      p->setLocalPosition(v);
    else
      p->setPosition(v);
  };
  return {get, set};
}
}  // namespace

TweenHandle TweenSystem::moveX(Transform& t, float end, float seconds) {
  auto [g, s] = axisAccess<false>(&t, 0);
  return bound(to<float>(g, s, end, seconds), t, Ease::OutQuad);
}
TweenHandle TweenSystem::moveY(Transform& t, float end, float seconds) {
  auto [g, s] = axisAccess<false>(&t, 1);
  return bound(to<float>(g, s, end, seconds), t, Ease::OutQuad);
}
TweenHandle TweenSystem::moveZ(Transform& t, float end, float seconds) {
  auto [g, s] = axisAccess<false>(&t, 2);
  return bound(to<float>(g, s, end, seconds), t, Ease::OutQuad);
}
TweenHandle TweenSystem::moveLocalX(Transform& t, float end, float seconds) {
  auto [g, s] = axisAccess<true>(&t, 0);
  return bound(to<float>(g, s, end, seconds), t, Ease::OutQuad);
}
TweenHandle TweenSystem::moveLocalY(Transform& t, float end, float seconds) {
  auto [g, s] = axisAccess<true>(&t, 1);
  return bound(to<float>(g, s, end, seconds), t, Ease::OutQuad);
}
TweenHandle TweenSystem::moveLocalZ(Transform& t, float end, float seconds) {
  auto [g, s] = axisAccess<true>(&t, 2);
  return bound(to<float>(g, s, end, seconds), t, Ease::OutQuad);
}

TweenHandle TweenSystem::rotate(Transform& t, Vec3 endEulerDegrees, float seconds) {
  // As a quaternion the turn takes the shortest way: from no rotation, 270 degrees about one axis
  // turns 90 degrees the other way, and 360 does not turn at all.
  return rotate(t, eulerDegrees(endEulerDegrees), seconds);
}
TweenHandle TweenSystem::rotate(Transform& t, Quat end, float seconds) {
  Transform* p = &t;
  return bound(to<Quat>([p] { return p->rotation(); }, [p](const Quat& q) { p->setRotation(q); },
                        end, seconds),
               t, Ease::OutQuad);
}
TweenHandle TweenSystem::rotateLocal(Transform& t, Vec3 endEulerDegrees, float seconds) {
  return rotateLocal(t, eulerDegrees(endEulerDegrees), seconds);
}
TweenHandle TweenSystem::rotateLocal(Transform& t, Quat end, float seconds) {
  Transform* p = &t;
  return bound(to<Quat>([p] { return p->localRotation(); },
                        [p](const Quat& q) { p->setLocalRotation(q); }, end, seconds),
               t, Ease::OutQuad);
}
TweenHandle TweenSystem::scale(Transform& t, Vec3 end, float seconds) {
  Transform* p = &t;
  return bound(to<Vec3>([p] { return p->localScale(); },
                        [p](const Vec3& v) { p->setLocalScale(v); }, end, seconds),
               t, Ease::OutQuad);
}
TweenHandle TweenSystem::scale(Transform& t, float uniformEnd, float seconds) {
  return scale(t, Vec3(uniformEnd), seconds);
}

TweenHandle TweenSystem::shakePosition(Transform& t, float seconds, Vec3 strength, int vibrato,
                                       float randomness, bool fadeOut) {
  // The track reads the local position once and then writes that start plus an offset, so a move
  // of the same transform running at the same time is overwritten rather than added to.
  Transform* p = &t;
  auto track = std::make_unique<detail::ShakeTrack>();
  track->get = [p] { return p->localPosition(); };
  track->set = [p](const Vec3& v) { p->setLocalPosition(v); };
  track->strength = strength;
  track->vibrato = vibrato;
  track->randomness = randomness;
  track->fadeOut = fadeOut;
  // Linear, because the waypoints already carry the fade; another ease would crowd the swings
  // towards one end.
  return bound(create(std::move(track), seconds, false), t, Ease::Linear);
}
TweenHandle TweenSystem::shakePosition(Transform& t, float seconds, float strength, int vibrato,
                                       float randomness, bool fadeOut) {
  return shakePosition(t, seconds, Vec3(strength), vibrato, randomness, fadeOut);
}

TweenHandle TweenSystem::punchScale(Transform& t, Vec3 punch, float seconds, int vibrato,
                                    float elasticity) {
  Transform* p = &t;
  auto track = std::make_unique<detail::PunchTrack>();
  track->get = [p] { return p->localScale(); };
  track->set = [p](const Vec3& v) { p->setLocalScale(v); };
  track->punch = punch;
  track->vibrato = vibrato;
  track->elasticity = elasticity;
  // Linear, because PunchTrack has its own decay; another ease would stretch some of the waves and
  // squeeze others.
  return bound(create(std::move(track), seconds, false), t, Ease::Linear);
}
TweenHandle TweenSystem::punchPosition(Transform& t, Vec3 punch, float seconds, int vibrato,
                                       float elasticity) {
  Transform* p = &t;
  auto track = std::make_unique<detail::PunchTrack>();
  track->get = [p] { return p->localPosition(); };
  track->set = [p](const Vec3& v) { p->setLocalPosition(v); };
  track->punch = punch;
  track->vibrato = vibrato;
  track->elasticity = elasticity;
  return bound(create(std::move(track), seconds, false), t, Ease::Linear);
}

// ============================================================================
// TweenSystem: ids and control
// ============================================================================

bool TweenSystem::isTweening(std::string_view id) const {
  // Tweens still in their delay count. A child inside a sequence does not answer to its id, here
  // or in kill().
  for (const Slot& s : slots_)
    if (s.anim && !s.anim->killed && s.anim->parent == nullptr && s.anim->id == id) return true;
  return false;
}

int TweenSystem::kill(std::string_view id, bool complete) {
  Busy busy(*this);
  int n = 0;
  // Goes by index and reads the size again each time, because completion callbacks can create
  // tweens and grow slots_.
  for (size_t i = 0; i < slots_.size(); ++i) {
    Anim* a = slots_[i].anim.get();
    if (!a || a->killed || a->parent != nullptr || a->id != id) continue;
    ++n;
    if (complete)
      completeAndKill(*a);
    else
      retire(*a);
  }
  return n;
}

int TweenSystem::killBound(const Lifetime& target, bool complete) {
  Busy busy(*this);
  int n = 0;
  for (size_t i = 0; i < slots_.size(); ++i) {
    Anim* a = slots_[i].anim.get();
    if (!a || a->killed || a->target != target.lifeToken()) continue;
    if (a->parent != nullptr) continue;  // goes with its sequence
    ++n;
    if (complete)
      completeAndKill(*a);
    else
      retire(*a);
  }
  return n;
}

int TweenSystem::killAll(bool complete) {
  Busy busy(*this);
  int n = 0;
  for (size_t i = 0; i < slots_.size(); ++i) {
    Anim* a = slots_[i].anim.get();
    if (!a || a->killed || a->parent != nullptr) continue;
    // Counts roots only; the children a sequence takes with it are not included.
    ++n;
    if (complete)
      completeAndKill(*a);
    else
      retire(*a);
  }
  return n;
}

void TweenSystem::setCapacity(int tweens, int sequences) {
  // Lowering a capacity drops no tweens: below the active count, the next creation raises it
  // again.
  tweenCapacity_ = std::max(1, tweens);
  sequenceCapacity_ = std::max(1, sequences);
  slots_.reserve(static_cast<size_t>(tweenCapacity_ + sequenceCapacity_));
}

// The one place where an Anim ends. Raising the generation makes outstanding handles stale at
// once, and a sequence takes its remaining children with it. No callbacks run here;
// completeAndKill() and advance() call onComplete themselves beforehand.
void TweenSystem::retire(Anim& a) {
  if (a.killed) return;
  a.killed = true;
  ++slots_[a.index].generation;
  --(a.isSequence ? activeSequences_ : activeTweens_);
  if (a.isSequence)
    for (Item& it : a.items)
      if (Anim* c = it.child.anim()) retire(*c);
  // While busy_ is above zero, a caller up the stack may still hold a reference to this Anim or be
  // inside one of its callbacks. Its memory and its slot are kept until flush().
  if (busy_ > 0) {
    retiring_.push_back(a.index);
  } else {
    freeSlots_.push_back(a.index);
    slots_[a.index].anim.reset();
  }
}

// Destroys the Anims, their callbacks included, and gives the slots back for reuse, so it must not
// run while a render() or a callback of theirs is still on the stack.
void TweenSystem::flush() {
  for (uint32_t i : retiring_) {
    slots_[i].anim.reset();
    freeSlots_.push_back(i);
  }
  retiring_.clear();
}

// Jumps to the end as if the tween had played there: the last value is written, then onUpdate,
// onComplete and the retirement follow. Each step can run callbacks that kill the tween, hence the
// repeated checks.
void TweenSystem::completeAndKill(Anim& a) {
  if (a.killed) return;
  if (a.targetGone()) {
    retire(a);
    return;
  }
  // With two loops completed, loops becomes 3, which gives a forever tween an end to jump to.
  if (a.loops < 0) a.loops = a.completedLoops + 1;  // end the loop under way
  if (!a.started) {
    // Starting fixes what the end depends on: a sequence's layout, a speed-based
    // duration, the start values.
    render(a, std::max<double>(a.delay, a.lastPos));
    if (a.killed) return;
  }
  // Read after the starting render, because that is where a sequence or speed-based tween gets its
  // real duration.
  a.elapsed = a.span();
  render(a, a.elapsed);
  if (a.killed) return;
  if (a.onComplete) a.onComplete();
  retire(a);
}

// ============================================================================
// TweenSystem: playing
// ============================================================================

void TweenSystem::layout(Anim& s) {
  // end is where the next appended item goes, and lastStart is where a joined one goes. Append 2
  // s, join 3 s, append 1 s gives starts 0, 0 and 3 and a length of 4.
  float end = 0.0f;
  float lastStart = 0.0f;
  for (Item& it : s.items) {
    float span = 0.0f;
    if (Anim* c = it.child.anim()) {
      if (c->loops < 0) {
        logLine("tween: a forever loop inside a sequence plays once");
        c->loops = 1;
      }
      // Items after the child need its length now, but a speed becomes seconds only at the start,
      // so the number is taken as seconds instead.
      c->speedBased = false;
      // A nested sequence has no length until it is laid out itself, so the innermost ones go
      // first.
      if (c->isSequence && !c->laidOut) layout(*c);
      span = c->span();
    }
    switch (it.kind) {
      case Item::Kind::Append:
        it.start = end;
        break;
      case Item::Kind::Join:
        it.start = lastStart;
        break;
      case Item::Kind::Insert:
      case Item::Kind::InsertCallback:
        it.start = it.at;
        break;
      case Item::Kind::Interval:
        it.start = end;
        span = it.at;
        break;
      case Item::Kind::Callback:
        it.start = end;
        break;
    }
    lastStart = it.start;
    // An item that ends early does not pull the end back: inserting half a second at 1 into a 3
    // second timeline leaves it at 3.
    end = std::max(end, it.start + span);
  }
  s.duration = end;
  s.laidOut = true;
  // Items play in start order; ties keep the order they were placed in.
  std::stable_sort(s.items.begin(), s.items.end(),
                   [](const Item& a, const Item& b) { return a.start < b.start; });
}

// Puts an Anim at pos, measured from before its delay, and returns true when that is its end.
// False can also mean that it was retired on the way, so callers check killed before they go on.
bool TweenSystem::render(Anim& a, double pos) {
  if (a.targetGone()) {
    retire(a);
    return false;
  }
  const double prev = a.lastPos;
  a.lastPos = pos;
  if (!a.started) {
    // The second test keeps a child that has not started from starting while its sequence plays
    // backwards over it.
    if (pos < a.delay || pos < prev) return false;
    // Set before the callbacks, so that timing settings are already locked when onStart runs.
    a.started = true;
    if (a.isSequence) {
      if (!a.laidOut) layout(a);
    } else {
      a.track->begin(a.duration, a.relative, a.from, rng_);
      if (a.speedBased) {
        // The first begin() fixed the two ends, so the distance is known now: 6 units at a speed
        // of 3 last 2 seconds. A speed of 0 gives no length, and the tween lands at once.
        const float speed = a.duration;
        a.duration = speed > 0.0f ? a.track->distance() / speed : 0.0f;
        a.track->begin(a.duration, a.relative, a.from, rng_);
      }
    }
    if (a.onStart) {
      a.onStart();
      if (a.killed) return false;
    }
  }

  // A child that has started and is moved back into its delay stays at its start value.
  const double p = std::max(0.0, pos - a.delay);
  const double d = a.duration;
  bool done;
  int loop;
  double frac;
  if (d <= 0.0) {
    // Zero length lands at once; a forever zero-length loop would never end.
    if (a.loops < 0) a.loops = 1;
    done = true;
    loop = a.loops - 1;
    frac = 1.0;
  } else if (a.loops >= 0 && p >= d * a.loops - kEndSlack) {
    done = true;
    // The number of the last loop decides the direction below: two Yoyo loops end in loop 1, which
    // runs backwards, so the tween lands on its start value.
    loop = a.loops - 1;
    frac = 1.0;
  } else {
    // With a duration of 2, p = 5 is loop 2 at fraction 0.5.
    loop = static_cast<int>(std::floor(p / d));
    done = false;
    frac = std::clamp((p - loop * d) / d, 0.0, 1.0);
  }
  a.completedLoops = done ? a.loops : loop;
  const bool backwards = a.loopType == LoopType::Yoyo && (loop % 2) == 1;
  // Flipped before easing, so a backward loop retraces the forward curve instead of easing afresh
  // from the other end.
  const double f = backwards ? 1.0 - frac : frac;
  const float e = evaluateEase(a.ease, static_cast<float>(f));

  if (a.isSequence) {
    // A linear timeline keeps double precision, so items on frame boundaries start
    // in that frame.
    renderSequence(a, loop, (a.ease == Ease::Linear ? f : static_cast<double>(e)) * d);
  } else {
    a.track->apply(e);
  }
  // The setter, or a callback of a child, may have killed this Anim.
  if (a.killed) return false;
  if (a.onUpdate) {
    a.onUpdate();
    if (a.killed) return false;
  }
  return done;
}

// Moves the children to a time inside the given loop. When one step jumps several loops, the old
// loop is finished and the new one entered; those in between are not played.
void TweenSystem::renderSequence(Anim& s, int loop, double time) {
  if (loop != s.seqLoop) {
    // Finish the loop that was playing, in its direction, then for Restart rewind the
    // children (last first) so every value is back at its start before the new loop.
    const bool wasBackwards = s.loopType == LoopType::Yoyo && (s.seqLoop % 2) == 1;
    // Finishing first lets the children reach their ends, and their pending callbacks run, before
    // the new loop begins.
    moveChildren(s, wasBackwards ? 0.0 : static_cast<double>(s.duration));
    if (s.killed) return;
    // Yoyo needs no rewind, since its next loop sets out from where this one ended.
    if (s.loopType == LoopType::Restart) {
      moveChildren(s, 0.0);
      if (s.killed) return;
      s.cursor = -1.0;  // callbacks at 0 run again
    }
    s.seqLoop = loop;
  }
  moveChildren(s, time);
}

void TweenSystem::moveChildren(Anim& s, double time) {
  const double prev = s.cursor;
  s.cursor = time;
  // Staying at the same time counts as forward, but the callback test below then finds nothing to
  // run.
  const bool forward = time >= prev;
  // The items cannot change during the walk: canPlace() refuses a sequence that has started, so
  // the count and the item references hold even when callbacks run.
  const int n = static_cast<int>(s.items.size());
  for (int k = 0; k < n; ++k) {
    // Forward in start order, backwards in reverse, so the value that wins on a
    // shared target is the one of the item latest in the direction of play.
    Item& it = s.items[static_cast<size_t>(forward ? k : n - 1 - k)];
    if (it.kind == Item::Kind::Interval) continue;
    if (it.kind == Item::Kind::Callback || it.kind == Item::Kind::InsertCallback) {
      // The window leaves out prev and includes time, so a callback runs once per forward pass: a
      // move from 0.4 to 0.5 runs one placed at 0.5, and the next move to 0.6 does not. Nothing
      // runs backwards.
      if (forward && prev < it.start && it.start <= time && it.callback) {
        it.callback();
        if (s.killed) return;
      }
      continue;
    }
    Anim* c = it.child.anim();
    if (!c) continue;
    // Not reached yet. Starting it early would read its start value before earlier items have
    // moved the target. A rewind does not clear started, so later loops reuse the start value from
    // the first one.
    if (!c->started && time < it.start) continue;
    // For an item at 2 with a span of 1, a timeline time of 2.5 becomes 0.5, and 5 is held at 1.
    const double cpos = std::clamp(time - it.start, 0.0, c->span());
    // A child resting at its end is not written again, so it does not overwrite a later item on
    // the same target.
    if (cpos == c->lastPos) continue;
    const bool done = render(*c, cpos);
    if (s.killed) return;
    if (c->killed) continue;
    // childDone makes onComplete run once on reaching the end going forward. It is cleared when
    // the child leaves its end, so the next loop reports again.
    if (done && forward && !c->childDone) {
      c->childDone = true;
      if (c->onComplete) {
        c->onComplete();
        if (s.killed) return;
      }
    } else if (!done) {
      c->childDone = false;
    }
  }
}

void TweenSystem::advance(float scaledSeconds, float unscaledSeconds) {
  Busy busy(*this);
  inPass_ = true;
  // New slots appended during the pass are fresh and skipped, so the bound is safe.
  for (size_t i = 0; i < slots_.size(); ++i) {
    // The slot vector may grow inside callbacks: look the anim up again each time.
    Anim* a = slots_[i].anim.get();
    if (!a || a->killed || a->fresh || a->parent != nullptr) continue;
    // The root's clock decides: children follow the time of their sequence, whatever their own
    // unscaled flag says.
    a->elapsed += a->unscaled ? unscaledSeconds : scaledSeconds;
    const bool done = render(*a, a->elapsed);
    if (a->killed) continue;
    if (done) {
      // Runs before the retirement, so the tween's handle still resolves inside the callback. If
      // the callback kills the tween, retire() returns at once.
      if (a->onComplete) a->onComplete();
      retire(*a);
    }
  }
  // Lets the tweens created during this pass take part from the next one.
  for (uint32_t i : fresh_)
    if (Anim* a = slots_[i].anim.get()) a->fresh = false;
  fresh_.clear();
  inPass_ = false;
}

void TweenSystem::afterUpdate(World& world) {
  // With a scaled delta of 0, scaled tweens are still rendered at the same position, while
  // unscaled ones move on.
  advance(world.time().deltaTime, world.time().unscaledDeltaTime);
}

}  // namespace eng
