// A program that ends while the loading service is at work: it loads one model (so that parses are kept),
// prefetches two large models and two large pictures from the current folder, and returns from main at once,
// with no host and no explicit stop. Run by test_loading under the sanitizers: the exit must join the
// workers before anything they use is freed, report no leak and not hang.
#include <cstdio>

#include "platform/core/loading.h"
#include "platform/gfx/texture_file.h"
#include "platform/mesh/mesh.h"
#include "tests/loading/large_files.h"

int main() {
  if (!WriteLargeModel("small.x", 2) || !WriteLargeModel("large1.x", 60000) || !WriteLargeModel("large2.x", 60000) ||
      !WriteLargePicture("large1.bmp", 2400, 2400) || !WriteLargePicture("large2.bmp", 2400, 2400)) {
    std::fprintf(stderr, "cannot write the files\n");
    return 2;
  }
  Device* device = CreateNullDevice();
  Mesh* mesh = nullptr;
  const bool loaded = SUCCEEDED(D3DXLoadMeshFromXA("small.x", 0, device, nullptr, nullptr, nullptr, nullptr, &mesh));
  SafeRelease(mesh);
  device->Release();
  if (!loaded) return 3;
  PrefetchModelFiles({"large1.x", "large2.x"});
  PrefetchImageFiles({"large1.bmp", "large2.bmp"});
  std::printf("pending at exit: %d\n", PendingLoadCount());
  return 0;
}
