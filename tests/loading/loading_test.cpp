#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/loading.h"
#include "platform/gfx/device.h"
#include "platform/gfx/texture_file.h"
#include "platform/mesh/mesh.h"
#include "tests/loading/large_files.h"
#include "tests/support/child_process.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

namespace {

// Holds the jobs that wait on it until it is opened.
class Gate {
 public:
  void Pass() {
    std::unique_lock<std::mutex> lock(mutex_);
    ++waiting_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return open_; });
  }
  void WaitForWaiting(int n) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return waiting_ >= n; });
  }
  void Open() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int waiting_ = 0;
  bool open_ = false;
};

// Every test leaves the service as it found it: stopped, nothing pending.
class LoadingService : public ::testing::Test {
 protected:
  void TearDown() override {
    StopLoadingService();
    EXPECT_EQ(LoadingWorkerCount(), 0);
    EXPECT_EQ(PendingLoadCount(), 0);
  }
};

// While every worker is held at a job, what was queued behind them is left to its load, and the jobs the
// workers are at are waited for and taken, each once.
TEST_F(LoadingService, ALoadTakesWhatAWorkerIsAtAndDoesItselfWhatNoWorkerBegan) {
  Gate gate;
  std::atomic<int> runs{0};
  auto held = [&](const std::string& path) {
    ++runs;
    gate.Pass();
    return static_cast<int>(path.size());
  };
  const std::vector<std::string> busy = {"a", "bb", "ccc"};
  for (const std::string& p : busy) PrefetchFile<int>("test", p, held);
  PrefetchFile<int>("test", "a", held);  // pending already: not queued again
  gate.WaitForWaiting(static_cast<int>(busy.size()));
  EXPECT_EQ(LoadingWorkerCount(), 3);
  PrefetchFile<int>("test", "dddd", held);
  EXPECT_EQ(PendingLoadCount(), 4);

  int made = -1;
  EXPECT_FALSE(TakePrefetchedFile("test", "dddd", &made));  // no worker began it: dropped
  EXPECT_FALSE(TakePrefetchedFile("other kind", "a", &made));
  std::thread opener([&] {
    usleep(50 * 1000);
    gate.Open();
  });
  for (const std::string& p : busy) {
    SCOPED_TRACE(p);
    ASSERT_TRUE(TakePrefetchedFile("test", p, &made));
    EXPECT_EQ(made, static_cast<int>(p.size()));
    EXPECT_FALSE(TakePrefetchedFile("test", p, &made));  // taken once
  }
  opener.join();
  EXPECT_EQ(runs.load(), 3);
  EXPECT_EQ(PendingLoadCount(), 0);
}

// A job that throws leaves its load to do the work, and its worker goes on with the next job: all three
// workers reach the held jobs queued behind it.
TEST_F(LoadingService, AJobThatThrowsIsLeftToItsLoadAndItsWorkerGoesOn) {
  Gate gate;
  PrefetchFile<int>("test", "throws", [](const std::string&) -> int { throw std::runtime_error("no"); });
  for (const char* p : {"a", "b", "c"})
    PrefetchFile<int>("test", p, [&](const std::string&) {
      gate.Pass();
      return 7;
    });
  gate.WaitForWaiting(3);
  int made = -1;
  EXPECT_FALSE(TakePrefetchedFile("test", "throws", &made));
  EXPECT_EQ(made, -1);
  gate.Open();
  // Every held job taken, so that none is still at the gate when it goes.
  for (const char* p : {"a", "b", "c"}) {
    SCOPED_TRACE(p);
    ASSERT_TRUE(TakePrefetchedFile("test", p, &made));
    EXPECT_EQ(made, 7);
  }
}

// The stop lets the jobs under way finish, drops the rest unrun, and a later prefetch starts the workers
// again; the host's start and end do the same.
TEST_F(LoadingService, StopFinishesWhatRunsDropsWhatWaitsAndTheNextPrefetchStartsAgain) {
  Gate gate;
  std::atomic<int> runs{0}, finished{0};
  for (int i = 0; i < 5; ++i)
    PrefetchFile<int>("test", std::to_string(i), [&](const std::string&) {
      ++runs;
      gate.Pass();
      ++finished;
      return 0;
    });
  gate.WaitForWaiting(3);
  std::thread opener([&] {
    usleep(50 * 1000);
    gate.Open();
  });
  StopLoadingService();
  opener.join();
  EXPECT_EQ(runs.load(), 3);
  EXPECT_EQ(finished.load(), 3);
  EXPECT_EQ(LoadingWorkerCount(), 0);
  EXPECT_EQ(PendingLoadCount(), 0);

  PrefetchFile<int>("test", "again", [](const std::string&) { return 1; });
  EXPECT_EQ(LoadingWorkerCount(), 3);
  StopLoadingService();
  StartLoadingService();
  EXPECT_EQ(LoadingWorkerCount(), 3);
}

// Large models and pictures read ahead when the service stops: the stop joins every worker, and every
// file still loads after it, as without the prefetch.
TEST_F(LoadingService, StoppingWithLargeModelsAndPicturesUnderWayLosesNothing) {
  TempDir dir;
  const std::vector<std::string> models = {dir.File("large1.x"), dir.File("large2.x")};
  const std::vector<std::string> pictures = {dir.File("large1.bmp"), dir.File("large2.bmp")};
  for (const std::string& m : models) ASSERT_TRUE(WriteLargeModel(m, 40000));
  for (const std::string& p : pictures) ASSERT_TRUE(WriteLargePicture(p, 1600, 1200));
  PrefetchModelFiles(models);
  PrefetchImageFiles({pictures[0].c_str(), pictures[1].c_str()});
  EXPECT_EQ(PendingLoadCount(), 4);
  StopLoadingService();
  EXPECT_EQ(LoadingWorkerCount(), 0);
  EXPECT_EQ(PendingLoadCount(), 0);

  LogCapture log;
  Device* device = CreateNullDevice();
  for (const std::string& m : models) {
    Mesh* mesh = nullptr;
    ASSERT_EQ(D3DXLoadMeshFromXA(m.c_str(), 0, device, nullptr, nullptr, nullptr, nullptr, &mesh), S_OK) << m;
    EXPECT_EQ(mesh->GetNumFaces(), 80000u);
    mesh->Release();
  }
  for (const std::string& p : pictures) {
    Texture* tex = nullptr;
    ASSERT_EQ(D3DXCreateTextureFromFileExA(device, p.c_str(), 0, 0, 1, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
                                           D3DX_FILTER_NONE, 0, 0, nullptr, nullptr, &tex),
              S_OK)
        << p;
    // The bottom row comes first in the file: its bytes, blue green red, count up from 0.
    const uint32_t b = (1599 * 3) & 0xFF;
    EXPECT_EQ(tex->Texel(1599, 1199) & 0xFFFFFFu, ((b + 2) & 0xFF) << 16 | ((b + 1) & 0xFF) << 8 | b);
    tex->Release();
  }
  device->Release();
  EXPECT_TRUE(log.Lines().empty());
}

// A program that returns from main while large files are read ahead: its exit joins the workers before
// anything they use is freed. Under the sanitizers a use after free, a leak or a hang fails it.
TEST_F(LoadingService, AProgramThatReturnsWithPrefetchesPendingEndsCleanly) {
  TempDir dir;
  const ChildResult run = RunChild({KALDO_EXIT_PROGRAM}, {{"ASAN_OPTIONS", "detect_leaks=1"}}, dir.Path());
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("pending at exit: 4"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("Sanitizer"), std::string::npos) << run.output;
}

}  // namespace
