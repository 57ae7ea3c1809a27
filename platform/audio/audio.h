// The audio output shared by sound-effect devices and music: opened by the first user, closed by the last.
//
// Two ways to make sound: the SDL mixer (the system's audio device, or SDL's silent "dummy" device when
// there is none), and a silent timer that treats every sound as playing for its length on the game clock
// (timeGetTime), so that games and tests behave alike with no sound hardware. With the virtual clock the
// timer is used, so that runs repeat exactly.
#pragma once

enum class AudioBackend {
  Auto,    // the SDL mixer on real time, the timer on the virtual clock
  Device,  // the SDL mixer (falling back to the timer when even the dummy device cannot open)
  Null,    // the timer
};

// Chooses the backend for the next time the output opens (when nothing uses it).
void AudioSetBackend(AudioBackend backend);
// What the open output is using: Device or Null; Auto while nothing has it open.
AudioBackend AudioActiveBackend();

// Delivers music notifications that are due on the game clock (the timer backend's music ends).
// Call it once per pass of the message loop, before looking at the queue. Harmless at any time.
void AudioPump();
