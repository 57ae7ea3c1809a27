// The fuzzed readers of outside files. Each body takes one file's bytes and hands them to a reader the way
// the game does; it returns normally whatever the bytes are, and aborts when a reader breaks a promise.
// The libFuzzer programs (fuzz_<name>) and the replay of kept inputs (tests/fuzz_replay) call the same
// bodies.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

using FuzzBody = int (*)(const uint8_t* data, size_t size);

struct FuzzTarget {
  const char* name;  // fuzz_<name>; kept inputs in tests/fixtures/fuzz/<name>/
  FuzzBody body;
};

int FuzzImage(const uint8_t* data, size_t size);      // BMP, PNG, JPEG: decoding and both texture calls
int FuzzXFile(const uint8_t* data, size_t size);      // .x: static and hierarchy loading, skin, controller
int FuzzSkinMesh(const uint8_t* data, size_t size);   // a unit model: load, play and draw on the null device
int FuzzWav(const uint8_t* data, size_t size);        // RIFF/WAV reader and the sound player
int FuzzMusic(const uint8_t* data, size_t size);      // the music length scan
int FuzzCharData(const uint8_t* data, size_t size);   // unit records
int FuzzMapData(const uint8_t* data, size_t size);    // the map
int FuzzSkillList(const uint8_t* data, size_t size);  // the skill tables
int FuzzAtkData(const uint8_t* data, size_t size);    // the attack areas
int FuzzEffect(const uint8_t* data, size_t size);     // the effect cues
int FuzzResult(const uint8_t* data, size_t size);     // the result references
int FuzzScore(const uint8_t* data, size_t size);      // the score table

inline constexpr FuzzTarget kFuzzTargets[] = {
    {"image", FuzzImage},         {"xfile", FuzzXFile},   {"skinmesh", FuzzSkinMesh},
    {"wav", FuzzWav},             {"music", FuzzMusic},   {"chardata", FuzzCharData},
    {"mapdata", FuzzMapData},     {"skilllist", FuzzSkillList}, {"atkdata", FuzzAtkData},
    {"effect", FuzzEffect},       {"result", FuzzResult}, {"score", FuzzScore},
};

// Writes the bytes to a file of this process's own under the temporary folder and returns its path, for
// readers that take a path as the game gives them one.
std::string FuzzScratchFile(const char* name, const uint8_t* data, size_t size);

// Stops the program with a message: a reader broke its promise on these bytes.
[[noreturn]] void FuzzFault(const char* what);
