#include "platform/gfx/texture_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/platform_image/image_writers.h"
#include "tests/support/child_process.h"
#include "tests/support/log_capture.h"
#include "tests/support/hostile_files.h"
#include "tests/support/temp_dir.h"

using namespace testimg;

namespace {

// Each test runs in a fresh directory of its own, as the game runs in its data directory.
class TextureFromFile : public ::testing::Test {
 protected:
  void SetUp() override {
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    oldCwd_ = cwd;
    temp_.emplace("texfile");
    dir_ = temp_->Path().string();
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    mkdir("BMP", 0755);
    device_ = CreateNullDevice();
  }
  void TearDown() override {
    SafeRelease(device_);
    ASSERT_EQ(chdir(oldCwd_.c_str()), 0);
    temp_.reset();
  }
  std::optional<TempDir> temp_;

  // The 2D pictures' way in: unscaled, one level, optional colour key.
  HRESULT LoadText(const char* file, UINT w, UINT h, D3DCOLOR key, Texture** out) {
    return D3DXCreateTextureFromFileExA(device_, file, w == 0 ? D3DX_DEFAULT : w, h == 0 ? D3DX_DEFAULT : h, 1, 0,
                                        D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_FILTER_NONE, D3DX_DEFAULT, key,
                                        nullptr, nullptr, out);
  }

  static std::vector<uint32_t> Pattern(int w, int h) {
    std::vector<uint32_t> px(size_t(w) * h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) px[size_t(y) * w + x] = uint32_t(x & 0xFF) << 16 | uint32_t(y & 0xFF) << 8 | uint32_t((x >> 8) * 16 + (y >> 8));
    return px;
  }

  Device* device_ = nullptr;
  std::string dir_, oldCwd_;
};

TEST_F(TextureFromFile, ImageIsPlacedUnscaledAtTheTopLeft) {
  struct Size {
    int imageW, imageH;
    UINT askW, askH;
    UINT texW, texH;
  } sizes[] = {
      {1024, 512, 1024, 512, 1024, 512},  // the usual case: texel (x, y) is pixel (x, y)
      {100, 37, 0, 0, 128, 64},           // size from the file, rounded up to powers of two
      {64, 64, 32, 16, 32, 16},           // bigger than asked: cropped, never shrunk
      {3, 5, 16, 8, 16, 8},
  };
  for (const Size& s : sizes) {
    SCOPED_TRACE(std::to_string(s.imageW) + "x" + std::to_string(s.imageH));
    const std::vector<uint32_t> px = Pattern(s.imageW, s.imageH);
    ASSERT_TRUE(WriteFile("BMP/pic.bmp", WriteBmp(BmpSpec{}, s.imageW, s.imageH, px)));
    Texture* tex = nullptr;
    // The trailing dot is how some of the game's names are written; it is not part of the file's name.
    ASSERT_EQ(LoadText("BMP/pic.bmp.", s.askW, s.askH, 0, &tex), S_OK);
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(tex->Width(), s.texW);
    EXPECT_EQ(tex->Height(), s.texH);
    EXPECT_EQ(tex->Levels(), 1u);
    EXPECT_FALSE(tex->HasAlpha());
    int wrong = 0;
    for (UINT y = 0; y < tex->Height(); ++y)
      for (UINT x = 0; x < tex->Width(); ++x) {
        const bool inside = x < UINT(s.imageW) && y < UINT(s.imageH);
        const uint32_t want = inside ? 0xFF000000u | px[size_t(y) * s.imageW + x] : 0u;
        wrong += tex->Texel(x, y) != want;
      }
    EXPECT_EQ(wrong, 0);
    tex->Release();
  }
}

TEST_F(TextureFromFile, ColourKeyMatchesAllFourBytes) {
  // Magenta, white, near-white and a half-transparent magenta, as a PNG with alpha and as a plain BMP.
  const std::vector<uint32_t> argb = {0xFFFF00FFu, 0xFFFFFFFFu, 0xFFFEFEFEu, 0x80FF00FFu};
  ASSERT_TRUE(WriteFile("BMP/key.png", WriteRgbaPng(4, 1, argb)));
  std::vector<uint32_t> rgb;
  for (uint32_t c : argb) rgb.push_back(c & 0xFFFFFF);
  ASSERT_TRUE(WriteFile("BMP/key.bmp", WriteBmp(BmpSpec{}, 4, 1, rgb)));

  struct KeyCase {
    const char* file;
    D3DCOLOR key;
    std::vector<uint32_t> texels;
    bool alpha;
  } cases[] = {
      {"BMP/key.png", 0xFFFF00FFu, {0, 0xFFFFFFFFu, 0xFFFEFEFEu, 0x80FF00FFu}, true},
      {"BMP/key.png", 0xFFFFFFFFu, {0xFFFF00FFu, 0, 0xFFFEFEFEu, 0x80FF00FFu}, true},
      {"BMP/key.png", 0, argb, true},
      {"BMP/key.bmp", 0xFFFF00FFu, {0, 0xFFFFFFFFu, 0xFFFEFEFEu, 0}, true},  // no alpha in the file: A = FF
      {"BMP/key.bmp", 0, {0xFFFF00FFu, 0xFFFFFFFFu, 0xFFFEFEFEu, 0xFFFF00FFu}, false},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " key " + std::to_string(c.key));
    Texture* tex = nullptr;
    ASSERT_EQ(LoadText(c.file, 4, 1, c.key, &tex), S_OK);
    EXPECT_EQ(tex->HasAlpha(), c.alpha);
    for (UINT x = 0; x < 4; ++x) EXPECT_EQ(tex->Texel(x, 0), c.texels[x]) << "texel " << x;
    tex->Release();
  }
}

TEST_F(TextureFromFile, FailureGivesNullAndANegativeStatus) {
  ASSERT_TRUE(WriteFile("BMP/broken.png", Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0}));
  ASSERT_TRUE(WriteFile("BMP/White.bmp", AlphaMaskPastHeaderBmp()));
  struct Case {
    const char* file;
    const char* why;  // part of the logged reason
  };
  for (const Case& c : {Case{"BMP/missing.bmp", "cannot open: No such file"}, Case{"BMP/broken.png", "PNG"},
                        Case{"BMP", "not a regular file (a folder)"}, Case{"BMP/White.bmp", "alpha mask"}}) {
    const char* file = c.file;
    SCOPED_TRACE(file);
    LogCapture log;
    Texture* tex = reinterpret_cast<Texture*>(uintptr_t(0x1234));
    EXPECT_LT(LoadText(file, 256, 256, 0xFFFF00FFu, &tex), 0);
    EXPECT_EQ(tex, nullptr);
    tex = reinterpret_cast<Texture*>(uintptr_t(0x1234));
    EXPECT_LT(D3DXCreateTextureFromFileA(device_, file, &tex), 0);
    EXPECT_EQ(tex, nullptr);
    // Two failed loads of one file, one line naming it and the reader's reason.
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].rfind(std::string("kaldo: picture \"") + file + "\": ", 0), 0u) << log.Lines()[0];
    EXPECT_NE(log.Lines()[0].find(c.why), std::string::npos) << log.Lines()[0];
  }
  Texture* tex = nullptr;
  EXPECT_LT(D3DXCreateTextureFromFileA(nullptr, "BMP/missing.bmp", &tex), 0);
  EXPECT_LT(D3DXCreateTextureFromFileA(device_, nullptr, &tex), 0);
  EXPECT_EQ(tex, nullptr);
}

// Pictures decoded ahead (more of them than decoders, taken in another order than prefetched, one big
// enough to be read into large pages) give textures identical to plain loads, texel for texel.
TEST_F(TextureFromFile, PrefetchedPicturesGiveTheSameTexels) {
  struct Picture {
    std::string file;
    UINT w, h;
    D3DCOLOR key;
  };
  std::vector<Picture> pictures;
  for (int i = 0; i < 5; ++i) {
    const int w = 40 + 13 * i, h = 30 + 7 * i;
    std::vector<uint32_t> px = Pattern(w, h);
    px[0] = 0xFF00FF;  // a keyed texel
    const std::string bmp = "BMP/p" + std::to_string(i) + ".bmp", png = "BMP/p" + std::to_string(i) + ".png";
    ASSERT_TRUE(WriteFile(bmp, WriteBmp(BmpSpec{}, w, h, px)));
    for (uint32_t& c : px) c |= uint32_t(0x40 + 0x30 * i) << 24;
    ASSERT_TRUE(WriteFile(png, WriteRgbaPng(w, h, px)));
    pictures.push_back({bmp, 64, 64, 0xFFFF00FFu});
    pictures.push_back({png, 128, 64, 0});
  }
  ASSERT_TRUE(WriteFile("BMP/big.bmp", WriteBmp(BmpSpec{}, 1024, 768, Pattern(1024, 768))));
  pictures.push_back({"BMP/big.bmp", 1024, 1024, 0xFF000000u});

  auto texels = [](Texture* t) { return std::vector<uint32_t>(t->Texels(), t->Texels() + size_t(t->Width()) * t->Height()); };
  std::vector<std::vector<uint32_t>> plain;
  for (const Picture& p : pictures) {
    Texture* tex = nullptr;
    ASSERT_EQ(LoadText(p.file.c_str(), p.w, p.h, p.key, &tex), S_OK) << p.file;
    plain.push_back(texels(tex));
    tex->Release();
  }
  for (const Picture& p : pictures) PrefetchImageFiles({p.file.c_str()});
  PrefetchImageFiles({pictures[0].file.c_str()});  // again before its load: still one picture to take
  for (size_t i = pictures.size(); i-- > 0;) {
    SCOPED_TRACE(pictures[i].file);
    Texture* tex = nullptr;
    ASSERT_EQ(LoadText(pictures[i].file.c_str(), pictures[i].w, pictures[i].h, pictures[i].key, &tex), S_OK);
    EXPECT_TRUE(texels(tex) == plain[i]);
    tex->Release();
  }
}

// A picture that cannot be decoded ahead is reported by its load, with the same line as without the
// prefetch; the loads around it are not disturbed.
TEST_F(TextureFromFile, PrefetchedFailuresAreReportedByTheirLoadAsBefore) {
  ASSERT_TRUE(WriteFile("BMP/broken.png", Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0}));
  ASSERT_TRUE(WriteFile("BMP/good.bmp", WriteBmp(BmpSpec{}, 8, 8, Pattern(8, 8))));
  const char* const files[] = {"BMP/missing.bmp", "BMP/broken.png", "BMP", "BMP/good.bmp"};
  auto loadAll = [&] {
    LogCapture log;
    std::vector<bool> loaded;
    for (const char* file : files) {
      Texture* tex = nullptr;
      loaded.push_back(LoadText(file, 8, 8, 0, &tex) == S_OK && tex);
      if (tex) tex->Release();
    }
    return std::make_pair(loaded, log.Lines());
  };
  const auto plain = loadAll();
  for (const char* file : files) PrefetchImageFiles({file});
  const auto prefetched = loadAll();
  EXPECT_EQ(prefetched.first, (std::vector<bool>{false, false, false, true}));
  EXPECT_EQ(prefetched.first, plain.first);
  ASSERT_EQ(prefetched.second.size(), 3u);
  EXPECT_EQ(prefetched.second, plain.second);
}

// A pipe, a device, a folder or a huge file in place of a picture: refused at once, loaded or decoded ahead,
// with one line naming the file and what is there.
TEST_F(TextureFromFile, WhatIsNotAPictureFileIsRefusedAtOnceSayingWhatItIs) {
  for (const SpecialFileCase& c : SpecialFileCases()) {
    SCOPED_TRACE(c.name);
    const std::string file = std::string("BMP/") + c.name + ".png";
    ASSERT_TRUE(MakeSpecialFile(c.kind, dir_ + "/" + file));
    WithinSeconds(10, c.name, [&] {
      LogCapture log;
      PrefetchImageFiles({file.c_str()});
      for (int i = 0; i < 2; ++i) {
        Texture* tex = nullptr;
        EXPECT_LT(LoadText(file.c_str(), 0, 0, 0, &tex), 0);
        EXPECT_EQ(tex, nullptr);
      }
      ASSERT_EQ(log.Lines().size(), 1u);
      EXPECT_EQ(log.Lines()[0].rfind("kaldo: picture \"" + file + "\": " + c.reason, 0), 0u) << log.Lines()[0];
    });
  }
}

// What the pictures given cost when the title takes them (all decoded ahead, then loaded), in a program of
// its own: its peak is theirs alone, and the loading service's workers are never forked.
struct PictureRun {
  int loaded = -1;
  long grownKb = -1;
  std::string output;
  // The failure lines that name `file`.
  std::vector<std::string> LinesNaming(const std::string& file) const {
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);)
      if (line.rfind("kaldo: picture \"" + file + "\": ", 0) == 0) lines.push_back(line);
    return lines;
  }
};

PictureRun TakePicturesInAProgramOfItsOwn(const std::vector<std::string>& files, const std::string& folder) {
  std::vector<std::string> args = {KALDO_PICTURE_CLAIMS_PROGRAM};
  args.insert(args.end(), files.begin(), files.end());
  const ChildResult child = RunChild(args, {}, folder);
  PictureRun run;
  run.output = child.output;
  const size_t at = child.output.rfind("loaded ");
  if (child.exitCode != 0 || at == std::string::npos) return run;
  size_t of = 0;
  std::sscanf(child.output.c_str() + at, "loaded %d of %zu, peak grew by %ld KB", &run.loaded, &of, &run.grownKb);
  return run;
}

// Ten small files claiming 8192 x 8192 in place of the title's pictures, decoded ahead and loaded: all
// refused, and the process grows by little (unchecked, they peaked at 1.4 GB).
TEST_F(TextureFromFile, PicturesClaimingMoreThanTheirFilesHoldCostNoMemory) {
  const Bytes png = PngHeaderOnly(8192, 8192, 8, 6);
  const Bytes jpeg = JpegClaiming(WriteJpeg(16, 16, std::vector<uint32_t>(256, 0x808080), false, true), 8192, 8192);
  ASSERT_FALSE(jpeg.empty());
  std::vector<std::string> files;
  for (int i = 0; i < 10; ++i) {
    files.push_back("BMP/claim" + std::to_string(i) + (i % 2 ? ".jpg" : ".png"));
    ASSERT_TRUE(WriteFile(files.back(), i % 2 ? jpeg : png));
  }
  const PictureRun run = TakePicturesInAProgramOfItsOwn(files, dir_);
  EXPECT_EQ(run.loaded, 0) << run.output;
  EXPECT_GE(run.grownKb, 0) << run.output;
  EXPECT_LT(run.grownKb, 32 * 1024) << run.output;
  for (const std::string& f : files) EXPECT_EQ(run.LinesNaming(f).size(), 1u) << f << "\n" << run.output;
}

// Small files whose chunks or markers claim more than they hold, in place of the title's pictures: each is
// refused, in one line naming the claim, before anything is set aside for it (a 44-byte PNG whose text
// chunk claimed 2 GB cost 2.5 GB).
TEST_F(TextureFromFile, ChunksAndMarkersClaimingMoreThanTheirFilesHoldCostNoMemory) {
  const Bytes png = WriteRgbaPng(2, 2, std::vector<uint32_t>(4, 0xFF336699));
  const Bytes jpeg = WriteJpeg(16, 16, std::vector<uint32_t>(256, 0x808080), false);
  const Bytes text = {'T', 'i', 't', 0};
  struct Claim {
    const char* file;
    Bytes bytes;
    const char* said;
  };
  const std::vector<Claim> claims = {
      {"BMP/text.png", PngChunkClaiming(png, "tEXt", 0x7FFFFFFF, text), "PNG: the tEXt chunk claims 2147483647 bytes"},
      {"BMP/ztext.png", PngChunkClaiming(png, "zTXt", 0x7FFFFFFF, text), "PNG: the zTXt chunk claims 2147483647 bytes"},
      {"BMP/profile.png", PngChunkClaiming(png, "iCCP", 0x7FFFFFFF, text), "PNG: the iCCP chunk claims 2147483647 bytes"},
      {"BMP/rows.png", PngChunkClaiming(png, "IDAT", 0x7FFFFFFF, text), "PNG: the IDAT chunk claims 2147483647 bytes"},
      {"BMP/unknown.png", PngChunkClaiming(png, "prVt", 0x40000000, text), "PNG: the prVt chunk claims 1073741824 bytes"},
      {"BMP/exif.jpg", JpegMarkerClaiming(jpeg, 0xE1, 0xFFFF), "JPEG: the APP1 marker claims 65535 bytes"},
      {"BMP/comment.jpg", JpegMarkerClaiming(jpeg, 0xFE, 0xFFFF), "JPEG: the COM marker claims 65535 bytes"},
  };
  std::vector<std::string> files;
  for (const Claim& c : claims) {
    ASSERT_TRUE(WriteFile(c.file, c.bytes));
    files.push_back(c.file);
  }
  const PictureRun run = TakePicturesInAProgramOfItsOwn(files, dir_);
  EXPECT_EQ(run.loaded, 0) << run.output;
  EXPECT_GE(run.grownKb, 0) << run.output;
  EXPECT_LT(run.grownKb, 32 * 1024) << run.output;
  for (const Claim& c : claims) {
    const std::vector<std::string> lines = run.LinesNaming(c.file);
    ASSERT_EQ(lines.size(), 1u) << c.file << "\n" << run.output;
    EXPECT_NE(lines[0].find(c.said), std::string::npos) << lines[0];
  }
}

TEST_F(TextureFromFile, MaterialTexturesAreStretchedWithMipmaps) {
  // 3 x 2 image: left column red, middle green, right blue; stretched to 4 x 2.
  const std::vector<uint32_t> px = {0xFF0000, 0x00FF00, 0x0000FF, 0xFF0000, 0x00FF00, 0x0000FF};
  ASSERT_TRUE(WriteFile("skin.bmp", WriteBmp(BmpSpec{}, 3, 2, px)));
  Texture* tex = nullptr;
  ASSERT_EQ(D3DXCreateTextureFromFileA(device_, "skin.bmp", &tex), S_OK);
  EXPECT_EQ(tex->Width(), 4u);
  EXPECT_EQ(tex->Height(), 2u);
  EXPECT_EQ(tex->Levels(), 3u);  // 4x2, 2x1, 1x1
  for (UINT y = 0; y < 2; ++y) {
    EXPECT_EQ(tex->Texel(0, y), 0xFFFF0000u);  // edges keep the edge pixels
    EXPECT_EQ(tex->Texel(3, y), 0xFF0000FFu);
    // Inner texels are blends of their neighbours, fully opaque: no transparent padding anywhere.
    for (UINT x = 1; x < 3; ++x) {
      EXPECT_EQ(tex->Texel(x, y) >> 24, 0xFFu);
      EXPECT_GT((tex->Texel(x, y) >> 8) & 0xFF, 0x40u);
    }
  }
  tex->Release();
}

}  // namespace
