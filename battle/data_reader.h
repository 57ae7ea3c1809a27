// The one reader of the game's text data files (unit records, map, skills, effect cues, attack areas,
// result references). The files are Shift-JIS text written for a C runtime's formatted input, and their
// layout depends on its exact rules, so those rules are kept here byte for byte:
//  - a token is everything between white space, commas and double-byte characters included;
//  - a number ends at the first byte that cannot continue it; a comma written after it in the format is
//    taken only when it is the very next byte, otherwise the read stops there and the byte stays unread;
//  - a line skip reads through the next line feed but at most n - 1 bytes;
//  - a key is the first whole token equal to it after the current position, wherever it stands.
// Files are opened in text mode on the original platform, so CR LF is read as LF; a leading UTF-8
// byte-order mark is skipped.
// A format of several numbers ("%f,%f,%f,") is a chain of reads joined with &&: it stops at the first
// number or comma that does not match, and the numbers after it keep their values.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class DataReader {
 public:
  DataReader() = default;
  // Reads the whole file named by a game path. False when it cannot be read (not a regular file, larger
  // than a data file may be, missing); the reader is then empty and *error, when given, says why.
  bool Open(std::string_view gamePath, std::string* error = nullptr);
  // A reader over bytes already in memory (CR LF becomes LF and a byte-order mark goes, as on opening a file).
  static DataReader FromBytes(std::string_view bytes);

  bool AtEnd() const { return pos_ >= data_.size(); }
  size_t Position() const { return pos_; }

  // "%s": false (nothing stored) at the end of the file.
  bool Token(std::string* out);
  // "%d" or "%d,": true only when the number and, if asked, its comma both matched. The number is stored
  // as soon as it matched, even when the comma then does not. *fits, when given, says whether the number
  // as written lies within 32 bits; what is stored is its low 32 bits either way.
  bool Int(int32_t* out, bool comma, bool* fits = nullptr);
  // "%f" or "%f,", as Int.
  bool Float(float* out, bool comma);
  // "%d"/"%d," into a 16-bit field: the low 16 bits of the 32-bit value, as a signed number.
  bool Short(int16_t* out, bool comma);
  // "%d"/"%d," into a byte flag: 0 gives 0, any other value 1.
  bool Flag(uint8_t* out, bool comma);
  bool Flag(bool* out, bool comma);
  // Reads through the next line feed, at most n - 1 bytes.
  void SkipLine(int n);
  // Reads tokens until one equals key byte for byte; the position is then right after it. False at the
  // end of the file.
  bool FindKey(std::string_view key);

 private:
  void SkipSpace();
  bool IntNumber(int32_t* out, bool* fits = nullptr);
  bool Comma(bool comma);

  std::string data_;
  size_t pos_ = 0;
};

// The white space of the formatted reads: space, tab, line feed, carriage return, vertical tab, form feed.
constexpr bool IsDataSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The low 16 bits of a 32-bit value as a signed number (70000 becomes 4464).
constexpr int16_t Low16(int32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(v))); }

// Copies a token into a fixed text field of `size` bytes: at most size - 1 bytes, never splitting a
// double-byte character, always zero-terminated. Data longer than its field is cut, never written past it.
void CopyDataField(char* field, size_t size, std::string_view token);
