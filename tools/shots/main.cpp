// Review pictures drawn by the game's own code on the OpenGL device, offscreen:
//   every screen of one game played through the player's input (game_shots.cpp; docs/screenshots.md)
//   battle_units.png    a battle started directly, drawn from two cameras of ours: the heroes, then the slimes
//   sheet_<model>.png   every animation set of a unit model, six moments per set (one row per set)
// Run from a copy of the build's data/ (the models name their textures relative to it; the result screen
// rewrites the score file): shots <output folder>. scripts/screenshots.sh does all of it.
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "battle/battle.h"
#include "platform/audio/audio.h"
#include "platform/core/clock.h"
#include "platform/gfx/device_factory.h"
#include "skinmesh/skinmesh.h"
#include "tools/shots/game_shots.h"
#include "tools/shots/png_write.h"

namespace {

constexpr int kW = 800, kH = 600;
// A sheet cell is the middle 600 x 600 of the back buffer reduced 5:1, so every cell pixel is averaged
// from 25; the sides hold nothing but floor and background.
constexpr int kShrink = 5;
constexpr int kCellW = 120, kCellH = kH / kShrink;
constexpr int kCropX = (kW - kCellW * kShrink) / 2;
constexpr int kColumns = 6;
constexpr int kLabelW = 24;
// Each model is a few painted colour strips over two greys: fewer colours keep the sheets small.
constexpr size_t kSheetColors = 64;
// Mid grey: shadow and lit ends of every unit colour strip stand out against it.
constexpr D3DCOLOR kClear = 0xFF808080;
constexpr D3DCOLOR kFloor = 0xFF6A6A6A;
constexpr uint32_t kLabelBack = 0xFF303030, kLabelInk = 0xFFFFFFFF, kGrid = 0xFF404040;

const char* const kModels[] = {"hero_sword",  "hero_archer", "hero_healer",  "hero_mage", "slime_green",
                               "slime_pink",  "slime_blue",  "slime_yellow", "slime_red"};

// Digits 3 x 5, one row of bits per byte (bit 2 = left column); drawn at 3 x scale.
const uint8_t kDigits[10][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
};

void DrawNumber(std::vector<uint32_t>* img, int imgW, int x0, int y0, int n) {
  const std::string s = std::to_string(n);
  constexpr int kScale = 3;
  for (char ch : s) {
    const uint8_t* g = kDigits[ch - '0'];
    for (int r = 0; r < 5; ++r)
      for (int c = 0; c < 3; ++c)
        if (g[r] & (4 >> c))
          for (int dy = 0; dy < kScale; ++dy)
            for (int dx = 0; dx < kScale; ++dx)
              (*img)[static_cast<size_t>(y0 + r * kScale + dy) * imgW + x0 + c * kScale + dx] = kLabelInk;
    x0 += 4 * kScale;
  }
}

// Averages each kShrink x kShrink block of the back buffer into one cell pixel of the sheet.
void PutCell(std::vector<uint32_t>* sheet, int sheetW, int x0, int y0, const std::vector<uint32_t>& full) {
  for (int y = 0; y < kCellH; ++y)
    for (int x = 0; x < kCellW; ++x) {
      uint32_t r = 0, g = 0, b = 0;
      for (int dy = 0; dy < kShrink; ++dy)
        for (int dx = 0; dx < kShrink; ++dx) {
          const uint32_t c = full[static_cast<size_t>(y * kShrink + dy) * kW + kCropX + x * kShrink + dx];
          r += (c >> 16) & 0xFF;
          g += (c >> 8) & 0xFF;
          b += c & 0xFF;
        }
      constexpr uint32_t n = kShrink * kShrink;
      (*sheet)[static_cast<size_t>(y0 + y) * sheetW + x0 + x] =
          0xFF000000u | ((r + n / 2) / n) << 16 | ((g + n / 2) / n) << 8 | ((b + n / 2) / n);
    }
}

struct FloorVertex {
  float x, y, z;
  D3DCOLOR color;
};

// Draws one pose of the model and returns the back buffer. The camera looks at the model's front from a
// little above; the model is turned 30 degrees so that motions along its facing show as well.
std::vector<uint32_t> DrawPose(SkinMesh* mesh, const char* model, float frameHeight, float lookY) {
  lpD3DDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClear, 1.0f, 0);
  lpD3DDevice->BeginScene();

  constexpr float kFov = 30.0f * kDegToRad;
  const float dist = frameHeight * 0.5f / (fsin(kFov * 0.5f) / fcos(kFov * 0.5f));
  const D3DXVECTOR3 at(0.0f, lookY, 0.0f);
  const D3DXVECTOR3 eye(0.0f, lookY + dist * 0.18f, dist);
  const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
  D3DXMATRIX view, proj, world;
  D3DXMatrixLookAtLH(&view, &eye, &at, &up);
  D3DXMatrixPerspectiveFovLH(&proj, kFov, 1.3333334f, 0.5f, 1000.0f);
  lpD3DDevice->SetTransform(D3DTS_VIEW, &view);
  lpD3DDevice->SetTransform(D3DTS_PROJECTION, &proj);

  // The ground plane, a shade darker than the background, so that jumps and falls read against it.
  D3DXMatrixIdentity(&world);
  lpD3DDevice->SetTransform(D3DTS_WORLD, &world);
  lpD3DDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
  lpD3DDevice->SetTexture(0, nullptr);
  lpD3DDevice->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
  const float e = frameHeight * 4.0f;
  const FloorVertex floor[6] = {{-e, 0, -e, kFloor}, {-e, 0, e, kFloor}, {e, 0, e, kFloor},
                                {-e, 0, -e, kFloor}, {e, 0, e, kFloor},  {e, 0, -e, kFloor}};
  lpD3DDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  lpD3DDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, floor, sizeof(FloorVertex));
  lpD3DDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);

  // Units are drawn unlit, as in the battle.
  D3DXMatrixRotationY(&world, -30.0f * kDegToRad);
  mesh->DrawSkinMesh(world, model);

  std::vector<uint32_t> pixels;
  lpD3DDevice->ReadBackBuffer(&pixels);
  lpD3DDevice->EndScene();
  lpD3DDevice->Present(nullptr, nullptr, nullptr, nullptr);
  return pixels;
}

bool ModelSheet(const std::string& outDir, const char* model) {
  SkinMesh mesh;
  const std::string file = std::string("XFILE/") + model + ".x";
  if (FAILED(mesh.LoadSkinMesh(file.c_str())) || !mesh.pFrameRoot || !mesh.pAnimeController) {
    std::fprintf(stderr, "shots: cannot load %s\n", file.c_str());
    return false;
  }
  const int sets = static_cast<int>(mesh.pAnimeController->GetMaxNumAnimationSets());
  // Framed on the loaded pose's bounding sphere, with room above for the jumps (a slime's somersault
  // rises higher for its size than a hero's jump strike).
  const bool slime = std::string(model).rfind("slime", 0) == 0;
  const float frameHeight = mesh.SphereRadius * (slime ? 3.6f : 2.6f);
  const float lookY = frameHeight * 0.4f;

  const int sheetW = kLabelW + kColumns * kCellW;
  const int sheetH = sets * kCellH;
  std::vector<uint32_t> sheet(static_cast<size_t>(sheetW) * sheetH, kGrid);
  for (int s = 0; s < sets; ++s) {
    for (int y = s * kCellH; y < (s + 1) * kCellH; ++y)
      for (int x = 0; x < kLabelW - 1; ++x) sheet[static_cast<size_t>(y) * sheetW + x] = kLabelBack;
    DrawNumber(&sheet, sheetW, s < 10 ? 7 : 1, s * kCellH + kCellH / 2 - 7, s);
    for (int c = 0; c < kColumns; ++c) {
      // Moments at the middles of six equal slices of the period: 8 %, 25 %, 42 %, 58 %, 75 %, 92 %.
      mesh.SelectAnimetion(static_cast<DWORD>(s), PLAY_LOOP);
      const double t = mesh.AnimePeriod * (c + 0.5) / kColumns;
      bool ended = false;
      int frameNo = 0;
      mesh.UpdateAnimetion(t, &ended, &frameNo);
      const std::vector<uint32_t> full = DrawPose(&mesh, model, frameHeight, lookY);
      if (full.size() != static_cast<size_t>(kW) * kH) return false;
      PutCell(&sheet, sheetW, kLabelW + c * kCellW, s * kCellH, full);
      // A one-pixel seam between cells.
      for (int y = s * kCellH; y < (s + 1) * kCellH; ++y)
        sheet[static_cast<size_t>(y) * sheetW + kLabelW + c * kCellW] = kGrid;
    }
    for (int x = 0; x < sheetW; ++x) sheet[static_cast<size_t>(s * kCellH) * sheetW + x] = kGrid;
  }
  const std::string out = outDir + "/sheet_" + model + ".png";
  if (!WritePng(out, sheet, sheetW, sheetH, kSheetColors)) {
    std::fprintf(stderr, "shots: cannot write %s\n", out.c_str());
    return false;
  }
  std::printf("%s: %d sets\n", out.c_str(), sets);
  return true;
}

// The battle's own field drawing (no overlay, help or cut-in) from a camera of ours; the middle 800 x 300
// band of the picture goes to rows [y0, y0 + 300) of the 800 x 600 *out.
bool FieldBand(Battle* b, const D3DXVECTOR3& eye, const D3DXVECTOR3& look, std::vector<uint32_t>* out, int y0) {
  const int phase = b->Phase;
  const bool help = b->HelpFlg;
  const int cutIn = b->CutInNo;
  b->Phase = PHASE_ENEMY;
  b->HelpFlg = false;
  b->CutInNo = CUTIN_NONE;
  const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
  D3DXVECTOR3 at = look;
  D3DXMATRIX view, proj;
  D3DXMatrixLookAtLH(&view, &eye, &at, &up);
  D3DXMatrixPerspectiveFovLH(&proj, 40.0f * kDegToRad, 1.3333334f, 1.0f, 1000.0f);
  lpD3DDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FF, 1.0f, 0);
  lpD3DDevice->BeginScene();
  lpD3DDevice->SetTransform(D3DTS_VIEW, &view);
  lpD3DDevice->SetTransform(D3DTS_PROJECTION, &proj);
  b->GameRenderProc(&view, &proj, &at);
  std::vector<uint32_t> pixels;
  const bool ok = lpD3DDevice->ReadBackBuffer(&pixels) && pixels.size() == static_cast<size_t>(kW) * kH;
  lpD3DDevice->EndScene();
  lpD3DDevice->Present(nullptr, nullptr, nullptr, nullptr);
  b->Phase = phase;
  b->HelpFlg = help;
  b->CutInNo = cutIn;
  if (!ok) return false;
  std::copy(pixels.begin() + static_cast<size_t>(kH / 4) * kW, pixels.begin() + static_cast<size_t>(kH * 3 / 4) * kW,
            out->begin() + static_cast<size_t>(y0) * kW);
  return true;
}

// Close views of both sides as they stand at the start: the heroes from in front (top half) and the
// slimes from in front (bottom half). Positions are the battle's own.
bool UnitsShot(Battle* b, const std::string& outDir) {
  D3DXVECTOR3 heroes(0, 0, 0), slimes(0, 0, 0);
  int nh = 0, ns = 0;
  for (int i = 0; i < b->CharNum; ++i) {
    // Heroes come first in the unit list, enemies after them; four heroes take part here.
    if (i < 4) {
      heroes += b->lpCharData[i].Pos;
      ++nh;
    } else {
      slimes += b->lpCharData[i].Pos;
      ++ns;
    }
  }
  if (nh == 0 || ns == 0) return false;
  heroes *= 1.0f / static_cast<float>(nh);
  slimes *= 1.0f / static_cast<float>(ns);
  // Each side looks toward the other, so the camera stands on the line between them.
  D3DXVECTOR3 toSlimes = slimes - heroes;
  toSlimes.y = 0.0f;
  D3DXVec3Normalize(&toSlimes, &toSlimes);
  std::vector<uint32_t> picture(static_cast<size_t>(kW) * kH, 0);
  const D3DXVECTOR3 lift(0.0f, 2.0f, 0.0f);
  bool ok = FieldBand(b, heroes + toSlimes * 40.0f + D3DXVECTOR3(0.0f, 10.0f, 0.0f), heroes + lift, &picture, 0);
  ok = FieldBand(b, slimes - toSlimes * 75.0f + D3DXVECTOR3(0.0f, 38.0f, 0.0f), slimes + lift, &picture, kH / 2) && ok;
  const std::string out = outDir + "/battle_units.png";
  if (!ok || !WritePng(out, picture, kW, kH)) {
    std::fprintf(stderr, "shots: cannot write %s\n", out.c_str());
    return false;
  }
  std::printf("%s\n", out.c_str());
  return true;
}

// A normal battle with every hero, started directly and run through 60 of its own frames (the opening),
// for the close views of both sides as they stand.
bool UnitsOfABattle(const std::string& outDir) {
  const BYTE all[4] = {1, 1, 1, 1};
  App.lpScene = StartBattleDirectly(&App, all, 0, MODE_NORMAL);
  for (int frame = 0; frame < 60 && App.lpScene && !App.EndFlag; ++frame) App.Run();
  if (!App.lpScene || App.EndFlag) {
    std::fprintf(stderr, "shots: the battle ended before its 60th frame\n");
    return false;
  }
  auto* battle = static_cast<Battle*>(App.lpScene);
  const bool units = UnitsShot(battle, outDir);
  battle->GameEnd();
  delete App.lpScene;
  App.lpScene = nullptr;
  return units;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage (from the build's data/): shots <output folder>\n");
    return 2;
  }
  const std::string outDir = argv[1];
  mkdir(outDir.c_str(), 0755);

  // Repeatable runs: the virtual clock, no sound device, unpaced frames.
  ClockUseVirtual(true, 0);
  AudioSetBackend(AudioBackend::Null);
  HostConfig config;
  config.headless = true;
  config.paced = false;
  if (!HostInit(config)) return 1;
  App = CApp();
  App.hWnd = CreateGameWindow("shots", kW, kH, WndFunc);
  if (!App.hWnd) return 1;
  D3DPRESENT_PARAMETERS params;
  params.BackBufferWidth = kW;
  params.BackBufferHeight = kH;
  params.EnableAutoDepthStencil = TRUE;
  params.AutoDepthStencilFormat = D3DFMT_D16;
  if (CreateDeviceForWindow(App.hWnd, &params, &lpD3DDevice) != S_OK || lpD3DDevice->IsNull()) {
    std::fprintf(stderr, "shots: no OpenGL device (SDL_VIDEODRIVER=offscreen gives one without a display)\n");
    return 1;
  }
  lpD3DDevice->SetPacing(false);
  SetStartupDeviceState(lpD3DDevice);

  bool ok = GameShots(outDir);
  // Each scene leaves its own device states behind; the others start from the program's start-up state.
  SetStartupDeviceState(lpD3DDevice);
  ok = UnitsOfABattle(outDir) && ok;
  SetStartupDeviceState(lpD3DDevice);
  for (const char* model : kModels) ok = ModelSheet(outDir, model) && ok;

  SafeRelease(lpD3DDevice);
  DestroyGameWindow(App.hWnd);
  App = CApp();
  HostShutdown();
  return ok ? 0 : 1;
}
