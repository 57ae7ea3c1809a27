// The literal rewrite: an octal escape never swallows a digit that follows, as a hex escape would, so each
// converted character becomes three-digit octal escapes of its CP932 bytes. Comments, code and prefixed
// literals (u8, u, U, L) stay as written; the first line points diagnostics back at the original file.
#include "tools/charset/cp932_literals.h"

#include <iconv.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

namespace cp932lit {
namespace {

struct Refusal {
  size_t line;
  std::string why;
};

// CP932 bytes of one UTF-8 run; refuses characters CP932 does not have, as gcc does.
std::string ToCp932(const std::string& utf8, size_t line) {
  iconv_t cd = iconv_open("CP932", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) throw Refusal{line, "iconv has no CP932"};
  std::string out(utf8.size() * 2 + 4, '\0');
  char* in = const_cast<char*>(utf8.data());
  size_t inLeft = utf8.size();
  char* o = out.data();
  size_t outLeft = out.size();
  const size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
  iconv_close(cd);
  if (r == static_cast<size_t>(-1)) throw Refusal{line, "literal text has no CP932 form: " + utf8};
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
bool NonAscii(char c) { return static_cast<unsigned char>(c) >= 0x80; }

// One pass over a source, copying it to `out` with its ordinary literals converted.
class Lexer {
 public:
  explicit Lexer(const std::string& src) : src_(src), n_(src.size()) {}

  void Run() {
    while (i_ < n_) {
      const char c = src_[i_];
      if (c == '\n') {
        ++line_;
        out += src_[i_++];
      } else if (c == '/' && i_ + 1 < n_ && src_[i_ + 1] == '/') {
        LineComment();
      } else if (c == '/' && i_ + 1 < n_ && src_[i_ + 1] == '*') {
        BlockComment();
      } else if (IdentChar(c)) {
        Word();
      } else if (c == '"' || c == '\'') {
        OrdinaryLiteral();
      } else if (NonAscii(c)) {
        throw Refusal{line_, "non-ASCII text outside a literal: stringised (#x) it would keep its UTF-8 bytes; "
                             "write it inside a string literal"};
      } else {
        out += src_[i_++];
      }
    }
  }

  std::string out;
  bool converted = false;

 private:
  void LineComment() {  // a trailing \ continues it
    while (i_ < n_ && src_[i_] != '\n') {
      if (src_[i_] == '\\' && i_ + 1 < n_ && src_[i_ + 1] == '\n') {
        out += src_[i_++];
        ++line_;
      }
      out += src_[i_++];
    }
  }

  void BlockComment() {
    const size_t end = src_.find("*/", i_ + 2);
    CopyTo(end == std::string::npos ? n_ : end + 2, false);
  }

  // Copies up to `stop`, counting lines; `refuseNonAscii` for text that cannot carry escapes.
  void CopyTo(size_t stop, bool refuseNonAscii) {
    for (; i_ < stop; ++i_) {
      if (src_[i_] == '\n') ++line_;
      if (refuseNonAscii && NonAscii(src_[i_]))
        throw Refusal{line_, "non-ASCII text in a raw string literal: write it as an ordinary literal"};
      out += src_[i_];
    }
  }

  // A whole identifier or number (digit separators and exponent signs included), so that a quote inside a
  // number is not taken for a character literal and a literal's prefix is seen whole.
  void Word() {
    const size_t start = i_;
    const bool number = std::isdigit(static_cast<unsigned char>(src_[i_]));
    while (i_ < n_ && (IdentChar(src_[i_]) || (number && NumberPunctuation()))) ++i_;
    const std::string word = src_.substr(start, i_ - start);
    out += word;
    if (i_ >= n_ || (src_[i_] != '"' && src_[i_] != '\'') || number) return;
    const bool raw = word == "R" || word == "u8R" || word == "uR" || word == "UR" || word == "LR";
    if (raw && src_[i_] == '"') {
      const size_t open = src_.find('(', i_);
      const std::string delim = std::string(")") + src_.substr(i_ + 1, open - i_ - 1) + "\"";
      const size_t end = open == std::string::npos ? std::string::npos : src_.find(delim, open);
      CopyTo(end == std::string::npos ? n_ : end + delim.size(), word == "R");
    } else if (word == "u8" || word == "u" || word == "U" || word == "L") {
      PrefixedLiteral();
    }
    // Any other word before a quote (a macro name, say) leaves the literal to the next round.
  }

  bool NumberPunctuation() const {
    const char c = src_[i_];
    return c == '.' || (c == '\'' && i_ + 1 < n_ && IdentChar(src_[i_ + 1])) ||
           ((c == '+' || c == '-') && std::strchr("eEpP", src_[i_ - 1]) != nullptr);
  }

  void PrefixedLiteral() {
    const char quote = src_[i_];
    out += src_[i_++];
    while (i_ < n_ && src_[i_] != quote && src_[i_] != '\n') {
      if (src_[i_] == '\\' && i_ + 1 < n_) out += src_[i_++];
      out += src_[i_++];
    }
    if (i_ < n_ && src_[i_] == quote) out += src_[i_++];
  }

  void OrdinaryLiteral() {
    const char quote = src_[i_];
    out += src_[i_++];
    while (i_ < n_ && src_[i_] != quote && src_[i_] != '\n') {
      if (src_[i_] == '\\' && i_ + 1 < n_) {
        out += src_[i_++];
        out += src_[i_++];
      } else if (NonAscii(src_[i_])) {
        const size_t start = i_;
        while (i_ < n_ && NonAscii(src_[i_])) ++i_;
        out += OctalEscapes(ToCp932(src_.substr(start, i_ - start), line_));
        converted = true;
      } else {
        out += src_[i_++];
      }
    }
    if (i_ < n_ && src_[i_] == quote) out += src_[i_++];
  }

  const std::string& src_;
  const size_t n_;
  size_t i_ = 0;
  size_t line_ = 1;
};

// The targets of `#include "..."` lines, as written.
std::vector<std::string> QuotedIncludes(const std::string& src) {
  std::vector<std::string> out;
  size_t pos = 0;
  while (pos < src.size()) {
    size_t end = src.find('\n', pos);
    if (end == std::string::npos) end = src.size();
    size_t k = src.find_first_not_of(" \t", pos);
    if (k < end && src[k] == '#') {
      k = src.find_first_not_of(" \t", k + 1);
      if (k < end && src.compare(k, 7, "include") == 0) {
        const size_t open = src.find_first_not_of(" \t", k + 7);
        const size_t close = open < end && src[open] == '"' ? src.find('"', open + 1) : std::string::npos;
        if (close < end) out.push_back(src.substr(open + 1, close - open - 1));
      }
    }
    pos = end + 1;
  }
  return out;
}

}  // namespace

Rewritten RewriteLiterals(const std::string& name, const std::string& src) {
  Rewritten r;
  Lexer lexer(src);
  try {
    lexer.Run();
  } catch (const Refusal& refusal) {
    r.error = name + ":" + std::to_string(refusal.line) + ": " + refusal.why;
    return r;
  }
  r.ok = true;
  r.hasNonAsciiLiteral = lexer.converted;
  r.text = "#line 1 \"" + name + "\"\n" + lexer.out;
  return r;
}

Classified ChooseCopies(const std::map<std::string, std::string>& files) {
  namespace fs = std::filesystem;
  Classified c;
  std::map<std::string, std::vector<std::string>> beside;  // both ends of every folder-relative include
  for (const auto& [path, src] : files) {
    const Rewritten r = RewriteLiterals(path, src);
    if (!r.ok) {
      c.error = r.error;
      return c;
    }
    if (r.hasNonAsciiLiteral) c.copied.insert(path);
    for (const std::string& inc : QuotedIncludes(src)) {
      const std::string target = (fs::path(path).parent_path() / inc).lexically_normal().generic_string();
      if (target == path || !files.count(target)) continue;
      beside[path].push_back(target);
      beside[target].push_back(path);
    }
  }
  std::vector<std::string> pending(c.copied.begin(), c.copied.end());
  while (!pending.empty()) {
    const std::string path = pending.back();
    pending.pop_back();
    for (const std::string& other : beside[path])
      if (c.copied.insert(other).second) pending.push_back(other);
  }
  c.ok = true;
  return c;
}

}  // namespace cp932lit
