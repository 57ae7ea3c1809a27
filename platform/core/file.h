// The one way files from outside the program are read: whole, bounded, and never from anything but a
// regular file. A folder, a device (a link to /dev/zero), a named pipe or a socket in place of a file is
// refused without a byte read and without waiting; so is a file larger than what its format can need, before
// any memory is set aside for it.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// Largest sizes of each kind of file, with room to spare over the game's own content (docs/limits.md).
constexpr size_t kMaxDataFileBytes = size_t{4} << 20;      // text data files and the score file
constexpr size_t kMaxPictureFileBytes = size_t{36} << 20;  // BMP, PNG, JPEG
constexpr size_t kMaxModelFileBytes = size_t{32} << 20;    // .x models
constexpr size_t kMaxSoundFileBytes = size_t{64} << 20;    // WAVE sounds, MP3 or WAVE music

// Reads the file named by a game path (see ResolveGamePath) into *bytes, replacing what it held: one read of
// the file's size into one buffer. False when it is not a regular file, is larger than `limit` bytes or
// cannot be read; *bytes is then empty and *error says why without repeating the path.
bool ReadGameFile(std::string_view gamePath, size_t limit, std::string* bytes, std::string* error);

// The same checks without reading, for a file that a library opens by its name: true when the game path
// names a regular file of at most `limit` bytes.
bool CheckGameFile(std::string_view gamePath, size_t limit, std::string* error);
