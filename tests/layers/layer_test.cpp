// The layer rule, checked on every #include of the tree: the game folders reach the system only through
// platform/, and platform/ knows nothing of the game. A failure names each offending file:line.

// GCC 12 with the sanitizers believes a std::function inside <regex>'s compiled automaton may be read
// before it is set (-Wmaybe-uninitialized, reported in the library's own headers). It is set on every path:
// a false report known of that release. It is silenced for this file alone, and before any header brings in
// <functional>, since the warning points into those headers rather than at the lines here.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const char* const kGameFolders[] = {"shell", "skinmesh", "sound", "effect", "battle", "scenes"};

// The header an #include line names, empty for any other line.
std::string IncludedHeader(const std::string& line) {
  static const std::regex include(R"(^\s*#\s*include\s*[<"]([^>"]+)[>"])");
  std::smatch m;
  return std::regex_search(line, m, include) ? m[1].str() : std::string();
}

// SDL (SDL_mixer included), OpenGL, FreeType, libpng and libjpeg: the system libraries platform/ wraps;
// and the operating system's own calls (files, processes, threads, memory), which platform/ offers too.
bool IsSystemHeader(const std::string& header) {
  static const std::regex system(R"(^(SDL2?/|SDL[_.]|GL/|GLES\d?/|EGL/|KHR/|ft2build\.h|freetype/|png\.h|pngconf\.h|jpeglib\.h|jerror\.h))"
                                 R"(|^(unistd|fcntl|dirent|pthread|malloc|dlfcn|poll|termios|iconv|spawn)\.h$|^sys/)");
  return std::regex_search(header, system);
}

bool IsGameHeader(const std::string& header) {
  for (const char* folder : kGameFolders) {
    if (header.rfind(std::string(folder) + "/", 0) == 0) return true;
  }
  return false;
}

// "file:line: #include ..." for each include of the text that `forbidden` rejects.
template <typename Forbidden>
std::vector<std::string> Offences(const std::string& name, std::istream& text, Forbidden forbidden) {
  std::vector<std::string> out;
  std::string line;
  for (int n = 1; std::getline(text, line); ++n) {
    const std::string header = IncludedHeader(line);
    if (!header.empty() && forbidden(header)) out.push_back(name + ":" + std::to_string(n) + ": " + line);
  }
  return out;
}

template <typename Forbidden>
std::vector<std::string> FolderOffences(const char* folder, Forbidden forbidden) {
  std::vector<std::string> out;
  const fs::path root(KALDO_SOURCE_DIR);
  for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
    const std::string ext = entry.path().extension().string();
    if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp" && ext != ".c")) continue;
    std::ifstream in(entry.path());
    for (auto& o : Offences(fs::relative(entry.path(), root).string(), in, forbidden)) out.push_back(o);
  }
  return out;
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += "\n  " + l;
  return out;
}

TEST(LayerRule, TheCheckSeesEveryKindOfForbiddenInclude) {
  std::istringstream game(
      "#include <SDL.h>\n#include <SDL2/SDL_mixer.h>\n# include \"GL/gl.h\"\n#include <ft2build.h>\n"
      "#include <png.h>\n#include <jpeglib.h>\n#include \"platform/gfx/device.h\"\n#include <vector>\n"
      "// #include <SDL.h> in a comment after code is not a directive: x; #include <png.h>\n"
      "#include <unistd.h>\n#include <fcntl.h>\n#include <sys/stat.h>\n#include <cstdio>\n#include <myunistd.h>\n");
  const auto found = Offences("g.cpp", game, IsSystemHeader);
  ASSERT_EQ(found.size(), 9u) << Lines(found);
  EXPECT_EQ(found[8], "g.cpp:12: #include <sys/stat.h>");
  EXPECT_EQ(found[2], "g.cpp:3: # include \"GL/gl.h\"");

  std::istringstream platform("#include \"battle/battle.h\"\n#include \"platform/core/math.h\"\n"
                              "#include \"shell/app.h\"\n#include \"soundfont.h\"\n");
  const auto fromPlatform = Offences("p.cpp", platform, IsGameHeader);
  ASSERT_EQ(fromPlatform.size(), 2u) << Lines(fromPlatform);
  EXPECT_EQ(fromPlatform[1], "p.cpp:3: #include \"shell/app.h\"");
}

TEST(LayerRule, GameFoldersIncludeNoSystemLibraryHeaders) {
  for (const char* folder : kGameFolders) {
    const auto found = FolderOffences(folder, IsSystemHeader);
    EXPECT_TRUE(found.empty()) << "only platform/ may include system library headers:" << Lines(found);
  }
}

TEST(LayerRule, PlatformIncludesNoGameCode) {
  const auto found = FolderOffences("platform", IsGameHeader);
  EXPECT_TRUE(found.empty()) << "platform/ must not include game code:" << Lines(found);
}

}  // namespace
