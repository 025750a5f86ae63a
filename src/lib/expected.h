// expected.h: a value or an error, for code that reports failure by value.
//
// A small stand-in for C++23's std::expected, holding exactly one of a `T`
// or an `E`. Failures inside the core are values of this type; nothing in the
// core throws.
#pragma once

#include <type_traits>
#include <utility>
#include <variant>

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

template <class T, class E>
class Expected {
 public:
  using value_type = T;
  using error_type = E;

  Expected(T value) : storage_(std::in_place_index<0>, std::move(value)) {}  // NOLINT: implicit by design
  template <class G>
  Expected(Unexpected<G> u) : storage_(std::in_place_index<1>, std::move(u.error)) {}  // NOLINT

  bool has_value() const { return storage_.index() == 0; }
  explicit operator bool() const { return has_value(); }

  T& value() & { return *std::get_if<0>(&storage_); }
  const T& value() const& { return *std::get_if<0>(&storage_); }
  T&& value() && { return std::move(*std::get_if<0>(&storage_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  E& error() & { return *std::get_if<1>(&storage_); }
  const E& error() const& { return *std::get_if<1>(&storage_); }
  E&& error() && { return std::move(*std::get_if<1>(&storage_)); }

 private:
  std::variant<T, E> storage_;
};

}  // namespace datafala
