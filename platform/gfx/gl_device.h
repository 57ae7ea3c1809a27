// The drawing device on OpenGL (2.1 compatibility profile, fixed function, framebuffer objects).
//
// The game draws into an 800 x 600 off-screen picture with a 16-bit depth buffer, exactly the back buffer
// it was written for; Present scales that picture into the window, keeping its shape. Every draw is
// planned from the state kept by the base class (which vertices it reads, whether it samples the texture,
// whether its alpha can only be 1 and so whether GL blends) and GL then gets one block of state for it,
// only the parts that differ from what the draw before left, so what the game reads back and what appears
// always agree.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/gfx/device.h"

struct GLFunctions;

class GLDevice : public Device {
 public:
  // Creates a GL context on the SDL window (an SDL_Window*) and the off-screen picture.
  // Null, with the reason on stderr, when OpenGL cannot be set up.
  static GLDevice* Create(void* sdlWindow);

  HRESULT Clear(DWORD count, const void* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override;
  HRESULT Present(const void* src, const void* dst, void* window, const void* dirty) override;
  HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, UINT stride) override;
  HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices, UINT primitiveCount,
                                 const void* indices, D3DFORMAT indexFormat, const void* vertices,
                                 UINT stride) override;
  void ForgetTexture(Texture* texture) override;
  void ReleaseFreedResources() override;
  bool ReadBackBuffer(std::vector<uint32_t>* argb) const override;
  bool ReadTexture(const Texture& texture, std::vector<uint32_t>* texels) const override;
  bool IsNull() const override { return false; }
  // Sends the whole state block before every draw instead of the parts that differ from the last one sent.
  // The pictures are the same either way: tests compare the two, and it rules the diffing out of a fault.
  void SetSendEverything(bool everything) { sendEverything_ = everything; }
  // Whether the driver of this GL_RENDERER string is llvmpipe (Mesa's software rasteriser, also under zink
  // on lavapipe), whose ring of scenes keeps deleted textures alive until each scene has had its turn.
  static bool RendererHasSceneRing(const char* renderer);

 protected:
  ~GLDevice() override;

 private:
  // What a draw decides before any of its state reaches GL.
  struct DrawPlan {
    uint32_t mode = 0;        // the GL primitive
    UINT count = 0;           // vertices or indices drawn
    UINT first = 0, end = 0;  // the vertices read, [first, end): all for a plain draw, the indices' span else
    int cpuBlend = 0;         // world matrices after the first mixed on the CPU (0: GL applies world 0)
    bool textured = false;    // the draw samples the bound texture
    bool vertexAlphaOne = true;  // every vertex colour it reads is opaque (or it has none: opaque white)
    bool blend = false;       // GL blends its fragments into the picture
  };
  // The fixed-function switches, in GL's values.
  struct Switches {
    bool depthTest, depthWrite;
    uint32_t depthFunc;
    bool blend;
    uint32_t blendSrc, blendDst, blendEquation;
    bool alphaTest;
    uint32_t alphaFunc;
    float alphaRef;
    bool cull;
    uint32_t cullFace, polygonMode, shadeModel;
    bool lighting, normalize, texture2D;
    bool normalArray, colorArray, texCoordArray;
    bool operator==(const Switches&) const = default;
  };
  // The texture stage as GL's combiner takes it.
  struct StageKey {
    DWORD colorOp, colorArg1, colorArg2, alphaOp, alphaArg1, alphaArg2, factor;
    bool operator==(const StageKey&) const = default;
  };
  // Everything a draw needs GL to hold. Parts a draw does not use (the lights and material when unlit, the
  // stage and texture when untextured) are left as they were sent.
  struct GLState {
    Switches sw{};
    Matrix proj;
    Matrix view, world;  // the modelview is `view`, times `world` when `withWorld`
    bool withWorld = true;
    // The scene's ambient, then per light whether it shines, its diffuse and ambient colours and where it
    // comes from (GL wants that rather than where it travels, and normalises it).
    float lights[4 + 8 * 12] = {};
    Matrix lightView;  // the view the lights were placed under
    float material[17] = {};  // ambient, diffuse, emissive, specular, power
    bool colorMaterial = false;  // the material's diffuse follows the vertex colour
    StageKey stage{};
    uint32_t texture = 0;     // the texture name bound
    int32_t sampler[4] = {};  // its minifying and magnifying filters and wrapping in u and v
  };
  // Which parts of `sent_` GL is known to hold. Sending everything forgets them all before every draw.
  // The current normal and colour stand in for absent arrays; a draw that reads an array leaves them
  // unknown. The material is unknown after a draw whose vertex colours it followed.
  struct Known {
    bool switches = false, projection = false, modelview = false, lights = false, colorMaterial = false,
         material = false, stage = false, texture = false, sampler = false, normalZero = false,
         colorWhite = false;
  };

  GLDevice() = default;
  bool Init(void* sdlWindow);
  bool MakeCurrent() const;
  HRESULT Draw(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* indices, D3DFORMAT indexFormat,
               const void* vertices, UINT stride);
  // The draw's vertex span, CPU blending and texturing.
  void PlanDraw(DWORD fvf, const void* indices, D3DFORMAT indexFormat, DrawPlan* plan) const;
  bool Textured(DWORD fvf) const;
  // Gives the bound texture a GL name and uploads its texels when they changed.
  void UploadTexture();
  // The vertices GL cannot read as they are: blended positions and normals, colours in GL byte order (noting
  // whether all of them are opaque).
  void ConvertVertices(DWORD fvf, const uint8_t* vertices, UINT stride, DrawPlan* plan);
  void BlendVertices(DWORD fvf, const uint8_t* vertices, UINT stride, const DrawPlan& plan);
  // Whether every fragment of the draw has alpha exactly 1, under which source-alpha blending writes the
  // source colour unchanged.
  bool AlphaIsOne(DWORD fvf, const DrawPlan& plan) const;
  bool ArgAlphaIsOne(DWORD arg, DWORD fvf, const DrawPlan& plan) const;
  // The state block the planned draw needs.
  void PlanState(DWORD fvf, const DrawPlan& plan, GLState* next) const;
  void PlanLightsAndMaterial(GLState* next) const;
  void PlanTexture(GLState* next) const;
  // Sends `next`, the parts GL does not already hold (all of it when sending everything).
  void SendState(const GLState& next);
  void SendSwitches(const Switches& next);
  void SendTransforms(const GLState& next);
  void SendLights(const GLState& next);
  void SendMaterial(const GLState& next);
  void SendTexture(const GLState& next);
  void BindTexture(uint32_t name);
  // Gives every scene of llvmpipe's ring a turn, so that none still holds a deleted texture.
  void TurnLlvmpipeSceneRing();
  // Points the GL arrays at the draw's vertices (indexes stay valid: arrays start at vertex 0).
  void PointArrays(DWORD fvf, const uint8_t* vertices, UINT stride, const DrawPlan& plan);

  void* window_ = nullptr;   // SDL_Window*
  void* context_ = nullptr;  // SDL_GLContext
  GLFunctions* gl_ = nullptr;
  uint32_t fbo_ = 0, colorRb_ = 0, depthRb_ = 0;
  bool sceneRing_ = false;                    // the driver is llvmpipe (RendererHasSceneRing)
  uint32_t sceneRingFbo_ = 0, sceneRingRb_ = 0;  // a one-pixel picture, cleared only by TurnLlvmpipeSceneRing
  int swapInterval_ = -1;
  bool sendEverything_ = false;
  // What earlier draws left in GL. The software rasteriser revalidates much of it whenever it is sent, even
  // unchanged, so a part is sent again only when a draw needs other values; every part is sent with the
  // same calls in the same order, so GL computes the same matrices from it.
  GLState sent_;
  Known known_;
  // Per-draw scratch for vertices the device rewrites (blended positions, colours in GL byte order).
  std::vector<float> positions_, normals_;
  std::vector<uint8_t> colors_;
};
