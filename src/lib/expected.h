// expected.h: a value or an error, for code that reports failure by value.
//
// A small stand-in for C++23's std::expected, holding exactly one of a `T`
// or an `E`. Failures inside the core are values of this type; nothing in the
// core throws.
#pragma once

#include <cassert>
#include <memory>
#include <type_traits>
#include <utility>

namespace datafala {

// Wraps an error so that it converts into any Expected<T, E>.
template <class E>
struct Unexpected {
  explicit Unexpected(E e) : error(std::move(e)) {}
  E error;
};
template <class E>
Unexpected(E) -> Unexpected<E>;

// The value type of steps that yield nothing on success.
struct Unit {
  friend constexpr bool operator==(Unit, Unit) { return true; }
};

// A tagged union rather than a std::variant: rules create and drop one of
// these at every position a scan tries, and the union's destructor and moves
// inline to a test and a copy where the variant's go through a visit.
// Reading the alternative it does not hold is a bug, caught by an assertion
// in builds that have them (DATAFALA_ASSERTIONS).
template <class T, class E>
class [[nodiscard]] Expected {
 public:
  using value_type = T;
  using error_type = E;

  Expected(T value) : has_value_(true) { std::construct_at(&value_, std::move(value)); }  // NOLINT: implicit
  template <class G>
  Expected(Unexpected<G> u) : has_value_(false) {  // NOLINT: implicit by design
    std::construct_at(&error_, std::move(u.error));
  }

  Expected(const Expected& other) : has_value_(other.has_value_) {
    if (has_value_) {
      std::construct_at(&value_, other.value_);
    } else {
      std::construct_at(&error_, other.error_);
    }
  }
  Expected(Expected&& other) noexcept(std::is_nothrow_move_constructible_v<T>&& std::is_nothrow_move_constructible_v<E>)
      : has_value_(other.has_value_) {
    if (has_value_) {
      std::construct_at(&value_, std::move(other.value_));
    } else {
      std::construct_at(&error_, std::move(other.error_));
    }
  }
  Expected& operator=(const Expected& other) {
    if (this != &other) {
      destroy();
      has_value_ = other.has_value_;
      if (has_value_) {
        std::construct_at(&value_, other.value_);
      } else {
        std::construct_at(&error_, other.error_);
      }
    }
    return *this;
  }
  Expected& operator=(Expected&& other) noexcept(
      std::is_nothrow_move_constructible_v<T>&& std::is_nothrow_move_constructible_v<E>) {
    if (this != &other) {
      destroy();
      has_value_ = other.has_value_;
      if (has_value_) {
        std::construct_at(&value_, std::move(other.value_));
      } else {
        std::construct_at(&error_, std::move(other.error_));
      }
    }
    return *this;
  }
  ~Expected() { destroy(); }

  bool has_value() const { return has_value_; }
  explicit operator bool() const { return has_value_; }

  T& value() & { return (assert(has_value_), value_); }
  const T& value() const& { return (assert(has_value_), value_); }
  T&& value() && { return (assert(has_value_), std::move(value_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  E& error() & { return (assert(!has_value_), error_); }
  const E& error() const& { return (assert(!has_value_), error_); }
  E&& error() && { return (assert(!has_value_), std::move(error_)); }

 private:
  void destroy() {
    if (has_value_) {
      std::destroy_at(&value_);
    } else {
      std::destroy_at(&error_);
    }
  }

  union {
    T value_;
    E error_;
  };
  bool has_value_;
};

}  // namespace datafala
