// Shift-JIS (code page 932) text and game paths.
// The game's literals and data files are Shift-JIS bytes; text becomes UTF-8 only on its way to the
// screen, a message box or the file system.
#pragma once
#include <string>
#include <string_view>

// CP932 bytes -> UTF-8. Undecodable bytes become U+FFFD; never fails.
std::string SjisToUtf8(std::string_view sjis);
// UTF-8 -> CP932 bytes (for tests and tools). Unmappable characters become '?'.
std::string Utf8ToSjis(std::string_view utf8);
// CP932 bytes -> Unicode code points.
std::u32string SjisToUtf32(std::string_view sjis);

// Maps a path as the game writes it to a file on disk, relative to the working directory:
// either separator works ("WAV\decide2.wav"), a trailing dot is ignored ("BMP/Effect.png."), letters match
// without regard to case when the exact name is missing, and Shift-JIS names become UTF-8. Backslashes
// inside a two-byte character are left alone. Returns the best candidate even when nothing exists.
std::string ResolveGamePath(std::string_view gamePath);
