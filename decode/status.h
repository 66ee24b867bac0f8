// Errors as values: the core never throws across its boundary and never crashes on
// bad input; an operation it cannot complete says why in plain words.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace tessaroy {

class [[nodiscard]] Status {
 public:
  Status() = default;
  static Status Ok() { return {}; }
  static Status Failure(std::string reason) { return Status(std::move(reason)); }
  // A failure with a short word for it as well, for a CSV column or an exit state
  // ("unsupported", "bad-histogram").
  static Status Failure(std::string reason, std::string word) {
    Status s(std::move(reason));
    s.word_ = std::move(word);
    return s;
  }

  bool ok() const noexcept { return reason_.empty(); }
  // Empty when the operation succeeded; otherwise a sentence for the user, without the
  // file name (the caller knows which file it was working on).
  const std::string& reason() const noexcept { return reason_; }
  // The failure's short word; empty when it has none.
  const std::string& word() const noexcept { return word_; }

 private:
  explicit Status(std::string reason) : reason_(std::move(reason)) {
    if (reason_.empty()) reason_ = "unknown failure";
  }
  std::string reason_;
  std::string word_;
};

// A value, or the Status that says why there is none.
template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}  // NOLINT(google-explicit-constructor)
  // A failure; an ok Status here is a programming error and reads as "unknown failure".
  Result(Status failure)  // NOLINT(google-explicit-constructor)
      : status_(failure.ok() ? Status::Failure("unknown failure") : std::move(failure)) {}

  bool ok() const noexcept { return value_.has_value(); }
  const Status& status() const noexcept { return status_; }

  // Only when ok().
  T& value() & { return *value_; }
  const T& value() const& { return *value_; }
  T&& value() && { return std::move(*value_); }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }
  T& operator*() & { return *value_; }
  const T& operator*() const& { return *value_; }

 private:
  Status status_;
  std::optional<T> value_;
};

}  // namespace tessaroy
