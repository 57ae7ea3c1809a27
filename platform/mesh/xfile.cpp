/*
 * Reads a text .x model into a Scene in three passes that `ReadScene` runs in order. The 16-byte
 * header is checked, `Tokenize` turns the rest into a flat token list, and `Parser` builds a tree
 * of `Node`s holding each object's values, nested objects and references. `Builder` then indexes
 * named objects and interprets frames, meshes with their normals, texture coordinates, colours,
 * materials and skin weights, and animation sets. Tokens, values and node names are views into
 * `contents`, so the text must stay alive until building finishes. Any failure stops at once and
 * leaves a short message in `error`.
 */
#include "platform/mesh/xfile.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <unordered_map>

#include "platform/mesh/vertex_layout.h"

namespace xfile {
namespace {

// Deeper than any skeleton we write, shallow enough that recursion stays small.
constexpr int kMaxDepth = 100;

// Case folding covers ASCII letters only; other bytes, including the halves of multibyte
// characters, must match exactly.
bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------------------
// Tokens. Separators (',' ';') carry no information for the records we read, so the lexer drops them and
// every record becomes a flat list of values.

enum class Tok : uint8_t { Word, String, LBrace, RBrace, Guid };

// 16 bytes rather than 24 with a view: a model has about one token for every six bytes of text.
struct Token {
  Token(Tok k, std::string_view t) : data(t.data()), size(static_cast<uint32_t>(t.size())), kind(k) {}
  std::string_view text() const { return {data, size}; }
  const char* data;
  uint32_t size;
  Tok kind;
};

// Ends a bare word; '/' is not listed here because only a pair "//" ends a word, which the word
// loop checks separately.
bool IsDelimiter(char c) {
  return c == '{' || c == '}' || c == '"' || c == ',' || c == ';' || c == '<' || c == '>' || c == '#' ||
         c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v' || c == '\0';
}

// Example: "1.5;-2, 3;" gives the three Word tokens "1.5", "-2" and "3". Word tokens are never
// empty, because a word starts only at a byte that no other branch takes.
bool Tokenize(std::string_view s, std::vector<Token>* out, std::string* error) {
  size_t i = 0;
  const size_t n = s.size();
  // Models are mostly numbers of a few characters each: reserving for that spares regrowing a large array.
  out->reserve(n / 6 + 16);
  while (i < n) {
    char c = s[i];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v' || c == ',' || c == ';') {
      ++i;
    } else if (c == '#' || (c == '/' && i + 1 < n && s[i + 1] == '/')) {
      while (i < n && s[i] != '\n') ++i;
    } else if (c == '{') {
      out->push_back({Tok::LBrace, s.substr(i, 1)});
      ++i;
    } else if (c == '}') {
      out->push_back({Tok::RBrace, s.substr(i, 1)});
      ++i;
    } else if (c == '"') {
      // No escapes: the second byte of a Shift-JIS character may be a backslash.
      size_t end = s.find('"', i + 1);
      if (end == std::string_view::npos) {
        *error = "unterminated string";
        return false;
      }
      out->push_back({Tok::String, s.substr(i + 1, end - i - 1)});
      i = end + 1;
    } else if (c == '<') {
      // A guid token keeps its angle brackets; the parser skips guids wherever they appear.
      size_t end = s.find('>', i + 1);
      if (end == std::string_view::npos) {
        *error = "unterminated guid";
        return false;
      }
      out->push_back({Tok::Guid, s.substr(i, end - i + 1)});
      i = end + 1;
    } else if (c == '>' || c == '\0') {
      *error = "stray character";
      return false;
    } else {
      size_t start = i;
      while (i < n && !IsDelimiter(s[i]) && !(s[i] == '/' && i + 1 < n && s[i + 1] == '/')) ++i;
      out->push_back({Tok::Word, s.substr(start, i - start)});
    }
  }
  return true;
}

// Looks at the first character only; callers pass Word tokens, which always have one.
bool IsNumberWord(std::string_view w) {
  char c = w[0];
  return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.';
}

// ---------------------------------------------------------------------------------------------------------
// Data objects.

// 16 bytes rather than a view's 24: a model is mostly values. Files are below 4 GiB.
struct Value {
  const char* data;
  uint32_t size;
  bool isString;
  std::string_view text() const { return {data, size}; }
};

struct Node {
  std::string_view type;  // empty for a reference
  std::string_view name;
  bool isReference = false;
  std::vector<Value> values;
  std::vector<Node> children;
};

class Parser {
 public:
  // Holds one pending value list per depth, indexed 0 to kMaxDepth; ParseObject checks the depth
  // before indexing, so the index stays in range.
  Parser(const std::vector<Token>& t, std::string* error) : t_(t), error_(error), pending_(kMaxDepth + 1) {}

  // Top-level objects start at a non-numeric word; templates are skipped and never reach the tree.
  bool ParseFile(std::vector<Node>* top) {
    while (p_ < t_.size()) {
      const Token& tok = t_[p_];
      if (tok.kind != Tok::Word || IsNumberWord(tok.text())) return Fail("expected an object");
      if (tok.text() == "template") {
        if (!SkipTemplate()) return false;
        continue;
      }
      top->emplace_back();
      if (!ParseObject(&top->back(), 1)) return false;
    }
    return true;
  }

 private:
  bool Fail(const char* what) {
    *error_ = what;
    return false;
  }

  // Accepts "template" with an optional name, then skips to the brace that closes the body,
  // counting nested braces.
  bool SkipTemplate() {
    ++p_;  // "template"
    if (p_ < t_.size() && t_[p_].kind == Tok::Word) ++p_;
    if (p_ >= t_.size() || t_[p_].kind != Tok::LBrace) return Fail("template without body");
    int depth = 0;
    for (; p_ < t_.size(); ++p_) {
      if (t_[p_].kind == Tok::LBrace) ++depth;
      if (t_[p_].kind == Tok::RBrace && --depth == 0) {
        ++p_;
        return true;
      }
    }
    return Fail("unterminated template");
  }

  // At a Word that starts an object: Type [Name] { [<guid>] members }.
  bool ParseObject(Node* node, int depth) {
    // The check comes first, so recursion stops at kMaxDepth and the pending_ index stays in
    // bounds.
    if (depth > kMaxDepth) return Fail("objects nested too deeply");
    node->type = t_[p_++].text();
    if (p_ < t_.size() && t_[p_].kind == Tok::Word) node->name = t_[p_++].text();
    if (p_ >= t_.size() || t_[p_].kind != Tok::LBrace) return Fail("object without '{'");
    ++p_;
    // The values gather in a list kept for this depth and go to the node in one allocation of their size:
    // growing each node's own list would allocate (and touch) about twice the memory.
    std::vector<Value>& values = pending_[depth];
    values.clear();
    while (true) {
      if (p_ >= t_.size()) return Fail("missing '}'");
      const Token& tok = t_[p_];
      switch (tok.kind) {
        case Tok::RBrace:
          ++p_;
          node->values.assign(values.begin(), values.end());
          return true;
        case Tok::String:
          values.push_back(MakeValue(tok, true));
          ++p_;
          break;
        case Tok::Guid:
          ++p_;
          break;
        case Tok::LBrace: {
          // A reference to an object defined elsewhere: { name } or { name <guid> } or { <guid> }.
          ++p_;
          Node ref;
          ref.isReference = true;
          while (p_ < t_.size() && t_[p_].kind != Tok::RBrace) {
            // The first word is the name; later words or anything but a guid make the reference
            // invalid.
            if (t_[p_].kind == Tok::Word && ref.name.empty()) {
              ref.name = t_[p_].text();
            } else if (t_[p_].kind != Tok::Guid) {
              return Fail("bad reference");
            }
            ++p_;
          }
          if (p_ >= t_.size()) return Fail("unterminated reference");
          ++p_;
          // A reference made of a guid alone is dropped, because only names can be looked up
          // later.
          if (!ref.name.empty()) node->children.push_back(std::move(ref));
          break;
        }
        case Tok::Word:
          if (IsNumberWord(tok.text())) {
            values.push_back(MakeValue(tok, false));
            ++p_;
          } else {
            // A non-numeric word opens a nested object only when followed by "{" or by a name and
            // then "{"; any other bare word fails the parse.
            bool nested = (p_ + 1 < t_.size() && t_[p_ + 1].kind == Tok::LBrace) ||
                          (p_ + 2 < t_.size() && t_[p_ + 1].kind == Tok::Word && t_[p_ + 2].kind == Tok::LBrace);
            if (!nested) return Fail("unexpected word");
            node->children.emplace_back();
            if (!ParseObject(&node->children.back(), depth + 1)) return false;
          }
          break;
      }
    }
  }

  static Value MakeValue(const Token& tok, bool isString) {
    return {tok.data, tok.size, isString};
  }

  const std::vector<Token>& t_;
  std::string* error_;
  size_t p_ = 0;
  std::vector<std::vector<Value>> pending_;  // by depth, 1 to kMaxDepth
};

// ---------------------------------------------------------------------------------------------------------
// Reading the values of one object in order.

class Reader {
 public:
  // Reads the node's values front to back; each call consumes one value and fails with a message
  // when the kind or format is wrong.
  Reader(const Node& n, std::string* error) : v_(n.values), error_(error) {}

  size_t Remaining() const { return v_.size() - i_; }

  // A leading '+' is stripped because from_chars does not accept it; a '-' fails, since unsigned
  // parsing rejects it, and so does anything above 32 bits.
  bool Uint(DWORD* out) {
    if (!More(false)) return false;
    std::string_view t = v_[i_++].text();
    if (!t.empty() && t[0] == '+') t.remove_prefix(1);
    uint64_t x = 0;
    auto r = std::from_chars(t.data(), t.data() + t.size(), x);
    if (r.ec != std::errc() || r.ptr != t.data() + t.size() || x > 0xFFFFFFFFu) return Fail("bad integer");
    *out = static_cast<DWORD>(x);
    return true;
  }

  // The whole text must parse, so "1.0f" or "1.0x" is an error rather than 1.0.
  bool Float(float* out) {
    if (!More(false)) return false;
    std::string_view t = v_[i_++].text();
    if (!t.empty() && t[0] == '+') t.remove_prefix(1);
    float x = 0;
    auto r = std::from_chars(t.data(), t.data() + t.size(), x, std::chars_format::general);
    if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return Fail("bad number");
    *out = x;
    return true;
  }

  bool Vec(Vec3* out) { return Float(&out->x) && Float(&out->y) && Float(&out->z); }

  bool Mat(Matrix* out) {
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c)
        if (!Float(&out->m[r][c])) return false;
    return true;
  }

  bool String(std::string* out) {
    if (!More(true)) return false;
    *out = std::string(v_[i_++].text());
    return true;
  }

  // A count of records of `valuesEach` values that must still be present.
  bool Count(DWORD* out, size_t valuesEach) {
    if (!Uint(out)) return false;
    if (valuesEach && *out > Remaining() / valuesEach) return Fail("count larger than the data");
    return true;
  }

  bool Fail(const char* what) {
    *error_ = what;
    return false;
  }

 private:
  // Strings and numbers are not interchangeable: a quoted "1" read as a number fails.
  bool More(bool wantString) {
    if (i_ >= v_.size()) return Fail("record too short");
    if (v_[i_].isString != wantString) return Fail(wantString ? "expected a string" : "expected a number");
    return true;
  }

  const std::vector<Value>& v_;
  std::string* error_;
  size_t i_ = 0;
};

// With three components, alpha stays at 1.
ColorF ReadColor(Reader& r, int components, bool* ok) {
  ColorF c(0, 0, 0, 1);
  *ok = r.Float(&c.r) && r.Float(&c.g) && r.Float(&c.b) && (components < 4 || r.Float(&c.a));
  return c;
}

// ---------------------------------------------------------------------------------------------------------
// Interpretation.

class Builder {
 public:
  // Named objects anywhere in the tree are indexed before building, so a reference may name an
  // object that appears later in the file.
  Builder(const std::vector<Node>& top, std::string* error) : top_(top), error_(error) {
    for (const Node& n : top) Index(n);
  }

  // Top-level objects other than frames, meshes, tick rates and animation sets are ignored. A
  // loose mesh becomes a root frame of its own with a default transform.
  bool Build(Scene* scene) {
    bool tpsSeen = false;
    for (const Node& n : top_) {
      if (Is(n, "Frame")) {
        scene->roots.emplace_back();
        if (!BuildFrame(n, &scene->roots.back())) return false;
      } else if (Is(n, "Mesh")) {
        scene->roots.emplace_back();
        scene->roots.back().meshes.emplace_back();
        if (!BuildMesh(n, &scene->roots.back().meshes.back())) return false;
      } else if (Is(n, "AnimTicksPerSecond")) {
        Reader r(n, error_);
        DWORD tps = 0;
        if (!r.Uint(&tps)) return false;
        if (tps == 0) return Fail("zero ticks per second");
        // Only the first tick rate is used, but every later one is still read and a zero still
        // fails the load.
        if (!tpsSeen) scene->ticksPerSecond = tps;
        tpsSeen = true;
      } else if (Is(n, "AnimationSet")) {
        scene->sets.emplace_back();
        if (!BuildAnimationSet(n, &scene->sets.back())) return false;
      }
    }
    return true;
  }

 private:
  static bool Is(const Node& n, const char* type) { return !n.isReference && EqualNoCase(n.type, type); }

  void Index(const Node& n) {
    // For a duplicate name, emplace keeps the first object indexed, so references resolve to the
    // earliest one.
    if (!n.isReference && !n.name.empty()) named_.emplace(n.name, &n);
    for (const Node& c : n.children) Index(c);
  }

  bool Fail(const char* what) {
    *error_ = what;
    return false;
  }

  bool BuildFrame(const Node& n, Frame* f) {
    f->name = std::string(n.name);
    f->hasName = !n.name.empty();
    bool haveMatrix = false;
    for (const Node& c : n.children) {
      if (Is(c, "FrameTransformMatrix")) {
        // Later transform matrices are skipped without being read.
        if (haveMatrix) continue;
        Reader r(c, error_);
        if (!r.Mat(&f->transform)) return false;
        haveMatrix = true;
      } else if (Is(c, "Mesh")) {
        f->meshes.emplace_back();
        if (!BuildMesh(c, &f->meshes.back())) return false;
      } else if (Is(c, "Frame")) {
        f->children.emplace_back();
        if (!BuildFrame(c, &f->children.back())) return false;
      }
    }
    return true;
  }

  // Values come in file order: diffuse RGBA, power, specular RGB and emissive RGB. Ambient is not
  // in the record and is set to zero.
  bool BuildMaterial(const Node& n, Material* m) {
    Reader r(n, error_);
    bool ok;
    m->mat.Diffuse = ReadColor(r, 4, &ok);
    if (!ok || !r.Float(&m->mat.Power)) return false;
    m->mat.Specular = ReadColor(r, 3, &ok);
    if (!ok) return false;
    m->mat.Emissive = ReadColor(r, 3, &ok);
    if (!ok) return false;
    m->mat.Ambient = ColorF(0, 0, 0, 0);
    for (const Node& c : n.children) {
      // Only the first texture name counts; it is copied byte for byte.
      if (Is(c, "TextureFilename") && !m->hasTexture) {
        Reader t(c, error_);
        if (!t.String(&m->texture)) return false;
        m->hasTexture = true;
      }
    }
    return true;
  }

  // A mesh's positions and faces, then its optional parts in a fixed order: normals (which may split a
  // position into several vertices), the triangle fans, texture coordinates, vertex colours, materials and
  // skin weights.
  bool BuildMesh(const Node& n, MeshData* out) {
    out->name = std::string(n.name);
    out->hasName = !n.name.empty();
    std::vector<Vec3> pos;
    std::vector<std::vector<DWORD>> faces;
    // Positions and faces must parse before any part is read, because later parts are checked
    // against their counts.
    if (!ReadPositionsAndFaces(n, &pos, &faces)) return false;
    const MeshParts parts = FindMeshParts(n);

    std::vector<Vec3> fileNormals;
    std::vector<std::vector<DWORD>> faceNormals;
    if (parts.normals && !ReadFaceNormals(*parts.normals, faces, &fileNormals, &faceNormals)) return false;
    std::vector<std::vector<DWORD>> corners;
    SplitVerticesByNormal(pos, faces, parts.normals != nullptr, fileNormals, faceNormals, out, &corners);
    std::vector<DWORD> faceOfTriangle;
    // Triangulation needs the split vertex numbering from the step before, and the material list
    // needs its triangle-to-face map.
    Triangulate(corners, parts.normals != nullptr, out, &faceOfTriangle);

    const DWORD nPos = static_cast<DWORD>(pos.size());
    if (!ReadTexCoords(parts.uv, out)) return false;
    if (parts.color && !ReadVertexColors(*parts.color, nPos, out)) return false;
    if (!ReadMaterialList(parts.list, static_cast<DWORD>(faces.size()), faceOfTriangle, out)) return false;
    return ReadSkinWeights(parts.skins, nPos, out);
  }

  struct MeshParts {
    const Node* normals = nullptr;
    const Node* uv = nullptr;
    const Node* color = nullptr;
    const Node* list = nullptr;
    std::vector<const Node*> skins;
  };

  // The first of each optional part counts; every skin weight list does.
  static MeshParts FindMeshParts(const Node& n) {
    MeshParts p;
    for (const Node& c : n.children) {
      if (Is(c, "MeshNormals") && !p.normals) p.normals = &c;
      else if (Is(c, "MeshTextureCoords") && !p.uv) p.uv = &c;
      else if (Is(c, "MeshVertexColors") && !p.color) p.color = &c;
      else if (Is(c, "MeshMaterialList") && !p.list) p.list = &c;
      else if (Is(c, "SkinWeights")) p.skins.push_back(&c);
    }
    return p;
  }

  bool ReadPositionsAndFaces(const Node& n, std::vector<Vec3>* positions, std::vector<std::vector<DWORD>>* faceList) {
    Reader r(n, error_);
    DWORD nPos = 0, nFaces = 0;
    if (!r.Count(&nPos, 3)) return false;
    std::vector<Vec3>& pos = *positions;
    pos.resize(nPos);
    for (DWORD i = 0; i < nPos; ++i)
      if (!r.Vec(&pos[i])) return false;
    // Every face takes at least four values (its size and three indices).
    if (!r.Count(&nFaces, 4)) return false;
    std::vector<std::vector<DWORD>>& faces = *faceList;
    faces.resize(nFaces);
    for (DWORD f = 0; f < nFaces; ++f) {
      DWORD k = 0;
      if (!r.Count(&k, 1)) return false;
      // Polygons of any size are kept whole here and become fans later.
      if (k < 3) return Fail("face with fewer than three corners");
      faces[f].resize(k);
      for (DWORD j = 0; j < k; ++j) {
        if (!r.Uint(&faces[f][j])) return false;
        if (faces[f][j] >= nPos) return Fail("face index out of range");
      }
    }
    return true;
  }

  // Normals with their own indices: per face corner, which normal it uses.
  bool ReadFaceNormals(const Node& normalsNode, const std::vector<std::vector<DWORD>>& faces,
                       std::vector<Vec3>* normals, std::vector<std::vector<DWORD>>* perCorner) {
    std::vector<Vec3>& fileNormals = *normals;
    std::vector<std::vector<DWORD>>& faceNormals = *perCorner;
    const DWORD nFaces = static_cast<DWORD>(faces.size());
    Reader nr(normalsNode, error_);
    DWORD nn = 0, nfn = 0;
    if (!nr.Count(&nn, 3)) return false;
    fileNormals.resize(nn);
    for (DWORD i = 0; i < nn; ++i)
      if (!nr.Vec(&fileNormals[i])) return false;
    if (!nr.Count(&nfn, 4)) return false;
    // Every face must have a normal face with the same corner count, so each corner gets a normal
    // index.
    if (nfn != nFaces) return Fail("normal faces do not match the faces");
    faceNormals.resize(nfn);
    for (DWORD f = 0; f < nfn; ++f) {
      DWORD k = 0;
      if (!nr.Count(&k, 1)) return false;
      if (k != faces[f].size()) return Fail("normal face size differs");
      faceNormals[f].resize(k);
      for (DWORD j = 0; j < k; ++j) {
        if (!nr.Uint(&faceNormals[f][j])) return false;
        if (faceNormals[f][j] >= nn) return Fail("normal index out of range");
      }
    }
    return true;
  }

  // Vertices: position i keeps index i with the first normal it is used with; each further normal of the
  // same position gets a new vertex at the end. `corners` receives each face corner's vertex.
  static void SplitVerticesByNormal(const std::vector<Vec3>& pos, const std::vector<std::vector<DWORD>>& faces,
                                    bool hasNormals, const std::vector<Vec3>& fileNormals,
                                    const std::vector<std::vector<DWORD>>& faceNormals, MeshData* out,
                                    std::vector<std::vector<DWORD>>* cornerList) {
    const DWORD nPos = static_cast<DWORD>(pos.size());
    const DWORD nFaces = static_cast<DWORD>(faces.size());
    std::vector<std::vector<DWORD>>& corners = *cornerList;
    // Marks a position that no corner has used yet.
    constexpr DWORD kNone = 0xFFFFFFFFu;
    std::vector<DWORD> firstNormal(nPos, kNone);
    std::unordered_map<uint64_t, DWORD> extra;
    out->positions = pos;
    out->sourcePosition.resize(nPos);
    for (DWORD i = 0; i < nPos; ++i) out->sourcePosition[i] = i;
    std::vector<DWORD> vertexNormal(nPos, kNone);
    corners.assign(nFaces, {});
    for (DWORD f = 0; f < nFaces; ++f) {
      corners[f].resize(faces[f].size());
      for (size_t j = 0; j < faces[f].size(); ++j) {
        DWORD p = faces[f][j];
        if (!hasNormals) {
          corners[f][j] = p;
          continue;
        }
        DWORD ni = faceNormals[f][j];
        // Example: position 5 used first with normal 2 keeps vertex 5; a corner pairing it with
        // normal 7 gets a new vertex at the end with sourcePosition 5, and any later corner with 5
        // and 7 reuses it through the key (5 << 32) | 7.
        if (firstNormal[p] == kNone || firstNormal[p] == ni) {
          firstNormal[p] = ni;
          vertexNormal[p] = ni;
          corners[f][j] = p;
        } else {
          uint64_t key = (static_cast<uint64_t>(p) << 32) | ni;
          auto it = extra.find(key);
          if (it == extra.end()) {
            DWORD v = static_cast<DWORD>(out->positions.size());
            out->positions.push_back(pos[p]);
            out->sourcePosition.push_back(p);
            vertexNormal.push_back(ni);
            it = extra.emplace(key, v).first;
          }
          corners[f][j] = it->second;
        }
      }
    }
    const DWORD nv = static_cast<DWORD>(out->positions.size());
    // Every vertex starts with a zero normal; this also sizes the array that Triangulate fills
    // when the file has no normals.
    out->normals.assign(nv, Vec3());
    if (hasNormals)
      for (DWORD v = 0; v < nv; ++v)
        if (vertexNormal[v] != kNone) out->normals[v] = fileNormals[vertexNormal[v]];
  }

  // Faces become triangle fans around their first corner; without normals in the file they are computed.
  static void Triangulate(const std::vector<std::vector<DWORD>>& corners, bool hasNormals, MeshData* out,
                          std::vector<DWORD>* triangleFaces) {
    std::vector<DWORD>& faceOfTriangle = *triangleFaces;
    const DWORD nFaces = static_cast<DWORD>(corners.size());
    const DWORD nv = static_cast<DWORD>(out->positions.size());
    for (DWORD f = 0; f < nFaces; ++f) {
      // Example: corners (a, b, c, d) give triangles (a, b, c) and (a, c, d); a k-cornered face
      // gives k - 2 triangles.
      for (size_t j = 1; j + 1 < corners[f].size(); ++j) {
        out->indices.push_back(corners[f][0]);
        out->indices.push_back(corners[f][j]);
        out->indices.push_back(corners[f][j + 1]);
        faceOfTriangle.push_back(f);
      }
    }

    if (!hasNormals)
      ComputeVertexNormals(out->positions.data(), nv, out->indices.data(), static_cast<DWORD>(faceOfTriangle.size()),
                           out->normals.data());
  }

  // Coordinates are per file position; every vertex made from a position takes its pair.
  bool ReadTexCoords(const Node* uvNode, MeshData* out) {
    const DWORD nv = static_cast<DWORD>(out->positions.size());
    out->uvs.assign(nv, Vec2());
    if (uvNode) {
      Reader ur(*uvNode, error_);
      DWORD nuv = 0;
      if (!ur.Count(&nuv, 2)) return false;
      std::vector<Vec2> uv(nuv);
      for (DWORD i = 0; i < nuv; ++i)
        if (!ur.Float(&uv[i].x) || !ur.Float(&uv[i].y)) return false;
      for (DWORD v = 0; v < nv; ++v)
        if (out->sourcePosition[v] < nuv) out->uvs[v] = uv[out->sourcePosition[v]];
    }
    return true;
  }

  bool ReadVertexColors(const Node& colorNode, DWORD nPos, MeshData* out) {
    const DWORD nv = static_cast<DWORD>(out->positions.size());
    Reader cr(colorNode, error_);
    DWORD nc = 0;
    // Each record is an index and four colour floats, hence 5 values per record.
    if (!cr.Count(&nc, 5)) return false;
    // Positions the file gives no colour stay opaque white; for a repeated index the last colour
    // wins.
    std::vector<D3DCOLOR> perPos(nPos, 0xFFFFFFFFu);
    for (DWORD i = 0; i < nc; ++i) {
      DWORD idx = 0;
      bool ok;
      if (!cr.Uint(&idx)) return false;
      ColorF c = ReadColor(cr, 4, &ok);
      if (!ok) return false;
      if (idx >= nPos) return Fail("colour index out of range");
      perPos[idx] = static_cast<D3DCOLOR>(c);
    }
    out->colors.resize(nv);
    for (DWORD v = 0; v < nv; ++v) out->colors[v] = perPos[out->sourcePosition[v]];
    return true;
  }

  // Each triangle takes its face's material; faces past the end of the list keep the last material given.
  bool ReadMaterialList(const Node* listNode, DWORD nFaces, const std::vector<DWORD>& faceOfTriangle, MeshData* out) {
    std::vector<DWORD> faceMaterial(nFaces, 0);
    if (listNode) {
      Reader lr(*listNode, error_);
      DWORD nMat = 0, nIdx = 0;
      // The material count is read as a plain number; the index count is checked against the
      // values left.
      if (!lr.Uint(&nMat) || !lr.Count(&nIdx, 1)) return false;
      // Faces past the end of the list keep the last material given.
      DWORD last = 0;
      // Indices past the face count are still read and range-checked, then dropped.
      for (DWORD i = 0; i < nIdx; ++i) {
        DWORD m = 0;
        if (!lr.Uint(&m)) return false;
        if (m >= nMat) return Fail("material index out of range");
        if (i < nFaces) faceMaterial[i] = m;
        last = m;
      }
      // Example: 3 faces with indices "1" only: face 0 gets 1 and faces 1 and 2 take the last
      // value, 1.
      for (DWORD i = nIdx; i < nFaces; ++i) faceMaterial[i] = last;
      // Materials come in child order, either inline or through a named reference; children that
      // are not materials are skipped, and reading stops once nMat are built.
      for (const Node& c : listNode->children) {
        if (out->materials.size() >= nMat) break;
        const Node* mat = &c;
        if (c.isReference) {
          auto it = named_.find(c.name);
          if (it == named_.end()) return Fail("reference to a missing material");
          mat = it->second;
        }
        if (!Is(*mat, "Material")) continue;
        out->materials.emplace_back();
        if (!BuildMaterial(*mat, &out->materials.back())) return false;
      }
      if (out->materials.size() < nMat) return Fail("fewer materials than listed");
      out->hasMaterialList = nMat > 0;
      // With no materials listed, every face falls back to attribute 0.
      if (nMat == 0) std::fill(faceMaterial.begin(), faceMaterial.end(), 0u);
    }
    out->attributes.resize(faceOfTriangle.size());
    // Attributes are per triangle, copied from the face each triangle came from.
    for (size_t t = 0; t < faceOfTriangle.size(); ++t) out->attributes[t] = faceMaterial[faceOfTriangle[t]];

    return true;
  }

  // Skin weights name file positions; each goes to every vertex made from that position.
  bool ReadSkinWeights(const std::vector<const Node*>& skinNodes, DWORD nPos, MeshData* out) {
    const DWORD nv = static_cast<DWORD>(out->positions.size());
    if (!skinNodes.empty()) {
      std::vector<std::vector<DWORD>> verticesOf(nPos);
      for (DWORD v = 0; v < nv; ++v) verticesOf[out->sourcePosition[v]].push_back(v);
      for (const Node* s : skinNodes) {
        Reader sr(*s, error_);
        Bone b;
        DWORD nw = 0;
        if (!sr.String(&b.name)) return false;
        // Each weight takes an index and a float, so 2 values per weight must remain; the 16
        // matrix values are checked when read.
        if (!sr.Count(&nw, 2)) return false;
        std::vector<DWORD> idx(nw);
        std::vector<float> w(nw);
        for (DWORD i = 0; i < nw; ++i) {
          if (!sr.Uint(&idx[i])) return false;
          if (idx[i] >= nPos) return Fail("skin vertex out of range");
        }
        for (DWORD i = 0; i < nw; ++i)
          if (!sr.Float(&w[i])) return false;
        if (!sr.Mat(&b.offset)) return false;
        for (DWORD i = 0; i < nw; ++i) {
          // One file influence becomes one entry per vertex split from that position, all with the
          // same weight.
          for (DWORD v : verticesOf[idx[i]]) {
            b.vertices.push_back(v);
            b.weights.push_back(w[i]);
          }
        }
        out->bones.push_back(std::move(b));
      }
    }
    return true;
  }

  bool BuildAnimationSet(const Node& n, AnimationSetData* set) {
    set->name = std::string(n.name);
    for (const Node& c : n.children) {
      if (!Is(c, "Animation")) continue;
      Animation a;
      bool haveFrame = false;
      for (const Node& k : c.children) {
        // The first reference child names the animated frame; without one, the animation's own
        // name is used.
        if (k.isReference && !haveFrame) {
          a.frameName = std::string(k.name);
          haveFrame = true;
        } else if (Is(k, "AnimationKey")) {
          if (!ReadKeys(k, &a)) return false;
        }
      }
      if (!haveFrame) a.frameName = std::string(c.name);
      auto byTime = [](const auto& x, const auto& y) { return x.first < y.first; };
      // Stable sorts put keys in time order while keys at equal times keep their file order.
      std::stable_sort(a.scale.begin(), a.scale.end(), byTime);
      std::stable_sort(a.rotation.begin(), a.rotation.end(), byTime);
      std::stable_sort(a.translation.begin(), a.translation.end(), byTime);
      set->animations.push_back(std::move(a));
    }
    return true;
  }

  bool ReadKeys(const Node& n, Animation* a) {
    Reader r(n, error_);
    DWORD type = 0, nKeys = 0;
    if (!r.Uint(&type)) return false;
    // Types 0, 1 and 2 are rotation, scale and translation keys; 3 and 4 carry a 4x4 matrix.
    if (type > 4) return Fail("unknown key type");
    // Values per key: 4 for a quaternion, 3 for a vector, 16 for a matrix.
    const DWORD want = type == 0 ? 4 : (type <= 2 ? 3 : 16);
    if (!r.Count(&nKeys, 2 + want)) return false;
    for (DWORD i = 0; i < nKeys; ++i) {
      DWORD time = 0, count = 0;
      if (!r.Uint(&time) || !r.Uint(&count)) return false;
      if (count != want) return Fail("key with the wrong number of values");
      const double t = time;
      if (type == 0) {
        Quat q;
        // Quaternions are stored w first in the file.
        if (!r.Float(&q.w) || !r.Float(&q.x) || !r.Float(&q.y) || !r.Float(&q.z)) return false;
        a->rotation.emplace_back(t, q);
      } else if (type == 1 || type == 2) {
        Vec3 v;
        if (!r.Vec(&v)) return false;
        (type == 1 ? a->scale : a->translation).emplace_back(t, v);
      } else {
        Matrix m;
        if (!r.Mat(&m)) return false;
        Vec3 s, tr;
        Quat q;
        // A matrix key is split into scale, rotation and translation keys at the same time.
        D3DXMatrixDecompose(&s, &q, &tr, &m);
        a->scale.emplace_back(t, s);
        a->rotation.emplace_back(t, q);
        a->translation.emplace_back(t, tr);
      }
    }
    return true;
  }

  const std::vector<Node>& top_;
  std::string* error_;
  std::unordered_map<std::string_view, const Node*> named_;
};

// The 16 header bytes are "xof ", four version digits, "txt " and a float size of "0032" or
// "0064".
bool ReadHeader(std::string_view s, std::string* error) {
  if (s.size() < 16 || s.substr(0, 4) != "xof ") {
    *error = "not a model file";
    return false;
  }
  for (int i = 4; i < 8; ++i)
    if (s[i] < '0' || s[i] > '9') {
      *error = "bad version";
      return false;
    }
  if (s.substr(8, 4) != "txt ") {
    *error = "only the text encoding is read";
    return false;
  }
  if (s.substr(12, 4) != "0032" && s.substr(12, 4) != "0064") {
    *error = "bad float size";
    return false;
  }
  return true;
}

}  // namespace

// Each face's three entries name the neighbouring faces across edges (0,1), (1,2) and (2,0);
// 0xFFFFFFFF means none.
std::vector<DWORD> MeshData::Adjacency() const {
  const DWORD nf = NumFaces();
  std::vector<DWORD> adj(static_cast<size_t>(nf) * 3, 0xFFFFFFFFu);
  // Edges are matched by file positions, so faces stay neighbours across vertices split for normals.
  std::unordered_map<uint64_t, std::vector<std::pair<DWORD, int>>> edges;
  // The key ignores edge direction: positions 7 and 3 give (3 << 32) | 7 either way.
  auto key = [](DWORD a, DWORD b) {
    if (a > b) std::swap(a, b);
    return (static_cast<uint64_t>(a) << 32) | b;
  };
  for (DWORD f = 0; f < nf; ++f)
    for (int e = 0; e < 3; ++e) {
      DWORD a = sourcePosition[indices[f * 3 + e]], b = sourcePosition[indices[f * 3 + (e + 1) % 3]];
      edges[key(a, b)].push_back({f, e});
    }
  for (const auto& [k, list] : edges) {
    (void)k;
    // A shared edge links the first two faces on it; further faces on the same edge stay unlinked.
    if (list.size() >= 2 && list[0].first != list[1].first) {
      adj[list[0].first * 3 + list[0].second] = list[1].first;
      adj[list[1].first * 3 + list[1].second] = list[0].first;
    }
  }
  return adj;
}

bool ReadScene(std::string_view contents, Scene* scene, std::string* error) {
  *scene = Scene();
  if (contents.size() > 0xFFFFFFFFu) {  // tokens and values keep 32-bit lengths
    *error = "larger than 4 GiB";
    return false;
  }
  if (!ReadHeader(contents, error)) return false;
  std::vector<Token> tokens;
  // Tokenizing starts after the 16 header bytes that ReadHeader has checked.
  if (!Tokenize(contents.substr(16), &tokens, error)) return false;
  std::vector<Node> top;
  Parser parser(tokens, error);
  if (!parser.ParseFile(&top)) return false;
  Builder builder(top, error);
  if (!builder.Build(scene)) {
    *scene = Scene();
    return false;
  }
  return true;
}

}  // namespace xfile
