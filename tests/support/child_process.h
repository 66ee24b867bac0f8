// Runs a program in a child process as a shell would: its own standard streams (captured,
// /dev/full or closed), optionally as the unprivileged user, with a deadline, and tells how
// it ended (an exit status or a signal).
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace tessaroy::testing {

// The user and group that a test running as root drops to.
inline constexpr uid_t kUnprivilegedId = 65534;

enum class StreamTarget { kCapture, kDevFull, kClosed };

struct ChildOptions {
  StreamTarget out = StreamTarget::kCapture;
  StreamTarget err = StreamTarget::kCapture;
  // Run as kUnprivilegedId (only possible for root). The child first checks that it can
  // still run the program and enter `reachable`; if not, the result says so.
  bool unprivileged = false;
  std::filesystem::path reachable;
  // Runs in the child just before the program starts (limits, signal dispositions); must
  // only make system calls.
  std::function<void()> before_exec;
};

struct ChildResult {
  bool timed_out = false;
  std::string setup_failure;  // empty when the program ran
  int exit_code = -1;         // when it exited
  int signal = 0;             // when a signal ended it
  std::string out;
  std::string err;
};

class Child {
 public:
  Child(const std::string& program, const std::vector<std::string>& args, const ChildOptions& options = {});
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t pid() const { return pid_; }
  // Waits at most `seconds`, then kills it (timed_out set).
  ChildResult Wait(double seconds = 120);

 private:
  pid_t pid_ = -1;
  int out_fd_ = -1;
  int err_fd_ = -1;
  bool waited_ = false;
};

inline ChildResult RunChild(const std::string& program, const std::vector<std::string>& args,
                            const ChildOptions& options = {}, double seconds = 120) {
  Child child(program, args, options);
  return child.Wait(seconds);
}

// For a test that runs a program as the unprivileged user: opens `folder` and the folders
// above it up to the temporary directory to everyone, and copies `program` into `folder`
// (the build tree may lie where that user cannot go). Returns the copy's path.
std::string ProgramForUnprivileged(const std::string& program, const std::filesystem::path& folder);

}  // namespace tessaroy::testing
