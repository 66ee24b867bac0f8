// A second thread for decoding part of a picture, kept from one picture to the next. It
// sleeps between pictures; a decode wakes it as it starts, so that by the time the lines
// are reached the thread is running and takes its part at once.
#pragma once

#include <atomic>
#include <thread>

namespace tessaroy {

class LineHelper {
 public:
  LineHelper() = default;
  ~LineHelper();
  LineHelper(const LineHelper&) = delete;
  LineHelper& operator=(const LineHelper&) = delete;

  // Starts the thread on the first call; wakes it when it sleeps. Nothing happens when no
  // thread can be started (Post then says so).
  void Wake() noexcept;
  // Has the thread run `job(context)`; false, with nothing run, when there is no thread.
  // Every Post is followed by a Wait before the next Post.
  bool Post(void (*job)(void*), void* context) noexcept;
  // Returns once the posted job has finished: everything it wrote is then visible here.
  void Wait() noexcept;
  // Takes back the posted job if the thread has not begun it: true when it will not run
  // (as after a Wait); false when it has begun, and Wait is still owed.
  bool Withdraw() noexcept;
  // Lets a woken thread go back to sleep when no job follows.
  void Rest() noexcept;

 private:
  enum State : int { kAsleep, kAwake, kJob, kRunning, kDone, kQuit };
  void Run() noexcept;
  void NoteCaller() noexcept;

  std::atomic<int> state_{kAsleep};
  // The processor of the thread that last woke this one or posted to it.
  std::atomic<int> caller_cpu_{-1};
  void (*job_)(void*) = nullptr;
  void* context_ = nullptr;
  std::thread thread_;
};

}  // namespace tessaroy
