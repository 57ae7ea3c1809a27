#include "battle/data_reader.h"

#include <cstdio>
#include <cstdlib>

#include "platform/core/text.h"

namespace {

// Also drops a UTF-8 byte-order mark at the start, which an editor may put before the first token: left
// there, it would glue itself to the first key or number and the whole file would read as empty.
std::string TextMode(std::string_view bytes) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    out.push_back(bytes[i]);
  }
  return out;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool DataReader::Open(std::string_view gamePath) {
  data_.clear();
  pos_ = 0;
  FILE* fp = OpenGameFile(gamePath, "rb");
  if (!fp) return false;
  std::string bytes;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, fp)) > 0) bytes.append(buf, n);
  std::fclose(fp);
  data_ = TextMode(bytes);
  return true;
}

DataReader DataReader::FromBytes(std::string_view bytes) {
  DataReader r;
  r.data_ = TextMode(bytes);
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

bool DataReader::Int(int32_t* out, bool comma) {
  if (!IntNumber(out)) return false;
  return Comma(comma);
}

bool DataReader::IntNumber(int32_t* out) {
  SkipSpace();
  bool negative = false;
  if (pos_ < data_.size() && (data_[pos_] == '+' || data_[pos_] == '-')) {
    negative = data_[pos_] == '-';
    ++pos_;
  }
  if (pos_ >= data_.size() || !IsDigit(data_[pos_])) return false;
  // The runtime keeps the low 32 bits of a value that does not fit.
  uint32_t value = 0;
  while (pos_ < data_.size() && IsDigit(data_[pos_])) {
    value = value * 10u + static_cast<uint32_t>(data_[pos_] - '0');
    ++pos_;
  }
  if (negative) value = 0u - value;
  *out = static_cast<int32_t>(value);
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
