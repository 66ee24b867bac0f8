// The decode's second thread: each job posted runs once, and what it wrote is seen once
// Wait returns, however the wakes, rests and posts fall; the thread stops with its owner
// in every state.

#include <gtest/gtest.h>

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
