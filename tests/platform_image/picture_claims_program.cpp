// A program that takes the pictures named by its arguments as the title takes its own: all decoded ahead by
// the loading service, then each loaded as a texture on the null device. It prints how many loaded and by
// how much its peak resident size grew; each refusal is the failure log's own line. The tests run it as a
// program of its own, so that the peak is these pictures' alone and no process with threads is forked.
#include <sys/resource.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/gfx/texture_file.h"

int main(int argc, char** argv) {
  const std::vector<std::string> files(argv + 1, argv + argc);
  Device* device = CreateNullDevice();
  rusage before{}, after{};
  getrusage(RUSAGE_SELF, &before);
  for (const std::string& f : files) PrefetchImageFiles({f.c_str()});
  int loaded = 0;
  for (const std::string& f : files) {
    Texture* tex = nullptr;
    if (D3DXCreateTextureFromFileExA(device, f.c_str(), D3DX_DEFAULT, D3DX_DEFAULT, 1, 0, D3DFMT_UNKNOWN,
                                     D3DPOOL_MANAGED, D3DX_FILTER_NONE, D3DX_DEFAULT, 0, nullptr, nullptr,
                                     &tex) == S_OK)
      ++loaded;
    SafeRelease(tex);
  }
  getrusage(RUSAGE_SELF, &after);
  device->Release();
  std::printf("loaded %d of %zu, peak grew by %ld KB\n", loaded, files.size(), after.ru_maxrss - before.ru_maxrss);
  return 0;
}
