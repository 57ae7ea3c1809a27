// Builds RIFF files byte by byte for the audio tests, and a scratch folder to put them in.
#pragma once
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace riff_bytes {

inline std::string U16(uint32_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; }
inline std::string U32(uint32_t v) { return U16(v & 0xFFFF) + U16(v >> 16); }

// id, size, contents, pad byte when the size is odd. `size` overrides the stated size.
inline std::string Chunk(const std::string& id, const std::string& body, int64_t size = -1) {
  std::string out = id + U32(size < 0 ? static_cast<uint32_t>(body.size()) : static_cast<uint32_t>(size)) + body;
  if (body.size() % 2) out += '\0';
  return out;
}

inline std::string Riff(const std::string& chunks, const std::string& form = "WAVE", const std::string& id = "RIFF") {
  return id + U32(static_cast<uint32_t>(4 + chunks.size())) + form + chunks;
}

inline std::string FmtBody(uint32_t tag, uint32_t channels, uint32_t rate, uint32_t bits) {
  uint32_t align = channels * bits / 8;
  return U16(tag) + U16(channels) + U32(rate) + U32(rate * align) + U16(align) + U16(bits);
}

// `bytes` of sample data counting up from `first`, so that tests can tell which byte went where.
inline std::string Samples(size_t bytes, unsigned first = 0) {
  std::string s(bytes, '\0');
  for (size_t i = 0; i < bytes; ++i) s[i] = static_cast<char>((first + i) & 0xFF);
  return s;
}

inline std::string PcmWav(uint32_t channels, uint32_t rate, uint32_t bits, size_t dataBytes) {
  return Riff(Chunk("fmt ", FmtBody(1, channels, rate, bits)) + Chunk("data", Samples(dataBytes)));
}

// A fresh scratch folder, removed with everything in it at the end.
class ScratchDir {
 public:
  ScratchDir() {
    static int counter = 0;
    // Memory-backed when the system has it: the fuzz tests write thousands of small files.
    std::filesystem::path base = access("/dev/shm", W_OK) == 0 ? std::filesystem::path("/dev/shm")
                                                                : std::filesystem::temp_directory_path();
    path_ = base / ("kaldo_audio_" + std::to_string(getpid()) + "_" + std::to_string(counter++));
    std::filesystem::create_directories(path_);
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string Write(const std::string& name, const std::string& bytes) const {
    std::filesystem::path p = path_ / name;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return p.string();
  }
  std::string Path(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

}  // namespace riff_bytes
