// Cost of the OpenGL device on the battle's heaviest drawing: the ground's 400 textured fans, and a
// skinned model blended on the CPU; and of the state it sends per draw, diffed against the draw before or
// all of it. Run headless: SDL_VIDEODRIVER=offscreen.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/gfx/device_factory.h"
#include "platform/gfx/gl_device.h"
#include "platform/win/window.h"

namespace {

// Field order must match XYZ | DIFFUSE | TEX1, the format the ground and particle draws set;
// sizeof(Vertex) is their stride.
struct Vertex {
  float x, y, z;
  D3DCOLOR color;
  float u, v;
};

// Field order must match XYZB2 | NORMAL | TEX1: position, two blend weights, normal, texture
// coordinate.
struct BlendVertex {
  float x, y, z;
  float w[2];
  float nx, ny, nz;
  float u, v;
};

// Opens a headless, unpaced 800x600 window and its device once, on the first call; every benchmark
// shares it, so state one leaves set reaches the next, and each benchmark skips if it is null.
Device* TheDevice() {
  static Device* device = [] {
    HostConfig config;
    config.headless = true;
    config.paced = false;
    HostInit(config);
    HWND hwnd = CreateGameWindow("bench", 800, 600, nullptr);
    Device* d = nullptr;
    CreateDeviceForWindow(hwnd, nullptr, &d);
    return d;
  }();
  return device;
}

// Eye 30 up and 40 back looking at the origin, 45-degree view at the window's 800/600 aspect;
// lighting off, source-alpha blending with texture alpha times vertex alpha. Each benchmark calls
// this first because the device is shared.
void SetCamera(Device* d) {
  Matrix view, proj;
  Vec3 eye(0, 30, -40), at(0, 0, 0), up(0, 1, 0);
  D3DXMatrixLookAtLH(&view, &eye, &at, &up);
  D3DXMatrixPerspectiveFovLH(&proj, D3DX_PI / 4, 800.0f / 600.0f, 1.0f, 1000.0f);
  d->SetTransform(D3DTS_VIEW, &view);
  d->SetTransform(D3DTS_PROJECTION, &proj);
  d->SetRenderState(D3DRS_LIGHTING, FALSE);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
}

void BM_GroundFrame(benchmark::State& state) {
  Device* d = TheDevice();
  if (!d) {
    state.SkipWithError("no OpenGL device");
    return;
  }
  SetCamera(d);
  Texture* tex = nullptr;
  d->CreateTexture(64, 64, 1, true, &tex);
  // Texel values vary with the index; the top byte forced to 0xFF makes each one opaque, and
  // MarkDirty follows the writes through Texels().
  for (UINT i = 0; i < 64 * 64; ++i) tex->Texels()[i] = 0xFF000000u | (i * 2654435761u >> 8);
  tex->MarkDirty();
  // Argument 0 draws untextured, 1 and 2 textured.
  const bool textured = state.range(0) != 0;
  const float cell = state.range(0) == 2 ? 0.01f : 2.0f;  // 2: the same draws covering almost no pixels
  d->SetTexture(0, textured ? tex : nullptr);
  d->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
  for (auto _ : state) {
    d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FF, 1.0f, 0);
    d->BeginScene();
    for (int gz = 0; gz < 20; ++gz) {
      for (int gx = 0; gx < 20; ++gx) {
        // gx - 10 runs -10..9, so cell 2 spans -20..20 and cell 0.01 spans only -0.1..0.1 around
        // the origin.
        float x = static_cast<float>(gx - 10) * cell, z = static_cast<float>(gz - 10) * cell;
        Vertex v[4] = {{x, 0, z, 0xFFFFFFFF, 0, 1},
                       {x, 0, z + cell, 0xFFFFFFFF, 0, 0},
                       {x + cell, 0, z + cell, 0xFFFFFFFF, 1, 0},
                       {x + cell, 0, z, 0xFFFFFFFF, 1, 1}};
        // A four-corner fan, two triangles, sent from memory; the corners' u and v map the whole
        // texture once onto each cell.
        d->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof(Vertex));
      }
    }
    d->EndScene();
    d->Present(nullptr, nullptr, nullptr, nullptr);
  }
  // Unbound before Release, as the device outlives this benchmark.
  d->SetTexture(0, nullptr);
  tex->Release();
  // One item per fan, 400 per frame.
  state.SetItemsProcessed(state.iterations() * 400);
}
BENCHMARK(BM_GroundFrame)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// Lit models: every draw sets its own material, as the battle does for rings and signs.
void BM_LitDraws(benchmark::State& state) {
  Device* d = TheDevice();
  if (!d) {
    state.SkipWithError("no OpenGL device");
    return;
  }
  SetCamera(d);
  // Lighting back on after SetCamera turned it off; only the light's diffuse colour and direction
  // are set.
  d->SetRenderState(D3DRS_LIGHTING, TRUE);
  D3DLIGHT9 light;
  light.Diffuse = ColorF(1, 1, 1, 0);
  light.Direction = Vec3(1, -1, 0);
  d->SetLight(0, &light);
  d->LightEnable(0, TRUE);
  d->SetTexture(0, nullptr);
  struct LitVertex {
    float x, y, z, nx, ny, nz;
  };
  d->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL);
  for (auto _ : state) {
    d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FF, 1.0f, 0);
    d->BeginScene();
    for (int i = 0; i < 400; ++i) {
      D3DMATERIAL9 m;
      // Red follows i % 7, so each draw's material differs from the one before.
      m.Diffuse = ColorF(static_cast<float>(i % 7) / 7, 0.5f, 0.5f, 1);
      d->SetMaterial(&m);
      float x = static_cast<float>(i % 20 - 10) * 0.01f, z = static_cast<float>(i / 20 - 10) * 0.01f;
      LitVertex v[4] = {{x, 0, z, 0, 1, 0}, {x, 0, z + 0.01f, 0, 1, 0}, {x + 0.01f, 0, z + 0.01f, 0, 1, 0},
                        {x + 0.01f, 0, z, 0, 1, 0}};
      d->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof(LitVertex));
    }
    d->EndScene();
    d->Present(nullptr, nullptr, nullptr, nullptr);
  }
  // Off again for the benchmarks that follow.
  d->SetRenderState(D3DRS_LIGHTING, FALSE);
  state.SetItemsProcessed(state.iterations() * 400);
}
BENCHMARK(BM_LitDraws)->Unit(benchmark::kMillisecond);

// Particles as the effects draw them: each its own world matrix, one texture, a few pixels each. Argument 1
// sends the whole state block before every draw instead of what changed since the draw before.
void BM_ParticleDraws(benchmark::State& state) {
  Device* d = TheDevice();
  // IsNull as well, since SetSendEverything needs the cast to GLDevice.
  if (!d || d->IsNull()) {
    state.SkipWithError("no OpenGL device");
    return;
  }
  SetCamera(d);
  Texture* tex = nullptr;
  d->CreateTexture(16, 16, 1, true, &tex);
  // Texels with i % 3 nonzero get alpha 0x80, every third one 0xFF.
  for (UINT i = 0; i < 16 * 16; ++i) tex->Texels()[i] = (i % 3 ? 0x80FFFFFFu : 0xFFFF8040u);
  tex->MarkDirty();
  d->SetTexture(0, tex);
  d->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
  static_cast<GLDevice*>(d)->SetSendEverything(state.range(0) != 0);
  const Vertex v[4] = {{-0.05f, -0.05f, 0, 0xC0FFFFFF, 0, 1},
                       {-0.05f, 0.05f, 0, 0xC0FFFFFF, 0, 0},
                       {0.05f, 0.05f, 0, 0xC0FFFFFF, 1, 0},
                       {0.05f, -0.05f, 0, 0xC0FFFFFF, 1, 1}};
  for (auto _ : state) {
    d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FF, 1.0f, 0);
    d->BeginScene();
    for (int i = 0; i < 400; ++i) {
      Matrix world;
      // x from -10 to 9, y from 0 to 9.5 in steps of 0.5: i = 45 sits at (-5, 1, 0).
      D3DXMatrixTranslation(&world, static_cast<float>(i % 20 - 10), static_cast<float>(i / 20) * 0.5f, 0);
      d->SetTransform(D3DTS_WORLD, &world);
      d->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof(Vertex));
    }
    d->EndScene();
    d->Present(nullptr, nullptr, nullptr, nullptr);
  }
  // Diffing, the identity world matrix and no texture again, so later benchmarks start from what
  // they set themselves.
  static_cast<GLDevice*>(d)->SetSendEverything(false);
  Matrix identity = Matrix::Identity();
  d->SetTransform(D3DTS_WORLD, &identity);
  d->SetTexture(0, nullptr);
  tex->Release();
  state.SetItemsProcessed(state.iterations() * 400);
}
BENCHMARK(BM_ParticleDraws)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_BlendedMesh(benchmark::State& state) {
  Device* d = TheDevice();
  if (!d) {
    state.SkipWithError("no OpenGL device");
    return;
  }
  SetCamera(d);
  // n - 2 triangles, each of three consecutive vertices; 16-bit indices hold for n up to 65536, so
  // both arguments fit.
  const int n = static_cast<int>(state.range(0));
  std::vector<BlendVertex> verts(static_cast<size_t>(n));
  std::vector<uint16_t> idx;
  for (int i = 0; i < n; ++i) {
    float f = static_cast<float>(i) / static_cast<float>(n);
    // Weights f and 1 - f; with n = 500, vertex 250 has f = 0.5 and x = 0.
    verts[static_cast<size_t>(i)] = {f * 10 - 5, static_cast<float>(i % 7), static_cast<float>(i % 5), {f, 1 - f}, 0, 1, 0, f, f};
  }
  for (int i = 0; i + 2 < n; ++i) {
    idx.push_back(static_cast<uint16_t>(i));
    idx.push_back(static_cast<uint16_t>(i + 1));
    idx.push_back(static_cast<uint16_t>(i + 2));
  }
  Matrix a, b;
  D3DXMatrixTranslation(&a, -1, 0, 0);
  D3DXMatrixRotationY(&b, 0.5f);
  // Direct3D 9's VERTEXBLEND 2 uses three world matrices, the last weighted by one minus the two
  // given weights, which f and 1 - f leave at about 0; matrix 2 repeats matrix 0.
  d->SetTransform(D3DTS_WORLDMATRIX(0), &a);
  d->SetTransform(D3DTS_WORLDMATRIX(1), &b);
  d->SetTransform(D3DTS_WORLDMATRIX(2), &a);
  d->SetRenderState(D3DRS_VERTEXBLEND, 2);
  d->SetFVF(D3DFVF_XYZB2 | D3DFVF_NORMAL | D3DFVF_TEX1);
  // One scene around every iteration and no Clear or Present: only the indexed draw, with its
  // blending, is timed.
  d->BeginScene();
  for (auto _ : state) {
    d->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, static_cast<UINT>(n), static_cast<UINT>(idx.size() / 3),
                              idx.data(), D3DFMT_INDEX16, verts.data(), sizeof(BlendVertex));
  }
  d->EndScene();
  // Items are vertices, so the two sizes compare per vertex.
  d->SetRenderState(D3DRS_VERTEXBLEND, 0);
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_BlendedMesh)->Arg(500)->Arg(5000);

}  // namespace
