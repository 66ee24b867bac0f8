// Errors as values: the core never throws across its boundary and never crashes on
// bad input; an operation it cannot complete says why in plain words.
#pragma once

#include <string>
#include <utility>

namespace tessaroy {

class [[nodiscard]] Status {
 public:
  Status() = default;
  static Status Ok() { return {}; }
  static Status Failure(std::string reason) { return Status(std::move(reason)); }

  bool ok() const noexcept { return reason_.empty(); }
  // Empty when the operation succeeded; otherwise a sentence for the user, without the
  // file name (the caller knows which file it was working on).
  const std::string& reason() const noexcept { return reason_; }

 private:
  explicit Status(std::string reason) : reason_(std::move(reason)) {
    if (reason_.empty()) reason_ = "unknown failure";
  }
  std::string reason_;
};

}  // namespace tessaroy
