// Model and picture files large enough that reading and parsing them ahead takes a worker a while, for the
// tests of the loading service's stop.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

// A text .x file of one mesh, a strip of `quads` quads: about 80 bytes a quad.
inline bool WriteLargeModel(const std::string& path, int quads) {
  std::string text = "xof 0303txt 0032\nMesh {\n" + std::to_string(2 * (quads + 1)) + ";\n";
  for (int i = 0; i <= quads; ++i) {
    text += std::to_string(i) + ".0;0.0;0.0;,\n";
    text += std::to_string(i) + ".0;1.0;0.0;" + (i == quads ? ";\n" : ",\n");
  }
  text += std::to_string(quads) + ";\n";
  for (int i = 0; i < quads; ++i) {
    const int a = 2 * i;
    text += "4;" + std::to_string(a) + "," + std::to_string(a + 2) + "," + std::to_string(a + 3) + "," +
            std::to_string(a + 1) + (i + 1 == quads ? ";;\n" : ";,\n");
  }
  text += "}\n";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  return std::fclose(f) == 0 && ok;
}

// An uncompressed 24-bit BMP of a gradient.
inline bool WriteLargePicture(const std::string& path, int width, int height) {
  const uint32_t row = (static_cast<uint32_t>(width) * 3 + 3) & ~3u, pixels = row * static_cast<uint32_t>(height);
  unsigned char header[54] = {'B', 'M'};
  auto put = [&](int at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) header[at + i] = static_cast<unsigned char>(v >> (8 * i));
  };
  put(2, 54 + pixels, 4);
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, static_cast<uint32_t>(width), 4);
  put(22, static_cast<uint32_t>(height), 4);
  put(26, 1, 2);
  put(28, 24, 2);
  put(34, pixels, 4);
  std::string body(pixels, '\0');
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width * 3; ++x) body[static_cast<size_t>(y) * row + x] = static_cast<char>((x + y) & 0xFF);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(header, 1, sizeof header, f) == sizeof header &&
                  std::fwrite(body.data(), 1, body.size(), f) == body.size();
  return std::fclose(f) == 0 && ok;
}
