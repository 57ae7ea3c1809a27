// Internal to platform/audio: the reference-counted output the sound devices and the music share.
#pragma once
#include <cstdint>

namespace audio_output {

// Opens the output for one more user. Never fails: without any device the timer backend is used.
void Acquire();
void Release();
bool IsNull();  // only meaningful between Acquire and Release

// The mixing format of the SDL device (valid when !IsNull()).
struct DeviceFormat {
  int rate = 44100;
  uint16_t format = 0;  // SDL audio format
  int channels = 2;
};
const DeviceFormat& Format();

// Mixer channels, one per playing buffer. -1 when none can be had.
int TakeChannel();
void GiveChannel(int channel);

// Music notification pumping for the timer backend (implemented with the media commands).
void PumpMusic();

}  // namespace audio_output
