#include "platform/core/loading.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <list>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/core/memory.h"

namespace {

using loading_detail::Made;

// A few workers, not one thread per file: each thread's fresh memory and its start cost more than it gains
// beyond that, and the program's start (loading the GL driver) runs beside them.
constexpr int kWorkers = 3;

enum class JobState { Waiting, Running, Done };

struct Job {
  std::string key;
  std::function<Made()> make;
  JobState state = JobState::Waiting;
  Made made;
};

// Parses kept by their bytes.
class ParseCache {
 public:
  std::shared_ptr<const void> Parse(std::string_view kind, std::string_view contents, std::string* owned,
                                    const ParseContents& parse, std::string* why) {
    const size_t hash = std::hash<std::string_view>{}(contents);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->hash == hash && it->kind == kind && it->contents == contents) {
          entries_.splice(entries_.begin(), entries_, it);
          return it->parsed;
        }
      }
    }
    std::shared_ptr<const void> parsed = parse(contents, why);
    if (!parsed || contents.size() > kMaxBytes / 4) return parsed;
    std::lock_guard<std::mutex> lock(mutex_);
    const size_t size = contents.size();
    entries_.push_front(Entry{hash, std::string(kind), owned ? std::move(*owned) : std::string(contents), parsed});
    bytes_ += size;
    while (bytes_ > kMaxBytes) {
      bytes_ -= entries_.back().contents.size();
      entries_.pop_back();
    }
    return parsed;
  }

 private:
  static constexpr size_t kMaxBytes = 16u << 20;
  struct Entry {
    size_t hash;
    std::string kind;
    std::string contents;
    std::shared_ptr<const void> parsed;
  };
  std::mutex mutex_;
  std::list<Entry> entries_;
  size_t bytes_ = 0;
};

// The whole service in one object, so that its parts go in one order: the workers are joined (the
// destructor stops the service) before the jobs, the pending list and the parses they use are freed.
class LoadingService {
 public:
  ~LoadingService() { Stop(); }

  void Start() {
    std::lock_guard<std::mutex> lock(mutex_);
    StartLocked();
  }

  void Stop() {
    std::vector<std::thread> workers;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
      for (const std::shared_ptr<Job>& job : queue_) pending_.erase(job->key);
      queue_.clear();
      workers.swap(workers_);
    }
    wake_.notify_all();
    for (std::thread& w : workers) w.join();
    std::lock_guard<std::mutex> lock(mutex_);
    pending_.clear();
    stopping_ = false;
  }

  int WorkerCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(workers_.size());
  }

  int PendingCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(pending_.size());
  }

  void Queue(std::string key, std::function<Made()> make) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (pending_.count(key)) return;
    auto job = std::make_shared<Job>(Job{key, std::move(make), JobState::Waiting, nullptr});
    pending_.emplace(std::move(key), job);
    queue_.push_back(std::move(job));
    StartLocked();
    wake_.notify_one();
  }

  bool Take(const std::string& key, Made* made) {
    std::unique_lock<std::mutex> lock(mutex_);
    auto it = pending_.find(key);
    if (it == pending_.end()) return false;
    std::shared_ptr<Job> job = it->second;
    pending_.erase(it);
    if (job->state == JobState::Waiting) {
      // Doing it here is no slower than waiting for a worker to reach it.
      queue_.erase(std::find(queue_.begin(), queue_.end(), job));
      return false;
    }
    done_.wait(lock, [&] { return job->state == JobState::Done; });
    *made = std::move(job->made);
    return true;
  }

  std::shared_ptr<const void> Parse(std::string_view kind, std::string_view contents, std::string* owned,
                                    const ParseContents& parse, std::string* why) {
    return parses_.Parse(kind, contents, owned, parse, why);
  }

 private:
  // With no thread to be had, the waiting jobs stay queued and their loads do the work themselves.
  void StartLocked() {
    if (stopping_) return;
    try {
      while (static_cast<int>(workers_.size()) < kWorkers) {
        workers_.reserve(kWorkers);
        workers_.emplace_back([this] { Work(); });
      }
    } catch (const std::exception&) {
    }
  }

  void Work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      if (stopping_) return;
      std::shared_ptr<Job> job = std::move(queue_.front());
      queue_.pop_front();
      job->state = JobState::Running;
      lock.unlock();
      Made made;
      try {
        made = job->make();
      } catch (const std::exception&) {
        // The load does the work again and says why.
      }
      std::function<Made()>().swap(job->make);
      lock.lock();
      job->made = std::move(made);
      job->state = JobState::Done;
      done_.notify_all();
    }
  }

  // Declared first: destroyed last, after the workers are joined by the destructor.
  ParseCache parses_;
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::deque<std::shared_ptr<Job>> queue_;
  std::unordered_map<std::string, std::shared_ptr<Job>> pending_;
  std::vector<std::thread> workers_;
  bool stopping_ = false;
};

LoadingService& Service() {
  static LoadingService service;
  return service;
}

}  // namespace

void StartLoadingService() {
  KeepLargeBuffersInTheHeap();
  Service().Start();
}

void StopLoadingService() { Service().Stop(); }

int LoadingWorkerCount() { return Service().WorkerCount(); }

int PendingLoadCount() { return Service().PendingCount(); }

namespace loading_detail {

void Queue(std::string key, std::function<Made()> make) { Service().Queue(std::move(key), std::move(make)); }

bool Take(const std::string& key, Made* made) { return Service().Take(key, made); }

std::string Key(std::string_view kind, std::string_view path) {
  std::string key(kind);
  key += '\n';
  key += path;
  return key;
}

}  // namespace loading_detail

std::shared_ptr<const void> ParsedContents(std::string_view kind, std::string_view contents, std::string* owned,
                                           const ParseContents& parse, std::string* why) {
  return Service().Parse(kind, contents, owned, parse, why);
}
