// A private copy of the game's data folder to run in: the generated pictures, sounds and models are linked
// to the build's, DATA/ is copied so that a test may rewrite or remove its files.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/temp_dir.h"

class TempDataDir {
 public:
  TempDataDir() {
    namespace fs = std::filesystem;
    old_ = fs::current_path();
    const fs::path& root = dir_.Path();
    const fs::path built = KALDO_DATA_DIR;
    for (const char* d : {"BMP", "WAV", "SOUND", "XFILE"}) fs::create_directory_symlink(built / d, root / d);
    // The tracked files, with a score file made from the shipped table as the build makes it: whatever
    // has been played in the build's own copy does not reach the tests.
    fs::copy(fs::path(KALDO_SOURCE_DIR) / "data" / "DATA", root / "DATA", fs::copy_options::recursive);
    fs::copy_file(root / "DATA" / "Score.default.data", root / "DATA" / "Score.data");
    fs::current_path(root);
  }
  ~TempDataDir() {
    std::filesystem::current_path(old_);
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static void Write(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  static bool Exists(const std::string& path) { return std::filesystem::exists(path); }

 private:
  TempDir dir_{"kaldo_scenes"};
  std::filesystem::path old_;
};
