// The one way files from outside the program are read: whole, bounded, and never from anything but a
// regular file. A folder, a device (a link to /dev/zero), a named pipe or a socket in place of a file is
// refused without a byte read and without waiting; so is a file larger than what its format can need, before
// any memory is set aside for it.
#pragma once
#include <cstddef>
#include <functional>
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

// How a replacement of a file went.
enum class FileReplace {
  Replaced,    // the new bytes are in the file's place, and on disk
  NotCreated,  // the file beside it that takes the new bytes could not be made; nothing changed
  NotSaved,    // the new bytes could not be written, flushed or put in place; the file is as it was
  Abandoned,   // `beforeReplace` said no; the file is as it was
};

// Replaces the file named by a game path with `bytes` in one step, so that a crash or a full disk leaves
// either the old file or the new one, never a part: the bytes go to "<file>.tmp" beside it, are flushed to
// disk and renamed over it, and the folder is flushed so that the rename lasts. The temporary file is made
// anew, never through a link and never by opening a pipe or a device in its place: a regular file left
// there by a run that was stopped is removed first, anything else there is refused (NotCreated).
// `beforeReplace`, when given, runs once the new bytes are on disk and before they take the file's place.
// Whatever failed, the temporary file is removed and *error says why (for NotCreated, naming the temporary
// file).
FileReplace ReplaceGameFile(std::string_view gamePath, std::string_view bytes,
                            const std::function<bool()>& beforeReplace, std::string* error);

// Copies the file named by a game path, read as ReadGameFile reads it (a regular file of at most `limit`
// bytes, nothing else), to the first free name of "<file><suffix>", "<file><suffix>-2", ... up to "-999".
// The bytes go to "<file><suffix>.tmp" first (made as ReplaceGameFile makes its temporary), are flushed,
// and only then take their name, which must not exist yet: no copy is ever partial under its name, and no
// earlier copy is written over. An earlier copy that already holds the same bytes is kept as their copy
// and no new one is made. Returns the suffix of the copy (".unread-2"), *made saying whether it was made
// now; or an empty string with *error saying why.
std::string CopyGameFileAside(std::string_view gamePath, std::string_view suffix, size_t limit, bool* made,
                              std::string* error);

// The low-level write of ReplaceGameFile and CopyGameFileAside (write(2) by default): tests put a failing
// one in its place. Null restores the default.
using FileWriteFn = long (*)(int fd, const void* data, unsigned long size);
void SetFileWriteForTesting(FileWriteFn fn);
