#include "battle/data_reader.h"

#include <cstdio>
#include <cstdlib>

#include "platform/core/file.h"
#include "platform/core/text.h"

namespace {

// Text mode: CR LF becomes LF, in place. Also drops a UTF-8 byte-order mark at the start, which an editor
// may put before the first token: left there, it would glue itself to the first key or number and the
// whole file would read as empty.
void ToTextMode(std::string* bytes) {
  std::string& b = *bytes;
  const size_t from = b.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  size_t to = 0;
  for (size_t i = from; i < b.size(); ++i) {
    if (b[i] == '\r' && i + 1 < b.size() && b[i + 1] == '\n') continue;
    b[to++] = b[i];
  }
  b.resize(to);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool DataReader::Open(std::string_view gamePath, std::string* error) {
  pos_ = 0;
  if (!ReadGameFile(gamePath, kMaxDataFileBytes, &data_, error)) return false;
  ToTextMode(&data_);
  return true;
}

DataReader DataReader::FromBytes(std::string_view bytes) {
  DataReader r;
  r.data_ = bytes;
  ToTextMode(&r.data_);
  return r;
}

void DataReader::SkipSpace() {
  while (pos_ < data_.size() && IsDataSpace(static_cast<unsigned char>(data_[pos_]))) ++pos_;
}

bool DataReader::Comma(bool comma) {
  if (!comma) return true;
  if (pos_ < data_.size() && data_[pos_] == ',') {
    ++pos_;
    return true;
  }
  return false;
}

bool DataReader::Token(std::string* out) {
  SkipSpace();
  if (AtEnd()) return false;
  size_t start = pos_;
  while (pos_ < data_.size() && !IsDataSpace(static_cast<unsigned char>(data_[pos_]))) ++pos_;
  out->assign(data_, start, pos_ - start);
  return true;
}

bool DataReader::Int(int32_t* out, bool comma, bool* fits) {
  if (!IntNumber(out, fits)) return false;
  return Comma(comma);
}

bool DataReader::IntNumber(int32_t* out, bool* fits) {
  SkipSpace();
  bool negative = false;
  if (pos_ < data_.size() && (data_[pos_] == '+' || data_[pos_] == '-')) {
    negative = data_[pos_] == '-';
    ++pos_;
  }
  if (pos_ >= data_.size() || !IsDigit(data_[pos_])) return false;
  // The runtime keeps the low 32 bits of a value that does not fit; the value as written is followed as far
  // as it takes to tell whether it fits.
  constexpr uint64_t kPastInt32 = uint64_t{1} << 32;
  uint32_t value = 0;
  uint64_t written = 0;
  while (pos_ < data_.size() && IsDigit(data_[pos_])) {
    const uint32_t digit = static_cast<uint32_t>(data_[pos_] - '0');
    value = value * 10u + digit;
    if (written < kPastInt32) written = written * 10u + digit;
    ++pos_;
  }
  if (negative) value = 0u - value;
  *out = static_cast<int32_t>(value);
  if (fits) *fits = written <= (negative ? uint64_t{1} << 31 : (uint64_t{1} << 31) - 1);
  return true;
}

bool DataReader::Float(float* out, bool comma) {
  SkipSpace();
  std::string text;
  if (pos_ < data_.size() && (data_[pos_] == '+' || data_[pos_] == '-')) text.push_back(data_[pos_++]);
  size_t digits = 0;
  while (pos_ < data_.size() && IsDigit(data_[pos_])) {
    text.push_back(data_[pos_++]);
    ++digits;
  }
  if (pos_ < data_.size() && data_[pos_] == '.') {
    text.push_back(data_[pos_++]);
    while (pos_ < data_.size() && IsDigit(data_[pos_])) {
      text.push_back(data_[pos_++]);
      ++digits;
    }
  }
  if (digits == 0) return false;
  // An exponent marker without digits is taken and ignored, as the runtime does ("1e," reads 1).
  if (pos_ < data_.size() && (data_[pos_] == 'e' || data_[pos_] == 'E')) {
    std::string exponent(1, 'e');
    ++pos_;
    if (pos_ < data_.size() && (data_[pos_] == '+' || data_[pos_] == '-')) exponent.push_back(data_[pos_++]);
    bool any = false;
    while (pos_ < data_.size() && IsDigit(data_[pos_])) {
      exponent.push_back(data_[pos_++]);
      any = true;
    }
    if (any) text += exponent;
  }
  *out = std::strtof(text.c_str(), nullptr);
  return Comma(comma);
}

bool DataReader::Short(int16_t* out, bool comma) {
  int32_t v;
  if (!IntNumber(&v)) return false;
  *out = Low16(v);
  return Comma(comma);
}

bool DataReader::Flag(uint8_t* out, bool comma) {
  int32_t v;
  if (!IntNumber(&v)) return false;
  *out = v != 0 ? 1 : 0;
  return Comma(comma);
}

bool DataReader::Flag(bool* out, bool comma) {
  uint8_t b = *out ? 1 : 0;
  bool ok = Flag(&b, comma);
  *out = b != 0;
  return ok;
}

void DataReader::SkipLine(int n) {
  for (int i = 0; i < n - 1 && pos_ < data_.size(); ++i) {
    if (data_[pos_++] == '\n') return;
  }
}

bool DataReader::FindKey(std::string_view key) {
  std::string token;
  while (Token(&token)) {
    if (token == key) return true;
  }
  return false;
}

void CopyDataField(char* field, size_t size, std::string_view token) {
  if (size == 0) return;
  size_t n = 0;
  while (n < token.size()) {
    unsigned char c = static_cast<unsigned char>(token[n]);
    bool lead = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
    size_t len = lead ? 2 : 1;
    if (n + len > size - 1 || n + len > token.size()) break;
    n += len;
  }
  for (size_t i = 0; i < n; ++i) field[i] = token[i];
  field[n] = '\0';
}
