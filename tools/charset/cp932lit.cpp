// Rewrites a C++ source so that its ordinary string and character literals carry Shift-JIS (CP932) bytes
// whatever the compiler's execution character set: every non-ASCII character inside such a literal becomes
// its CP932 bytes as three-digit octal escapes (an octal escape never swallows a digit that follows, as a
// hex escape would). Comments, code and prefixed literals (u8, u, U, L) stay as written; the first line
// points diagnostics back at the original file.
//
// Used for compilers that only know UTF-8 literals (clang); gcc does the same with -fexec-charset=CP932.
//   cp932lit <input> <output>
#include <iconv.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string g_input;  // for messages

[[noreturn]] void Fail(size_t line, const std::string& why) {
  std::fprintf(stderr, "%s:%zu: %s\n", g_input.c_str(), line, why.c_str());
  std::exit(1);
}

// CP932 bytes of one UTF-8 run; fails on characters CP932 does not have, as gcc does.
std::string ToCp932(const std::string& utf8, size_t line) {
  iconv_t cd = iconv_open("CP932", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) Fail(line, "iconv has no CP932");
  std::string out(utf8.size() * 2 + 4, '\0');
  char* in = const_cast<char*>(utf8.data());
  size_t inLeft = utf8.size();
  char* o = out.data();
  size_t outLeft = out.size();
  const size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
  iconv_close(cd);
  if (r == static_cast<size_t>(-1)) Fail(line, "literal text has no CP932 form: " + utf8);
  out.resize(out.size() - outLeft);
  return out;
}

std::string OctalEscapes(const std::string& bytes) {
  std::string out;
  char esc[8];
  for (unsigned char b : bytes) {
    std::snprintf(esc, sizeof esc, "\\%03o", b);
    out += esc;
  }
  return out;
}

bool IdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: cp932lit <input> <output>\n");
    return 2;
  }
  g_input = argv[1];
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) Fail(0, "cannot read");
  const std::string src((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

  std::string out = "#line 1 \"" + g_input + "\"\n";
  size_t line = 1;
  size_t i = 0;
  const size_t n = src.size();
  while (i < n) {
    const char c = src[i];
    if (c == '\n') {
      ++line;
      out += src[i++];
    } else if (c == '/' && i + 1 < n && src[i + 1] == '/') {  // line comment (a trailing \ continues it)
      while (i < n && src[i] != '\n') {
        if (src[i] == '\\' && i + 1 < n && src[i + 1] == '\n') {
          out += src[i++];
          ++line;
        }
        out += src[i++];
      }
    } else if (c == '/' && i + 1 < n && src[i + 1] == '*') {
      const size_t end = src.find("*/", i + 2);
      const size_t stop = end == std::string::npos ? n : end + 2;
      for (; i < stop; ++i) {
        if (src[i] == '\n') ++line;
        out += src[i];
      }
    } else if (IdentChar(c)) {
      // A whole identifier or number (digit separators and exponent signs included), so that a quote inside
      // a number is not taken for a character literal and a literal's prefix is seen whole.
      const size_t start = i;
      const bool number = std::isdigit(static_cast<unsigned char>(c));
      while (i < n && (IdentChar(src[i]) ||
                       (number && (src[i] == '.' || (src[i] == '\'' && i + 1 < n && IdentChar(src[i + 1])) ||
                                   ((src[i] == '+' || src[i] == '-') &&
                                    std::strchr("eEpP", src[i - 1]) != nullptr)))))
        ++i;
      const std::string word = src.substr(start, i - start);
      out += word;
      if (i < n && (src[i] == '"' || src[i] == '\'') && !number) {
        const bool raw = !word.empty() && word.back() == 'R' &&
                         (word == "R" || word == "u8R" || word == "uR" || word == "UR" || word == "LR");
        const bool prefix = word == "u8" || word == "u" || word == "U" || word == "L";
        if (raw && src[i] == '"') {
          // Raw strings cannot hold escapes: copy them and refuse non-ASCII in an ordinary one.
          const size_t open = src.find('(', i);
          const std::string delim = ")" + src.substr(i + 1, open - i - 1) + "\"";
          const size_t end = src.find(delim, open);
          const size_t stop = end == std::string::npos ? n : end + delim.size();
          for (; i < stop; ++i) {
            if (src[i] == '\n') ++line;
            if (word == "R" && static_cast<unsigned char>(src[i]) >= 0x80)
              Fail(line, "non-ASCII text in a raw string literal: write it as an ordinary literal");
            out += src[i];
          }
        } else if (prefix) {
          const char quote = src[i];
          out += src[i++];
          while (i < n && src[i] != quote && src[i] != '\n') {
            if (src[i] == '\\' && i + 1 < n) out += src[i++];
            out += src[i++];
          }
          if (i < n && src[i] == quote) out += src[i++];
        }
        // Any other word before a quote (a macro name, say) leaves the literal to the next round.
      }
    } else if (c == '"' || c == '\'') {
      const char quote = c;
      out += src[i++];
      while (i < n && src[i] != quote && src[i] != '\n') {
        if (src[i] == '\\' && i + 1 < n) {
          out += src[i++];
          out += src[i++];
        } else if (static_cast<unsigned char>(src[i]) >= 0x80) {
          const size_t start = i;
          while (i < n && static_cast<unsigned char>(src[i]) >= 0x80) ++i;
          out += OctalEscapes(ToCp932(src.substr(start, i - start), line));
        } else {
          out += src[i++];
        }
      }
      if (i < n && src[i] == quote) out += src[i++];
    } else {
      out += src[i++];
    }
  }

  std::ofstream o(argv[2], std::ios::binary | std::ios::trunc);
  o << out;
  if (!o) Fail(0, std::string("cannot write ") + argv[2]);
  return 0;
}
