/*
 * Encodes pictures as BMP, PNG or JPEG and sounds as WAV or MP3. Every writer first produces a
 * temporary file named with the process id next to the target path, then renames it onto that
 * path. BMP, WAV and MP3 are assembled as one byte string and handed to writeFile. PNG and JPEG
 * are streamed through their libraries into the temporary file and committed directly. Pixels come
 * from Image::at packed as alpha, red, green, blue from the top byte down. Audio is float samples
 * converted by pcm16 at 44100 Hz.
 */
#include "tools/gen/writers.h"

#include <jpeglib.h>
#include <lame/lame.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <stdexcept>

namespace gen {

namespace {
// Files are written beside their final name and renamed into place, so a game or test reading data/
// while the build regenerates it never sees half a file.
fs::path partName(const fs::path& p) { return fs::path(p.string() + ".part" + std::to_string(getpid())); }
// fs::rename replaces any existing file at p and throws filesystem_error if it cannot.
void commit(const fs::path& part, const fs::path& p) { fs::rename(part, p); }
}  // namespace

void writeFile(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  fs::path part = partName(p);
  {
    // The stream lives in its own block so it is flushed and closed before the rename moves the
    // file.
    std::ofstream f(part, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), std::streamsize(bytes.size()));
    if (!f) throw std::runtime_error(std::string("cannot write ") + p.string());
  }
  commit(part, p);
}

namespace {
// Little-endian, low byte first. put32 writes the low half before the high half, so 0x12345678
// becomes 78 56 34 12.
void put16(std::string& s, uint32_t v) {
  s.push_back(char(v & 255));
  s.push_back(char((v >> 8) & 255));
}
void put32(std::string& s, uint32_t v) {
  put16(s, v & 0xFFFF);
  put16(s, v >> 16);
}
// A sample in -1..1 (clipped beyond) as 16-bit PCM, for the WAV files and the MP3 encoder alike.
int16_t pcm16(float v) { return int16_t(std::lrint((v < -1 ? -1 : (v > 1 ? 1 : v)) * 32767.0f)); }
}  // namespace

void writeBMP(const fs::path& p, const Image& img) {
  // Each BMP row is padded to a multiple of four bytes. For example, width 5 gives 15 bytes, and
  // (15+3)&~3 = 16.
  const uint32_t stride = (uint32_t(img.w) * 3 + 3) & ~3u;
  const uint32_t dataSize = stride * uint32_t(img.h);
  std::string s;
  s += "BM";
  // The pixel data starts at byte 54, after the 14-byte file header and the 40-byte info header.
  // The total file size is therefore 54 plus the pixel bytes.
  put32(s, 54 + dataSize);
  put32(s, 0);
  put32(s, 54);
  // Info header: a positive height means rows are stored bottom-up. It declares 1 plane, 24 bits
  // per pixel, no compression, and 2835 pixels per metre on both axes. The palette counts are
  // zero.
  put32(s, 40);
  put32(s, uint32_t(img.w));
  put32(s, uint32_t(img.h));
  put16(s, 1);
  put16(s, 24);
  put32(s, 0);
  put32(s, dataSize);
  put32(s, 2835);
  put32(s, 2835);
  put32(s, 0);
  put32(s, 0);
  // Rows run from the bottom of the image upward, as the positive height requires. Each pixel is
  // written as blue, green, red with alpha dropped, then the row is padded with zeros up to the
  // stride.
  for (int y = img.h - 1; y >= 0; --y) {
    uint32_t n = 0;
    for (int x = 0; x < img.w; ++x, n += 3) {
      uint32_t c = img.at(x, y);
      s.push_back(char(c & 255));
      s.push_back(char((c >> 8) & 255));
      s.push_back(char((c >> 16) & 255));
    }
    for (; n < stride; ++n) s.push_back(0);
  }
  writeFile(p, s);
}

void writePNG(const fs::path& p, const Image& img) {
  fs::create_directories(p.parent_path());
  const fs::path part = partName(p);
  FILE* f = std::fopen(part.c_str(), "wb");
  if (!f) throw std::runtime_error(std::string("cannot write ") + p.string());
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng long-jumps back here on any error. The structures are destroyed and the file closed
  // before throwing.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    throw std::runtime_error(std::string("png error ") + p.string());
  }
  png_init_io(png, f);
  png_set_compression_level(png, 6);
  // Rows go unfiltered: reading a picture back then takes about a third of the time (no per-byte
  // prediction to undo); flat art over a key colour even gets smaller, gradients a little larger.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  // 8 bits per channel RGBA without interlacing, so each image row becomes one png_write_row call
  // in order.
  png_set_IHDR(png, info, png_uint_32(img.w), png_uint_32(img.h), 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<png_byte> row(size_t(img.w) * 4);
  for (int y = 0; y < img.h; ++y) {
    for (int x = 0; x < img.w; ++x) {
      uint32_t c = img.at(x, y);
      row[x * 4 + 0] = png_byte((c >> 16) & 255);
      row[x * 4 + 1] = png_byte((c >> 8) & 255);
      row[x * 4 + 2] = png_byte(c & 255);
      row[x * 4 + 3] = png_byte(c >> 24);
    }
    png_write_row(png, row.data());
  }
  // The stream is finished and the file closed before commit, so the renamed file is complete.
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
  commit(part, p);
}

void writeJPEG(const fs::path& p, const Image& img, int quality) {
  fs::create_directories(p.parent_path());
  const fs::path part = partName(p);
  FILE* f = std::fopen(part.c_str(), "wb");
  if (!f) throw std::runtime_error(std::string("cannot write ") + p.string());
  jpeg_compress_struct cinfo;
  jpeg_error_mgr jerr;
  // libjpeg's standard error manager handles failures; its error_exit ends the process rather than
  // returning here.
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, f);
  cinfo.image_width = JDIMENSION(img.w);
  cinfo.image_height = JDIMENSION(img.h);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  // jpeg_set_defaults reads in_color_space, so that field and the dimensions must be set first.
  jpeg_set_defaults(&cinfo);
  // TRUE forces baseline-compatible quantization tables. JDCT_ISLOW selects the accurate integer
  // DCT.
  jpeg_set_quality(&cinfo, quality, TRUE);
  cinfo.dct_method = JDCT_ISLOW;
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<JSAMPLE> row(size_t(img.w) * 3);
  // next_scanline advances by one with each jpeg_write_scanlines call. Alpha is dropped, since
  // JPEG stores only RGB here.
  while (cinfo.next_scanline < cinfo.image_height) {
    int y = int(cinfo.next_scanline);
    for (int x = 0; x < img.w; ++x) {
      uint32_t c = img.at(x, y);
      row[x * 3 + 0] = JSAMPLE((c >> 16) & 255);
      row[x * 3 + 1] = JSAMPLE((c >> 8) & 255);
      row[x * 3 + 2] = JSAMPLE(c & 255);
    }
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&cinfo, &r, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::fclose(f);
  commit(part, p);
}

void writeWAV(const fs::path& p, const std::vector<float>& left, const std::vector<float>* right) {
  // Mono when right is null, otherwise interleaved stereo, always 16-bit at 44100 Hz. right must
  // hold at least left.size() samples.
  const uint32_t ch = right ? 2 : 1, rate = 44100, n = uint32_t(left.size());
  const uint32_t dataSize = n * ch * 2;
  std::string s;
  s += "RIFF";
  // The RIFF size counts everything after its own field: 4 bytes for "WAVE", 24 for the fmt chunk
  // and 8 for the data header, hence 36. One second of mono gives 88200 + 36 = 88236.
  put32(s, 36 + dataSize);
  s += "WAVEfmt ";
  put32(s, 16);
  // Format 1 is integer PCM. The byte rate is rate·channels·2, which is 176400 for stereo, and the
  // block align is 2 bytes per channel.
  put16(s, 1);
  put16(s, ch);
  put32(s, rate);
  put32(s, rate * ch * 2);
  put16(s, ch * 2);
  put16(s, 16);
  s += "data";
  put32(s, dataSize);
  s.reserve(s.size() + dataSize);
  for (uint32_t i = 0; i < n; ++i) {
    // Each frame holds the left sample then the right one. The uint16_t cast keeps the
    // two's-complement bits of negative samples.
    put16(s, uint16_t(pcm16(left[i])));
    if (right) put16(s, uint16_t(pcm16((*right)[i])));
  }
  writeFile(p, s);
}

void writeMP3(const fs::path& p, const std::vector<float>& left, const std::vector<float>& right) {
  // Constant bit rate, fixed quality, joint stereo, no replay-gain analysis and no ID3 tag: the same samples
  // give the same bytes. The info frame ahead of the music declares the encoder's delay and padding.
  std::unique_ptr<lame_global_flags, int (*)(lame_global_flags*)> lame(lame_init(), lame_close);
  if (!lame) throw std::runtime_error(std::string("cannot start the MP3 encoder for ") + p.string());
  lame_set_num_channels(lame.get(), 2);
  lame_set_in_samplerate(lame.get(), 44100);
  lame_set_out_samplerate(lame.get(), 44100);
  lame_set_mode(lame.get(), JOINT_STEREO);
  lame_set_VBR(lame.get(), vbr_off);
  lame_set_brate(lame.get(), 160);
  lame_set_quality(lame.get(), 2);
  lame_set_findReplayGain(lame.get(), 0);
  lame_set_write_id3tag_automatic(lame.get(), 0);
  // The info frame is reserved even at a constant bit rate, so the header can declare delay and
  // padding.
  lame_set_bWriteVbrTag(lame.get(), 1);
  if (lame_init_params(lame.get()) < 0)
    throw std::runtime_error(std::string("MP3 encoder refused its settings for ") + p.string());

  std::string bytes;
  std::vector<short> l, r;
  std::vector<unsigned char> buf;
  constexpr size_t kBlock = 8192;
  // Samples go in blocks of at most 8192, read from right at the same indices, so right must be at
  // least as long as left.
  for (size_t at = 0; at < left.size(); at += kBlock) {
    const size_t n = std::min(kBlock, left.size() - at);
    l.resize(n);
    r.resize(n);
    for (size_t i = 0; i < n; ++i) l[i] = pcm16(left[at + i]), r[i] = pcm16(right[at + i]);
    buf.resize(n * 5 / 4 + 7200);  // the worst case the encoder documents
    const int got = lame_encode_buffer(lame.get(), l.data(), r.data(), int(n), buf.data(), int(buf.size()));
    if (got < 0) throw std::runtime_error(std::string("MP3 encoder failed for ") + p.string());
    bytes.append(reinterpret_cast<const char*>(buf.data()), size_t(got));
  }
  // Flushing emits the frames still held by the encoder; 7200 bytes covers what it can return.
  buf.resize(7200);
  const int tail = lame_encode_flush(lame.get(), buf.data(), int(buf.size()));
  if (tail < 0) throw std::runtime_error(std::string("MP3 encoder failed for ") + p.string());
  bytes.append(reinterpret_cast<const char*>(buf.data()), size_t(tail));
  // The encoder left room for the info frame at the start; it is known only now.
  const size_t info = lame_get_lametag_frame(lame.get(), buf.data(), buf.size());
  // A zero size means no frame was produced, and a size beyond buf means it did not fit. The frame
  // must also lie within the bytes already written before it overwrites the space reserved at
  // their start.
  if (info == 0 || info > buf.size() || info > bytes.size())
    throw std::runtime_error(std::string("MP3 encoder gave no info frame for ") + p.string());
  bytes.replace(0, info, reinterpret_cast<const char*>(buf.data()), info);
  writeFile(p, bytes);
}

}  // namespace gen
