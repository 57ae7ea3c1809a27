// The loading service: files read and turned into what their loads need ahead of those loads, on a few
// worker threads, and the parses kept by their bytes. One pool of workers and one list of pending files for
// the whole program, whatever kind of file; the host's start starts it and the host's end stops it, and the
// program's exit stops it too, joining the workers before the jobs, the pending list and the kept parses
// are freed.
//
// A load that finds its file pending takes what the worker made (waiting for it if the worker is at it) or,
// when no worker has begun it yet, drops it and does the work itself; only the load reports a failure.
// What the worker made is the file as it was when the worker read it: a model's load reads its file again
// and uses the worker's parse only for the same bytes, but a prefetched picture is taken as the worker
// decoded it, without looking at the file again.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

// Starts the workers (HostInit). A prefetch starts them too when no host did.
void StartLoadingService();

// Lets each job under way finish, drops the jobs still waiting and every result not taken, and joins the
// workers (HostShutdown; also at the program's exit). The parses kept by their bytes stay for the next start.
void StopLoadingService();

// How many workers run now: 0 before the start and after the stop.
int LoadingWorkerCount();

// How many files are pending: queued, under way, or made and not yet taken.
int PendingLoadCount();

namespace loading_detail {
using Made = std::shared_ptr<void>;
// `make` runs on a worker; its result waits under `key`. A key already pending is not queued again.
void Queue(std::string key, std::function<Made()> make);
// What the worker made for `key` (null when `make` threw a std::exception), waiting while a worker is at
// it; false when the key is not pending or no worker had begun it (it is then dropped).
bool Take(const std::string& key, Made* made);
std::string Key(std::string_view kind, std::string_view path);
}  // namespace loading_detail

// Queues `make(path)` for a worker, under the kind of file and its path as written.
template <class T, class Make>
void PrefetchFile(std::string_view kind, std::string_view path, Make make) {
  std::string p(path);
  loading_detail::Queue(loading_detail::Key(kind, path), [p = std::move(p), make = std::move(make)]() -> loading_detail::Made {
    return std::make_shared<T>(make(p));
  });
}

// The prefetched result for this kind and path, moved into *out; false when the caller must do the work.
template <class T>
bool TakePrefetchedFile(std::string_view kind, std::string_view path, T* out) {
  loading_detail::Made made;
  if (!loading_detail::Take(loading_detail::Key(kind, path), &made) || !made) return false;
  *out = std::move(*static_cast<T*>(made.get()));
  return true;
}

// The parse of `contents` as this kind of file, kept by the bytes: the same bytes always parse alike, so a
// file loaded again (every battle loads the same models) is parsed once while its parse is kept. `parse`
// returns null with *why filled when the bytes do not parse; such bytes are not kept. `owned`, when given,
// holds the same bytes as `contents` and may be taken instead of copied; the caller must not use it
// afterwards. The bytes kept are bounded (16 MB, a quarter of that for one file, which larger files
// exceed and so are parsed on every load); the least recently used go first. Safe from any thread.
using ParseContents = std::function<std::shared_ptr<const void>(std::string_view contents, std::string* why)>;
std::shared_ptr<const void> ParsedContents(std::string_view kind, std::string_view contents, std::string* owned,
                                           const ParseContents& parse, std::string* why);
