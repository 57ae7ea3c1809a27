#include "platform/audio/mci.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/audio/music_length.h"
#include "platform/audio/output.h"
#include "platform/core/clock.h"
#include "platform/core/file.h"
#include "platform/core/log.h"
#include "platform/core/text.h"

namespace {

struct Alias {
  std::string key;  // lower case
  int id = 0;
  Mix_Music* music = nullptr;  // SDL mixer backend
  uint32_t lengthMs = 0;       // timer backend
  double positionSec = 0;      // where the next play starts
  bool atEnd = false;
};

// The piece that is playing. The SDL mixer reports the end of a piece on its audio thread, so this is
// shared with that thread under g_playLock; nothing else is.
struct Playing {
  Alias* alias = nullptr;  // null: nothing plays
  HWND notify = nullptr;   // null: no notification pending
  bool aborting = false;   // the game is ending the play: the end is not a success
  DWORD startMs = 0;       // timer backend
};

std::mutex g_playLock;
Playing g_play;
std::vector<std::unique_ptr<Alias>> g_aliases;
int g_nextId = 1;

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::vector<std::string> Tokens(const char* text) {
  std::vector<std::string> out;
  const char* p = text;
  while (*p) {
    while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
    if (!*p) break;
    std::string token;
    if (*p == '"') {
      ++p;
      while (*p && *p != '"') token += *p++;
      if (*p) ++p;
    } else {
      while (*p && !std::isspace(static_cast<unsigned char>(*p))) token += *p++;
    }
    out.push_back(token);
  }
  return out;
}

Alias* Find(const std::string& name) {
  std::string key = Lower(name);
  for (auto& a : g_aliases) {
    if (a->key == key) return a.get();
  }
  return nullptr;
}

void Post(HWND window, WPARAM code, int id) {
  if (window) PostMessageA(window, MM_MCINOTIFY, code, id);
}

// Ends the bookkeeping of the playing piece; the caller holds the lock. Returns the notification to post.
HWND FinishLocked(WPARAM* code, int* id) {
  HWND window = g_play.notify;
  *code = g_play.aborting ? MCI_NOTIFY_ABORTED : MCI_NOTIFY_SUCCESSFUL;
  *id = g_play.alias ? g_play.alias->id : 0;
  if (g_play.alias && !g_play.aborting) {
    g_play.alias->atEnd = true;
    g_play.alias->positionSec = 0;
  }
  g_play = Playing{};
  return window;
}

// Runs on the mixer's audio thread, or inside Mix_HaltMusic on ours.
void SDLCALL OnMusicFinished() {
  WPARAM code;
  int id;
  HWND window;
  {
    std::lock_guard<std::mutex> lock(g_playLock);
    if (!g_play.alias) return;
    window = FinishLocked(&code, &id);
  }
  Post(window, code, id);
}

void PumpTimed() {
  if (!audio_output::IsNull()) return;
  WPARAM code;
  int id;
  HWND window;
  {
    std::lock_guard<std::mutex> lock(g_playLock);
    if (!g_play.alias) return;
    uint32_t startMs = static_cast<uint32_t>(g_play.alias->positionSec * 1000.0);
    uint32_t left = g_play.alias->lengthMs > startMs ? g_play.alias->lengthMs - startMs : 0;
    if (static_cast<DWORD>(timeGetTime() - g_play.startMs) < left) return;
    window = FinishLocked(&code, &id);
  }
  Post(window, code, id);
}

// Where the playing piece stands now, in seconds.
double PlayingPosition(Alias* a) {
  if (audio_output::IsNull()) return a->positionSec + static_cast<DWORD>(timeGetTime() - g_play.startMs) / 1000.0;
  double pos = Mix_GetMusicPosition(a->music);
  return pos >= 0 ? pos : 0;
}

// Stops `a` if it is the piece playing (any piece when null), keeping its position; a pending
// notification becomes ABORTED.
void Halt(Alias* a) {
  Alias* playing;
  {
    std::lock_guard<std::mutex> lock(g_playLock);
    playing = g_play.alias;
    if (!playing || (a && playing != a)) return;
    g_play.aborting = true;  // from here on the finish hook leaves the alias alone
  }
  // Asked outside the lock: the mixer takes its own lock, which the finish hook holds while it waits for ours.
  playing->positionSec = PlayingPosition(playing);
  if (!audio_output::IsNull()) Mix_HaltMusic();  // the finish hook runs in here
  WPARAM code;
  int id;
  HWND window = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_playLock);
    if (g_play.alias) window = FinishLocked(&code, &id);
  }
  if (window) Post(window, code, id);
}

// A new notification request replaces a pending one, which is told so.
void Supersede() {
  HWND window;
  int id;
  {
    std::lock_guard<std::mutex> lock(g_playLock);
    window = g_play.notify;
    id = g_play.alias ? g_play.alias->id : 0;
    g_play.notify = nullptr;
  }
  Post(window, MCI_NOTIFY_SUPERSEDED, id);
}

MCIERROR Open(const std::vector<std::string>& t) {
  if (t.size() < 2) return MCIERR_MISSING_PARAMETER;
  std::string file = t[1];
  std::string name = file;
  for (size_t i = 2; i < t.size(); ++i) {
    std::string word = Lower(t[i]);
    if ((word == "alias" || word == "type") && i + 1 < t.size()) {
      if (word == "alias") name = t[i + 1];
      ++i;
    } else if (word != "wait" && word != "shareable") {
      return MCIERR_UNRECOGNIZED_COMMAND;
    }
  }
  if (Find(name)) return MCIERR_DUPLICATE_ALIAS;
  auto alias = std::make_unique<Alias>();
  alias->key = Lower(name);
  audio_output::Acquire();
  if (audio_output::IsNull()) {
    std::string why;
    if (!MusicFileLengthMs(file, &alias->lengthMs, &why)) {
      LogFailure("music", file, why);
      audio_output::Release();
      return MCIERR_FILE_NOT_FOUND;
    }
  } else {
    // The mixer opens the file itself: it must not be handed a pipe that it would wait on.
    std::string why;
    if (CheckGameFile(file, kMaxSoundFileBytes, &why)) {
      alias->music = Mix_LoadMUS(ResolveGamePath(file).c_str());
      if (!alias->music) why = Mix_GetError();
    }
    if (!alias->music) {
      LogFailure("music", file, why);
      audio_output::Release();
      return MCIERR_FILE_NOT_FOUND;
    }
    Mix_HookMusicFinished(OnMusicFinished);  // again each time: the output may have been reopened
  }
  alias->id = g_nextId++;
  g_aliases.push_back(std::move(alias));
  return MCI_OK;
}

MCIERROR Play(Alias* a, bool notify, HWND window) {
  if (notify) Supersede();
  bool already;
  {
    std::lock_guard<std::mutex> lock(g_playLock);
    already = g_play.alias == a;
    if (already && notify) g_play.notify = window;
  }
  if (already) return MCI_OK;
  Halt(nullptr);
  if (a->atEnd) {
    // Nothing left to play: the play is over as soon as it starts.
    if (notify) Post(window, MCI_NOTIFY_SUCCESSFUL, a->id);
    return MCI_OK;
  }
  {
    std::lock_guard<std::mutex> lock(g_playLock);
    g_play.alias = a;
    g_play.notify = notify ? window : nullptr;
    g_play.aborting = false;
    g_play.startMs = timeGetTime();
  }
  if (audio_output::IsNull()) {
    PumpTimed();
    return MCI_OK;
  }
  // A piece so short that it ends before this returns is reported by the hook like any other.
  if (Mix_FadeInMusicPos(a->music, 1, 0, a->positionSec) != 0) {
    std::lock_guard<std::mutex> lock(g_playLock);
    if (g_play.alias == a) g_play = Playing{};
    return MCIERR_CANNOT_LOAD_DRIVER;
  }
  return MCI_OK;
}

MCIERROR Seek(Alias* a, const std::vector<std::string>& t) {
  if (t.size() < 4 || Lower(t[2]) != "to") return MCIERR_MISSING_PARAMETER;
  std::string where = Lower(t[3]);
  if (where != "start" && where != "end") return MCIERR_UNSUPPORTED_FUNCTION;
  Halt(a);
  a->atEnd = where == "end";
  a->positionSec = 0;
  return MCI_OK;
}

MCIERROR Close(Alias* a) {
  Halt(a);
  if (a->music) Mix_FreeMusic(a->music);
  g_aliases.erase(std::find_if(g_aliases.begin(), g_aliases.end(), [a](auto& p) { return p.get() == a; }));
  audio_output::Release();
  return MCI_OK;
}

MCIERROR Run(const char* command, HWND window) {
  std::vector<std::string> t = Tokens(command);
  if (t.empty()) return MCIERR_UNRECOGNIZED_COMMAND;
  std::string verb = Lower(t[0]);
  if (verb == "open") return Open(t);
  if (verb != "play" && verb != "seek" && verb != "stop" && verb != "close") return MCIERR_UNRECOGNIZED_COMMAND;
  if (t.size() < 2) return MCIERR_MISSING_PARAMETER;
  Alias* a = Find(t[1]);
  if (!a) return MCIERR_INVALID_DEVICE_NAME;
  bool notify = false;
  size_t words = t.size();
  for (size_t i = 2; i < t.size(); ++i) {
    std::string word = Lower(t[i]);
    if (word == "notify") {
      notify = true;
      words = std::min(words, i);
    } else if (word == "wait") {
      words = std::min(words, i);
    }
  }
  if (verb == "play") {
    if (words != 2) return MCIERR_UNSUPPORTED_FUNCTION;
    return Play(a, notify, window);
  }
  if (notify) Supersede();
  MCIERROR result;
  if (verb == "seek") {
    result = Seek(a, std::vector<std::string>(t.begin(), t.begin() + static_cast<long>(words)));
  } else {
    if (words != 2) return MCIERR_UNRECOGNIZED_COMMAND;
    result = verb == "stop" ? (Halt(a), MCI_OK) : Close(a);
  }
  if (result == MCI_OK && notify) Post(window, MCI_NOTIFY_SUCCESSFUL, 0);
  return result;
}

}  // namespace

namespace audio_output {
void PumpMusic() { PumpTimed(); }
}  // namespace audio_output

MCIERROR mciSendStringA(const char* command, char* ret, UINT retLen, HWND notifyWindow) {
  if (ret && retLen > 0) ret[0] = '\0';
  if (!command) return MCIERR_UNRECOGNIZED_COMMAND;
  PumpTimed();
  return Run(command, notifyWindow);
}
