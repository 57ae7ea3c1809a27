// Media control by command strings, for music: open a file under an alias, play it, seek it back to the
// start, stop it, close it. One piece of music plays at a time.
//
// A play with "notify" posts MM_MCINOTIFY to the given window when it is over: wParam
// MCI_NOTIFY_SUCCESSFUL when the music reached its end, MCI_NOTIFY_ABORTED when a stop, seek or close
// (or another alias's play) ended it, MCI_NOTIFY_SUPERSEDED when a later command asked for a
// notification first; lParam is the alias's device id. A command that fails posts nothing.
#pragma once
#include "platform/core/status.h"
#include "platform/win/window.h"

using MCIERROR = DWORD;

constexpr MCIERROR MCI_OK = 0;
constexpr MCIERROR MCIERR_UNRECOGNIZED_COMMAND = 261;
constexpr MCIERROR MCIERR_INVALID_DEVICE_NAME = 263;
constexpr MCIERROR MCIERR_MISSING_PARAMETER = 273;
constexpr MCIERROR MCIERR_FILE_NOT_FOUND = 275;
constexpr MCIERROR MCIERR_DUPLICATE_ALIAS = 289;
constexpr MCIERROR MCIERR_UNSUPPORTED_FUNCTION = 274;
constexpr MCIERROR MCIERR_CANNOT_LOAD_DRIVER = 266;

// Commands, words compared without regard to case:
//   open FILE [type TYPE] [alias NAME]   (the file's path as the game writes it; the alias defaults to it)
//   play NAME [notify]                   (from where the music stands: its start, or where "stop" left it)
//   seek NAME to start | to end
//   stop NAME [notify]
//   close NAME [notify]
// `ret` (may be null) receives an empty string. Returns 0 or an error code.
MCIERROR mciSendStringA(const char* command, char* ret, UINT retLen, HWND notifyWindow);
