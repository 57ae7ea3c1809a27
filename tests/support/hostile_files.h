// Things that are not the file a reader expects, put in its place: a named pipe with no writer (whose
// open or read would wait for ever), a link to /dev/zero (endless), a folder, and a sparse file far larger
// than any the game reads (costs no disk). Each reader must refuse all of them at once, naming what it is;
// put at a name a writer makes for itself (a temporary file), none may be opened or written through.
#pragma once
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

enum class SpecialFile { Pipe, DevZero, Folder, Huge };

struct SpecialFileCase {
  SpecialFile kind;
  const char* name;
  const char* reason;  // part of the reason the failure line gives
};

inline const std::vector<SpecialFileCase>& SpecialFileCases() {
  static const std::vector<SpecialFileCase> cases = {
      {SpecialFile::Pipe, "named pipe", "not a regular file (a named pipe)"},
      {SpecialFile::DevZero, "link to /dev/zero", "not a regular file (a character device)"},
      {SpecialFile::Folder, "folder", "not a regular file (a folder)"},
      {SpecialFile::Huge, "2 GB sparse file", "2147483648 bytes, more than the"},
  };
  return cases;
}

// Puts the special thing at `path` (which must not exist yet); false when the system does not allow it.
inline bool MakeSpecialFile(SpecialFile kind, const std::string& path) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  switch (kind) {
    case SpecialFile::Pipe: return mkfifo(path.c_str(), 0644) == 0;
    case SpecialFile::DevZero: return symlink("/dev/zero", path.c_str()) == 0;
    case SpecialFile::Folder: return std::filesystem::create_directory(path);
    case SpecialFile::Huge: {
      const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd < 0) return false;
      const bool ok = ftruncate(fd, off_t{1} << 31) == 0;
      ::close(fd);
      return ok;
    }
  }
  return false;
}

// Runs `step` and ends the whole test program if it has not returned within `seconds`: a read that waits
// on a pipe would otherwise hold the test run until its overall time-out.
inline void WithinSeconds(int seconds, const char* what, const std::function<void()>& step) {
  std::promise<void> done;
  std::future<void> finished = done.get_future();
  std::thread watchdog([&finished, seconds, what] {
    if (finished.wait_for(std::chrono::seconds(seconds)) == std::future_status::timeout) {
      std::fprintf(stderr, "%s did not return within %d s\n", what, seconds);
      std::_Exit(1);
    }
  });
  step();
  done.set_value();
  watchdog.join();
}
