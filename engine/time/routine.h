// Timed sequences as C++20 coroutines.
//
//   eng::Routine levelComplete() {
//     co_await eng::wait(0.5f);          // scaled seconds
//     co_await eng::nextFrame();
//     co_await eng::waitWhile([&] { return busy; });
//   }
//   startRoutine(levelComplete());
//
// A routine runs synchronously up to its first co_await when started. It belongs
// to the component that started it and is stopped (its frame destroyed, nothing
// after the pending co_await runs) when that component is disabled or destroyed.
// Routines resume once per frame, after the per-frame ticks, in start order.
#pragma once

#include <coroutine>
#include <exception>
#include <functional>
#include <utility>

namespace eng {

/// What a suspended routine waits for.
struct WaitCondition {
  enum class Kind { None, Frames, Seconds, RealSeconds, While, FixedStep };
  Kind kind = Kind::None;
  double amount = 0.0;    // frames or seconds as given by the awaitable
  double resumeAt = 0.0;  // filled in by the scheduler from the right clock
  bool armed = false;     // true once resumeAt has been computed
  long long armedFrame = 0;
  std::function<bool()> predicate;
};

class Routine {
 public:
  struct promise_type {
    WaitCondition wait;
    std::exception_ptr error;
    Routine get_return_object() {
      return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      destroy();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { destroy(); }

  /// Hands the coroutine frame to the scheduler.
  Handle release() { return std::exchange(handle_, {}); }
  bool valid() const { return static_cast<bool>(handle_); }

 private:
  void destroy() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  Handle handle_;
};

namespace detail {
struct WaitAwaitable {
  WaitCondition::Kind kind;
  double amount;
  std::function<bool()> predicate;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) {
    auto& w = h.promise().wait;
    w.kind = kind;
    w.amount = amount;
    w.armed = false;
    w.predicate = std::move(predicate);
  }
  void await_resume() const noexcept {}
};
}  // namespace detail

/// Resume after this many scaled seconds (0 still waits one frame).
inline detail::WaitAwaitable wait(double seconds) {
  return {WaitCondition::Kind::Seconds, seconds, {}};
}
/// Resume after this many real seconds, whatever the time scale.
inline detail::WaitAwaitable waitRealtime(double seconds) {
  return {WaitCondition::Kind::RealSeconds, seconds, {}};
}
/// Resume on the next frame.
inline detail::WaitAwaitable nextFrame() {
  return {WaitCondition::Kind::Frames, 1, {}};
}
/// Resume after the next physics step.
inline detail::WaitAwaitable nextFixedStep() {
  return {WaitCondition::Kind::FixedStep, 1, {}};
}
/// Resume on the first frame where pred() is false (checked from the next frame on).
inline detail::WaitAwaitable waitWhile(std::function<bool()> pred) {
  return {WaitCondition::Kind::While, 0, std::move(pred)};
}
/// Resume on the first frame where pred() is true (checked from the next frame on).
inline detail::WaitAwaitable waitUntil(std::function<bool()> pred) {
  return {WaitCondition::Kind::While, 0, [p = std::move(pred)] { return !p(); }};
}

/// Identifies a started routine; reads as not running once it finished or was stopped.
struct RoutineId {
  unsigned long long value = 0;
  explicit operator bool() const { return value != 0; }
  friend bool operator==(RoutineId a, RoutineId b) { return a.value == b.value; }
};

}  // namespace eng
