// Work handed to the main loop, from other threads and around destroy.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "webview_harness.h"

namespace {

// One dispatched job: the worker thread fills it in before dispatching it, and runJob records on
// which thread, and in which place in the order, it ran.
struct Job {
  int number = 0;  // written by the dispatching thread before it dispatches
  std::thread::id ranOn;
  // Shared by all jobs and written only by runJob on the main loop, so the worker never touches it
  // after dispatching.
  std::vector<int>* order = nullptr;
  bool last = false;
};

void runJob(webview_t w, void* arg) {
  auto* job = static_cast<Job*>(arg);
  job->ranOn = std::this_thread::get_id();
  job->order->push_back(job->number);
  // The final job ends webview_run, which the test drives through runWithWatchdog.
  if (job->last) webview_terminate(w);
}

void countRun(webview_t, void* arg) {
  ++*static_cast<int*>(arg);
}

}  // namespace

TEST(WebviewDispatch, WorkFromAnotherThreadRunsOnTheMainLoopInOrder) {
  webview_t w = webview_create(0, nullptr);
  ASSERT_TRUE(w);
  constexpr int kJobs = 200;
  std::vector<Job> jobs(kJobs);
  std::vector<int> order;
  std::thread worker([&] {
    for (int i = 0; i < kJobs; ++i) {
      jobs[i].number = i;
      jobs[i].order = &order;
      jobs[i].last = i == kJobs - 1;
      webview_dispatch(w, runJob, &jobs[i]);
      // Short pauses let the main loop run some jobs while others are still being queued, so order
      // is checked across both cases.
      if (i % 50 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  runWithWatchdog(w);
  worker.join();
  ASSERT_EQ(order.size(), static_cast<size_t>(kJobs));
  for (int i = 0; i < kJobs; ++i) {
    EXPECT_EQ(order[i], i);
    // Every job ran on the test's own thread, the one that called run, not on the worker.
    EXPECT_EQ(jobs[i].ranOn, std::this_thread::get_id());
  }
  EXPECT_EQ(webview_destroy(w), WEBVIEW_ERROR_OK);
}

TEST(WebviewDispatch, NothingReachesADestroyedWindow) {
  webview_t old = webview_create(0, nullptr);
  ASSERT_TRUE(old);
  int before = 0, after = 0, fresh = 0;
  for (int i = 0; i < 5; ++i) webview_dispatch(old, countRun, &before);
  // destroy processes what is queued, yet the queued work is for this window.
  EXPECT_EQ(webview_destroy(old), WEBVIEW_ERROR_OK);

  webview_t next = webview_create(0, nullptr);
  ASSERT_TRUE(next);
  EXPECT_NE(next, old) << "a new window must not take a destroyed one's handle";
  std::thread worker([&] {
    // Work sent to the destroyed handle from another thread must be dropped, while the single job
    // for the new window shows the queue still delivers.
    for (int i = 0; i < 5; ++i) webview_dispatch(old, countRun, &after);
    webview_dispatch(next, countRun, &fresh);
  });
  worker.join();
  EXPECT_TRUE(pumpUntil(10, [&] { return fresh == 1; }));
  // Extra pumping gives any wrongly delivered work time to raise before or after above zero.
  pumpFor(0.2);
  EXPECT_EQ(before, 0);
  EXPECT_EQ(after, 0);
  EXPECT_EQ(webview_destroy(next), WEBVIEW_ERROR_OK);
  EXPECT_EQ(webview_destroy(next), WEBVIEW_ERROR_INVALID_ARGUMENT);
}

TEST(WebviewDispatch, DispatchedWorkMayDestroyTheWindow) {
  webview_t w = webview_create(0, nullptr);
  ASSERT_TRUE(w);
  int later = 0;
  // The first job destroys its own window, and the second, queued for that same window, must never
  // run.
  webview_dispatch(w, [](webview_t self, void*) { webview_destroy(self); }, nullptr);
  webview_dispatch(w, countRun, &later);
  // The destroyed window was the last one: the loop ends by itself.
  runWithWatchdog(w);
  pumpFor(0.2);
  EXPECT_EQ(later, 0);
  // After destroy inside a dispatched job, the handle has no window left.
  EXPECT_EQ(webview_get_window(w), nullptr);
}

TEST(WebviewDispatch, RefusesMissingArguments) {
  int n = 0;
  EXPECT_EQ(webview_dispatch(nullptr, countRun, &n), WEBVIEW_ERROR_INVALID_ARGUMENT);
  webview_t w = webview_create(0, nullptr);
  ASSERT_TRUE(w);
  EXPECT_EQ(webview_dispatch(w, nullptr, &n), WEBVIEW_ERROR_INVALID_ARGUMENT);
  webview_destroy(w);
}
