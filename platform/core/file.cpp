#include "platform/core/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/core/memory.h"
#include "platform/core/text.h"

namespace {

const char* WhatItIs(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a named pipe";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a file";
}

// An open descriptor of a regular file no larger than `limit`, or -1 with the reason. Opening does not
// wait: a named pipe with no writer would otherwise hold the caller until one comes.
int OpenBounded(std::string_view gamePath, size_t limit, size_t* size, std::string* error) {
  const int fd = ::open(ResolveGamePath(gamePath).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    *error = std::string("cannot open: ") + std::strerror(errno);
    return -1;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    *error = std::string("cannot open: ") + std::strerror(errno);
  } else if (!S_ISREG(st.st_mode)) {
    *error = std::string("not a regular file (") + WhatItIs(st.st_mode) + ")";
  } else if (static_cast<unsigned long long>(st.st_size) > limit) {
    *error = std::to_string(st.st_size) + " bytes, more than the " + std::to_string(limit) + " this kind of file may have";
  } else {
    *size = static_cast<size_t>(st.st_size);
    return fd;
  }
  ::close(fd);
  return -1;
}

}  // namespace

bool ReadGameFile(std::string_view gamePath, size_t limit, std::string* bytes, std::string* error) {
  std::string why;
  std::string().swap(*bytes);
  size_t size = 0;
  const int fd = OpenBounded(gamePath, limit, &size, &why);
  if (fd >= 0) {
    bytes->reserve(size);
    AdviseHugePages(bytes->data(), size);
    bytes->resize(size);
    size_t done = 0;
    while (done < size) {
      const ssize_t n = ::read(fd, bytes->data() + done, size - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) why = std::string("cannot read: ") + std::strerror(errno);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    ::close(fd);
    // A file that shrank while being read gives what it still held.
    if (why.empty()) bytes->resize(done);
  }
  if (why.empty()) return true;
  std::string().swap(*bytes);
  if (error) *error = std::move(why);
  return false;
}

bool CheckGameFile(std::string_view gamePath, size_t limit, std::string* error) {
  std::string why;
  size_t size = 0;
  const int fd = OpenBounded(gamePath, limit, &size, &why);
  if (fd < 0) {
    if (error) *error = std::move(why);
    return false;
  }
  ::close(fd);
  return true;
}
