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
    case 6: return GL_NOTEQUAL;
    case 7: return GL_GEQUAL;
    default: return GL_ALWAYS;
  }
}

GLenum BlendFactor(DWORD b) {
  switch (b) {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_ONE: return GL_ONE;
    case 3: return GL_SRC_COLOR;
    case 4: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case 7: return GL_DST_ALPHA;
    case 8: return GL_ONE_MINUS_DST_ALPHA;
    case 9: return GL_DST_COLOR;
    case 10: return GL_ONE_MINUS_DST_COLOR;
    case 11: return GL_SRC_ALPHA_SATURATE;
    default: return GL_ONE;
  }
}

GLenum BlendOp(DWORD op) {
  switch (op) {
    case 2: return GL_FUNC_SUBTRACT;
    case 3: return GL_FUNC_REVERSE_SUBTRACT;
    case 4: return GL_MIN;
    case 5: return GL_MAX;
    default: return GL_FUNC_ADD;
  }
}

GLenum AddressMode(DWORD a) {
  switch (a) {
    case 2: return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    case 4: return GL_CLAMP_TO_BORDER;
    default: return GL_REPEAT;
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
  switch (arg & 0x0F) {
    case D3DTA_TEXTURE: *source = GL_TEXTURE; break;
    case 3: *source = GL_CONSTANT; break;  // texture factor
    default: *source = GL_PRIMARY_COLOR; break;  // diffuse, and "current" at the first stage
  }
  bool complement = (arg & 0x10) != 0;
  bool replicate = alpha || (arg & 0x20) != 0;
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
    case 5: factor = 2.0f; break;  // modulate 2x
    case 6: factor = 4.0f; break;  // modulate 4x
    case 7: mode = GL_ADD; break;
    case 8: mode = GL_ADD_SIGNED; break;
    case 10: mode = GL_SUBTRACT; break;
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
  return glGetError() == GL_NO_ERROR;
}

GLDevice::~GLDevice() {
  // Let go of the bound texture while the context still exists, so its GL copy is freed with it.
  SetTexture(0, nullptr);
  if (context_) {
    if (gl_ && MakeCurrent()) {
      if (fbo_) gl_->DeleteFramebuffers(1, &fbo_);
      if (colorRb_) gl_->DeleteRenderbuffers(1, &colorRb_);
      if (depthRb_) gl_->DeleteRenderbuffers(1, &depthRb_);
      if (pulseFbo_) gl_->DeleteFramebuffers(1, &pulseFbo_);
      if (pulseRb_) gl_->DeleteRenderbuffers(1, &pulseRb_);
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
  // Its name may be given to a new texture, whose parameters start over.
  if (sent_.samplerName == name) sent_.samplerValid = false;
  if (MakeCurrent()) glDeleteTextures(1, &name);
}

// Mesa's software rasteriser hands each flush of work to a scene taken in turn from a ring (up to 64 in
// the Mesa we run on; 16 flushes were found not to reach them all), and a scene keeps a reference to every
// texture it drew until its turn comes again. A battle's first frame uploads its pictures and builds their
// mip chains in dozens of flushes, reaching far into the ring, while the frames after it take turns among
// a few; so the scenes of that burst keep the battle's pictures alive, deleted or not, until the next
// battle's start (about 25 MB). As many flushes of a one-pixel clear as the ring can be long give every
// scene its turn, and each lets go of what it held; the clears touch nothing the game draws.
void GLDevice::ReleaseFreedResources() {
  constexpr int kDriverSceneRing = 64;
  if (!MakeCurrent()) return;
  if (!pulseFbo_) {
    gl_->GenRenderbuffers(1, &pulseRb_);
    gl_->BindRenderbuffer(GL_RENDERBUFFER, pulseRb_);
    gl_->RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 1, 1);
    gl_->GenFramebuffers(1, &pulseFbo_);
  }
  gl_->BindFramebuffer(GL_FRAMEBUFFER, pulseFbo_);
  gl_->FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, pulseRb_);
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

void GLDevice::BindTexture() {
  Texture* t = texture_;
  if (!t->backendName) {
    GLuint name = 0;
    glGenTextures(1, &name);
    t->backendName = name;
    t->backendGeneration = 0;
  }
  // Texture parameters belong to the texture: they are sent again only when it was not the last bound.
  if (!sent_.samplerValid || sent_.samplerName != t->backendName) {
    glBindTexture(GL_TEXTURE_2D, t->backendName);
    sent_.samplerValid = false;
  }
  const GLint maxLevel = static_cast<GLint>(t->Levels() > 1 ? t->Levels() - 1 : 0);
  if (t->backendGeneration != t->Generation()) {
    // Texels are 0xAARRGGBB words, top row first: v = 0 is the top of the picture, as the game expects.
    // A texture without alpha reads as opaque whatever its top bytes hold.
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
  const DWORD* s = samp_[0];
  const bool mipmapped = maxLevel > 0 && gl_->GenerateMipmap;
  const bool linear = s[D3DSAMP_MINFILTER] >= D3DTEXF_LINEAR;
  GLenum minFilter = linear ? GL_LINEAR : GL_NEAREST;
  // A single-level picture must not ask for mip levels: GL would treat it as incomplete and draw black.
  if (mipmapped && s[D3DSAMP_MIPFILTER] == D3DTEXF_POINT)
    minFilter = linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
  else if (mipmapped && s[D3DSAMP_MIPFILTER] >= D3DTEXF_LINEAR)
    minFilter = linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
  const GLint params[4] = {static_cast<GLint>(minFilter),
                           s[D3DSAMP_MAGFILTER] >= D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST,
                           static_cast<GLint>(AddressMode(s[D3DSAMP_ADDRESSU])),
                           static_cast<GLint>(AddressMode(s[D3DSAMP_ADDRESSV]))};
  if (sent_.samplerValid && std::memcmp(params, sent_.sampler, sizeof params) == 0) return;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, params[0]);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, params[1]);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, params[2]);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, params[3]);
  std::memcpy(sent_.sampler, params, sizeof params);
  sent_.samplerName = t->backendName;
  sent_.samplerValid = true;
}

void GLDevice::ApplyState(DWORD fvf, bool blendedOnCpu) {
  // Depth.
  if (rs_[D3DRS_ZENABLE]) glEnable(GL_DEPTH_TEST);
  else glDisable(GL_DEPTH_TEST);
  glDepthMask(rs_[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
  glDepthFunc(CompareFunc(rs_[D3DRS_ZFUNC]));

  // Blending and alpha test.
  if (rs_[D3DRS_ALPHABLENDENABLE]) glEnable(GL_BLEND);
  else glDisable(GL_BLEND);
  glBlendFunc(BlendFactor(rs_[D3DRS_SRCBLEND]), BlendFactor(rs_[D3DRS_DESTBLEND]));
  if (gl_->BlendEquation) gl_->BlendEquation(BlendOp(rs_[D3DRS_BLENDOP]));
  if (rs_[D3DRS_ALPHATESTENABLE]) glEnable(GL_ALPHA_TEST);
  else glDisable(GL_ALPHA_TEST);
  glAlphaFunc(CompareFunc(rs_[D3DRS_ALPHAFUNC]), static_cast<GLfloat>(rs_[D3DRS_ALPHAREF] & 0xFF) / 255.0f);

  // Culling: the faces culled are those that wind the named way on screen.
  switch (rs_[D3DRS_CULLMODE]) {
    case D3DCULL_CW: glEnable(GL_CULL_FACE); glCullFace(GL_FRONT); break;
    case D3DCULL_CCW: glEnable(GL_CULL_FACE); glCullFace(GL_BACK); break;
    default: glDisable(GL_CULL_FACE); break;
  }
  glPolygonMode(GL_FRONT_AND_BACK,
                rs_[D3DRS_FILLMODE] == 1 ? GL_POINT : rs_[D3DRS_FILLMODE] == 2 ? GL_LINE : GL_FILL);
  glShadeModel(rs_[D3DRS_SHADEMODE] == 1 ? GL_FLAT : GL_SMOOTH);

  // Transforms: row-major matrices read column-major are their transposes, which is what GL's column
  // vectors need. The world goes on the modelview after the view; the light is placed before it.
  if (!sent_.projection || !(sent_.proj == proj_)) {
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(kDepthRemap);
    glMultMatrixf(&proj_.m[0][0]);
    glMatrixMode(GL_MODELVIEW);
    sent_.proj = proj_;
    sent_.projection = true;
  }
  const bool lighting = rs_[D3DRS_LIGHTING] != 0;
  const bool withWorld = !blendedOnCpu;
  // The lights as GL takes them: the scene's ambient, then per light whether it shines, its colours and
  // where it comes from (GL wants that rather than where it travels, and normalises it).
  float lightKey[sizeof sent_.lightKey / sizeof(float)] = {};
  bool relight = false;
  if (lighting) {
    ArgbToFloats(rs_[D3DRS_AMBIENT], lightKey);
    for (int i = 0; i < 8; ++i) {
      const D3DLIGHT9& l = light_[i];
      if (!lightOn_[i] || l.Type != D3DLIGHT_DIRECTIONAL) continue;
      float* k = &lightKey[4 + 12 * i];
      const float values[12] = {1.0f,        l.Diffuse.r,  l.Diffuse.g,  l.Diffuse.b,  l.Diffuse.a,   l.Ambient.r,
                                l.Ambient.g, l.Ambient.b, l.Ambient.a, -l.Direction.x, -l.Direction.y, -l.Direction.z};
      std::memcpy(k, values, sizeof values);
    }
    relight = !sent_.lights || !(sent_.lightView == view_) ||
              std::memcmp(lightKey, sent_.lightKey, sizeof lightKey) != 0;
  }
  const bool reload = relight || !sent_.modelview || !(sent_.view == view_) || sent_.withWorld != withWorld ||
                      (withWorld && !(sent_.world == world_[0]));
  if (reload) glLoadMatrixf(&view_.m[0][0]);

  // Off before the material is set: while it tracks the vertex colour, GL may ignore the material's diffuse
  // (and turning the tracking on overwrites it), so the material is set again after every such draw.
  if (sent_.colorMaterial) {
    glDisable(GL_COLOR_MATERIAL);
    sent_.colorMaterial = false;
    sent_.material = false;
  }
  if (lighting) {
    glEnable(GL_LIGHTING);
    if (relight) {
      glLightModelfv(GL_LIGHT_MODEL_AMBIENT, lightKey);
      static const GLfloat kZero[4] = {0, 0, 0, 0};
      for (int i = 0; i < 8; ++i) {
        const GLenum id = GL_LIGHT0 + i;
        const float* k = &lightKey[4 + 12 * i];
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
      std::memcpy(sent_.lightKey, lightKey, sizeof lightKey);
      sent_.lightView = view_;
      sent_.lights = true;
    }
    // No specular highlight unless the game asks for it.
    const ColorF specular = rs_[D3DRS_SPECULARENABLE] ? material_.Specular : ColorF(0, 0, 0, 0);
    const ColorF* colors[4] = {&material_.Ambient, &material_.Diffuse, &material_.Emissive, &specular};
    float materialKey[17];
    for (int c = 0; c < 4; ++c) {
      const float rgba[4] = {colors[c]->r, colors[c]->g, colors[c]->b, colors[c]->a};
      std::memcpy(&materialKey[4 * c], rgba, sizeof rgba);
    }
    materialKey[16] = std::clamp(material_.Power, 0.0f, 128.0f);
    if (!sent_.material || std::memcmp(materialKey, sent_.materialKey, sizeof materialKey) != 0) {
      glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, &materialKey[0]);
      glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, &materialKey[4]);
      glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, &materialKey[8]);
      glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, &materialKey[12]);
      glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, materialKey[16]);
      std::memcpy(sent_.materialKey, materialKey, sizeof materialKey);
      sent_.material = true;
    }
    if (rs_[D3DRS_COLORVERTEX] && (fvf & D3DFVF_DIFFUSE)) {
      glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
      glEnable(GL_COLOR_MATERIAL);
      sent_.colorMaterial = true;
      sent_.material = false;
    }
  } else {
    glDisable(GL_LIGHTING);
  }
  if (rs_[D3DRS_NORMALIZENORMALS]) glEnable(GL_NORMALIZE);
  else glDisable(GL_NORMALIZE);
  if (reload) {
    if (withWorld) glMultMatrixf(&world_[0].m[0][0]);
    sent_.view = view_;
    sent_.world = world_[0];
    sent_.withWorld = withWorld;
    sent_.modelview = true;
  }

  // Texture stage 0. Without a texture, or with the stage off, the diffuse colour passes unchanged.
  textured_ = Textured(fvf);
  if (textured_) {
    glEnable(GL_TEXTURE_2D);
    BindTexture();
    // Only on change: every texture-environment call makes the software rasteriser rebuild its shading.
    const StageKey key{tss_[0][D3DTSS_COLOROP], tss_[0][D3DTSS_COLORARG1], tss_[0][D3DTSS_COLORARG2],
                       tss_[0][D3DTSS_ALPHAOP], tss_[0][D3DTSS_ALPHAARG1], tss_[0][D3DTSS_ALPHAARG2],
                       rs_[60]};  // 60: the texture factor
    if (!stageValid_ || !(key == stage_)) {
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
      GLfloat factor[4];
      ArgbToFloats(key.factor, factor);
      glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, factor);
      SetCombiner(false, key.colorOp, key.colorArg1, key.colorArg2);
      SetCombiner(true, key.alphaOp, key.alphaArg1, key.alphaArg2);
      stage_ = key;
      stageValid_ = true;
    }
  } else {
    glDisable(GL_TEXTURE_2D);
  }
}

bool GLDevice::Textured(DWORD fvf) const {
  return texture_ && texture_->Owner() == this && tss_[0][D3DTSS_COLOROP] != D3DTOP_DISABLE && (fvf & D3DFVF_TEX1);
}

bool GLDevice::ArgAlphaIsOne(DWORD arg, DWORD fvf) const {
  switch (arg) {  // with a modifier (complement, replicate) the argument is not the plain alpha
    case D3DTA_TEXTURE: {
      // A border sampled outside the picture is transparent whatever the texels hold.
      const DWORD* s = samp_[0];
      return texture_->backendOpaque && AddressMode(s[D3DSAMP_ADDRESSU]) != GL_CLAMP_TO_BORDER &&
             AddressMode(s[D3DSAMP_ADDRESSV]) != GL_CLAMP_TO_BORDER;
    }
    case D3DTA_DIFFUSE:
    case D3DTA_CURRENT:  // the diffuse colour at the first stage
      if (!rs_[D3DRS_LIGHTING] || (rs_[D3DRS_COLORVERTEX] && (fvf & D3DFVF_DIFFUSE))) return vertexAlphaOne_;
      return material_.Diffuse.a >= 1.0f;  // lit alpha is the material's, clamped
    default:
      return false;
  }
}

bool GLDevice::AlphaIsOne(DWORD fvf) const {
  if (!textured_) return ArgAlphaIsOne(D3DTA_DIFFUSE, fvf);
  const DWORD* t = tss_[0];
  switch (t[D3DTSS_ALPHAOP]) {
    case D3DTOP_SELECTARG1: return ArgAlphaIsOne(t[D3DTSS_ALPHAARG1], fvf);
    case D3DTOP_SELECTARG2: return ArgAlphaIsOne(t[D3DTSS_ALPHAARG2], fvf);
    case D3DTOP_MODULATE: return ArgAlphaIsOne(t[D3DTSS_ALPHAARG1], fvf) && ArgAlphaIsOne(t[D3DTSS_ALPHAARG2], fvf);
    default: return false;
  }
}

bool GLDevice::SetUpArrays(DWORD fvf, const uint8_t* v, UINT stride, UINT first, UINT count) {
  const int weights = BlendWeightCount(fvf);
  const size_t normalOffset = 12 + 4 * static_cast<size_t>(weights);
  const size_t colorOffset = normalOffset + ((fvf & D3DFVF_NORMAL) ? 12 : 0);
  const size_t texOffset = colorOffset + ((fvf & D3DFVF_DIFFUSE) ? 4 : 0);
  const UINT end = first + count;

  int blend = 0;
  if (weights > 0) blend = std::min<int>(weights, rs_[D3DRS_VERTEXBLEND] <= 3 ? static_cast<int>(rs_[D3DRS_VERTEXBLEND]) : 0);

  glEnableClientState(GL_VERTEX_ARRAY);
  if (blend > 0) {
    // Blend n + 1 world matrices with the vertex's first n weights; the last weight is what they leave.
    Matrix normalM[kWorldMatrixCount];
    for (int j = 0; j <= blend; ++j) {
      Matrix inv;
      float det = 0;
      if (D3DXMatrixInverse(&inv, &det, &world_[j])) D3DXMatrixTranspose(&normalM[j], &inv);
      else normalM[j] = world_[j];
    }
    positions_.assign(static_cast<size_t>(end) * 3, 0.0f);
    if (fvf & D3DFVF_NORMAL) normals_.assign(static_cast<size_t>(end) * 3, 0.0f);
    for (UINT i = first; i < end; ++i) {
      const uint8_t* vert = v + static_cast<size_t>(i) * stride;
      float p[3], w[3], n[3];
      std::memcpy(p, vert, 12);
      std::memcpy(w, vert + 12, 4 * static_cast<size_t>(weights));
      if (fvf & D3DFVF_NORMAL) std::memcpy(n, vert + normalOffset, 12);
      float* outP = &positions_[static_cast<size_t>(i) * 3];
      float* outN = (fvf & D3DFVF_NORMAL) ? &normals_[static_cast<size_t>(i) * 3] : nullptr;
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
    glVertexPointer(3, GL_FLOAT, 0, positions_.data());
  } else {
    glVertexPointer(3, GL_FLOAT, static_cast<GLsizei>(stride), v);
  }

  // The current normal and colour stand in for absent arrays; a draw that reads an array may leave them
  // changed, so they are set again after one.
  if (fvf & D3DFVF_NORMAL) {
    sent_.normalZero = false;
    glEnableClientState(GL_NORMAL_ARRAY);
    if (blend > 0) glNormalPointer(GL_FLOAT, 0, normals_.data());
    else glNormalPointer(GL_FLOAT, static_cast<GLsizei>(stride), v + normalOffset);
  } else {
    glDisableClientState(GL_NORMAL_ARRAY);
    if (!sent_.normalZero) glNormal3f(0, 0, 0);
    sent_.normalZero = true;
  }

  if (fvf & D3DFVF_DIFFUSE) {
    // 0xAARRGGBB words to R, G, B, A bytes.
    colors_.assign(static_cast<size_t>(end) * 4, 0);
    uint8_t alpha = 0xFF;
    for (UINT i = first; i < end; ++i) {
      uint32_t c;
      std::memcpy(&c, v + static_cast<size_t>(i) * stride + colorOffset, 4);
      uint8_t* o = &colors_[static_cast<size_t>(i) * 4];
      o[0] = static_cast<uint8_t>(c >> 16);
      o[1] = static_cast<uint8_t>(c >> 8);
      o[2] = static_cast<uint8_t>(c);
      o[3] = static_cast<uint8_t>(c >> 24);
      alpha &= o[3];
    }
    vertexAlphaOne_ = alpha == 0xFF;
    sent_.colorWhite = false;
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, colors_.data());
  } else {
    glDisableClientState(GL_COLOR_ARRAY);
    if (!sent_.colorWhite) glColor4f(1, 1, 1, 1);
    sent_.colorWhite = true;
    vertexAlphaOne_ = true;
  }

  if ((fvf & D3DFVF_TEX1) && textured_) {
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, static_cast<GLsizei>(stride), v + texOffset);
  } else {
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  }
  return true;
}

HRESULT GLDevice::Draw(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* indices, D3DFORMAT indexFormat,
                       const void* vertices, UINT stride) {
  const DWORD fvf = fvf_;
  const UINT vertexSize = FvfVertexSize(fvf);
  GLenum mode;
  UINT count;
  if (!vertices || (fvf & D3DFVF_POSITION_MASK) == 0 || stride < vertexSize ||
      !IndexCount(type, primitiveCount, &mode, &count))
    return D3DERR_INVALIDCALL;
  if (indices && indexFormat != D3DFMT_INDEX16 && indexFormat != D3DFMT_INDEX32) return D3DERR_INVALIDCALL;
  NoteDraw(type, primitiveCount);
  if (primitiveCount == 0) return S_OK;
  if (!MakeCurrent()) return E_FAIL;

  // The vertices actually read: all of them for a plain draw, the span the indices reach otherwise.
  UINT first = 0, last = count - 1;
  if (indices) {
    first = UINT32_MAX;
    last = 0;
    for (UINT i = 0; i < count; ++i) {
      UINT idx = indexFormat == D3DFMT_INDEX16 ? static_cast<const uint16_t*>(indices)[i]
                                               : static_cast<const uint32_t*>(indices)[i];
      first = std::min(first, idx);
      last = std::max(last, idx);
    }
  }
  const int weights = BlendWeightCount(fvf);
  const bool blendedOnCpu = weights > 0 && rs_[D3DRS_VERTEXBLEND] >= 1 && rs_[D3DRS_VERTEXBLEND] <= 3;
  ApplyState(fvf, blendedOnCpu);
  SetUpArrays(fvf, static_cast<const uint8_t*>(vertices), stride, first, last - first + 1);
  // Most of the field is opaque yet drawn with source-alpha blending on: at alpha 1 the blend writes the
  // source unchanged, so it is left off there and the rasteriser does not read back every pixel it covers.
  if (rs_[D3DRS_ALPHABLENDENABLE] && rs_[D3DRS_SRCBLEND] == D3DBLEND_SRCALPHA &&
      rs_[D3DRS_DESTBLEND] == D3DBLEND_INVSRCALPHA && rs_[D3DRS_BLENDOP] == D3DBLENDOP_ADD &&
      AlphaIsOne(fvf))
    glDisable(GL_BLEND);
  if (indices) {
    glDrawElements(mode, static_cast<GLsizei>(count),
                   indexFormat == D3DFMT_INDEX16 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT, indices);
  } else {
    glDrawArrays(mode, 0, static_cast<GLsizei>(count));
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
