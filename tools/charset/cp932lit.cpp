// The literal rewrite for compilers that only write UTF-8 literals (clang); gcc does the same with
// -fexec-charset=CP932.
//   cp932lit <input> <output>                  write the rewritten copy of one source
//   cp932lit --choose <list> <files...>        write the list of files that need a copy (at configure)
//   cp932lit --check <list> <stamp> <files...> the same choice again at build time: when a file newly needs
//                                              a copy the list is written anew and the build stops, so that
//                                              the next build configures again
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "tools/charset/cp932_literals.h"

namespace {

bool ReadFile(const std::string& path, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

bool WriteFile(const std::string& path, const std::string& text) {
  std::ofstream o(path, std::ios::binary | std::ios::trunc);
  o << text;
  return static_cast<bool>(o);
}

int Usage() {
  std::fprintf(stderr, "usage: cp932lit <input> <output> | --choose <list> <files...> | "
                       "--check <list> <stamp> <files...>\n");
  return 2;
}

int RewriteOne(const std::string& input, const std::string& output) {
  std::string src;
  if (!ReadFile(input, &src)) {
    std::fprintf(stderr, "cp932lit: cannot read \"%s\"\n", input.c_str());
    return 1;
  }
  const cp932lit::Rewritten r = cp932lit::RewriteLiterals(input, src);
  if (!r.ok) {
    std::fprintf(stderr, "%s\n", r.error.c_str());
    return 1;
  }
  if (!WriteFile(output, r.text)) {
    std::fprintf(stderr, "cp932lit: cannot write \"%s\"\n", output.c_str());
    return 1;
  }
  return 0;
}

// The chosen copies, one path a line, or an empty string after saying why there is none.
bool ChooseList(int argc, char** argv, int first, std::string* list) {
  std::map<std::string, std::string> files;
  for (int k = first; k < argc; ++k) {
    if (!ReadFile(argv[k], &files[argv[k]])) {
      std::fprintf(stderr, "cp932lit: cannot read \"%s\"\n", argv[k]);
      return false;
    }
  }
  const cp932lit::Classified c = cp932lit::ChooseCopies(files);
  if (!c.ok) {
    std::fprintf(stderr, "%s\n", c.error.c_str());
    return false;
  }
  list->clear();
  for (const std::string& path : c.copied) *list += path + "\n";
  return true;
}

// The first line of `lines` that `known` lacks.
std::string FirstMissingLine(const std::string& lines, const std::string& known) {
  size_t pos = 0;
  while (pos < lines.size()) {
    const size_t end = lines.find('\n', pos);
    const std::string line = lines.substr(pos, end - pos);
    if (("\n" + known).find("\n" + line + "\n") == std::string::npos) return line;
    pos = end + 1;
  }
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && argv[1][0] != '-') return RewriteOne(argv[1], argv[2]);
  const bool choose = argc >= 3 && std::strcmp(argv[1], "--choose") == 0;
  const bool check = argc >= 4 && std::strcmp(argv[1], "--check") == 0;
  if (!choose && !check) return Usage();

  std::string list;
  if (!ChooseList(argc, argv, choose ? 3 : 4, &list)) return 1;
  std::string before;
  ReadFile(argv[2], &before);
  if (choose) {
    if (before != list && !WriteFile(argv[2], list)) {
      std::fprintf(stderr, "cp932lit: cannot write \"%s\"\n", argv[2]);
      return 1;
    }
    return 0;
  }
  // A file that no longer needs its copy compiles as well from it; one that needs a copy and has none would
  // compile to UTF-8 bytes.
  const std::string newcomer = FirstMissingLine(list, before);
  if (!newcomer.empty()) {
    WriteFile(argv[2], list);
    std::fprintf(stderr, "%s: now needs a copy with CP932 literals, which the build was not configured for; build "
                         "again, it configures itself anew\n", newcomer.c_str());
    return 1;
  }
  return WriteFile(argv[3], "") ? 0 : 1;
}
