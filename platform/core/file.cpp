#include "platform/core/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/core/memory.h"
#include "platform/core/text.h"

namespace {

const char* WhatItIs(mode_t mode) {
  if (S_ISREG(mode)) return "a file";
  if (S_ISLNK(mode)) return "a symbolic link";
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

namespace {

long DefaultWrite(int fd, const void* data, unsigned long size) { return ::write(fd, data, size); }

FileWriteFn g_write = DefaultWrite;

bool WriteAll(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const long n = g_write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Writes, flushes and closes `fd`; false when any of it failed.
bool WriteAndClose(int fd, std::string_view bytes) {
  bool ok = WriteAll(fd, bytes);
  ok = ok && ::fsync(fd) == 0;
  return (::close(fd) == 0) && ok;
}

// A rename reaches the disk with its folder.
void FlushFolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
}

// A temporary file made anew for writing, never through a link and never opening a pipe or a device that
// stands in its place: only a regular file left there by a run that was stopped is removed first. -1 with
// the reason otherwise.
int CreateTemporary(const std::string& temp, std::string* error) {
  struct stat st;
  if (::lstat(temp.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(temp.c_str());
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0644);
  if (fd >= 0) return fd;
  const int err = errno;
  if (err == EEXIST && ::lstat(temp.c_str(), &st) == 0) {
    *error = "cannot create " + temp + ": " + WhatItIs(st.st_mode) + " is in its place";
  } else {
    *error = "cannot create " + temp + ": " + std::strerror(err);
  }
  return -1;
}

// Gives a complete temporary file a name that must not exist yet: 0, or the error (EEXIST when the name
// is taken; the temporary is then kept).
int NameWithoutReplacing(const std::string& temp, const std::string& name) {
  if (::link(temp.c_str(), name.c_str()) == 0) {
    ::unlink(temp.c_str());
    return 0;
  }
  if (errno == EEXIST) return EEXIST;
  // A file system without hard links may still rename without replacing.
  if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0) return 0;
  return errno;
}

}  // namespace

void SetFileWriteForTesting(FileWriteFn fn) { g_write = fn ? fn : DefaultWrite; }

FileReplace ReplaceGameFile(std::string_view gamePath, std::string_view bytes,
                            const std::function<bool()>& beforeReplace, std::string* error) {
  const std::string target = ResolveGamePath(gamePath);
  const std::string temp = target + ".tmp";
  std::string why;
  const int fd = CreateTemporary(temp, &why);
  if (fd < 0) {
    if (error) *error = why;
    return FileReplace::NotCreated;
  }
  FileReplace outcome = FileReplace::Replaced;
  if (!WriteAndClose(fd, bytes)) {
    outcome = FileReplace::NotSaved;
    if (error) *error = "cannot write " + temp;
  } else if (beforeReplace && !beforeReplace()) {
    outcome = FileReplace::Abandoned;
    if (error) *error = "abandoned before the replacement";
  } else if (std::rename(temp.c_str(), target.c_str()) != 0) {
    outcome = FileReplace::NotSaved;
    if (error) *error = "cannot rename " + temp + ": " + std::strerror(errno);
  }
  if (outcome != FileReplace::Replaced) {
    ::unlink(temp.c_str());
    return outcome;
  }
  FlushFolderOf(target);
  return outcome;
}

std::string CopyGameFileAside(std::string_view gamePath, std::string_view suffix, size_t limit, bool* made,
                              std::string* error) {
  if (made) *made = false;
  std::string bytes, why;
  if (!ReadGameFile(gamePath, limit, &bytes, &why)) {
    if (error) *error = why;
    return "";
  }
  const std::string from = ResolveGamePath(gamePath);
  const std::string temp = from + std::string(suffix) + ".tmp";
  bool written = false;
  for (int n = 1; n <= 999 && why.empty(); ++n) {
    const std::string chosen = n == 1 ? std::string(suffix) : std::string(suffix) + "-" + std::to_string(n);
    // An earlier copy that holds the same bytes keeps them already: a file with no new damage is kept once.
    std::string held;
    if (ReadGameFile(from + chosen, limit, &held, nullptr) && held == bytes) {
      if (written) ::unlink(temp.c_str());
      return chosen;
    }
    if (!written) {
      const int fd = CreateTemporary(temp, &why);
      if (fd < 0) break;
      written = true;
      if (!WriteAndClose(fd, bytes)) {
        why = "cannot write " + temp;
        break;
      }
    }
    const int err = NameWithoutReplacing(temp, from + chosen);
    if (err == 0) {
      FlushFolderOf(from);
      if (made) *made = true;
      return chosen;
    }
    if (err != EEXIST) why = "cannot create " + from + chosen + ": " + std::strerror(err);
  }
  if (why.empty()) why = "every name up to " + from + std::string(suffix) + "-999 is taken";
  if (written) ::unlink(temp.c_str());
  if (error) *error = why;
  return "";
}
