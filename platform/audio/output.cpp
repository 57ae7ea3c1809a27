#include "platform/audio/output.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/clock.h"
#include "platform/core/log.h"

namespace {

AudioBackend g_wanted = AudioBackend::Auto;
int g_users = 0;
bool g_null = false;
bool g_warned = false;
audio_output::DeviceFormat g_format;
std::vector<bool> g_channelBusy;

constexpr int kFirstChannels = 64;

void WarnOnce(const std::string& what) {
  if (g_warned) return;
  g_warned = true;
  LogFailure("sound output", "", what);
}

bool OpenMixer() { return Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) == 0; }

// On a machine without a sound card the sound library (ALSA, under SDL) writes a screen of its own lines
// to stderr before the open fails, and the game's one line says the same. While the device opens, stderr
// goes to a scratch file; afterwards its lines are written back, except the library's when the game says
// in its own line why there is no sound. Anything else written meanwhile comes back too.
class StderrHeld {
 public:
  StderrHeld() {
    std::fflush(stderr);
    scratch_ = std::tmpfile();
    saved_ = scratch_ ? dup(STDERR_FILENO) : -1;
    if (saved_ >= 0 && dup2(fileno(scratch_), STDERR_FILENO) < 0) {
      close(saved_);
      saved_ = -1;
    }
  }
  StderrHeld(const StderrHeld&) = delete;
  StderrHeld& operator=(const StderrHeld&) = delete;
  ~StderrHeld() { GiveBack(true); }

  void GiveBack(bool withLibraryLines) {
    if (saved_ >= 0) {
      std::fflush(stderr);
      dup2(saved_, STDERR_FILENO);
      close(saved_);
      saved_ = -1;
      std::rewind(scratch_);
      char line[1024];
      while (std::fgets(line, sizeof line, scratch_)) {
        if (withLibraryLines || std::string(line).rfind("ALSA lib ", 0) != 0) std::fputs(line, stderr);
      }
      std::fflush(stderr);
    }
    if (scratch_) std::fclose(scratch_);
    scratch_ = nullptr;
  }

 private:
  std::FILE* scratch_ = nullptr;
  int saved_ = -1;
};

// The system's device first, then SDL's silent dummy device (it still mixes, so playing states stay
// real), then nothing. `note` gets the line to say when the system's device is not the one playing.
bool OpenDevice(std::string& note) {
  std::string reason;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
    if (OpenMixer()) return true;
    reason = SDL_GetError();
    SDL_AudioQuit();
    if (SDL_AudioInit("dummy") == 0 && OpenMixer()) {
      note = "no audio device (" + reason + "); playing on a silent one";
      return true;
    }
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  } else {
    reason = SDL_GetError();
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);  // above a driver named in the environment
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
      if (OpenMixer()) {
        note = "no audio device (" + reason + "); playing on a silent one";
        return true;
      }
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
  }
  note = "no audio output at all (" + reason + "); sounds and music are only timed";
  return false;
}

}  // namespace

void AudioSetBackend(AudioBackend backend) { g_wanted = backend; }

AudioBackend AudioActiveBackend() {
  if (g_users == 0) return AudioBackend::Auto;
  return g_null ? AudioBackend::Null : AudioBackend::Device;
}

void AudioPump() { audio_output::PumpMusic(); }

namespace audio_output {

void Acquire() {
  if (g_users++ > 0) return;
  bool wantNull = g_wanted == AudioBackend::Null || (g_wanted == AudioBackend::Auto && ClockIsVirtual());
  g_null = true;
  if (!wantNull) {
    std::string note;
    bool opened;
    {
      StderrHeld held;
      opened = OpenDevice(note);
      held.GiveBack(note.empty());
    }
    if (!note.empty()) WarnOnce(note);
    if (opened) {
      g_null = false;
      int freq = 0, channels = 0;
      Uint16 format = 0;
      Mix_QuerySpec(&freq, &format, &channels);
      g_format = DeviceFormat{freq, format, channels};
      Mix_AllocateChannels(kFirstChannels);
      g_channelBusy.assign(kFirstChannels, false);
    }
  }
}

void Release() {
  if (g_users == 0 || --g_users > 0) return;
  if (!g_null) {
    Mix_HaltChannel(-1);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  g_channelBusy.clear();
  g_null = false;
}

bool IsNull() { return g_null; }

const DeviceFormat& Format() { return g_format; }

int TakeChannel() {
  if (g_null) return -1;
  for (size_t i = 0; i < g_channelBusy.size(); ++i) {
    if (!g_channelBusy[i]) {
      g_channelBusy[i] = true;
      return static_cast<int>(i);
    }
  }
  int grown = static_cast<int>(g_channelBusy.size()) * 2;
  if (Mix_AllocateChannels(grown) != grown) return -1;
  int channel = static_cast<int>(g_channelBusy.size());
  g_channelBusy.resize(static_cast<size_t>(grown), false);
  g_channelBusy[static_cast<size_t>(channel)] = true;
  return channel;
}

void GiveChannel(int channel) {
  if (channel < 0 || static_cast<size_t>(channel) >= g_channelBusy.size()) return;
  Mix_HaltChannel(channel);
  g_channelBusy[static_cast<size_t>(channel)] = false;
}

}  // namespace audio_output
