// The decode's second thread: each job posted runs once, and what it wrote is seen once
// Wait returns, however the wakes, rests and posts fall; the thread stops with its owner
// in every state.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

#include "decode/line_helper.h"

namespace tessaroy {
namespace {

struct Job {
  std::vector<int> written;
  int value = 0;
  int runs = 0;
};

void RunJob(void* context) {
  auto& job = *static_cast<Job*>(context);
  job.written.assign(1000, job.value);
  ++job.runs;
}

TEST(LineHelper, RunsEachPostedJobOnceAndShowsWhatItWrote) {
  LineHelper helper;
  for (int i = 0; i < 300; ++i) {
    // Woken ahead or not, and now and then sent back to rest before the job comes.
    if (i % 2 == 0) helper.Wake();
    if (i % 5 == 0) helper.Rest();
    Job job;
    job.value = i;
    ASSERT_TRUE(helper.Post(RunJob, &job));
    helper.Wait();
    ASSERT_EQ(job.runs, 1) << "post " << i;
    ASSERT_EQ(job.written, std::vector<int>(1000, i)) << "post " << i;
  }
}

// A job taken back never runs, not even later; one the thread had begun runs once, and
// Wait shows what it wrote. Both come up over a few hundred posts, withdrawn at once or
// after a short while.
TEST(LineHelper, RunsAJobOnlyWhenNotWithdrawn) {
  LineHelper helper;
  int withdrawn = 0;
  int begun = 0;
  for (int i = 0; i < 400; ++i) {
    if (i % 2 == 0) helper.Wake();
    auto job = std::make_unique<Job>();
    job->value = i;
    ASSERT_TRUE(helper.Post(RunJob, job.get()));
    for (int spin = 0; spin < (i % 4) * 2000; ++spin) std::atomic_signal_fence(std::memory_order_seq_cst);
    if (helper.Withdraw()) {
      ++withdrawn;
      // The thread must no longer reach the job: poison it, and check after the next post.
      job->runs = -100;
      Job next;
      ASSERT_TRUE(helper.Post(RunJob, &next));
      helper.Wait();
      ASSERT_EQ(next.runs, 1);
      ASSERT_EQ(job->runs, -100) << "post " << i;
    } else {
      ++begun;
      helper.Wait();
      ASSERT_EQ(job->runs, 1) << "post " << i;
      ASSERT_EQ(job->written, std::vector<int>(1000, i)) << "post " << i;
    }
  }
  // Neither way is a given on a busy machine; say how it went.
  RecordProperty("withdrawn", withdrawn);
  RecordProperty("begun", begun);
}

TEST(LineHelper, StopsWithItsOwnerInEveryState) {
  { LineHelper never_started; }
  {
    LineHelper woken;
    woken.Wake();
  }
  {
    LineHelper rested;
    rested.Wake();
    rested.Rest();
  }
  {
    LineHelper withdrawn;
    Job never;
    ASSERT_TRUE(withdrawn.Post(RunJob, &never));
    if (!withdrawn.Withdraw()) withdrawn.Wait();
  }
  Job job;
  {
    LineHelper after_a_job;
    ASSERT_TRUE(after_a_job.Post(RunJob, &job));
    after_a_job.Wait();
  }
  EXPECT_EQ(job.runs, 1);
}

}  // namespace
}  // namespace tessaroy
