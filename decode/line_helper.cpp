#include "decode/line_helper.h"

#include <chrono>
#include <system_error>

#if defined(__linux__)
#include <sched.h>
#endif

namespace tessaroy {

namespace {

inline void Pause() noexcept {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// Spins while `state` holds `value`, for at most `limit`; true when it changed. Waking a
// sleeping thread takes tens of microseconds on many machines, longer than the waits
// this covers.
bool SpinWhile(const std::atomic<int>& state, int value, std::chrono::microseconds limit) noexcept {
  const auto give_up = std::chrono::steady_clock::now() + limit;
  for (uint32_t spins = 1; state.load(std::memory_order_acquire) == value; ++spins) {
    if (spins % 64 == 0 && std::chrono::steady_clock::now() > give_up) return false;
    Pause();
  }
  return true;
}

// Moves this thread off processor `cpu` when it runs there: a thread woken from sleep is
// often placed on the processor of the thread that woke it, and the two then share it
// until the scheduler moves one, which can take longer than the whole job.
void LeaveProcessor(int cpu) noexcept {
#if defined(__linux__)
  if (cpu < 0 || sched_getcpu() != cpu) return;
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0 || CPU_COUNT(&allowed) < 2) return;
  cpu_set_t others = allowed;
  CPU_CLR(cpu, &others);
  if (sched_setaffinity(0, sizeof others, &others) == 0) sched_setaffinity(0, sizeof allowed, &allowed);
#else
  (void)cpu;
#endif
}

}  // namespace

LineHelper::~LineHelper() {
  if (!thread_.joinable()) return;
  state_.store(kQuit, std::memory_order_release);
  state_.notify_one();
  thread_.join();
}

void LineHelper::NoteCaller() noexcept {
#if defined(__linux__)
  caller_cpu_.store(sched_getcpu(), std::memory_order_relaxed);
#endif
}

void LineHelper::Wake() noexcept {
  if (!thread_.joinable()) {
    try {
      thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
      return;
    }
  }
  NoteCaller();
  int expected = kAsleep;
  if (state_.compare_exchange_strong(expected, kAwake, std::memory_order_acq_rel)) state_.notify_one();
}

bool LineHelper::Post(void (*job)(void*), void* context) noexcept {
  if (!thread_.joinable()) Wake();
  if (!thread_.joinable()) return false;
  job_ = job;
  context_ = context;
  NoteCaller();
  state_.store(kJob, std::memory_order_release);
  state_.notify_one();
  return true;
}

void LineHelper::Wait() noexcept {
  // The two parts of a picture nearly always end within microseconds of each other.
  for (int s = state_.load(std::memory_order_acquire); s == kJob || s == kRunning;
       s = state_.load(std::memory_order_acquire)) {
    if (!SpinWhile(state_, s, std::chrono::microseconds(200))) state_.wait(s, std::memory_order_acquire);
  }
  state_.store(kAsleep, std::memory_order_release);
}

bool LineHelper::Withdraw() noexcept {
  int expected = kJob;
  return state_.compare_exchange_strong(expected, kAsleep, std::memory_order_acq_rel);
}

void LineHelper::Rest() noexcept {
  int expected = kAwake;
  state_.compare_exchange_strong(expected, kAsleep, std::memory_order_acq_rel);
}

void LineHelper::Run() noexcept {
  for (;;) {
    const int s = state_.load(std::memory_order_acquire);
    if (s == kQuit) return;
    if (s == kJob) {
      int expected = kJob;
      if (!state_.compare_exchange_strong(expected, kRunning, std::memory_order_acq_rel)) continue;  // withdrawn
      LeaveProcessor(caller_cpu_.load(std::memory_order_relaxed));
      job_(context_);
      state_.store(kDone, std::memory_order_release);
      state_.notify_one();
    } else if (s == kAwake) {
      // Woken as a decode starts: its label and tables take a little while, and the job
      // follows. Back to sleep when none comes.
      LeaveProcessor(caller_cpu_.load(std::memory_order_relaxed));
      if (!SpinWhile(state_, kAwake, std::chrono::microseconds(2000))) {
        int expected = kAwake;
        state_.compare_exchange_strong(expected, kAsleep, std::memory_order_acq_rel);
      }
    } else {
      // Asleep, or done and not yet collected.
      state_.wait(s, std::memory_order_acquire);
    }
  }
}

}  // namespace tessaroy
