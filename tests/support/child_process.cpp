/*
 * Forks a process, prepares it to run a program and reports how that program ended. The
 * constructor returns in the parent at once, while the forked side sets up signals, streams and
 * user and then becomes the program. Both sides share two in-memory files, which Wait reads once
 * the process has ended, so a large output cannot block the program as a full pipe would. A setup
 * step that fails ends the process with a reserved exit status, which Wait turns into a message.
 */
#include "support/child_process.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace tessaroy::testing {

namespace fs = std::filesystem;

namespace {

// Exit statuses of a child that never reached the program.
constexpr int kDropFailed = 120;
constexpr int kUnreachable = 121;
constexpr int kExecFailed = 122;
constexpr int kStreamFailed = 123;

// The descriptor shares its file offset with the child's copy, so the offset stands where the
// child stopped writing and must go back to 0 first.
std::string ReadAll(int fd) {
  std::string text;
  if (fd < 0) return text;
  ::lseek(fd, 0, SEEK_SET);
  char buffer[4096];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
  return text;
}

// In the child: puts `target` on `fd`.
bool Place(StreamTarget target, int capture, int fd) {
  switch (target) {
    // The copy made by dup2 lacks the close-on-exec flag of the original, so it stays open in the
    // program.
    case StreamTarget::kCapture: return ::dup2(capture, fd) == fd;
    case StreamTarget::kClosed: return ::close(fd) == 0 || errno == EBADF;
    case StreamTarget::kDevFull: {
      const int full = ::open("/dev/full", O_WRONLY);
      return full >= 0 && ::dup2(full, fd) == fd && ::close(full) == 0;
    }
  }
  return false;
}

}  // namespace

Child::Child(const std::string& program, const std::vector<std::string>& args, const ChildOptions& options) {
  out_fd_ = ::memfd_create("child-out", MFD_CLOEXEC);
  err_fd_ = ::memfd_create("child-err", MFD_CLOEXEC);
  if (out_fd_ < 0 || err_fd_ < 0) throw std::runtime_error("memfd_create failed");
  // Built before the fork, because allocating memory in the child of a threaded process can
  // deadlock. argv points into these strings, so they must not change afterwards.
  std::vector<std::string> argv_text = {program};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string reachable = options.reachable.string();

  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ != 0) return;

  // The child: signals as a shell leaves them, then the streams, the user, the program.
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  // Ignored signals stay ignored across execv, so they are reset here.
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ}) ::signal(s, SIG_DFL);
  ::setpgid(0, 0);
  // Standard error last: the failures before it still reach the parent's.
  if (!Place(options.out, out_fd_, STDOUT_FILENO) || !Place(options.err, err_fd_, STDERR_FILENO)) ::_exit(kStreamFailed);
  if (options.unprivileged) {
    // The user goes last: once root is given up, the two group calls would fail.
    if (::setgroups(0, nullptr) != 0 || ::setgid(kUnprivilegedId) != 0 || ::setuid(kUnprivilegedId) != 0) {
      ::_exit(kDropFailed);
    }
    if (::access(argv[0], X_OK) != 0 || (!reachable.empty() && ::access(reachable.c_str(), W_OK | X_OK) != 0)) {
      ::_exit(kUnreachable);
    }
  }
  // Runs after the user switch, so with `unprivileged` set it has no root rights.
  if (options.before_exec) options.before_exec();
  ::execv(argv[0], argv.data());
  ::_exit(kExecFailed);
}

Child::~Child() {
  // After Wait the process is already reaped and its pid may belong to another, so it must not be
  // signalled again.
  if (pid_ > 0 && !waited_) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (out_fd_ >= 0) ::close(out_fd_);
  if (err_fd_ >= 0) ::close(err_fd_);
}

ChildResult Child::Wait(double seconds) {
  ChildResult result;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  int status = 0;
  for (;;) {
    // Returns 0 while the child still runs. Checking this before the deadline means a child that
    // has already ended is not counted as timed out.
    const pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) break;
    if (done < 0 && errno != EINTR) throw std::runtime_error("waitpid failed");
    if (std::chrono::steady_clock::now() > deadline) {
      result.timed_out = true;
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  waited_ = true;
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  result.out = ReadAll(out_fd_);
  result.err = ReadAll(err_fd_);
  // The program itself should not exit with 120 to 123, which are read here as setup failures.
  if (!result.timed_out) {
    switch (result.exit_code) {
      case kDropFailed: result.setup_failure = "cannot switch to the unprivileged user"; break;
      case kUnreachable: result.setup_failure = "the unprivileged user cannot reach the program or the folder"; break;
      case kExecFailed: result.setup_failure = "cannot start the program"; break;
      case kStreamFailed: result.setup_failure = "cannot set up the standard streams"; break;
      default: break;
    }
  }
  return result;
}

std::string ProgramForUnprivileged(const std::string& program, const fs::path& folder) {
  // Only our own folders below the temporary directory are opened up.
  const fs::path top = fs::weakly_canonical(fs::temp_directory_path());
  // With /tmp as top, /tmp/a/b gives a/b, and the loop opens /tmp/a/b, then /tmp/a, and stops at
  // /tmp. /home/x gives ../home/x and /tmp itself gives ., and both are refused.
  const fs::path inside = fs::weakly_canonical(folder).lexically_relative(top);
  if (inside.empty() || *inside.begin() == ".." || *inside.begin() == ".") {
    throw std::runtime_error(folder.string() + " is not below " + top.string());
  }
  for (fs::path p = top / inside; p != top; p = p.parent_path()) {
    fs::permissions(p, fs::perms::all, fs::perm_options::replace);
  }
  const fs::path copy = folder / fs::path(program).filename();
  fs::copy_file(program, copy, fs::copy_options::overwrite_existing);
  fs::permissions(copy, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec,
                  fs::perm_options::replace);
  return copy.string();
}

}  // namespace tessaroy::testing
