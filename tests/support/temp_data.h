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

class TempDataDir {
 public:
  TempDataDir() {
    namespace fs = std::filesystem;
    old_ = fs::current_path();
    char tmpl[] = "/tmp/kaldo_data_XXXXXX";
    root_ = mkdtemp(tmpl);
    const fs::path built = KALDO_DATA_DIR;
    for (const char* d : {"BMP", "WAV", "SOUND", "XFILE"}) fs::create_directory_symlink(built / d, root_ / d);
    // The tracked files, with a score file made from the shipped table as the build makes it: whatever
    // has been played in the build's own copy does not reach the tests.
    fs::copy(fs::path(KALDO_SOURCE_DIR) / "data" / "DATA", root_ / "DATA", fs::copy_options::recursive);
    fs::copy_file(root_ / "DATA" / "Score.default.data", root_ / "DATA" / "Score.data");
    fs::current_path(root_);
  }
  ~TempDataDir() {
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(root_);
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
  std::filesystem::path old_;
  std::filesystem::path root_;
};
