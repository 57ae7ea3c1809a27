/*
 * Builds one failure line, then, under one mutex shared with SetLogReceiver, drops it if it names
 * a file and the same whole line was already written, and hands it to the receiver or to stderr.
 * SetLogReceiver swaps the receiver and forgets every written line.
 */
#include "platform/core/log.h"

#include <cstdio>
#include <mutex>
#include <set>

#include "platform/core/text.h"

namespace {

// Lines may come from the audio thread as well as the main thread.
std::mutex g_mutex;
LogReceiver g_receiver;
std::set<std::string> g_written;

}  // namespace

void LogFailure(std::string_view what, std::string_view pathSjis, std::string_view reason) {
  std::string line = "kaldo: ";
  line += what;
  if (!pathSjis.empty()) {
    line += " \"";
    line += SjisToUtf8(pathSjis);
    line += '"';
  }
  line += ": ";
  line += reason;
  std::lock_guard<std::mutex> lock(g_mutex);
  // The whole line is the key, so the same file with a new reason is still written.
  if (!pathSjis.empty() && !g_written.insert(line).second) return;
  if (g_receiver) {
    g_receiver(line);
  } else {
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
  }
}

LogReceiver SetLogReceiver(LogReceiver receiver) {
  std::lock_guard<std::mutex> lock(g_mutex);
  LogReceiver previous = std::move(g_receiver);
  g_receiver = std::move(receiver);
  g_written.clear();
  return previous;
}
