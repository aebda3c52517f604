// Value animation: tweens and sequences driven by the world's clocks.
//
// A tween moves one value (float, Vec2, Vec3, Vec4/Color or Quat) from where it is to
// an end value over a duration, through a getter and a setter. A sequence places
// tweens, intervals and callbacks on one timeline and plays them as a whole. Both are
// owned by the world's TweenSystem and referred to by generational TweenHandles.
//
//   auto* tweens = world.emplace<eng::TweenSystem>();
//   tweens->moveLocal(obj->transform(), {0, 2, 0}, 0.5f).setEase(eng::Ease::OutBack);
//   tweens->ifIdle("shake", [&] { return tweens->shakePosition(cam, 0.3f, 0.125f); });
//   auto s = tweens->sequence();
//   s.append(tweens->scale(t, 2.0f, 0.2f)).join(tweens->move(t, dest, 0.2f))
//    .appendInterval(0.1f).appendCallback([] { ... });
//
// Timing. Tweens advance once per frame in System::afterUpdate (after update,
// scheduled calls and routines, before lateUpdate), by Time::deltaTime, or by
// Time::unscaledDeltaTime for tweens set unscaled. A tween created during a frame
// is first advanced in that frame's tween pass if it was created before the pass,
// otherwise in the next frame's; one created inside a tween callback waits for the
// next pass. So a zero-length tween lands at its end value in the first pass it sees.
//
// Start values are read when a tween starts (after its delay; inside a sequence when
// the sequence reaches it), not when it is created, so a tween appended after another
// one on the same value continues from where the first one ended.
//
// Lifetime. A tween lives until it completes or is killed; then its handle reads as
// not active and every setting on it is ignored. A tween bound to a target (bind(),
// and every Transform shortcut) is killed silently, with no callback, in the first
// pass after the target is destroyed; its getter and setter are never called again.
// Tweens with no target are not tied to any scene and survive scene loads. Bind a
// target whenever a getter, setter or callback touches an object or a component.
//
// Single thread: everything here runs on the main thread; callbacks run inside the
// tween pass and may create, kill and complete tweens (their own included) and
// destroy objects.
#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/world.h"

namespace eng {

class Component;
class TweenSystem;

namespace detail {
struct Anim;
struct TrackBase;
}  // namespace detail

/// Easing curves: f(0) = 0 and f(1) = 1; OutBack and OutElastic overshoot in between.
enum class Ease {
  Linear,
  InSine,
  OutSine,
  InOutSine,
  InQuad,
  OutQuad,
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InBack,
  OutBack,
  OutElastic,
  OutBounce,
};

/// The eased fraction for a fraction `t` of the way, t in [0, 1].
float evaluateEase(Ease ease, float t);

/// How a looping tween starts its next loop: Restart jumps back to the start value,
/// Yoyo plays the next loop backwards (the ease is mirrored with it).
enum class LoopType { Restart, Yoyo };

/// The value types a tween can animate (Color is Vec4).
template <class T>
concept TweenValue = std::same_as<T, float> || std::same_as<T, Vec2> || std::same_as<T, Vec3> ||
    std::same_as<T, Vec4> || std::same_as<T, Quat>;

/// A generational handle to a tween or a sequence. All-zero (default) is empty. A
/// handle reads as not active once its tween completed or was killed, even if the
/// slot is reused. Settings return the handle so they chain; on an empty or stale
/// handle they do nothing. Settings are meant to be made before the first tween pass
/// that sees the tween (right after creating it); a delay, loop or speed change
/// after the tween started is ignored, and so is any setting on a tween already
/// placed in a sequence that has started. A handle must not outlive its TweenSystem.
class TweenHandle {
 public:
  TweenHandle() = default;

  /// True until the tween completes or is killed (a tween waiting out its delay is active).
  bool active() const;
  explicit operator bool() const { return active(); }
  bool isSequence() const;

  /// Seconds to wait before starting (not repeated by loops). Default 0.
  TweenHandle setDelay(float seconds) const;
  /// Default Ease::OutQuad for tweens, Ease::Linear for a sequence's own timeline.
  TweenHandle setEase(Ease ease) const;
  /// Total plays: 1 (default) plays once, -1 loops forever (a forever loop inside a
  /// sequence plays once). Values 0 and below other than -1 count as 1.
  TweenHandle setLoops(int count, LoopType type = LoopType::Restart) const;
  /// A string id for isTweening / kill / ifIdle. Ids of tweens placed inside a
  /// sequence are not seen by those lookups; give the sequence the id instead.
  TweenHandle setId(std::string id) const;
  /// Advance by real (unscaled) time instead of scaled game time. Inside a sequence
  /// the sequence's clock drives its children and this flag of a child is ignored.
  TweenHandle setUnscaled(bool unscaled = true) const;
  /// The end value is an offset added to the start value. Tweens only.
  TweenHandle setRelative(bool relative = true) const;
  /// Play backwards: from the given end value to the value the target has at start.
  /// Tweens only.
  TweenHandle setFrom(bool from = true) const;
  /// The duration given at creation is a speed in units (degrees for rotations) per
  /// second; the real duration is worked out from the distance at start. Top-level
  /// tweens only: inside a sequence the number is taken as seconds.
  TweenHandle setSpeedBased(bool speedBased = true) const;
  /// Ties the tween to a target: once the target is destroyed the tween is killed
  /// silently and never calls its getter, setter or callbacks again.
  TweenHandle bind(const Ref<Object>& target) const;
  TweenHandle bind(const Ref<Component>& target) const;

  /// Runs once, when the tween starts (after its delay).
  TweenHandle onStart(std::function<void()> fn) const;
  /// Runs after every change of the value (every pass while playing).
  TweenHandle onUpdate(std::function<void()> fn) const;
  /// Runs once, when the last loop ends (not when killed without completing).
  TweenHandle onComplete(std::function<void()> fn) const;

  // ---- Sequences only (on a tween handle these log a line and do nothing) --------
  /// Places `t` after everything placed so far. `t` must be a fresh tween or
  /// sequence of the same system that is not in another sequence; from now on the
  /// sequence drives it and kills it with itself. Refused with a log line otherwise
  /// (also once the sequence has started); a refused tween plays on its own.
  TweenHandle append(TweenHandle t) const;
  /// Places `t` at the start time of the item placed last (0 when none).
  TweenHandle join(TweenHandle t) const;
  /// Places `t` at `atSeconds` from the sequence's start.
  TweenHandle insert(float atSeconds, TweenHandle t) const;
  /// Leaves `seconds` empty after everything placed so far.
  TweenHandle appendInterval(float seconds) const;
  /// Runs `fn` at the end of everything placed so far.
  TweenHandle appendCallback(std::function<void()> fn) const;
  /// Runs `fn` at `atSeconds` from the sequence's start.
  TweenHandle insertCallback(float atSeconds, std::function<void()> fn) const;

  // ---- Control and queries --------------------------------------------------------
  /// Stops the tween. With `complete` it first jumps to its end value (the end of the
  /// current loop for a forever loop) and runs onComplete. Tweens inside a sequence
  /// are killed through their sequence only.
  void kill(bool complete = false) const;
  /// Seconds of one loop, without the delay (a sequence's is known once it starts).
  float duration() const;
  /// Seconds advanced since creation, the delay included.
  float elapsed() const;
  /// Loops completed so far.
  int completedLoops() const;

  friend bool operator==(const TweenHandle& a, const TweenHandle& b) {
    return a.system_ == b.system_ && a.index_ == b.index_ && a.generation_ == b.generation_;
  }

 private:
  friend class TweenSystem;
  TweenHandle(TweenSystem* system, uint32_t index, uint32_t generation)
      : system_(system), index_(index), generation_(generation) {}
  detail::Anim* anim() const;

  TweenSystem* system_ = nullptr;
  uint32_t index_ = 0;
  uint32_t generation_ = 0;
};

/// Owns and advances every tween and sequence of a world. Add one per world with
/// world.emplace<TweenSystem>() and find it with world.get<TweenSystem>().
class TweenSystem : public System {
 public:
  /// Default capacity: 200 tweens and 50 sequences.
  TweenSystem();
  ~TweenSystem() override;
  TweenSystem(const TweenSystem&) = delete;
  TweenSystem& operator=(const TweenSystem&) = delete;

  // ---- Generic tweens -------------------------------------------------------------
  /// Tweens from the value `get` reads at start to `end` over `seconds`, writing each
  /// step through `set`. Quat tweens turn the shortest way (slerp).
  template <TweenValue T>
  TweenHandle to(std::type_identity_t<std::function<T()>> get,
                 std::type_identity_t<std::function<void(const T&)>> set, T end, float seconds);
  /// Tweens from `start` to `end`; nothing is read.
  template <TweenValue T>
  TweenHandle fromTo(std::type_identity_t<std::function<void(const T&)>> set, T start, T end,
                     float seconds);
  /// A tween that animates nothing but its own clock: callbacks and sequence spacing.
  TweenHandle delay(float seconds);
  /// An empty sequence to fill with append / join / insert.
  TweenHandle sequence();

  // ---- Transform shortcuts (bound to the transform's object) ------------------------
  /// World position.
  TweenHandle move(Transform& t, Vec3 end, float seconds);
  TweenHandle moveX(Transform& t, float end, float seconds);
  TweenHandle moveY(Transform& t, float end, float seconds);
  TweenHandle moveZ(Transform& t, float end, float seconds);
  /// Local position.
  TweenHandle moveLocal(Transform& t, Vec3 end, float seconds);
  TweenHandle moveLocalX(Transform& t, float end, float seconds);
  TweenHandle moveLocalY(Transform& t, float end, float seconds);
  TweenHandle moveLocalZ(Transform& t, float end, float seconds);
  /// World rotation, the shortest way, to Euler angles in degrees or a quaternion.
  TweenHandle rotate(Transform& t, Vec3 endEulerDegrees, float seconds);
  TweenHandle rotate(Transform& t, Quat end, float seconds);
  /// Local rotation, the shortest way.
  TweenHandle rotateLocal(Transform& t, Vec3 endEulerDegrees, float seconds);
  TweenHandle rotateLocal(Transform& t, Quat end, float seconds);
  /// Local scale.
  TweenHandle scale(Transform& t, Vec3 end, float seconds);
  TweenHandle scale(Transform& t, float uniformEnd, float seconds);
  /// Shakes the local position around where it is at start and ends exactly there.
  /// `strength` is the largest offset per axis (units), `vibrato` the direction
  /// changes per second, `randomness` (0..180 degrees) how far each new direction
  /// may stray from the opposite of the last, `fadeOut` shrinks the offsets to zero
  /// towards the end. Linear unless an ease is set. Draws from the system's generator.
  TweenHandle shakePosition(Transform& t, float seconds, Vec3 strength, int vibrato = 10,
                            float randomness = 90.0f, bool fadeOut = true);
  TweenHandle shakePosition(Transform& t, float seconds, float strength = 1.0f, int vibrato = 10,
                            float randomness = 90.0f, bool fadeOut = true);
  /// Punches the local scale towards start + `punch` and springs back: `vibrato`
  /// swings (half oscillations) over the duration, shrinking to nothing at the end;
  /// `elasticity` (0..1) scales the swings past the start to the other side. Ends
  /// exactly at the start scale. Linear unless an ease is set.
  TweenHandle punchScale(Transform& t, Vec3 punch, float seconds, int vibrato = 10,
                         float elasticity = 1.0f);
  /// The same on the local position.
  TweenHandle punchPosition(Transform& t, Vec3 punch, float seconds, int vibrato = 10,
                            float elasticity = 1.0f);

  // ---- Ids ------------------------------------------------------------------------
  /// True while a tween or sequence with this id is active (in its delay too).
  bool isTweening(std::string_view id) const;
  /// Kills every active tween and sequence with this id; returns how many.
  int kill(std::string_view id, bool complete = false);
  /// The drop rule: while a tween with `id` is active, the request is dropped and an
  /// empty handle returned (`make` is not called); otherwise `make()` creates the
  /// tween and it is given `id`.
  template <class Make>
  TweenHandle ifIdle(std::string_view id, Make&& make) {
    if (isTweening(id)) return {};
    return std::forward<Make>(make)().setId(std::string(id));
  }

  // ---- Whole system ----------------------------------------------------------------
  /// Kills every tween bound to `target`; returns how many.
  int killBound(const Lifetime& target, bool complete = false);
  /// Kills everything; returns how many top-level tweens and sequences were active.
  int killAll(bool complete = false);
  /// Room kept for active tweens and sequences. Creating past it still works: the
  /// room grows (doubling) and a log line says so, and running tweens are untouched.
  void setCapacity(int tweens, int sequences);
  int tweenCapacity() const { return tweenCapacity_; }
  int sequenceCapacity() const { return sequenceCapacity_; }
  /// Active tweens (those inside sequences included) and sequences.
  int activeTweens() const { return activeTweens_; }
  int activeSequences() const { return activeSequences_; }
  /// Seeds the generator that shakes draw from (deterministic replays).
  void setSeed(uint64_t seed) { rng_.seed(seed); }

  /// Advances everything by one frame: scaled tweens by `scaledSeconds`, unscaled ones
  /// by `unscaledSeconds`. afterUpdate calls this with the world's clock.
  void advance(float scaledSeconds, float unscaledSeconds);
  void afterUpdate(World& world) override;

 private:
  friend class TweenHandle;
  struct Slot {
    std::unique_ptr<detail::Anim> anim;
    uint32_t generation = 1;
  };

  TweenHandle create(std::unique_ptr<detail::TrackBase> track, float seconds, bool isSequence);
  detail::Anim* resolve(uint32_t index, uint32_t generation) const;
  TweenHandle bound(TweenHandle h, Transform& t, Ease ease);
  bool render(detail::Anim& a, double pos);
  void renderSequence(detail::Anim& s, int loop, double time);
  void moveChildren(detail::Anim& s, double time);
  void layout(detail::Anim& s);
  void completeAndKill(detail::Anim& a);
  void retire(detail::Anim& a);
  void flush();
  void growIfNeeded(bool isSequence);
  // Brackets anything that may run callbacks: frees wait until the outermost ends.
  struct Busy {
    explicit Busy(TweenSystem& s) : sys(s) { ++sys.busy_; }
    ~Busy() {
      if (--sys.busy_ == 0) sys.flush();
    }
    TweenSystem& sys;
  };

  std::vector<Slot> slots_;
  std::vector<uint32_t> freeSlots_;
  std::vector<uint32_t> retiring_;  // killed while busy, freed after
  std::vector<uint32_t> fresh_;     // created during a pass, first advanced in the next
  bool inPass_ = false;
  int busy_ = 0;
  int tweenCapacity_ = 200;
  int sequenceCapacity_ = 50;
  int activeTweens_ = 0;
  int activeSequences_ = 0;
  std::mt19937_64 rng_{0x5eed};
};

}  // namespace eng
