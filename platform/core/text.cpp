/*
 * Converts CP932 text through iconv and maps the game's paths to files on disk. Every conversion
 * goes through Convert, which never fails. ResolveGamePath rewrites separators while the bytes are
 * still Shift-JIS, then converts to UTF-8. Only when that exact path is missing does it walk the
 * path component by component with a case-blind directory search.
 */
#include "platform/core/text.h"

#include <dirent.h>
#include <iconv.h>
#include <strings.h>
#include <sys/stat.h>

#include <cerrno>
#include <vector>

namespace {

// Shift-JIS lead-byte ranges; the byte after a lead byte is a trail byte, which may equal '\\'
// (0x5C).
bool IsLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

std::string Convert(const char* to, const char* from, std::string_view in, const char* replacement) {
  iconv_t cd = iconv_open(to, from);
  // An encoding iconv does not know gives back the input unchanged.
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(in);
  std::string out;
  out.reserve(in.size() * 3 / 2 + 4);
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  char buf[256];
  while (srcLeft > 0) {
    char* dst = buf;
    size_t dstLeft = sizeof buf;
    size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    out.append(buf, dst - buf);
    if (r == static_cast<size_t>(-1)) {
      // E2BIG only means the 256-byte buffer is full; its contents are already appended, so the
      // loop simply continues.
      if (errno == E2BIG) continue;
      // Invalid or incomplete sequence: replace one byte and go on.
      out += replacement;
      ++src;
      --srcLeft;
      // Resets the conversion state after skipping the byte; a sequence cut off at the end of the
      // input is also handled this way, one byte at a time.
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  iconv_close(cd);
  return out;
}

bool Exists(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0;
}

// Finds `name` in `dir` ignoring ASCII case; returns the name on disk or empty.
std::string FindNoCase(const std::string& dir, const std::string& name) {
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return {};
  std::string found;
  while (dirent* e = readdir(d)) {
    if (strcasecmp(e->d_name, name.c_str()) == 0) {
      found = e->d_name;
      break;
    }
  }
  closedir(d);
  return found;
}

}  // namespace

std::string SjisToUtf8(std::string_view sjis) { return Convert("UTF-8", "CP932", sjis, "\xEF\xBF\xBD"); }
std::string Utf8ToSjis(std::string_view utf8) { return Convert("CP932", "UTF-8", utf8, "?"); }

std::u32string SjisToUtf32(std::string_view sjis) {
  std::string raw = Convert("UTF-32LE", "CP932", sjis, std::string("\xFD\xFF\x00\x00", 4).c_str());
  std::u32string out;
  // Only whole four-byte groups are read; a trailing partial group is dropped.
  for (size_t i = 0; i + 3 < raw.size(); i += 4) {
    out.push_back(static_cast<unsigned char>(raw[i]) | (static_cast<unsigned char>(raw[i + 1]) << 8) |
                  (static_cast<unsigned char>(raw[i + 2]) << 16) | (static_cast<unsigned char>(raw[i + 3]) << 24));
  }
  return out;
}

std::string ResolveGamePath(std::string_view gamePath) {
  // Separators first, skipping trail bytes of two-byte characters.
  std::string p;
  p.reserve(gamePath.size());
  for (size_t i = 0; i < gamePath.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(gamePath[i]);
    // A lead byte takes its trail byte along unchanged, so a 0x5C trail is never turned into '/';
    // a lead byte at the very end is copied as a plain byte.
    if (IsLeadByte(c) && i + 1 < gamePath.size()) {
      p += gamePath[i];
      p += gamePath[++i];
    } else {
      p += c == '\\' ? '/' : static_cast<char>(c);
    }
  }
  while (!p.empty() && (p.back() == '.' || p.back() == ' ') && p != "." && p != "..") p.pop_back();
  bool ascii = true;
  for (unsigned char c : p) ascii = ascii && c < 0x80;
  if (!ascii) p = SjisToUtf8(p);
  if (Exists(p)) return p;

  // Walk component by component, matching each without regard to case.
  std::string out;
  size_t start = 0;
  if (!p.empty() && p[0] == '/') {
    out = "/";
    start = 1;
  }
  while (start <= p.size()) {
    size_t end = p.find('/', start);
    if (end == std::string::npos) end = p.size();
    std::string part = p.substr(start, end - start);
    // Empty parts from a doubled or trailing slash are skipped.
    if (!part.empty()) {
      std::string dir = out.empty() ? "." : out;
      std::string cand = (out.empty() || out.back() == '/') ? out + part : out + "/" + part;
      if (!Exists(cand)) {
        std::string onDisk = FindNoCase(dir, part);
        // When no entry matches, the part stays as written and later parts build on it, so a
        // candidate is still returned; "WAV/decide2.wav" becomes "wav/decide2.wav" when the folder
        // on disk is "wav".
        if (!onDisk.empty()) cand = (out.empty() || out.back() == '/') ? out + onDisk : out + "/" + onDisk;
      }
      out = cand;
    }
    start = end + 1;
  }
  return out;
}
