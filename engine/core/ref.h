// Weak handles to scene objects and components.
//
// Every object and component owns a small shared life token. A Ref keeps the
// token alive and reads as empty once the target has been destroyed (at the
// end-of-frame flush), so a stale reference is detected instead of
// dereferenced. Refs are the only way to keep hold of an object across frames.
#pragma once

#include <cassert>
#include <cstddef>
#include <memory>
#include <type_traits>

namespace eng {

namespace detail {
struct LifeToken {
  bool alive = true;
};
}  // namespace detail

/// Base of everything a Ref can point at.
class Lifetime {
 public:
  Lifetime() : life_(std::make_shared<detail::LifeToken>()) {}
  Lifetime(const Lifetime&) : life_(std::make_shared<detail::LifeToken>()) {}
  Lifetime& operator=(const Lifetime&) { return *this; }
  virtual ~Lifetime() { life_->alive = false; }

  /// False once destroyed; a live pointer to a destroyed thing is never handed out.
  bool alive() const { return life_->alive; }

  const std::shared_ptr<detail::LifeToken>& lifeToken() const { return life_; }

 protected:
  void markDead() { life_->alive = false; }

 private:
  std::shared_ptr<detail::LifeToken> life_;
};

/// A weak handle. Empty when default-constructed, null, or when the target is destroyed.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) {  // NOLINT: implicit on purpose, like a pointer
    if (target != nullptr) {
      ptr_ = target;
      life_ = static_cast<const Lifetime*>(target)->lifeToken();
    }
  }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.get())) {}

  /// The target, or nullptr when it is gone.
  T* get() const { return (life_ && life_->alive) ? ptr_ : nullptr; }
  explicit operator bool() const { return get() != nullptr; }
  T* operator->() const {
    T* p = get();
    assert(p != nullptr && "dereferenced an empty Ref");
    return p;
  }
  T& operator*() const { return *operator->(); }

  void reset() {
    ptr_ = nullptr;
    life_.reset();
  }

  friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
  friend bool operator==(const Ref& a, std::nullptr_t) { return a.get() == nullptr; }

 private:
  T* ptr_ = nullptr;
  std::shared_ptr<detail::LifeToken> life_;
};

}  // namespace eng
