#pragma once
// A value, or the reason why there is none: what a parse or a check gives back
// where its caller tells the operator why it failed.

#include <optional>
#include <string>
#include <utility>

// Why a Result holds no value: one clause for the operator ("url \"x\" names no host").
struct Reason {
  std::string text;
};

template <typename T>
class Result {
 public:
  Result(T value) : value_(std::move(value)) {}  // NOLINT: a value converts implicitly
  Result(Reason reason) : reason_(std::move(reason.text)) {}  // NOLINT: so does a reason

  bool has_value() const { return value_.has_value(); }
  explicit operator bool() const { return has_value(); }
  const T& operator*() const& { return *value_; }
  T& operator*() & { return *value_; }
  T&& operator*() && { return *std::move(value_); }
  const T* operator->() const { return &*value_; }
  T* operator->() { return &*value_; }
  // Empty when there is a value.
  const std::string& reason() const { return reason_; }

 private:
  std::optional<T> value_;
  std::string reason_;
};
