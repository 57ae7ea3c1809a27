// Content generator: writes every model, picture, sound and tune the game opens into the data folder.
// Usage: gen <data folder> <font file> [--report]
// The output depends only on this program, the font, and DATA/mdata.data (which the ground picture follows).
#include <cstdio>
#include <exception>
#include <thread>

#include "tools/gen/audio.h"
#include "tools/gen/canvas.h"
#include "tools/gen/pictures.h"
#include "tools/gen/screens.h"
#include "tools/gen/statics.h"
#include "tools/gen/units.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <data folder> <font file> [--report]\n", argv[0]);
    return 2;
  }
  const bool report = argc > 3 && std::string(argv[3]) == "--report";
  gen::Out out;
  out.root = argv[1];
  try {
    gen::openFont(argv[2]);
    // The music is the slowest part (synthesis and encoding); it runs beside the rest.
    std::exception_ptr musicError;
    std::thread music([&] {
      try {
        gen::writeMusic(out);
      } catch (...) {
        musicError = std::current_exception();
      }
    });
    std::vector<gen::BuiltUnit> built;
    auto units = gen::writeUnits(out, &built);
    gen::writeStatics(out);
    gen::writeFieldPictures(out);
    gen::writeEffectAtlas(out);
    gen::writeSounds(out);
    gen::writeScreens(out, built);
    music.join();
    if (musicError) std::rethrow_exception(musicError);
    if (report)
      for (auto& u : units) {
        std::printf("%s: MaxBones %d, A = %s at %d (%.2f, %.2f, %.2f), B = %s at %d (%.2f, %.2f, %.2f)\n",
                    u.file.c_str(), u.maxBones, u.trackA.c_str(), u.posA, u.bindA.x, u.bindA.y, u.bindA.z,
                    u.trackB.c_str(), u.posB, u.bindB.x, u.bindB.y, u.bindB.z);
        for (size_t i = 0; i < u.setNames.size(); ++i)
          std::printf("  set %zu %s %d ticks\n", i, u.setNames[i].c_str(), u.setTicks[i]);
      }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "gen: %s\n", e.what());
    return 1;
  }
  return 0;
}
