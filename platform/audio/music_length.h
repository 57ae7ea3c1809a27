// The playing time of a music file, for the timer backend that plays nothing but still has to know
// when a piece is over.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// MPEG audio (layers I-III, MPEG 1, 2 and 2.5): walks the frame headers after an optional ID3v2 tag,
// skipping bytes that are no frame. False when there is no frame at all.
bool Mp3LengthMs(const uint8_t* data, size_t size, uint32_t* ms);

// A file by its game path: MP3 by its frames, RIFF WAVE by its PCM data. False when the
// file cannot be read or is neither; *error, when given, says which.
bool MusicFileLengthMs(const std::string& path, uint32_t* ms, std::string* error = nullptr);
