#include "platform/gfx/gl_device.h"

#include <SDL.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/core/log.h"
#include "platform/win/window.h"

// Entry points beyond OpenGL 1.1, looked up at run time (core names first, then the EXT ones).
struct GLFunctions {
  PFNGLGENFRAMEBUFFERSPROC GenFramebuffers = nullptr;
  PFNGLDELETEFRAMEBUFFERSPROC DeleteFramebuffers = nullptr;
  PFNGLBINDFRAMEBUFFERPROC BindFramebuffer = nullptr;
  PFNGLFRAMEBUFFERRENDERBUFFERPROC FramebufferRenderbuffer = nullptr;
  PFNGLCHECKFRAMEBUFFERSTATUSPROC CheckFramebufferStatus = nullptr;
  PFNGLGENRENDERBUFFERSPROC GenRenderbuffers = nullptr;
  PFNGLDELETERENDERBUFFERSPROC DeleteRenderbuffers = nullptr;
  PFNGLBINDRENDERBUFFERPROC BindRenderbuffer = nullptr;
  PFNGLRENDERBUFFERSTORAGEPROC RenderbufferStorage = nullptr;
  PFNGLBLITFRAMEBUFFERPROC BlitFramebuffer = nullptr;
  PFNGLGENERATEMIPMAPPROC GenerateMipmap = nullptr;
  PFNGLBLENDEQUATIONPROC BlendEquation = nullptr;
};

namespace {

constexpr int kWidth = 800, kHeight = 600;

// D3D depth runs 0..1 after projection, GL's -1..1: z' = 2z - w, applied after the game's projection.
constexpr GLfloat kDepthRemap[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2, 0, 0, 0, -1, 1};

template <class T>
bool Load(T* fn, const char* name) {
  *fn = reinterpret_cast<T>(SDL_GL_GetProcAddress(name));
  if (!*fn) *fn = reinterpret_cast<T>(SDL_GL_GetProcAddress((std::string(name) + "EXT").c_str()));
  return *fn != nullptr;
}

GLenum CompareFunc(DWORD f) {
  switch (f) {
    case D3DCMP_NEVER: return GL_NEVER;
    case D3DCMP_LESS: return GL_LESS;
    case D3DCMP_EQUAL: return GL_EQUAL;
    case D3DCMP_LESSEQUAL: return GL_LEQUAL;
    case D3DCMP_GREATER: return GL_GREATER;
    case D3DCMP_NOTEQUAL: return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL: return GL_GEQUAL;
    default: return GL_ALWAYS;
  }
}

GLenum BlendFactor(DWORD b) {
  switch (b) {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_ONE: return GL_ONE;
    case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
    default: return GL_ONE;
  }
}

GLenum BlendOp(DWORD op) {
  switch (op) {
    case D3DBLENDOP_SUBTRACT: return GL_FUNC_SUBTRACT;
    case D3DBLENDOP_REVSUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
    case D3DBLENDOP_MIN: return GL_MIN;
    case D3DBLENDOP_MAX: return GL_MAX;
    default: return GL_FUNC_ADD;
  }
}

GLenum AddressMode(DWORD a) {
  switch (a) {
    case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    default: return GL_REPEAT;
  }
}

GLenum FillMode(DWORD f) {
  switch (f) {
    case D3DFILL_POINT: return GL_POINT;
    case D3DFILL_WIREFRAME: return GL_LINE;
    default: return GL_FILL;
  }
}

void ArgbToFloats(D3DCOLOR c, GLfloat out[4]) {
  out[0] = ((c >> 16) & 0xFF) / 255.0f;
  out[1] = ((c >> 8) & 0xFF) / 255.0f;
  out[2] = (c & 0xFF) / 255.0f;
  out[3] = ((c >> 24) & 0xFF) / 255.0f;
}

// One texture-stage argument as a combiner source and operand.
void CombinerArg(DWORD arg, bool alpha, GLenum* source, GLenum* operand) {
  switch (arg & D3DTA_SELECTMASK) {
    case D3DTA_TEXTURE: *source = GL_TEXTURE; break;
    case D3DTA_TFACTOR: *source = GL_CONSTANT; break;
    default: *source = GL_PRIMARY_COLOR; break;  // diffuse, and "current" at the first stage
  }
  bool complement = (arg & D3DTA_COMPLEMENT) != 0;
  bool replicate = alpha || (arg & D3DTA_ALPHAREPLICATE) != 0;
  if (replicate) *operand = complement ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA;
  else *operand = complement ? GL_ONE_MINUS_SRC_COLOR : GL_SRC_COLOR;
}

void SetCombiner(bool alpha, DWORD op, DWORD arg1, DWORD arg2) {
  const GLenum combine = alpha ? GL_COMBINE_ALPHA : GL_COMBINE_RGB;
  const GLenum src0 = alpha ? GL_SOURCE0_ALPHA : GL_SOURCE0_RGB, src1 = alpha ? GL_SOURCE1_ALPHA : GL_SOURCE1_RGB;
  const GLenum opd0 = alpha ? GL_OPERAND0_ALPHA : GL_OPERAND0_RGB, opd1 = alpha ? GL_OPERAND1_ALPHA : GL_OPERAND1_RGB;
  const GLenum scale = alpha ? GL_ALPHA_SCALE : GL_RGB_SCALE;
  GLenum mode = GL_MODULATE;
  GLfloat factor = 1.0f;
  DWORD a = arg1, b = arg2;
  switch (op) {
    case D3DTOP_SELECTARG1: mode = GL_REPLACE; break;
    case D3DTOP_SELECTARG2: mode = GL_REPLACE; a = arg2; break;
    case D3DTOP_MODULATE: break;
    case D3DTOP_MODULATE2X: factor = 2.0f; break;
    case D3DTOP_MODULATE4X: factor = 4.0f; break;
    case D3DTOP_ADD: mode = GL_ADD; break;
    case D3DTOP_ADDSIGNED: mode = GL_ADD_SIGNED; break;
    case D3DTOP_SUBTRACT: mode = GL_SUBTRACT; break;
    default: mode = GL_REPLACE; a = D3DTA_DIFFUSE; break;  // disabled: the colour passes through
  }
  GLenum s, o;
  glTexEnvi(GL_TEXTURE_ENV, combine, static_cast<GLint>(mode));
  CombinerArg(a, alpha, &s, &o);
  glTexEnvi(GL_TEXTURE_ENV, src0, static_cast<GLint>(s));
  glTexEnvi(GL_TEXTURE_ENV, opd0, static_cast<GLint>(o));
  CombinerArg(b, alpha, &s, &o);
  glTexEnvi(GL_TEXTURE_ENV, src1, static_cast<GLint>(s));
  glTexEnvi(GL_TEXTURE_ENV, opd1, static_cast<GLint>(o));
  glTexEnvf(GL_TEXTURE_ENV, scale, factor);
}

bool IndexCount(D3DPRIMITIVETYPE type, UINT primitives, GLenum* mode, UINT* count) {
  switch (type) {
    case D3DPT_POINTLIST: *mode = GL_POINTS; *count = primitives; return true;
    case D3DPT_LINELIST: *mode = GL_LINES; *count = primitives * 2; return true;
    case D3DPT_LINESTRIP: *mode = GL_LINE_STRIP; *count = primitives + 1; return true;
    case D3DPT_TRIANGLELIST: *mode = GL_TRIANGLES; *count = primitives * 3; return true;
    case D3DPT_TRIANGLESTRIP: *mode = GL_TRIANGLE_STRIP; *count = primitives + 2; return true;
    case D3DPT_TRIANGLEFAN: *mode = GL_TRIANGLE_FAN; *count = primitives + 2; return true;
  }
  return false;
}

int BlendWeightCount(DWORD fvf) {
  switch (fvf & D3DFVF_POSITION_MASK) {
    case D3DFVF_XYZB1: return 1;
    case D3DFVF_XYZB2: return 2;
    case D3DFVF_XYZB3: return 3;
    default: return 0;
  }
}

bool AllOpaque(const uint32_t* texels, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if ((texels[i] >> 24) != 0xFF) return false;
  return true;
}

void Enable(GLenum capability, bool on) {
  if (on) glEnable(capability);
  else glDisable(capability);
}

void EnableArray(GLenum array, bool on) {
  if (on) glEnableClientState(array);
  else glDisableClientState(array);
}

// Where the parts of a vertex of a format lie, in bytes from its start.
struct VertexLayout {
  int weights;
  size_t normal, color, tex;
};

VertexLayout LayoutOf(DWORD fvf) {
  VertexLayout l;
  l.weights = BlendWeightCount(fvf);
  l.normal = 12 + 4 * static_cast<size_t>(l.weights);
  l.color = l.normal + ((fvf & D3DFVF_NORMAL) ? 12 : 0);
  l.tex = l.color + ((fvf & D3DFVF_DIFFUSE) ? 4 : 0);
  return l;
}

// Row-vector transforms of a point (affine part) and of a normal (3 x 3 part).
void TransformPoint(const float* p, const Matrix& m, float* out) {
  for (int c = 0; c < 3; ++c) out[c] = p[0] * m.m[0][c] + p[1] * m.m[1][c] + p[2] * m.m[2][c] + m.m[3][c];
}
void TransformNormal(const float* n, const Matrix& m, float* out) {
  for (int c = 0; c < 3; ++c) out[c] = n[0] * m.m[0][c] + n[1] * m.m[1][c] + n[2] * m.m[2][c];
}

}  // namespace

GLDevice* GLDevice::Create(void* sdlWindow) {
  if (!sdlWindow) {
    LogFailure("OpenGL device", "", "no window");
    return nullptr;
  }
  GLDevice* d = new GLDevice();
  if (!d->Init(sdlWindow)) {
    d->Release();
    return nullptr;
  }
  return d;
}

bool GLDevice::Init(void* sdlWindow) {
  window_ = sdlWindow;
  SDL_Window* win = static_cast<SDL_Window*>(sdlWindow);
  if (!(SDL_GetWindowFlags(win) & SDL_WINDOW_OPENGL)) {
    LogFailure("OpenGL device", "", "the window has no OpenGL support");
    return false;
  }
  context_ = SDL_GL_CreateContext(win);
  if (!context_) {
    LogFailure("OpenGL device", "", std::string("no context: ") + SDL_GetError());
    return false;
  }
  if (!MakeCurrent()) {
    LogFailure("OpenGL device", "", std::string("context not usable: ") + SDL_GetError());
    return false;
  }
  gl_ = new GLFunctions;
  bool ok = Load(&gl_->GenFramebuffers, "glGenFramebuffers") &&
            Load(&gl_->DeleteFramebuffers, "glDeleteFramebuffers") &&
            Load(&gl_->BindFramebuffer, "glBindFramebuffer") &&
            Load(&gl_->FramebufferRenderbuffer, "glFramebufferRenderbuffer") &&
            Load(&gl_->CheckFramebufferStatus, "glCheckFramebufferStatus") &&
            Load(&gl_->GenRenderbuffers, "glGenRenderbuffers") &&
            Load(&gl_->DeleteRenderbuffers, "glDeleteRenderbuffers") &&
            Load(&gl_->BindRenderbuffer, "glBindRenderbuffer") &&
            Load(&gl_->RenderbufferStorage, "glRenderbufferStorage") &&
            Load(&gl_->BlitFramebuffer, "glBlitFramebuffer");
  if (!ok) {
    LogFailure("OpenGL device", "", "framebuffer objects are not available");
    return false;
  }
  Load(&gl_->GenerateMipmap, "glGenerateMipmap");
  Load(&gl_->BlendEquation, "glBlendEquation");

  gl_->GenRenderbuffers(1, &colorRb_);
  gl_->BindRenderbuffer(GL_RENDERBUFFER, colorRb_);
  gl_->RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kWidth, kHeight);
  gl_->GenRenderbuffers(1, &depthRb_);
  gl_->BindRenderbuffer(GL_RENDERBUFFER, depthRb_);
  // 16 bits like the game's depth buffer, so distant coplanar surfaces fight the same way.
  gl_->RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, kWidth, kHeight);
  gl_->GenFramebuffers(1, &fbo_);
  gl_->BindFramebuffer(GL_FRAMEBUFFER, fbo_);
  gl_->FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorRb_);
  gl_->FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthRb_);
  if (gl_->CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    LogFailure("OpenGL device", "", "the 800 x 600 picture cannot be created");
    return false;
  }

  glViewport(0, 0, kWidth, kHeight);
  glDepthRange(0.0, 1.0);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glDisable(GL_DITHER);
  glFrontFace(GL_CW);  // the game's front faces are clockwise on screen
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  glClearColor(0, 0, 0, 1);
  glClearDepth(1.0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  sceneRing_ = RendererHasSceneRing(reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
  return glGetError() == GL_NO_ERROR;
}

bool GLDevice::RendererHasSceneRing(const char* renderer) {
  return renderer && std::strstr(renderer, "llvmpipe") != nullptr;
}

GLDevice::~GLDevice() {
  // Let go of the bound texture while the context still exists, so its GL copy is freed with it.
  SetTexture(0, nullptr);
  if (context_) {
    if (gl_ && MakeCurrent()) {
      if (fbo_) gl_->DeleteFramebuffers(1, &fbo_);
      if (colorRb_) gl_->DeleteRenderbuffers(1, &colorRb_);
      if (depthRb_) gl_->DeleteRenderbuffers(1, &depthRb_);
      if (sceneRingFbo_) gl_->DeleteFramebuffers(1, &sceneRingFbo_);
      if (sceneRingRb_) gl_->DeleteRenderbuffers(1, &sceneRingRb_);
    }
    SDL_GL_MakeCurrent(static_cast<SDL_Window*>(window_), nullptr);
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    context_ = nullptr;
  }
  delete gl_;
}

bool GLDevice::MakeCurrent() const {
  if (!context_) return false;
  if (SDL_GL_GetCurrentContext() == context_) return true;
  return SDL_GL_MakeCurrent(static_cast<SDL_Window*>(window_), static_cast<SDL_GLContext>(context_)) == 0;
}

HRESULT GLDevice::Clear(DWORD count, const void* rects, DWORD flags, D3DCOLOR color, float z, DWORD) {
  if (!MakeCurrent()) return E_FAIL;
  GLbitfield bits = 0;
  if (flags & D3DCLEAR_TARGET) {
    GLfloat c[4];
    ArgbToFloats(color, c);
    glClearColor(c[0], c[1], c[2], c[3]);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    bits |= GL_COLOR_BUFFER_BIT;
  }
  if (flags & D3DCLEAR_ZBUFFER) {
    glClearDepth(std::clamp(z, 0.0f, 1.0f));
    glDepthMask(GL_TRUE);  // clearing ignores the depth-write state
    sent_.sw.depthWrite = true;
    bits |= GL_DEPTH_BUFFER_BIT;
  }
  if (!bits) return S_OK;
  if (count == 0 || !rects) {
    glClear(bits);
    return S_OK;
  }
  // Rectangles are (x1, y1, x2, y2) from the top left.
  const LONG* r = static_cast<const LONG*>(rects);
  glEnable(GL_SCISSOR_TEST);
  for (DWORD i = 0; i < count; ++i, r += 4) {
    LONG x1 = std::max<LONG>(0, r[0]), y1 = std::max<LONG>(0, r[1]);
    LONG x2 = std::min<LONG>(kWidth, r[2]), y2 = std::min<LONG>(kHeight, r[3]);
    if (x2 <= x1 || y2 <= y1) continue;
    glScissor(x1, kHeight - y2, x2 - x1, y2 - y1);
    glClear(bits);
  }
  glDisable(GL_SCISSOR_TEST);
  return S_OK;
}

HRESULT GLDevice::Present(const void* src, const void* dst, void* window, const void* dirty) {
  if (MakeCurrent()) {
    SDL_Window* win = static_cast<SDL_Window*>(window_);
    // A blocking swap paces by itself on a 60 Hz display; the base class's limiter covers the rest.
    const int interval = Paced() ? 1 : 0;
    if (interval != swapInterval_) {
      SDL_GL_SetSwapInterval(interval);
      swapInterval_ = interval;
    }
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(win, &dw, &dh);
    RECT box = LetterboxRect(dw, dh, kWidth, kHeight);
    gl_->BindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    gl_->BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    bool sameSize = box.right - box.left == kWidth && box.bottom - box.top == kHeight;
    gl_->BlitFramebuffer(0, 0, kWidth, kHeight, box.left, dh - box.bottom, box.right, dh - box.top,
                         GL_COLOR_BUFFER_BIT, sameSize ? GL_NEAREST : GL_LINEAR);
    SDL_GL_SwapWindow(win);
    gl_->BindFramebuffer(GL_FRAMEBUFFER, fbo_);
  }
  return Device::Present(src, dst, window, dirty);
}

bool GLDevice::ReadBackBuffer(std::vector<uint32_t>* argb) const {
  if (!argb || !MakeCurrent()) return false;
  std::vector<uint32_t> rows(static_cast<size_t>(kWidth) * kHeight);
  glFinish();
  gl_->BindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
  glReadPixels(0, 0, kWidth, kHeight, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, rows.data());
  argb->resize(rows.size());
  // GL keeps the bottom row first; the back buffer has no alpha channel of its own.
  for (int y = 0; y < kHeight; ++y) {
    const uint32_t* from = &rows[static_cast<size_t>(kHeight - 1 - y) * kWidth];
    uint32_t* to = &(*argb)[static_cast<size_t>(y) * kWidth];
    for (int x = 0; x < kWidth; ++x) to[x] = from[x] | 0xFF000000u;
  }
  return glGetError() == GL_NO_ERROR;
}

void GLDevice::ForgetTexture(Texture* texture) {
  if (!texture || texture->backendName == 0) return;
  GLuint name = texture->backendName;
  texture->backendName = 0;
  texture->backendGeneration = 0;
  // Deleting the bound texture unbinds it; its name may be given to a new texture, whose parameters start over.
  if (known_.texture && sent_.texture == name) known_.texture = known_.sampler = false;
  if (MakeCurrent()) glDeleteTextures(1, &name);
}

// A driver that draws on the graphics card frees a deleted texture's storage once the card is done with it;
// only llvmpipe holds on to it for longer (TurnLlvmpipeSceneRing).
void GLDevice::ReleaseFreedResources() {
  if (sceneRing_) TurnLlvmpipeSceneRing();
}

// llvmpipe hands each flush of work to a scene taken in turn from a ring (up to 64 in the Mesa we run on;
// 16 flushes were found not to reach them all), and a scene keeps a reference to every texture it drew
// until its turn comes again. A battle's first frame uploads its pictures and builds their mip chains in
// dozens of flushes, reaching far into the ring, while the frames after it take turns among a few; so the
// scenes of that burst keep the battle's pictures alive, deleted or not, until the next battle's start
// (about 25 MB). As many flushes of a one-pixel clear as the ring can be long give every scene its turn,
// and each lets go of what it held; the clears touch nothing the game draws.
void GLDevice::TurnLlvmpipeSceneRing() {
  constexpr int kDriverSceneRing = 64;
  if (!MakeCurrent()) return;
  if (!sceneRingFbo_) {
    gl_->GenRenderbuffers(1, &sceneRingRb_);
    gl_->BindRenderbuffer(GL_RENDERBUFFER, sceneRingRb_);
    gl_->RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 1, 1);
    gl_->GenFramebuffers(1, &sceneRingFbo_);
  }
  gl_->BindFramebuffer(GL_FRAMEBUFFER, sceneRingFbo_);
  gl_->FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, sceneRingRb_);
  // Clearing an incomplete picture would only leave an error behind for the next draw's checks.
  if (gl_->CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    gl_->BindFramebuffer(GL_FRAMEBUFFER, fbo_);
    return;
  }
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  for (int i = 0; i < kDriverSceneRing; ++i) {
    glClear(GL_COLOR_BUFFER_BIT);
    glFlush();
  }
  glFinish();
  gl_->BindFramebuffer(GL_FRAMEBUFFER, fbo_);
}

bool GLDevice::ReadTexture(const Texture& texture, std::vector<uint32_t>* texels) const {
  if (!texture.backendName || texture.backendGeneration != texture.Generation() || !MakeCurrent()) return false;
  texels->resize(static_cast<size_t>(texture.Width()) * texture.Height());
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  glBindTexture(GL_TEXTURE_2D, texture.backendName);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, texels->data());
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
  return glGetError() == GL_NO_ERROR;
}

// ---- planning a draw ----

HRESULT GLDevice::Draw(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* indices, D3DFORMAT indexFormat,
                       const void* vertices, UINT stride) {
  const DWORD fvf = fvf_;
  DrawPlan plan;
  if (!vertices || (fvf & D3DFVF_POSITION_MASK) == 0 || stride < FvfVertexSize(fvf) ||
      !IndexCount(type, primitiveCount, &plan.mode, &plan.count))
    return D3DERR_INVALIDCALL;
  if (indices && indexFormat != D3DFMT_INDEX16 && indexFormat != D3DFMT_INDEX32) return D3DERR_INVALIDCALL;
  NoteDraw(type, primitiveCount);
  if (primitiveCount == 0) return S_OK;
  if (!MakeCurrent()) return E_FAIL;

  // Sending everything is sending as if GL held nothing of the draw's state, its texture included.
  if (sendEverything_) known_ = Known{};
  PlanDraw(fvf, indices, indexFormat, &plan);
  if (plan.textured) UploadTexture();
  const auto* v = static_cast<const uint8_t*>(vertices);
  ConvertVertices(fvf, v, stride, &plan);
  // Most of the field is opaque yet drawn with source-alpha blending on: at alpha 1 the blend writes the
  // source unchanged, so it is left off there and the rasteriser does not read back every pixel it covers.
  const bool sourceAlphaOver = rs_[D3DRS_SRCBLEND] == D3DBLEND_SRCALPHA &&
                               rs_[D3DRS_DESTBLEND] == D3DBLEND_INVSRCALPHA && rs_[D3DRS_BLENDOP] == D3DBLENDOP_ADD;
  plan.blend = rs_[D3DRS_ALPHABLENDENABLE] && !(sourceAlphaOver && AlphaIsOne(fvf, plan));
  GLState next = sent_;
  PlanState(fvf, plan, &next);
  SendState(next);
  PointArrays(fvf, v, stride, plan);
  if (indices) {
    glDrawElements(plan.mode, static_cast<GLsizei>(plan.count),
                   indexFormat == D3DFMT_INDEX16 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT, indices);
  } else {
    glDrawArrays(plan.mode, 0, static_cast<GLsizei>(plan.count));
  }
  return S_OK;
}

HRESULT GLDevice::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, UINT stride) {
  return Draw(type, primitiveCount, nullptr, D3DFMT_UNKNOWN, vertices, stride);
}

HRESULT GLDevice::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT, UINT, UINT primitiveCount,
                                         const void* indices, D3DFORMAT indexFormat, const void* vertices,
                                         UINT stride) {
  if (!indices) return D3DERR_INVALIDCALL;
  return Draw(type, primitiveCount, indices, indexFormat, vertices, stride);
}

void GLDevice::PlanDraw(DWORD fvf, const void* indices, D3DFORMAT indexFormat, DrawPlan* plan) const {
  plan->first = 0;
  plan->end = plan->count;
  if (indices) {
    UINT first = UINT32_MAX, last = 0;
    for (UINT i = 0; i < plan->count; ++i) {
      UINT idx = indexFormat == D3DFMT_INDEX16 ? static_cast<const uint16_t*>(indices)[i]
                                               : static_cast<const uint32_t*>(indices)[i];
      first = std::min(first, idx);
      last = std::max(last, idx);
    }
    plan->first = first;
    plan->end = last + 1;
  }
  // The vertex's first n weights blend n + 1 world matrices, as many as the device is asked for.
  const int weights = BlendWeightCount(fvf);
  const DWORD matrices = rs_[D3DRS_VERTEXBLEND];
  plan->cpuBlend = weights > 0 && matrices >= D3DVBF_1WEIGHTS && matrices <= D3DVBF_3WEIGHTS
                       ? std::min(weights, static_cast<int>(matrices))
                       : 0;
  plan->textured = Textured(fvf);
}

bool GLDevice::Textured(DWORD fvf) const {
  return texture_ && texture_->Owner() == this && tss_[0][D3DTSS_COLOROP] != D3DTOP_DISABLE && (fvf & D3DFVF_TEX1);
}

void GLDevice::UploadTexture() {
  Texture* t = texture_;
  if (!t->backendName) {
    GLuint name = 0;
    glGenTextures(1, &name);
    t->backendName = name;
    t->backendGeneration = 0;
  }
  if (t->backendGeneration == t->Generation()) return;
  BindTexture(t->backendName);
  // Texels are 0xAARRGGBB words, top row first: v = 0 is the top of the picture, as the game expects.
  // A texture without alpha reads as opaque whatever its top bytes hold.
  const GLint maxLevel = static_cast<GLint>(t->Levels() > 1 ? t->Levels() - 1 : 0);
  glTexImage2D(GL_TEXTURE_2D, 0, t->HasAlpha() ? GL_RGBA8 : GL_RGB8, static_cast<GLsizei>(t->Width()),
               static_cast<GLsizei>(t->Height()), 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, t->Texels());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, maxLevel);
  if (maxLevel > 0 && gl_->GenerateMipmap) gl_->GenerateMipmap(GL_TEXTURE_2D);
  t->backendGeneration = t->Generation();
  t->backendOpaque = !t->HasAlpha() || AllOpaque(t->Texels(), static_cast<size_t>(t->Width()) * t->Height());
  // GL keeps its own copy: ours goes unless the texture's owner still writes into it.
  if (glGetError() == GL_NO_ERROR) t->DropTexelsIfAllowed();
}

void GLDevice::ConvertVertices(DWORD fvf, const uint8_t* v, UINT stride, DrawPlan* plan) {
  if (plan->cpuBlend > 0) BlendVertices(fvf, v, stride, *plan);
  plan->vertexAlphaOne = true;
  if (!(fvf & D3DFVF_DIFFUSE)) return;
  // 0xAARRGGBB words to R, G, B, A bytes.
  const size_t colorOffset = LayoutOf(fvf).color;
  colors_.assign(static_cast<size_t>(plan->end) * 4, 0);
  uint8_t alpha = 0xFF;
  for (UINT i = plan->first; i < plan->end; ++i) {
    uint32_t c;
    std::memcpy(&c, v + static_cast<size_t>(i) * stride + colorOffset, 4);
    uint8_t* o = &colors_[static_cast<size_t>(i) * 4];
    o[0] = static_cast<uint8_t>(c >> 16);
    o[1] = static_cast<uint8_t>(c >> 8);
    o[2] = static_cast<uint8_t>(c);
    o[3] = static_cast<uint8_t>(c >> 24);
    alpha &= o[3];
  }
  plan->vertexAlphaOne = alpha == 0xFF;
}

void GLDevice::BlendVertices(DWORD fvf, const uint8_t* v, UINT stride, const DrawPlan& plan) {
  // Blend n + 1 world matrices with the vertex's first n weights; the last weight is what they leave.
  const VertexLayout layout = LayoutOf(fvf);
  const int blend = plan.cpuBlend;
  const bool withNormals = (fvf & D3DFVF_NORMAL) != 0;
  Matrix normalM[kWorldMatrixCount];
  for (int j = 0; j <= blend; ++j) {
    Matrix inv;
    float det = 0;
    if (D3DXMatrixInverse(&inv, &det, &world_[j])) D3DXMatrixTranspose(&normalM[j], &inv);
    else normalM[j] = world_[j];
  }
  positions_.assign(static_cast<size_t>(plan.end) * 3, 0.0f);
  if (withNormals) normals_.assign(static_cast<size_t>(plan.end) * 3, 0.0f);
  for (UINT i = plan.first; i < plan.end; ++i) {
    const uint8_t* vert = v + static_cast<size_t>(i) * stride;
    float p[3], w[3], n[3];
    std::memcpy(p, vert, 12);
    std::memcpy(w, vert + 12, 4 * static_cast<size_t>(layout.weights));
    if (withNormals) std::memcpy(n, vert + layout.normal, 12);
    float* outP = &positions_[static_cast<size_t>(i) * 3];
    float* outN = withNormals ? &normals_[static_cast<size_t>(i) * 3] : nullptr;
    float rest = 1.0f;
    for (int j = 0; j <= blend; ++j) {
      float wj;
      if (j < blend) {
        wj = w[j];
        rest -= wj;
      } else {
        wj = rest;
      }
      float t[3];
      TransformPoint(p, world_[j], t);
      for (int c = 0; c < 3; ++c) outP[c] += wj * t[c];
      if (outN) {
        TransformNormal(n, normalM[j], t);
        for (int c = 0; c < 3; ++c) outN[c] += wj * t[c];
      }
    }
  }
}

bool GLDevice::ArgAlphaIsOne(DWORD arg, DWORD fvf, const DrawPlan& plan) const {
  switch (arg) {  // with a modifier (complement, replicate) the argument is not the plain alpha
    case D3DTA_TEXTURE: {
      // A border sampled outside the picture is transparent whatever the texels hold.
      const DWORD* s = samp_[0];
      return texture_->backendOpaque && s[D3DSAMP_ADDRESSU] != D3DTADDRESS_BORDER &&
             s[D3DSAMP_ADDRESSV] != D3DTADDRESS_BORDER;
    }
    case D3DTA_DIFFUSE:
    case D3DTA_CURRENT:  // the diffuse colour at the first stage
      if (!rs_[D3DRS_LIGHTING] || (rs_[D3DRS_COLORVERTEX] && (fvf & D3DFVF_DIFFUSE))) return plan.vertexAlphaOne;
      return material_.Diffuse.a >= 1.0f;  // lit alpha is the material's, clamped
    default:
      return false;
  }
}

bool GLDevice::AlphaIsOne(DWORD fvf, const DrawPlan& plan) const {
  if (!plan.textured) return ArgAlphaIsOne(D3DTA_DIFFUSE, fvf, plan);
  const DWORD* t = tss_[0];
  switch (t[D3DTSS_ALPHAOP]) {
    case D3DTOP_SELECTARG1: return ArgAlphaIsOne(t[D3DTSS_ALPHAARG1], fvf, plan);
    case D3DTOP_SELECTARG2: return ArgAlphaIsOne(t[D3DTSS_ALPHAARG2], fvf, plan);
    case D3DTOP_MODULATE:
      return ArgAlphaIsOne(t[D3DTSS_ALPHAARG1], fvf, plan) && ArgAlphaIsOne(t[D3DTSS_ALPHAARG2], fvf, plan);
    default: return false;
  }
}

void GLDevice::PlanState(DWORD fvf, const DrawPlan& plan, GLState* next) const {
  Switches& sw = next->sw;
  sw.depthTest = rs_[D3DRS_ZENABLE] != 0;
  sw.depthWrite = rs_[D3DRS_ZWRITEENABLE] != 0;
  sw.depthFunc = CompareFunc(rs_[D3DRS_ZFUNC]);
  sw.blend = plan.blend;
  sw.blendSrc = BlendFactor(rs_[D3DRS_SRCBLEND]);
  sw.blendDst = BlendFactor(rs_[D3DRS_DESTBLEND]);
  sw.blendEquation = BlendOp(rs_[D3DRS_BLENDOP]);
  sw.alphaTest = rs_[D3DRS_ALPHATESTENABLE] != 0;
  sw.alphaFunc = CompareFunc(rs_[D3DRS_ALPHAFUNC]);
  sw.alphaRef = static_cast<GLfloat>(rs_[D3DRS_ALPHAREF] & 0xFF) / 255.0f;
  // Culling: the faces culled are those that wind the named way on screen.
  sw.cull = rs_[D3DRS_CULLMODE] == D3DCULL_CW || rs_[D3DRS_CULLMODE] == D3DCULL_CCW;
  sw.cullFace = rs_[D3DRS_CULLMODE] == D3DCULL_CW ? GL_FRONT : GL_BACK;
  sw.polygonMode = FillMode(rs_[D3DRS_FILLMODE]);
  sw.shadeModel = rs_[D3DRS_SHADEMODE] == D3DSHADE_FLAT ? GL_FLAT : GL_SMOOTH;
  sw.lighting = rs_[D3DRS_LIGHTING] != 0;
  sw.normalize = rs_[D3DRS_NORMALIZENORMALS] != 0;
  // Without a texture, or with the stage off, the diffuse colour passes unchanged.
  sw.texture2D = sw.texCoordArray = plan.textured;
  sw.normalArray = (fvf & D3DFVF_NORMAL) != 0;
  sw.colorArray = (fvf & D3DFVF_DIFFUSE) != 0;

  next->proj = proj_;
  next->view = view_;
  // A world blended on the CPU is in the positions already.
  next->withWorld = plan.cpuBlend == 0;
  if (next->withWorld) next->world = world_[0];
  if (sw.lighting) PlanLightsAndMaterial(next);
  next->colorMaterial = sw.lighting && rs_[D3DRS_COLORVERTEX] && (fvf & D3DFVF_DIFFUSE);
  if (plan.textured) PlanTexture(next);
}

void GLDevice::PlanLightsAndMaterial(GLState* next) const {
  float* lights = next->lights;
  std::fill(std::begin(next->lights), std::end(next->lights), 0.0f);
  ArgbToFloats(rs_[D3DRS_AMBIENT], lights);
  for (int i = 0; i < 8; ++i) {
    const D3DLIGHT9& l = light_[i];
    if (!lightOn_[i] || l.Type != D3DLIGHT_DIRECTIONAL) continue;
    const float values[12] = {1.0f,        l.Diffuse.r,  l.Diffuse.g,  l.Diffuse.b,  l.Diffuse.a,   l.Ambient.r,
                              l.Ambient.g, l.Ambient.b, l.Ambient.a, -l.Direction.x, -l.Direction.y, -l.Direction.z};
    std::memcpy(&lights[4 + 12 * i], values, sizeof values);
  }
  next->lightView = view_;
  // No specular highlight unless the game asks for it.
  const ColorF specular = rs_[D3DRS_SPECULARENABLE] ? material_.Specular : ColorF(0, 0, 0, 0);
  const ColorF* colors[4] = {&material_.Ambient, &material_.Diffuse, &material_.Emissive, &specular};
  for (int c = 0; c < 4; ++c) {
    const float rgba[4] = {colors[c]->r, colors[c]->g, colors[c]->b, colors[c]->a};
    std::memcpy(&next->material[4 * c], rgba, sizeof rgba);
  }
  next->material[16] = std::clamp(material_.Power, 0.0f, 128.0f);
}

void GLDevice::PlanTexture(GLState* next) const {
  const DWORD* t = tss_[0];
  next->stage = {t[D3DTSS_COLOROP], t[D3DTSS_COLORARG1], t[D3DTSS_COLORARG2], t[D3DTSS_ALPHAOP],
                 t[D3DTSS_ALPHAARG1], t[D3DTSS_ALPHAARG2], rs_[D3DRS_TEXTUREFACTOR]};
  next->texture = texture_->backendName;
  const DWORD* s = samp_[0];
  const bool mipmapped = texture_->Levels() > 1 && gl_->GenerateMipmap;
  const bool linear = s[D3DSAMP_MINFILTER] >= D3DTEXF_LINEAR;
  GLenum minFilter = linear ? GL_LINEAR : GL_NEAREST;
  // A single-level picture must not ask for mip levels: GL would treat it as incomplete and draw black.
  if (mipmapped && s[D3DSAMP_MIPFILTER] == D3DTEXF_POINT)
    minFilter = linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
  else if (mipmapped && s[D3DSAMP_MIPFILTER] >= D3DTEXF_LINEAR)
    minFilter = linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
  next->sampler[0] = static_cast<GLint>(minFilter);
  next->sampler[1] = s[D3DSAMP_MAGFILTER] >= D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST;
  next->sampler[2] = static_cast<GLint>(AddressMode(s[D3DSAMP_ADDRESSU]));
  next->sampler[3] = static_cast<GLint>(AddressMode(s[D3DSAMP_ADDRESSV]));
}

// ---- sending the state block ----

void GLDevice::SendState(const GLState& next) {
  SendSwitches(next.sw);
  SendTransforms(next);
  SendMaterial(next);
  if (next.sw.texture2D) SendTexture(next);
}

void GLDevice::SendSwitches(const Switches& n) {
  const bool all = !known_.switches;
  const Switches& s = sent_.sw;
  if (!all && n == s) return;
  if (all) glEnableClientState(GL_VERTEX_ARRAY);
  if (all || n.depthTest != s.depthTest) Enable(GL_DEPTH_TEST, n.depthTest);
  if (all || n.depthWrite != s.depthWrite) glDepthMask(n.depthWrite ? GL_TRUE : GL_FALSE);
  if (all || n.depthFunc != s.depthFunc) glDepthFunc(n.depthFunc);
  if (all || n.blend != s.blend) Enable(GL_BLEND, n.blend);
  if (all || n.blendSrc != s.blendSrc || n.blendDst != s.blendDst) glBlendFunc(n.blendSrc, n.blendDst);
  if ((all || n.blendEquation != s.blendEquation) && gl_->BlendEquation) gl_->BlendEquation(n.blendEquation);
  if (all || n.alphaTest != s.alphaTest) Enable(GL_ALPHA_TEST, n.alphaTest);
  if (all || n.alphaFunc != s.alphaFunc || n.alphaRef != s.alphaRef) glAlphaFunc(n.alphaFunc, n.alphaRef);
  if (all || n.cull != s.cull) Enable(GL_CULL_FACE, n.cull);
  if (all || n.cullFace != s.cullFace) glCullFace(n.cullFace);
  if (all || n.polygonMode != s.polygonMode) glPolygonMode(GL_FRONT_AND_BACK, n.polygonMode);
  if (all || n.shadeModel != s.shadeModel) glShadeModel(n.shadeModel);
  if (all || n.lighting != s.lighting) Enable(GL_LIGHTING, n.lighting);
  if (all || n.normalize != s.normalize) Enable(GL_NORMALIZE, n.normalize);
  if (all || n.texture2D != s.texture2D) Enable(GL_TEXTURE_2D, n.texture2D);
  if (all || n.normalArray != s.normalArray) EnableArray(GL_NORMAL_ARRAY, n.normalArray);
  if (all || n.colorArray != s.colorArray) EnableArray(GL_COLOR_ARRAY, n.colorArray);
  if (all || n.texCoordArray != s.texCoordArray) EnableArray(GL_TEXTURE_COORD_ARRAY, n.texCoordArray);
  sent_.sw = n;
  known_.switches = true;
}

void GLDevice::SendTransforms(const GLState& next) {
  // Row-major matrices read column-major are their transposes, which is what GL's column vectors need.
  if (!known_.projection || !(sent_.proj == next.proj)) {
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(kDepthRemap);
    glMultMatrixf(&next.proj.m[0][0]);
    glMatrixMode(GL_MODELVIEW);
    sent_.proj = next.proj;
    known_.projection = true;
  }
  // The world goes on the modelview after the view; the lights are placed before it, under the view alone.
  const bool relight = next.sw.lighting && (!known_.lights || !(sent_.lightView == next.lightView) ||
                                            std::memcmp(next.lights, sent_.lights, sizeof next.lights) != 0);
  const bool reload = relight || !known_.modelview || !(sent_.view == next.view) ||
                      sent_.withWorld != next.withWorld || (next.withWorld && !(sent_.world == next.world));
  if (!reload) return;
  glLoadMatrixf(&next.view.m[0][0]);
  if (relight) SendLights(next);
  if (next.withWorld) glMultMatrixf(&next.world.m[0][0]);
  sent_.view = next.view;
  sent_.world = next.world;
  sent_.withWorld = next.withWorld;
  known_.modelview = true;
}

void GLDevice::SendLights(const GLState& next) {
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, next.lights);
  static const GLfloat kZero[4] = {0, 0, 0, 0};
  for (int i = 0; i < 8; ++i) {
    const GLenum id = GL_LIGHT0 + i;
    const float* k = &next.lights[4 + 12 * i];
    if (k[0] == 0.0f) {
      glDisable(id);
      continue;
    }
    glEnable(id);
    const GLfloat toLight[4] = {k[9], k[10], k[11], 0.0f};
    glLightfv(id, GL_DIFFUSE, k + 1);
    glLightfv(id, GL_AMBIENT, k + 5);
    glLightfv(id, GL_SPECULAR, kZero);
    glLightfv(id, GL_POSITION, toLight);
  }
  std::memcpy(sent_.lights, next.lights, sizeof next.lights);
  sent_.lightView = next.lightView;
  known_.lights = true;
}

void GLDevice::SendMaterial(const GLState& next) {
  // Tracking goes off before the material is set: while the material follows the vertex colour GL may
  // ignore its diffuse (and turning the tracking on overwrites it), so it is set again after such a draw.
  if (!known_.colorMaterial || sent_.colorMaterial) {
    glDisable(GL_COLOR_MATERIAL);
    sent_.colorMaterial = false;
    known_.colorMaterial = true;
  }
  if (!next.sw.lighting) return;
  if (!known_.material || std::memcmp(next.material, sent_.material, sizeof next.material) != 0) {
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, &next.material[0]);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, &next.material[4]);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, &next.material[8]);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, &next.material[12]);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, next.material[16]);
    std::memcpy(sent_.material, next.material, sizeof next.material);
    known_.material = true;
  }
  if (next.colorMaterial) {
    glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
    sent_.colorMaterial = true;
    known_.material = false;
  }
}

void GLDevice::SendTexture(const GLState& next) {
  // Texture parameters belong to the texture: they are sent again when another one was bound.
  BindTexture(next.texture);
  if (!known_.sampler || std::memcmp(next.sampler, sent_.sampler, sizeof next.sampler) != 0) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, next.sampler[0]);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, next.sampler[1]);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, next.sampler[2]);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, next.sampler[3]);
    std::memcpy(sent_.sampler, next.sampler, sizeof next.sampler);
    known_.sampler = true;
  }
  // Every texture-environment call makes the software rasteriser rebuild its shading.
  if (!known_.stage || !(sent_.stage == next.stage)) {
    const StageKey& key = next.stage;
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    GLfloat factor[4];
    ArgbToFloats(key.factor, factor);
    glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, factor);
    SetCombiner(false, key.colorOp, key.colorArg1, key.colorArg2);
    SetCombiner(true, key.alphaOp, key.alphaArg1, key.alphaArg2);
    sent_.stage = key;
    known_.stage = true;
  }
}

void GLDevice::BindTexture(uint32_t name) {
  if (known_.texture && sent_.texture == name) return;
  glBindTexture(GL_TEXTURE_2D, name);
  sent_.texture = name;
  known_.texture = true;
  known_.sampler = false;
}

void GLDevice::PointArrays(DWORD fvf, const uint8_t* v, UINT stride, const DrawPlan& plan) {
  const VertexLayout layout = LayoutOf(fvf);
  const auto step = static_cast<GLsizei>(stride);
  if (plan.cpuBlend > 0) glVertexPointer(3, GL_FLOAT, 0, positions_.data());
  else glVertexPointer(3, GL_FLOAT, step, v);
  // A draw that reads an array may leave the current normal or colour changed.
  if (fvf & D3DFVF_NORMAL) {
    if (plan.cpuBlend > 0) glNormalPointer(GL_FLOAT, 0, normals_.data());
    else glNormalPointer(GL_FLOAT, step, v + layout.normal);
    known_.normalZero = false;
  } else if (!known_.normalZero) {
    glNormal3f(0, 0, 0);
    known_.normalZero = true;
  }
  if (fvf & D3DFVF_DIFFUSE) {
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, colors_.data());
    known_.colorWhite = false;
  } else if (!known_.colorWhite) {
    glColor4f(1, 1, 1, 1);
    known_.colorWhite = true;
  }
  if (plan.textured) glTexCoordPointer(2, GL_FLOAT, step, v + layout.tex);
}
