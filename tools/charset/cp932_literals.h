#pragma once
// Shift-JIS (CP932) literals for a compiler that only writes UTF-8 ones (clang): the rewrite of one source,
// and the choice of which sources need a rewritten copy at all.
#include <map>
#include <set>
#include <string>

namespace cp932lit {

struct Rewritten {
  bool ok = false;
  bool hasNonAsciiLiteral = false;  // a copy is needed: the tree's own file would compile to UTF-8 bytes
  std::string text;                 // the rewritten source, starting with a #line back to `name`
  std::string error;                // "<name>:<line>: <why>" when not ok
};

// Every non-ASCII character inside an ordinary string or character literal becomes its CP932 bytes as
// octal escapes. Refused: text CP932 lacks, non-ASCII text in an ordinary raw literal, and non-ASCII text
// outside literals and comments (it can reach the program only by stringising, #x, which would keep its
// UTF-8 bytes, or it is an error anyway).
Rewritten RewriteLiterals(const std::string& name, const std::string& src);

struct Classified {
  bool ok = false;
  std::set<std::string> copied;  // paths that need a rewritten copy
  std::string error;
};

// The files (path -> contents) that need a rewritten copy: those holding non-ASCII literals, and with them
// every file joined to one by a quoted include relative to the including file's folder, either way. Such an
// include is looked for beside the including file first: a source left in the tree would find the tree's
// unrewritten header, and a copied source would miss a header left in the tree. Includes from the root
// (`battle/battle.h`) need nothing: the copies' root comes first on the include path.
Classified ChooseCopies(const std::map<std::string, std::string>& files);

}  // namespace cp932lit
