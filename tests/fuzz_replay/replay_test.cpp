// Every input that ever made a fuzzed reader fail is kept under fixtures/fuzz/<target>/ and goes through the
// same body as in the fuzz program: a fault that comes back aborts the test.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/targets.h"
#include "platform/gfx/image.h"

namespace {

namespace fs = std::filesystem;

const FuzzTarget* TargetNamed(const std::string& name) {
  for (const FuzzTarget& t : kFuzzTargets)
    if (name == t.name) return &t;
  return nullptr;
}

TEST(FuzzReplay, EveryKeptInputPassesThroughItsReader) {
  const fs::path root = fs::path(KALDO_FIXTURE_DIR) / "fuzz";
  if (!fs::exists(root)) return;  // nothing kept yet
  for (const auto& dir : fs::directory_iterator(root)) {
    if (!dir.is_directory()) continue;
    const FuzzTarget* target = TargetNamed(dir.path().filename().string());
    ASSERT_NE(target, nullptr) << dir.path() << " names no fuzz target";
    for (const auto& file : fs::directory_iterator(dir.path())) {
      std::ifstream in(file.path(), std::ios::binary);
      const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      SCOPED_TRACE(file.path().string());
      EXPECT_EQ(target->body(bytes.data(), bytes.size()), 0);
    }
  }
}

// Empty and one-byte files are where readers most often forget a bound.
TEST(FuzzReplay, EveryTargetTakesEmptyAndTinyInputs) {
  const uint8_t bytes[] = {0x00, 0xFF};
  for (const FuzzTarget& t : kFuzzTargets) {
    SCOPED_TRACE(t.name);
    EXPECT_EQ(t.body(bytes, 0), 0);
    EXPECT_EQ(t.body(bytes, 1), 0);
    EXPECT_EQ(t.body(bytes + 1, 1), 0);
  }
}

// The picture target starts from small whole PNG and JPEG files, each of a kind the decoders take
// (palette, grey, 16-bit, interlaced, progressive, restarts, ...) and within its input limit: the game's
// own pictures, cut to that limit, never decode, and without these the fuzzer would only ever reach the
// decoders' refusals.
TEST(FuzzReplay, ImageSeedsAreWholePicturesOfEachFormat) {
  const fs::path dir = fs::path(KALDO_FIXTURE_DIR) / "fuzz" / "image";
  int decoded[2] = {};  // png, jpeg
  for (const auto& file : fs::directory_iterator(dir)) {
    const std::string name = file.path().filename().string();
    const bool png = name.rfind("png-", 0) == 0, jpeg = name.rfind("jpeg-", 0) == 0;
    if (!png && !jpeg) continue;
    std::ifstream in(file.path(), std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    SCOPED_TRACE(name);
    EXPECT_LE(bytes.size(), 8192u);  // the target's -max_len
    EXPECT_EQ(DetectImageFormat(bytes.data(), bytes.size()), png ? ImageFormat::Png : ImageFormat::Jpeg);
    Image image;
    std::string error;
    if (DecodeImage(bytes.data(), bytes.size(), &image, &error)) {
      ++decoded[png ? 0 : 1];
    } else {
      ADD_FAILURE() << "does not decode: " << error;
    }
  }
  EXPECT_GE(decoded[0], 10);
  EXPECT_GE(decoded[1], 8);
}

}  // namespace
