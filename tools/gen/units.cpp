/*
 * Builds the skinned unit models, four heroes and five slimes, writes their strip textures and .x
 * files, and can render a still portrait of a kept model. writeUnits walks the style tables; for
 * each unit it writes a strip texture, builds the model's frame tree, mesh and animation sets with
 * buildHero or buildSlime, and passes the model through check before writing it. Mesh parts take
 * their uv from stripUv, so the shading painted into the texture follows each vertex normal. Each
 * part is weighted either to one frame or, for the slime body, across frames by height. check
 * requires the frames named TrackA and TrackB to fall at fixed positions of the visit order,
 * counted from the bone count. renderPortrait poses a kept model, skins its vertices on the CPU
 * and rasterises them at three times the size before averaging down.
 */
#include "tools/gen/units.h"

#include <cstdio>
#include <stdexcept>

#include "tools/gen/writers.h"
#include "tools/gen/xmodel.h"

namespace gen {

namespace {

// All animation angles below are written in degrees and multiplied by this to get radians.
constexpr float kDeg = kPi / 180.0f;

// Units are drawn unlit, so their shading is painted: each texture is a stack of 16 colour strips,
// dark on the left and lit on the right, and a vertex picks its texel from its normal.
constexpr int kStrips = 16;
// Normalised once so that its dot product with a unit normal stays within [-1, 1], which stripUv
// maps onto the lit range of a strip.
const Vec3 kLight = [] {
  Vec3 l(0.35f, 0.85f, 0.45f);
  float n = std::sqrt(l.x * l.x + l.y * l.y + l.z * l.z);
  return l / n;
}();

// The normal picks the column and the strip picks the row: a normal facing the light (d = 1) gives
// u = 0.94, one facing away (d = -1) gives u = 0.06, so samples stay clear of the texture's left
// and right edges. v is the centre of the strip, e.g. strip 2 gives 2.5 / 16 = 0.156, row 40 of
// 256.
UvFn stripUv(int strip) {
  return [strip](const Vec3&, const Vec3& n) {
    float d = n.x * kLight.x + n.y * kLight.y + n.z * kLight.z;
    float shade = clamp01(0.5f + 0.5f * d);
    return Vec2(0.06f + 0.88f * shade, (float(strip) + 0.5f) / float(kStrips));
  };
}

// Strips are 256 / 16 = 16 rows tall; brightness rises across each row and a gloss highlight fades
// in near the right end. The image is returned as well as written so that renderPortrait can
// sample it without reading the PNG back.
Image writeStripTexture(const fs::path& p, const std::vector<RGBA>& colours, uint32_t seed, float gloss) {
  Image img(256, 256);
  for (int y = 0; y < 256; ++y) {
    int strip = y / (256 / kStrips);
    // Strips past the end of the palette are filled with mid grey: a 12-colour hero palette leaves
    // strips 12 to 15 grey, a 7-colour slime palette leaves 7 to 15.
    RGBA c = strip < int(colours.size()) ? colours[size_t(strip)] : RGBA{0.5f, 0.5f, 0.5f, 1};
    for (int x = 0; x < 256; ++x) {
      float u = (x + 0.5f) / 256.0f;
      // Brightness runs from about 0.40 at the left edge to about 1.02 at the right, so the dark
      // end of a strip stands for surfaces turned away from the light.
      float lit = 0.40f + 0.62f * u;
      // Dividing x and y by 3 keeps the grain constant over 3x3 texel blocks; adding the strip to
      // the seed gives each strip its own pattern.
      float grain = 0.96f + 0.08f * hashf(x / 3, y / 3, seed + uint32_t(strip));
      RGBA o = scale(c, lit * grain);
      // hl ramps from 0 at u = 0.82 to 1 at u = 1; squared and scaled by gloss, the brightest
      // column is blended toward white by exactly gloss (0.25 for heroes, 0.6 for slimes).
      float hl = u > 0.82f ? (u - 0.82f) / 0.18f : 0.0f;
      o = mix(o, RGBA{1, 1, 1, 1}, hl * hl * gloss);
      o.a = 1;
      img.at(x, y) = pack(o);
    }
  }
  writePNG(p, img);
  return img;
}

// A plateau curve: smoothstep up between a and b, down between c and d. bell(0, 0.15, 0.3, 0.7,
// ph) is 0 at ph = 0, 1 for ph between 0.15 and 0.3, and back to 0 by 0.7.
float bell(float a, float b, float c, float d, float x) { return smoothstep(a, b, x) * (1 - smoothstep(c, d, x)); }

// ---------------------------------------------------------------------------------------------
// Heroes

enum class Weapon { Sword, Staff, HolyStaff, Bow };
// Selects the pose formula of each SkillN set built from HeroStyle::skills.
enum class Motion { Spin, Cast, Jump, Dash, Pray, OneArmCast, Shoot, ShootUp };

// One entry per hero in writeUnits; buildHero reads every field, and writeUnits passes padFrame on
// to check.
struct HeroStyle {
  std::string key;            // file stem
  // When set, buildHero adds an extra frame before Hips, and check expects both tracked frames one
  // position later in the visit order.
  bool padFrame;              // the unit whose tracked frames sit one visit later
  // Multiplies every bone offset, part size and animation translation of the hero.
  float k;                    // height scale
  float shoulder;             // shoulder joint x
  // Scales only the width of the chest box and the belt.
  float bulk;                 // chest width factor
  Weapon weapon;
  bool robe, hat, longHair, ponytail, armour;
  // Indexed by the Strip enum below; the entry order must match it, since entry i becomes strip i
  // of the texture.
  std::vector<RGBA> palette;  // strips, see the enum below
  std::vector<Motion> skills;
};

// Row indices into the hero strip texture, used through P(bone, strip); they must stay in the
// order of the palettes in writeUnits.
enum Strip { kSkin, kHair, kCloth, kCloth2, kMetal, kBoots, kHandle, kBlade, kEye, kAccent, kMouth, kWhite };

// Frames are added parent first, each with an offset from its parent, and the returned index
// doubles as the bone index in rigid(). The mesh parts are then placed at rest positions from W
// and bound to one frame each, and the animation sets are lambdas that capture those indices by
// value.
SkinModel buildHero(const HeroStyle& st, const std::string& texPath) {
  SkinModel m;
  const float k = st.k;
  // The last argument is false for Root, MeshFrame, Pad0, TrackA and TrackB and true for every
  // frame the mesh is bound to.
  int root = m.add("Root", -1, {}, false);
  int meshF = m.add("MeshFrame", root, {}, false);
  m.frames[size_t(meshF)].holdsMesh = true;
  // Pad0 sits between MeshFrame and Hips, so every later frame moves one step along the visit
  // order; check's shifted flag accounts for this.
  if (st.padFrame) m.add("Pad0", root, {}, false);
  // Hips sit 2.45k above the origin; the legs below (-0.05, -1.1, -1.1) put the foot frames at
  // 0.2k, and the foot boxes (centre -0.1k, half-height 0.1k) end at y = 0, so the hero stands on
  // the origin.
  int hips = m.add("Hips", root, {0, 2.45f * k, 0}, true);
  int spine = m.add("Spine", hips, {0, 0.35f * k, 0}, true);
  int chest = m.add("Chest", spine, {0, 0.55f * k, 0}, true);
  int neck = m.add("Neck", chest, {0, 0.65f * k, 0}, true);
  int head = m.add("Head", neck, {0, 0.15f * k, 0}, true);
  int jaw = m.add("Jaw", head, {0, 0.22f * k, 0.1f * k}, true);
  int hairF = m.add("HairF", head, {0, 0.62f * k, 0.05f * k}, true);
  int hairB = m.add("HairB", head, {0, 0.45f * k, -0.28f * k}, true);
  // TrackB sits in front of the face and carries no geometry.
  m.add("TrackB", head, {0, 0.45f * k, 0.65f * k}, false);
  int shL = m.add("ShoulderL", chest, {-st.shoulder * k, 0.45f * k, 0}, true);
  int armL = m.add("ArmL", shL, {0, -0.75f * k, 0}, true);
  int handL = m.add("HandL", armL, {0, -0.7f * k, 0}, true);
  int shR = m.add("ShoulderR", chest, {st.shoulder * k, 0.45f * k, 0}, true);
  int armR = m.add("ArmR", shR, {0, -0.75f * k, 0}, true);
  int handR = m.add("HandR", armR, {0, -0.7f * k, 0}, true);
  // The weapon frame hangs just below the right hand, so all weapon geometry follows the right
  // arm.
  int weapon = m.add("Weapon", handR, {0, -0.12f * k, 0}, true);
  // Weapon geometry, direction d from the grip, and the tip where tracked frame A sits.
  Vec3 d;
  float tipLen = 0;
  switch (st.weapon) {
    case Weapon::Sword: d = Vec3(0, 0.35f, 1); tipLen = 2.6f * k; break;
    case Weapon::Staff: d = Vec3(0, 1.0f, 0.75f); tipLen = 2.05f * k; break;
    case Weapon::HolyStaff: d = Vec3(0, 1.0f, 0.6f); tipLen = 2.1f * k; break;
    case Weapon::Bow: d = Vec3(0, 1, 0); tipLen = 0.6f * k; break;
  }
  // Normalised so that tipLen and the part offsets along d are true lengths in model units.
  d = d / std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  // The bow's anchor is in front of its grip, where the arrow leaves; the others sit at the tip.
  m.add("TrackA", weapon, st.weapon == Weapon::Bow ? Vec3(0, 0, tipLen) : d * tipLen, false);
  int thL = m.add("ThighL", hips, {-0.27f * k, -0.05f * k, 0}, true);
  int shinL = m.add("ShinL", thL, {0, -1.1f * k, 0}, true);
  int footL = m.add("FootL", shinL, {0, -1.1f * k, 0}, true);
  int thR = m.add("ThighR", hips, {0.27f * k, -0.05f * k, 0}, true);
  int shinR = m.add("ShinR", thR, {0, -1.1f * k, 0}, true);
  int footR = m.add("FootR", shinR, {0, -1.1f * k, 0}, true);

  // Every hero part uses this one white material, so all colour comes from the texture.
  MeshData& md = m.mesh;
  XMaterial mat;
  mat.diffuse = {1, 1, 1, 1};
  mat.texture = texPath;
  md.mats.push_back(mat);
  // Each part gets the given strip's uv function and a rigid binding to a single frame, which
  // keeps every vertex weight at one as check requires.
  auto P = [&](int bone, int strip) { return Paint{0, stripUv(strip), [bone](const Vec3&) { return rigid(bone); }}; };
  // Parts are positioned in model space around their frame's rest position, not relative to it.
  auto W = [&](int f) { return m.restWorld(f); };
  // Half-extents are given for k = 1 and scaled here; the centre is passed already scaled.
  auto box = [&](int bone, int strip, Vec3 c, Vec3 h) { addBox(md, c, h * k, P(bone, strip)); };

  // Torso
  box(hips, kCloth2, W(hips), {0.36f, 0.22f, 0.24f});
  // With armour, the spine box takes the second cloth colour and the chest box the metal strip.
  box(spine, st.armour ? kCloth2 : kCloth, W(spine) + Vec3(0, 0.27f * k, 0), {0.34f, 0.3f, 0.22f});
  box(chest, st.armour ? kMetal : kCloth, W(chest) + Vec3(0, 0.35f * k, 0), {0.42f * st.bulk, 0.36f, 0.27f});
  box(chest, kAccent, W(chest) + Vec3(0, 0.05f * k, 0), {0.4f * st.bulk, 0.06f, 0.26f});  // belt
  addLathe(md, W(neck), Vec3(0, 0.22f * k, 0), {{0.12f * k, 0}, {0.12f * k, 1}}, 8, P(neck, kSkin));
  // Head
  Vec3 hc = W(head) + Vec3(0, 0.42f * k, 0.02f * k);
  addEllipsoid(md, hc, Vec3(0.4f, 0.44f, 0.42f) * k, 12, 8, P(head, kSkin));
  // s = -1 is the hero's left side, s = 1 the right; pupils sit 0.03k in front of the eye whites
  // so that they show over them.
  for (int s = -1; s <= 1; s += 2) {
    box(head, kWhite, W(head) + Vec3(s * 0.15f * k, 0.46f * k, 0.36f * k), {0.075f, 0.08f, 0.04f});
    box(head, kEye, W(head) + Vec3(s * 0.14f * k, 0.45f * k, 0.39f * k), {0.045f, 0.07f, 0.03f});
    box(head, kHair, W(head) + Vec3(s * 0.15f * k, 0.57f * k, 0.38f * k), {0.08f, 0.018f, 0.03f});  // brows
  }
  // The jaw parts are bound to Jaw but placed from the head's rest position, so Down's small Jaw
  // offset moves only the chin and mouth.
  box(jaw, kSkin, W(head) + Vec3(0, 0.2f * k, 0.2f * k), {0.2f, 0.1f, 0.16f});
  box(jaw, kMouth, W(head) + Vec3(0, 0.25f * k, 0.35f * k), {0.07f, 0.02f, 0.02f});
  // Hair or hat on the front piece, back hair on the back piece
  addEllipsoid(md, W(head) + Vec3(0, 0.5f * k, -0.02f * k), Vec3(0.45f, 0.42f, 0.47f) * k, 12, 6, P(hairF, kHair),
               -0.05f, 1.0f);
  // A fringe across the forehead, bound to HairF like the hair cap above.
  box(hairF, kHair, W(head) + Vec3(0, 0.76f * k, 0.34f * k), {0.32f, 0.1f, 0.09f});
  // The hat brim and crown and the band around them are bound to HairF, so any pose on that frame
  // moves the hat with the front hair.
  if (st.hat) {
    addLathe(md, W(head) + Vec3(0, 0.74f * k, -0.02f * k), Vec3(0, 1.05f * k, 0),
             {{0.78f * k, 0}, {0.78f * k, 0.035f}, {0.4f * k, 0.07f}, {0.22f * k, 0.55f}, {0.0f, 1.0f}}, 12,
             P(hairF, kCloth), false);
    addLathe(md, W(head) + Vec3(0, 0.8f * k, -0.02f * k), Vec3(0, 0.12f * k, 0), {{0.41f * k, 0}, {0.39f * k, 1}}, 12,
             P(hairF, kAccent), false);
  }
  // Long hair reaches down the back, 0.72k half-height from a lower centre; short hair stays at
  // head height. Both follow HairB, which Stand and Walk sway.
  if (st.longHair)
    box(hairB, kHair, W(head) + Vec3(0, 0.05f * k, -0.3f * k), {0.4f, 0.72f, 0.13f});
  else
    box(hairB, kHair, W(head) + Vec3(0, 0.4f * k, -0.3f * k), {0.38f, 0.3f, 0.13f});
  // The ponytail leans backward and down from the back of the crown.
  if (st.ponytail)
    addLathe(md, W(head) + Vec3(0, 0.62f * k, -0.38f * k), Vec3(0, -0.4f * k, -0.55f * k),
             {{0.14f * k, 0}, {0.17f * k, 0.4f}, {0.0f, 1.0f}}, 8, P(hairB, kHair));
  // Arms
  for (int side = 0; side < 2; ++side) {
    int sh = side ? shR : shL, ar = side ? armR : armL, ha = side ? handR : handL;
    box(sh, st.robe ? kCloth : kCloth, W(sh) + Vec3(0, -0.37f * k, 0), {0.14f, 0.4f, 0.14f});
    // Shoulder plates are added only with armour, centred on the shoulder joint itself.
    if (st.armour) box(sh, kMetal, W(sh) + Vec3(0, 0.0f, 0), {0.24f, 0.15f, 0.25f});
    // Robed heroes get cloth forearms; the others show skin.
    box(ar, st.robe ? kCloth : kSkin, W(ar) + Vec3(0, -0.33f * k, 0), {0.12f, 0.36f, 0.12f});
    box(ar, st.armour ? kMetal : kCloth2, W(ar) + Vec3(0, -0.55f * k, 0), {0.13f, 0.12f, 0.13f});  // cuff
    box(ha, kSkin, W(ha) + Vec3(0, -0.1f * k, 0.02f * k), {0.1f, 0.12f, 0.1f});
  }
  // Legs
  for (int side = 0; side < 2; ++side) {
    int th = side ? thR : thL, sn = side ? shinR : shinL, ft = side ? footR : footL;
    box(th, kCloth2, W(th) + Vec3(0, -0.55f * k, 0), {0.17f, 0.56f, 0.17f});
    box(sn, kBoots, W(sn) + Vec3(0, -0.55f * k, 0), {0.15f, 0.56f, 0.15f});
    box(ft, kBoots, W(ft) + Vec3(0, -0.1f * k, 0.12f * k), {0.14f, 0.1f, 0.26f});
  }
  // The robe skirt hangs from just above the hips and widens toward the bottom; it is bound to
  // Hips, so it does not follow the legs.
  if (st.robe)
    addLathe(md, W(hips) + Vec3(0, 0.1f * k, 0), Vec3(0, -1.75f * k, 0),
             {{0.4f * k, 0}, {0.55f * k, 0.5f}, {0.72f * k, 1}}, 10, P(hips, kCloth), false);
  // Weapon, built along d from the grip.
  Vec3 g = W(weapon);
  Vec3 side(1, 0, 0);
  // d has x = 0 for every weapon, so d x (1, 0, 0) reduces to (0, d.z, -d.y); for the sword, d is
  // about (0, 0.33, 0.94), giving up of about (0, 0.94, -0.33), the blade's flat width direction.
  Vec3 up(d.y * side.z - d.z * side.y, d.z * side.x - d.x * side.z, d.x * side.y - d.y * side.x);  // d x side
  // With d and side both unit and perpendicular, up is already unit length; the division keeps
  // that true if d changes.
  up = up * (1.0f / std::sqrt(up.x * up.x + up.y * up.y + up.z * up.z));
  Paint pw = P(weapon, kHandle), pb = P(weapon, kBlade), pm = P(weapon, kAccent);
  switch (st.weapon) {
    case Weapon::Sword:
      // The three vector arguments span the box along side, up and d; sizes are half-extents, so
      // the blade centred at 1.42k spans 0.32k to 2.52k, where the tip lathe starts and runs 0.1k
      // on to about tipLen (2.6k).
      addBox(md, g + d * (-0.05f * k), side * (0.05f * k), up * (0.05f * k), d * (0.3f * k), pw);
      addBox(md, g + d * (0.27f * k), side * (0.08f * k), up * (0.26f * k), d * (0.05f * k), pm);
      addBox(md, g + d * (1.42f * k), side * (0.035f * k), up * (0.12f * k), d * (1.1f * k), pb);
      addLathe(md, g + d * (2.52f * k), d * (0.1f * k), {{0.12f * k, 0}, {0.0f, 1}}, 4, pb, false, 0.3f, 1.0f);
      break;
    case Weapon::Staff:
    case Weapon::HolyStaff:
      // The shaft starts 1.0k behind the grip and runs 2.95k along d, ending past the orb at
      // tipLen (about 2.05k).
      addLathe(md, g - d * (1.0f * k), d * (2.95f * k), {{0.05f * k, 0}, {0.05f * k, 1}}, 6, pw);
      addEllipsoid(md, g + d * tipLen, Vec3(0.2f, 0.2f, 0.2f) * k, 10, 6, pb);
      if (st.weapon == Weapon::HolyStaff) {
        // The holy staff gets a crossbar and a double cone across its orb instead of the plain
        // staff's cup below the orb.
        addBox(md, g + d * (tipLen - 0.28f * k), side * (0.3f * k), up * (0.05f * k), d * (0.05f * k), pm);
        addLathe(md, g + d * (tipLen - 0.25f * k), d * (0.55f * k), {{0.0f, 0}, {0.3f * k, 0.5f}, {0.0f, 1}}, 8, pm,
                 false, 1.0f, 0.25f);
      } else {
        addLathe(md, g + d * (tipLen - 0.32f * k), d * (0.2f * k), {{0.06f * k, 0}, {0.16f * k, 1}}, 6, pm, false);
      }
      break;
    case Weapon::Bow: {
      // Limbs bend back toward the archer from the grip; the string joins their ends.
      const Vec3 fw(0, 0, 1);
      Vec3 prev = g;
      for (int sgn = -1; sgn <= 1; sgn += 2) {
        prev = g;
        for (int i = 1; i <= 4; ++i) {
          float t = float(i) / 4;
          // Each limb is split into four straight boxes; the point at t runs 1.1k up or down and
          // bends back by 0.35k t^2, so both limb ends sit at (0, +-1.1k, -0.35k) from the grip.
          Vec3 q = g + Vec3(0, sgn * 1.1f * k * t, -0.35f * k * t * t);
          // dir is half the segment, which is what the box takes as its half-extent along the
          // limb.
          Vec3 mid = (prev + q) * 0.5f, dir = (q - prev) * 0.5f;
          float len = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
          Vec3 dn = dir / len;
          // Perpendicular to the limb within the y-z plane; the limb thickness along it tapers
          // from 1.2 at the grip to 0.7 at the end.
          Vec3 nrm(0, -dn.z, dn.y);  // in the y-z plane, across the limb
          // The segment next to the grip (i = 1) uses the accent strip, so the grip reads as a
          // wrap.
          addBox(md, mid, side * (0.05f * k), nrm * (0.06f * k * (1.2f - 0.5f * t)), dir, i == 1 ? pm : pw);
          prev = q;
        }
      }
      // The string is a thin box 0.35k behind the grip with half-height 1.1k, so it reaches
      // exactly the two limb ends.
      addBox(md, g + Vec3(0, 0, -0.35f * k), side * (0.012f * k), fw * (0.012f * k), Vec3(0, 1.1f * k, 0), pb);
      // The arrow is centred 0.25k in front of the grip with half-length 0.55k, so it spans -0.3k
      // to 0.8k along z.
      addBox(md, g + Vec3(0, 0, 0.25f * k), side * (0.025f * k), Vec3(0, 0.025f * k, 0), fw * (0.55f * k), pb);
      break;
    }
  }

  // ----- animation sets -----
  auto F = [&](const char* n) { return size_t(m.find(n)); };
  // The pose vector passed to each set function is indexed by frame, so frame indices are looked
  // up by name once and captured by value.
  const size_t iHips = F("Hips"), iSpine = F("Spine"), iChest = F("Chest"), iHead = F("Head"), iNeck = F("Neck");
  const size_t iJaw = F("Jaw"), iHairB = F("HairB"), iHairF = F("HairF");
  const size_t iShL = F("ShoulderL"), iArmL = F("ArmL"), iShR = F("ShoulderR"), iArmR = F("ArmR");
  const size_t iWeapon = F("Weapon"), iThL = F("ThighL"), iShinL = F("ShinL"), iThR = F("ThighR"), iShinR = F("ShinR");
  const size_t iFootL = F("FootL"), iFootR = F("FootR");
  (void)iNeck;
  (void)iHairF;
  // Rest height of the hips (2.45k), needed by Down to lay the hips at an absolute height.
  const float hipY = W(hips).y;
  const bool bow = st.weapon == Weapon::Bow;

  // Each set holds a name, a length that check reports as its ticks, a further count and a pose
  // function of phase. c runs 0 to 1 and back to 0 over the cycle, so the breathing dip peaks at
  // phase 0.5 and the cycle loops without a jump.
  m.sets.push_back({"Stand", 5760, 16, [=](float ph, std::vector<FramePose>& p) {
                      float s = std::sin(2 * kPi * ph), c = 0.5f - 0.5f * std::cos(2 * kPi * ph);
                      p[iChest].rot.x = 1.5f * kDeg * s;
                      p[iHead].rot.x = -1.5f * kDeg * s;
                      p[iHips].off.y = -0.03f * k * c;
                      p[iShL].rot.z = -3 * kDeg * c;
                      p[iShR].rot.z = 3 * kDeg * c;
                      p[iHairB].rot.x = 2 * kDeg * s;
                      p[iThL].rot.x = -2 * kDeg * c;
                      p[iShinL].rot.x = 4 * kDeg * c;
                      p[iFootL].rot.x = -2 * kDeg * c;
                      p[iThR].rot.x = -2 * kDeg * c;
                      p[iShinR].rot.x = 4 * kDeg * c;
                      p[iFootR].rot.x = -2 * kDeg * c;
                    }});
  // A running stride: units cover 0.4 a frame, so the cycle is short and the legs swing wide.
  m.sets.push_back({"Walk", 1440, 16, [=](float ph, std::vector<FramePose>& p) {
                      float s = std::sin(2 * kPi * ph), s2 = std::sin(2 * kPi * ph) * std::sin(2 * kPi * ph);
                      p[iThL].rot.x = -42 * kDeg * s;
                      p[iThR].rot.x = 42 * kDeg * s;
                      // max(0, +-s) bends each shin during one half of the cycle only, in opposite
                      // halves for the two legs.
                      p[iShinL].rot.x = 60 * kDeg * std::max(0.0f, -s);
                      p[iShinR].rot.x = 60 * kDeg * std::max(0.0f, s);
                      p[iShL].rot.x = 35 * kDeg * s;
                      p[iShR].rot.x = -20 * kDeg * s;
                      p[iArmL].rot.x = -30 * kDeg * s2;
                      p[iHips].off.y = -0.15f * k * std::fabs(s);
                      p[iHips].rot.y = 8 * kDeg * s;
                      p[iSpine].rot.x = 8 * kDeg * s2;
                      p[iChest].rot.y = -12 * kDeg * s;
                      p[iHairB].rot.x = 6 * kDeg * std::fabs(s);
                    }});
  // The flinch reaches full strength at phase 0.15, holds until 0.3 and eases back to rest by 0.7.
  m.sets.push_back({"Hit", 2336, 20, [=](float ph, std::vector<FramePose>& p) {
                      float e = bell(0.0f, 0.15f, 0.3f, 0.7f, ph);
                      p[iSpine].rot.x = -22 * kDeg * e;
                      p[iChest].rot.x = -10 * kDeg * e;
                      p[iHead].rot.x = -18 * kDeg * e;
                      p[iHips].off.z = -0.35f * k * e;
                      p[iShL].rot.z = -25 * kDeg * e;
                      p[iShR].rot.z = 25 * kDeg * e;
                      p[iThL].rot.x = -8 * kDeg * e;
                      p[iThR].rot.x = -8 * kDeg * e;
                      p[iShinL].rot.x = 15 * kDeg * e;
                      p[iShinR].rot.x = 15 * kDeg * e;
                    }});
  // a drives a crouch by phase 0.3 and b the fall from 0.25 to 0.78; each term is a blend, (crouch
  // * (1 - b) + lying * b), so the pose moves from the one to the other.
  m.sets.push_back({"Down", 4712, 30, [=](float ph, std::vector<FramePose>& p) {
                      float a = smoothstep(0.0f, 0.3f, ph), b = smoothstep(0.25f, 0.78f, ph);
                      p[iThL].rot.x = p[iThR].rot.x = (-50 * kDeg * a) * (1 - b) - 8 * kDeg * b;
                      p[iShinL].rot.x = p[iShinR].rot.x = (90 * kDeg * a) * (1 - b) + 12 * kDeg * b;
                      // At b = 1 the hip offset is 0.34k - hipY = -2.11k, which brings the hips
                      // from 2.45k down to 0.34k, lying on the ground with the body turned -88
                      // degrees.
                      p[iHips].off.y = (-0.9f * k * a) * (1 - b) + (0.34f * k - hipY) * b;
                      p[iHips].off.z = -0.5f * k * b;
                      p[iHips].rot.x = -88 * kDeg * b;
                      p[iSpine].rot.x = 10 * kDeg * a * (1 - b);
                      p[iShL].rot.z = -55 * kDeg * b;
                      p[iShR].rot.z = 55 * kDeg * b;
                      p[iShL].rot.x = -20 * kDeg * a;
                      p[iShR].rot.x = -20 * kDeg * a;
                      p[iHead].rot.x = 12 * kDeg * a * (1 - b) - 5 * kDeg * b;
                      p[iJaw].off.y = -0.03f * k * b;
                    }});
  // Aim with the bow held upright in the right hand, draw with the left, loose at 44% of the period.
  auto shoot = [=](std::vector<FramePose>& p, float ph, float aimUp) {
    float r = smoothstep(0.6f, 0.85f, ph);
    float e = smoothstep(0.0f, 0.25f, ph) * (1 - r);
    float draw = smoothstep(0.15f, 0.38f, ph) * (1 - smoothstep(0.42f, 0.46f, ph));
    float recoil = bell(0.43f, 0.47f, 0.5f, 0.6f, ph);
    p[iShR].rot.x = -(85 + aimUp) * kDeg * e;
    p[iWeapon].rot.x = 85 * kDeg * e;
    p[iShL].rot.x = -(80 + aimUp) * kDeg * e;
    p[iShL].rot.z = 15 * kDeg * e;
    p[iArmL].rot.x = -75 * kDeg * draw;
    p[iSpine].rot.y = -20 * kDeg * e;
    p[iSpine].rot.x = -6 * kDeg * recoil;
    p[iThL].rot.x = -12 * kDeg * e;
    p[iThR].rot.x = 10 * kDeg * e;
  };
  // Normal attack: an overhead chop for blades and staves, a shot for the bow.
  m.sets.push_back({"Attack", 3920, 30, [=](float ph, std::vector<FramePose>& p) {
                      float r = smoothstep(0.55f, 0.85f, ph);
                      if (bow) {
                        shoot(p, ph, 0.0f);
                      } else {
                        float w = smoothstep(0.0f, 0.3f, ph), t = smoothstep(0.3f, 0.45f, ph);
                        p[iShR].rot.x = (-160 * kDeg * w + 115 * kDeg * t) * (1 - r);
                        p[iArmR].rot.x = (-30 * kDeg * w + 20 * kDeg * t) * (1 - r);
                        p[iWeapon].rot.x = 70 * kDeg * t * (1 - r);
                        p[iSpine].rot.x = (-8 * kDeg * w + 22 * kDeg * t) * (1 - r);
                        p[iSpine].rot.y = (-15 * kDeg * w + 25 * kDeg * t) * (1 - r);
                        p[iHips].off.z = 0.9f * k * t * (1 - r);
                        p[iThL].rot.x = -30 * kDeg * t * (1 - r);
                        p[iShinL].rot.x = 20 * kDeg * t * (1 - r);
                        p[iThR].rot.x = 20 * kDeg * t * (1 - r);
                        p[iShL].rot.x = (-20 * kDeg * w + 35 * kDeg * t) * (1 - r);
                      }
                    }});
  // Special skills: the main moment of each falls near 45% of its period.
  int n = 0;
  for (Motion mo : st.skills) {
    std::string name = std::string("Skill") + std::to_string(n++);
    // mo is captured by value, so each set keeps its own motion after the loop moves on.
    m.sets.push_back({name, 5504, 36, [=](float ph, std::vector<FramePose>& p) {
                        // r brings every skill pose back to rest between phases 0.6 and 0.86.
                        float r = smoothstep(0.6f, 0.86f, ph);
                        switch (mo) {
                          case Motion::Spin: {
                            float e = smoothstep(0.05f, 0.2f, ph) * (1 - r);
                            // The hips make one full turn between phases 0.2 and 0.55 and finish
                            // at 2 pi, which faces the same way as the rest pose.
                            p[iHips].rot.y = 2 * kPi * smoothstep(0.2f, 0.55f, ph);
                            p[iShR].rot.z = 80 * kDeg * e;
                            p[iShR].rot.x = -10 * kDeg * e;
                            p[iWeapon].rot.x = 40 * kDeg * e;
                            p[iShL].rot.z = -40 * kDeg * e;
                            p[iHips].off.y = -0.35f * k * e;
                            p[iThL].rot.x = p[iThR].rot.x = -25 * kDeg * e;
                            p[iShinL].rot.x = p[iShinR].rot.x = 45 * kDeg * e;
                            break;
                          }
                          case Motion::Cast:
                          case Motion::OneArmCast: {
                            float e = smoothstep(0.0f, 0.28f, ph) * (1 - r);
                            // The hop lifts the hips 0.35k at its height, between phases 0.4 and
                            // 0.45.
                            float hop = bell(0.3f, 0.4f, 0.45f, 0.6f, ph);
                            p[iShR].rot.x = -150 * kDeg * e;
                            // Cast raises both arms to -150 degrees; OneArmCast raises the left
                            // arm only to -70 degrees and swings it outward.
                            p[iShL].rot.x = (mo == Motion::Cast ? -150 : -70) * kDeg * e;
                            p[iShL].rot.z = (mo == Motion::Cast ? 10 : -20) * kDeg * e;
                            p[iWeapon].rot.x = 150 * kDeg * e;
                            p[iHead].rot.x = -15 * kDeg * e;
                            p[iSpine].rot.x = -8 * kDeg * e;
                            p[iHips].off.y = 0.35f * k * hop;
                            p[iHairB].rot.x = 10 * kDeg * hop;
                            break;
                          }
                          case Motion::Jump: {
                            // up follows half a sine wave, 0 at phases 0.12 and 0.48 and 1 around
                            // 0.3, so the hips rise 2.4k there; the forward 1.2k is held until r
                            // returns it.
                            float up = std::sin(kPi * smoothstep(0.12f, 0.48f, ph));
                            // The crouch is multiplied by (1 - up), so it shows before take-off
                            // and after landing and fades out in the air.
                            float crouch = bell(0.0f, 0.12f, 0.48f, 0.6f, ph) * (1 - up);
                            float w = smoothstep(0.1f, 0.35f, ph), t = smoothstep(0.38f, 0.48f, ph);
                            p[iHips].off.y = (2.4f * up - 0.5f * crouch) * k;
                            p[iHips].off.z = 1.2f * k * smoothstep(0.12f, 0.48f, ph) * (1 - r);
                            p[iThL].rot.x = p[iThR].rot.x = -(40 * up + 35 * crouch) * kDeg;
                            p[iShinL].rot.x = p[iShinR].rot.x = (70 * up + 60 * crouch) * kDeg;
                            p[iShR].rot.x = (-160 * kDeg * w + 115 * kDeg * t) * (1 - r);
                            p[iWeapon].rot.x = 70 * kDeg * t * (1 - r);
                            p[iShL].rot.x = -60 * kDeg * w * (1 - r);
                            p[iSpine].rot.x = 20 * kDeg * t * (1 - r);
                            break;
                          }
                          case Motion::Dash: {
                            float crouch = bell(0.0f, 0.15f, 0.2f, 0.3f, ph);
                            // go carries the hips 2.6k forward between phases 0.18 and 0.4 and
                            // back between 0.55 and 0.86.
                            float go = smoothstep(0.18f, 0.4f, ph) * (1 - smoothstep(0.55f, 0.86f, ph));
                            float t = bell(0.3f, 0.42f, 0.5f, 0.7f, ph);
                            p[iHips].off.z = 2.6f * k * go;
                            p[iHips].off.y = -0.4f * k * crouch;
                            p[iSpine].rot.x = (15 * crouch + 20 * go) * kDeg;
                            p[iThL].rot.x = -(30 * crouch + 35 * t) * kDeg;
                            p[iShinL].rot.x = (55 * crouch + 30 * t) * kDeg;
                            p[iThR].rot.x = (-30 * crouch + 30 * t) * kDeg;
                            p[iShinR].rot.x = (55 * crouch + 20 * t) * kDeg;
                            p[iShR].rot.x = -95 * kDeg * t;
                            p[iArmR].rot.x = -25 * kDeg * t;
                            // The bow is turned 95 degrees here, other weapons 40.
                            p[iWeapon].rot.x = (bow ? 95 : 40) * kDeg * t;
                            p[iShL].rot.x = 40 * kDeg * t;
                            break;
                          }
                          case Motion::Pray: {
                            float e = smoothstep(0.0f, 0.25f, ph) * (1 - r);
                            // lift raises both arms a further 80 degrees, straightens the elbows
                            // and tilts the head back between phases 0.3 and 0.62.
                            float lift = bell(0.3f, 0.45f, 0.5f, 0.62f, ph);
                            p[iShL].rot.x = (-60 - 80 * lift) * kDeg * e;
                            p[iShL].rot.z = 25 * kDeg * e;
                            p[iShR].rot.x = (-60 - 80 * lift) * kDeg * e;
                            p[iShR].rot.z = -25 * kDeg * e;
                            p[iArmL].rot.x = -40 * kDeg * e * (1 - lift);
                            p[iArmR].rot.x = -40 * kDeg * e * (1 - lift);
                            p[iWeapon].rot.x = 80 * kDeg * e;
                            p[iHead].rot.x = (15 * (1 - lift) - 15 * lift) * kDeg * e;
                            p[iHips].off.y = 0.2f * k * lift;
                            break;
                          }
                          case Motion::Shoot: shoot(p, ph, 0.0f); break;
                          // The same shot as Shoot with both arms raised 50 degrees higher.
                          case Motion::ShootUp: shoot(p, ph, 50.0f); break;
                        }
                      }});
  }
  return m;
}

// ---------------------------------------------------------------------------------------------
// Slimes

SkinModel buildSlime(float s, const std::string& texPath) {
  SkinModel m;
  int root = m.add("Root", -1, {}, false);
  int meshF = m.add("MeshFrame", root, {}, false);
  m.frames[size_t(meshF)].holdsMesh = true;
  int base = m.add("Base", root, {}, true);
  int body = m.add("Body", base, Vec3(0, 0.9f, 0) * s, true);
  // TrackA sits at the front of the body at mouth height and TrackB in front of the face; neither
  // carries geometry.
  m.add("TrackA", body, Vec3(0, -0.08f, 1.45f) * s, false);
  int face = m.add("Face", body, Vec3(0, 0.4f, 0.6f) * s, true);
  int eyeL = m.add("EyeL", face, Vec3(-0.38f, 0, 0.43f) * s, true);
  int eyeR = m.add("EyeR", face, Vec3(0.38f, 0, 0.43f) * s, true);
  m.add("TrackB", face, Vec3(0, 0.05f, 1.1f) * s, false);
  int top = m.add("Top", body, Vec3(0, 0.6f, 0) * s, true);
  int front = m.add("Front", body, Vec3(0, -0.08f, 1.2f) * s, true);
  int tip = m.add("Tip", top, Vec3(0, 0.42f, 0) * s, true);

  MeshData& md = m.mesh;
  XMaterial mat;
  mat.texture = texPath;
  md.mats.push_back(mat);
  // Material 0 with a rigid binding, as for hero parts; strip numbers follow the slime palette in
  // writeUnits.
  auto rigidP = [&](int bone, int strip) { return Paint{0, stripUv(strip), [bone](const Vec3&) { return rigid(bone); }}; };
  // Body: soft weights by height, so moving Top and Body squashes and stretches the blob.
  Paint bodyP{0, stripUv(0), [=](const Vec3& p) {
                float y = p.y / s;
                float wTop = smoothstep(1.05f, 1.7f, y), wBase = 1 - smoothstep(0.25f, 0.8f, y);
                float wBody = 1 - wTop - wBase;
                std::array<Influence, 4> inf{};
                int n = 0;
                if (wBase > 0) inf[size_t(n++)] = {base, wBase};
                if (wBody > 0) inf[size_t(n++)] = {body, wBody};
                if (wTop > 0) inf[size_t(n++)] = {top, wTop};
                return inf;
              }};
  // The second value of each pair is a multiple of the lathe axis: the axis below is s long and
  // the profile runs to 2.0, so the body top sits at 2s, just above the antenna base at 1.9s. The
  // first value is scaled by s on the next line.
  std::vector<std::pair<float, float>> prof = {{0, 0},     {0.9f, 0},     {1.15f, 0.12f}, {1.28f, 0.4f}, {1.3f, 0.75f},
                                               {1.22f, 1.1f}, {1.0f, 1.45f}, {0.65f, 1.75f}, {0.3f, 1.93f}, {0, 2.0f}};
  for (auto& pr : prof) pr.first *= s;
  addLathe(md, Vec3(0, 0, 0), Vec3(0, s, 0), prof, 18, bodyP, true);
  // The antenna is bound to Tip and uses strip 6, the body colour lightened toward white.
  addLathe(md, Vec3(0, 1.9f, 0) * s, Vec3(0, 0.6f, -0.12f) * s, {{0.24f * s, 0}, {0.13f * s, 0.5f}, {0, 1}}, 8,
           rigidP(tip, 6));
  for (int side = -1; side <= 1; side += 2) {
    int eye = side < 0 ? eyeL : eyeR;
    // Per side: the eye white (strip 2), the pupil just in front of it (strip 3), both on the eye
    // frame so their vertical scale can blink, and a cheek (strip 5) on Face.
    addEllipsoid(md, Vec3(side * 0.38f, 1.3f, 1.03f) * s, Vec3(0.2f, 0.26f, 0.12f) * s, 10, 6, rigidP(eye, 2));
    addEllipsoid(md, Vec3(side * 0.36f, 1.27f, 1.12f) * s, Vec3(0.1f, 0.15f, 0.06f) * s, 8, 5, rigidP(eye, 3));
    addEllipsoid(md, Vec3(side * 0.68f, 1.02f, 1.0f) * s, Vec3(0.15f, 0.07f, 0.06f) * s, 8, 4, rigidP(face, 5));
  }
  // The mouth uses strip 4 and is bound to Front, which Attack and Skill1 stretch.
  addEllipsoid(md, Vec3(0, 0.82f, 1.24f) * s, Vec3(0.32f, 0.1f, 0.1f) * s, 10, 5, rigidP(front, 4));

  auto F = [&](const char* n) { return size_t(m.find(n)); };
  const size_t iBase = F("Base"), iBody = F("Body"), iTop = F("Top"), iTip = F("Tip"), iFront = F("Front");
  const size_t iEyeL = F("EyeL"), iEyeR = F("EyeR"), iFace = F("Face");
  // Squints or blinks by scaling both eye frames vertically: 1 is open, 0.15 is nearly shut.
  auto eyes = [=](std::vector<FramePose>& p, float sy) { p[iEyeL].scl.y = p[iEyeR].scl.y = sy; };

  m.sets.push_back({"Stand", 5760, 16, [=](float ph, std::vector<FramePose>& p) {
                      float sn = std::sin(2 * kPi * ph), c = 0.5f - 0.5f * std::cos(2 * kPi * ph);
                      p[iTop].off.y = -0.1f * s * c;
                      p[iBody].off.y = -0.04f * s * c;
                      p[iBody].rot.z = 3 * kDeg * sn;
                      p[iTip].rot.z = -8 * kDeg * sn;
                      // A blink: the eyes shrink to 0.15 of their height at phase 0.5 and are open
                      // outside 0.46 to 0.54.
                      eyes(p, 1 - 0.85f * bell(0.46f, 0.5f, 0.5f, 0.54f, ph));
                    }});
  m.sets.push_back({"Walk", 1440, 16, [=](float ph, std::vector<FramePose>& p) {
                      float hop = std::sin(kPi * ph), sn = std::sin(2 * kPi * ph);
                      // sin(pi * ph) is zero at both ends and peaks at phase 0.5, one hop per
                      // cycle of 0.55s high.
                      p[iBase].off.y = 0.55f * s * hop;
                      p[iTop].off.y = 0.2f * s * sn;
                      p[iBody].rot.x = 8 * kDeg * sn;
                      p[iTip].rot.x = -15 * kDeg * sn;
                    }});
  m.sets.push_back({"Hit", 2336, 20, [=](float ph, std::vector<FramePose>& p) {
                      float e = bell(0.0f, 0.15f, 0.3f, 0.7f, ph);
                      p[iBody].rot.x = -25 * kDeg * e;
                      p[iBase].off.z = -0.5f * s * e;
                      p[iTop].off.y = -0.3f * s * e;
                      p[iTip].rot.x = -30 * kDeg * e;
                      eyes(p, 1 - 0.7f * e);
                    }});
  m.sets.push_back({"Down", 4712, 30, [=](float ph, std::vector<FramePose>& p) {
                      float b = smoothstep(0.1f, 0.78f, ph), j = bell(0.0f, 0.1f, 0.1f, 0.25f, ph);
                      p[iTop].off.y = (0.25f * j - 0.8f * b) * s;
                      p[iBody].off.y = -0.35f * s * b;
                      // The base spreads 35% wider as the slime melts down.
                      p[iBase].scl = Vec3(1 + 0.35f * b, 1, 1 + 0.35f * b);
                      p[iTip].rot.z = 70 * kDeg * b;
                      eyes(p, 1 - 0.85f * b);
                      p[iFace].off.y = -0.1f * s * b;
                    }});
  m.sets.push_back({"Attack", 3920, 30, [=](float ph, std::vector<FramePose>& p) {
                      float w = bell(0.0f, 0.25f, 0.3f, 0.38f, ph), go = bell(0.3f, 0.42f, 0.5f, 0.82f, ph);
                      // A short pull back of 0.3s, then a lunge of up to 1.8s while the mouth
                      // grows, three times as tall at full lunge.
                      p[iBase].off.z = (-0.3f * w + 1.8f * go) * s;
                      p[iBase].off.y = 0.4f * s * bell(0.3f, 0.36f, 0.4f, 0.5f, ph);
                      p[iTop].off.y = (-0.25f * w + 0.15f * go) * s;
                      p[iBody].rot.x = (-10 * w + 25 * go) * kDeg;
                      p[iFront].scl = Vec3(1 + 0.5f * go, 1 + 1.5f * go, 1 + 0.5f * go);
                    }});
  m.sets.push_back({"Skill0", 5504, 36, [=](float ph, std::vector<FramePose>& p) {
                      float crouch = bell(0.0f, 0.12f, 0.15f, 0.2f, ph), land = bell(0.45f, 0.5f, 0.55f, 0.7f, ph);
                      float up = std::sin(kPi * smoothstep(0.15f, 0.45f, ph));
                      // One jump of 3s high between phases 0.15 and 0.45; the body turns a full 2
                      // pi, so it lands facing forward.
                      p[iBase].off.y = 3.0f * s * up;
                      p[iBase].off.z = 1.0f * s * smoothstep(0.15f, 0.45f, ph) * (1 - smoothstep(0.6f, 0.86f, ph));
                      p[iTop].off.y = (-0.3f * crouch + 0.2f * up - 0.45f * land) * s;
                      p[iBody].rot.x = 2 * kPi * smoothstep(0.18f, 0.42f, ph);
                      p[iBase].scl = Vec3(1 + 0.25f * land, 1, 1 + 0.25f * land);
                    }});
  m.sets.push_back({"Skill1", 5504, 36, [=](float ph, std::vector<FramePose>& p) {
                      float back = bell(0.0f, 0.25f, 0.3f, 0.4f, ph), fwd = bell(0.35f, 0.45f, 0.55f, 0.85f, ph);
                      p[iBody].rot.x = (-20 * back + 30 * fwd) * kDeg;
                      p[iTop].off.y = (0.3f * back - 0.1f * fwd) * s;
                      // The mouth stretches up to three times as tall while the body leans
                      // forward.
                      p[iFront].scl = Vec3(1 + 0.6f * fwd, 1 + 2.0f * fwd, 1 + 0.6f * fwd);
                      p[iFront].off.z = 0.25f * s * fwd;
                      eyes(p, 1 - 0.6f * back);
                    }});
  return m;
}

// Throws with the file name on the first rule a model breaks; otherwise it returns the facts
// recorded in the report.
UnitReport check(const SkinModel& m, const std::string& file, bool shifted) {
  UnitReport r;
  r.file = file;
  r.maxBones = m.boneCount();
  auto order = m.visitOrder();
  // Every frame must be reached once by the visit order, since positions in that order are what
  // the tracked-frame rule counts.
  if (order.size() != m.frames.size()) throw std::runtime_error(file + ": visit order misses frames");
  // The tracked frames must fall at fixed positions relative to the bone count: TrackA at bones -
  // 4 and TrackB at bones + 3, both one later for a padded hero.
  r.posA = r.maxBones - 4 + (shifted ? 1 : 0);
  r.posB = r.maxBones + 3 + (shifted ? 1 : 0);
  // Only B is checked for range; with positive bone counts posB is always the larger of the two.
  if (r.posB >= int(order.size())) throw std::runtime_error(file + ": too few frames for tracked frame B");
  r.trackA = m.frames[size_t(order[size_t(r.posA)])].name;
  r.trackB = m.frames[size_t(order[size_t(r.posB)])].name;
  if (r.trackA != "TrackA" || r.trackB != "TrackB")
    throw std::runtime_error(file + ": tracked frames land on " + r.trackA + " / " + r.trackB);
  // Rest positions of the two tracked frames, kept in the report as their bind positions.
  r.bindA = m.restWorld(m.find("TrackA"));
  r.bindB = m.restWorld(m.find("TrackB"));
  // Weights: at most four bones per face, each vertex's weights sum to one.
  for (auto& v : m.mesh.v) {
    float sum = 0;
    // Slots with a negative bone are left out of the sum; the tolerance is 1e-4.
    for (auto& in : v.inf) sum += in.bone >= 0 ? in.w : 0;
    if (std::fabs(sum - 1) > 1e-4f) throw std::runtime_error(file + ": vertex weights do not sum to one");
  }
  // Set names and lengths are recorded in the order the sets were added.
  for (auto& s : m.sets) {
    r.setNames.push_back(s.name);
    r.setTicks.push_back(s.ticks);
  }
  return r;
}

}  // namespace

// For each unit: write its texture, build the model, check it, then write the .x. A failed check
// throws before that unit's .x is written, though its PNG is already on disk. keep may be null;
// when given, it receives each model and its texture for renderPortrait.
std::vector<UnitReport> writeUnits(const Out& out, std::vector<BuiltUnit>* keep) {
  std::vector<UnitReport> reports;
  // File names follow the unit records of DATA/chardata000.data.
  const std::vector<HeroStyle> heroes = {
      {"hero_sword", true, 1.0f, 0.55f, 1.15f, Weapon::Sword, false, false, false, false, true,
       {rgb(240, 200, 165), rgb(110, 70, 40), rgb(170, 40, 40), rgb(70, 60, 80), rgb(175, 182, 192), rgb(90, 60, 35),
        rgb(80, 50, 30), rgb(215, 225, 235), rgb(30, 25, 30), rgb(220, 180, 60), rgb(150, 70, 70), rgb(250, 250, 250)},
       {Motion::Spin, Motion::Jump, Motion::Dash, Motion::Cast}},
      {"hero_archer", false, 0.92f, 0.5f, 0.95f, Weapon::Bow, false, false, false, true, false,
       {rgb(245, 215, 190), rgb(60, 40, 30), rgb(60, 130, 70), rgb(110, 80, 50), rgb(160, 170, 160), rgb(70, 55, 40),
        rgb(120, 85, 50), rgb(235, 235, 220), rgb(40, 40, 30), rgb(200, 170, 70), rgb(170, 80, 90), rgb(250, 250, 250)},
       {Motion::ShootUp, Motion::Shoot, Motion::Jump, Motion::Dash}},
      {"hero_healer", false, 0.95f, 0.5f, 0.95f, Weapon::HolyStaff, true, false, true, false, false,
       {rgb(250, 225, 205), rgb(245, 215, 120), rgb(235, 235, 245), rgb(90, 140, 210), rgb(215, 185, 80),
        rgb(150, 120, 90), rgb(230, 230, 240), rgb(140, 255, 170), rgb(40, 70, 60), rgb(215, 185, 80),
        rgb(180, 90, 90), rgb(250, 250, 250)},
       {Motion::Pray, Motion::Cast, Motion::OneArmCast, Motion::Dash}},
      {"hero_mage", false, 0.97f, 0.5f, 0.95f, Weapon::Staff, true, true, false, false, false,
       {rgb(225, 180, 140), rgb(230, 110, 40), rgb(95, 55, 165), rgb(50, 30, 90), rgb(200, 170, 70), rgb(60, 40, 60),
        rgb(110, 75, 40), rgb(120, 220, 255), rgb(40, 30, 60), rgb(220, 190, 80), rgb(160, 80, 70), rgb(250, 250, 250)},
       {Motion::Cast, Motion::OneArmCast, Motion::Spin, Motion::Jump}},
  };
  // The seed goes up by one per texture across both loops (100 to 103 for heroes, 104 to 108 for
  // slimes), so no two textures share a grain pattern.
  uint32_t seed = 100;
  for (const HeroStyle& h : heroes) {
    std::string tex = "XFILE/" + h.key + ".png", file = "XFILE/" + h.key + ".x";
    // Heroes use a gloss of 0.25, slimes a shinier 0.6.
    Image texture = writeStripTexture(out.at(tex), h.palette, seed++, 0.25f);
    SkinModel m = buildHero(h, tex);
    reports.push_back(check(m, file, h.padFrame));
    writeSkinnedX(out.at(file), m);
    if (keep) keep->push_back({h.key, m, texture});
  }
  // Each slime differs only in colour and scale; buildSlime supplies the shape and the motions.
  struct SlimeStyle {
    std::string key;
    RGBA body;
    float size;
  };
  const std::vector<SlimeStyle> slimes = {{"green", rgb(70, 200, 80), 1.0f},
                                          {"pink", rgb(245, 120, 180), 1.0f},
                                          {"blue", rgb(70, 130, 235), 1.05f},
                                          {"yellow", rgb(240, 210, 50), 1.05f},
                                          {"red", rgb(220, 50, 45), 1.2f}};
  for (const SlimeStyle& sl : slimes) {
    std::string tex = "XFILE/slime_" + sl.key + ".png", file = "XFILE/slime_" + sl.key + ".x";
    // Lighter tone used as strip 6, for the antenna.
    RGBA light = mix(sl.body, RGBA{1, 1, 1, 1}, 0.35f);
    // Strip order is fixed by buildSlime's rigidP numbers: 0 body, 2 eye white, 3 pupil, 4 mouth,
    // 5 cheek, 6 light.
    Image texture = writeStripTexture(out.at(tex),
                      {sl.body, scale(sl.body, 0.7f), rgb(250, 250, 250), rgb(25, 20, 30), rgb(110, 30, 50),
                       rgb(255, 150, 170), light},
                      seed++, 0.6f);
    SkinModel m = buildSlime(sl.size, tex);
    reports.push_back(check(m, file, false));
    writeSkinnedX(out.at(file), m);
    if (keep) keep->push_back({"slime_" + sl.key, m, texture});
  }
  return reports;
}

}  // namespace gen

namespace gen {

// Renders at S = 3 times the size, then averages each 3x3 block into one output pixel. The
// projection is orthographic: sc pixels per model unit of the large image, e.g. h = 64 and
// unitsTall = 8 give H = 192 and sc = 24.
Image renderPortrait(const BuiltUnit& u, int w, int h, const Vec3& focus, float unitsTall, float yawDeg, int set,
                     float phase) {
  const SkinModel& m = u.model;
  const int S = 3, W = w * S, H = h * S;
  // World matrices for every frame at the given set and phase.
  auto world = poseMatrices(m, set, phase);
  std::vector<Matrix> skin(m.frames.size());
  for (size_t f = 0; f < m.frames.size(); ++f) {
    Vec3 r = m.restWorld(int(f));
    Matrix off;
    D3DXMatrixTranslation(&off, -r.x, -r.y, -r.z);
    // Translating by the negated rest position first assumes the bind pose is translation only,
    // which holds here because frames are added with offsets alone.
    skin[f] = off * world[f];
  }
  Matrix turn;
  D3DXMatrixRotationY(&turn, yawDeg * kPi / 180);
  const float sc = H / unitsTall;
  std::vector<Vec3> P(m.mesh.v.size());
  for (size_t i = 0; i < P.size(); ++i) {
    Vec3 acc;
    // The skinned position is the weighted sum of the vertex transformed by each influencing bone.
    for (auto& in : m.mesh.v[i].inf)
      if (in.bone >= 0 && in.w > 0) {
        Vec3 q;
        D3DXVec3TransformCoord(&q, &m.mesh.v[i].p, &skin[size_t(in.bone)]);
        acc += q * in.w;
      }
    // Moves focus to the image centre, then turns the model by yawDeg about y.
    Vec3 rel = acc - focus, t;
    D3DXVec3TransformCoord(&t, &rel, &turn);
    // Camera in front of the model looking back along -z: screen x = -x.
    P[i] = Vec3(W / 2.0f - t.x * sc, H / 2.0f - t.y * sc, -t.z);
  }
  // Depth is -z, so smaller values are nearer the camera; every sample starts at 1e9 (far) and
  // colour 0 (empty).
  std::vector<float> zb(size_t(W) * H, 1e9f);
  std::vector<uint32_t> big(size_t(W) * H, 0);
  for (auto& f : m.mesh.f) {
    const Vec3 &a = P[size_t(f[0])], &b = P[size_t(f[1])], &c = P[size_t(f[2])];
    // Signed area: dividing by it keeps the barycentric weights positive inside for either
    // winding, so both facing directions are drawn and the depth test sorts them.
    float area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
    if (area == 0) continue;
    // Bounding box of the triangle, widened by a pixel and clipped to the image.
    int x0 = std::max(0, int(std::min({a.x, b.x, c.x}))), x1 = std::min(W - 1, int(std::max({a.x, b.x, c.x})) + 1);
    int y0 = std::max(0, int(std::min({a.y, b.y, c.y}))), y1 = std::min(H - 1, int(std::max({a.y, b.y, c.y})) + 1);
    for (int py = y0; py <= y1; ++py)
      for (int px = x0; px <= x1; ++px) {
        float X = px + 0.5f, Y = py + 0.5f;
        // Barycentric weights of the pixel centre; a negative weight means the centre is outside
        // the triangle.
        float w0 = ((b.x - X) * (c.y - Y) - (c.x - X) * (b.y - Y)) / area;
        float w1 = ((c.x - X) * (a.y - Y) - (a.x - X) * (c.y - Y)) / area, w2 = 1 - w0 - w1;
        if (w0 < 0 || w1 < 0 || w2 < 0) continue;
        float z = w0 * a.z + w1 * b.z + w2 * c.z;
        size_t k = size_t(py) * W + px;
        if (z >= zb[k]) continue;
        zb[k] = z;
        // Linear uv interpolation is exact here, since the orthographic projection has no
        // perspective divide.
        Vec2 uv = m.mesh.v[size_t(f[0])].uv * w0 + m.mesh.v[size_t(f[1])].uv * w1 + m.mesh.v[size_t(f[2])].uv * w2;
        int tx = std::min(u.texture.w - 1, std::max(0, int(uv.x * u.texture.w)));
        int ty = std::min(u.texture.h - 1, std::max(0, int(uv.y * u.texture.h)));
        // Alpha is forced to full, so a stored 0 always means no triangle covered the sample, even
        // for a black texel.
        big[k] = u.texture.at(tx, ty) | 0xFF000000u;
      }
  }
  // Output starts transparent; pixels no sample covered stay so.
  Image out(w, h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      float r = 0, g = 0, b = 0, a = 0;
      for (int sy = 0; sy < S; ++sy)
        for (int sx = 0; sx < S; ++sx) {
          uint32_t p = big[size_t(y * S + sy) * W + x * S + sx];
          if (!p) continue;
          RGBA c = unpack(p);
          r += c.r, g += c.g, b += c.b, a += 1;
        }
      // Colour is averaged over covered samples only and alpha is coverage: 6 of 9 samples gives
      // alpha 0.667 with no dark fringe from empty samples.
      if (a > 0) out.at(x, y) = pack(RGBA{r / a, g / a, b / a, a / (S * S)});
    }
  return out;
}

}  // namespace gen
