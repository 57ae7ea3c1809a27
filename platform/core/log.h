// The one way the game says on stderr what it could not do: one line per failure,
//   kaldo: <what> "<path>": <reason>
// (without the path part when no file is involved). Paths are game paths, Shift-JIS bytes, and are shown
// as UTF-8; `what` and `reason` are UTF-8 already. A line naming a file that has been written once in this
// run is not written again, so that a file read on every use (a sound, a data file) is reported once, not
// per use; lines without a file (a message box's copy, a device failure) are written every time.
#pragma once
#include <functional>
#include <string>
#include <string_view>

void LogFailure(std::string_view what, std::string_view pathSjis, std::string_view reason);

// Where the lines go instead of stderr (tests); an empty function gives stderr back. Returns the previous
// receiver. Setting a receiver also forgets which lines were written, so each test sees its own lines.
using LogReceiver = std::function<void(const std::string& line)>;
LogReceiver SetLogReceiver(LogReceiver receiver);
