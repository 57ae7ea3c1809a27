#include "tools/gen/xmodel.h"

#include <cstdio>
#include <map>
#include <set>
#include <stdexcept>

namespace gen {

namespace {
Vec3 cross(const Vec3& a, const Vec3& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 norm(const Vec3& a) {
  float l = std::sqrt(dot(a, a));
  return l > 0 ? a / l : Vec3(0, 1, 0);
}

// Numbers are printed with six decimals; "-0.000000" would be legal but reads oddly, so zero keeps no sign.
std::string f6(float v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.6f", double(v));
  if (std::string(b) == "-0.000000") return "0.000000";
  return b;
}
}  // namespace

std::array<Influence, 4> rigid(int bone) { return {Influence{bone, 1.0f}, {}, {}, {}}; }

int MeshData::vert(const Vec3& p, const Vec3& n, const Vec2& uv, const std::array<Influence, 4>& inf) {
  v.push_back({p, n, uv, inf});
  return int(v.size()) - 1;
}

void MeshData::tri(int a, int b, int c, int mat, const Vec3& out) {
  Vec3 n = cross(v[b].p - v[a].p, v[c].p - v[a].p);
  if (dot(n, out) < 0) std::swap(b, c);
  f.push_back({a, b, c});
  fm.push_back(mat);
}

static std::array<Influence, 4> skinOf(const Paint& pt, const Vec3& p) {
  return pt.skin ? pt.skin(p) : std::array<Influence, 4>{};
}
static Vec2 uvOf(const Paint& pt, const Vec3& p, const Vec3& n) { return pt.uv ? pt.uv(p, n) : Vec2(0, 0); }

void addBox(MeshData& m, const Vec3& c, const Vec3& ax, const Vec3& ay, const Vec3& az, const Paint& pt) {
  const Vec3 axes[3] = {ax, ay, az};
  for (int a = 0; a < 3; ++a)
    for (int s = -1; s <= 1; s += 2) {
      Vec3 n = axes[a] * float(s);
      Vec3 u = axes[(a + 1) % 3], w = axes[(a + 2) % 3];
      Vec3 fc = c + n;
      Vec3 nn = norm(n);
      Vec3 q[4] = {fc - u - w, fc + u - w, fc + u + w, fc - u + w};
      int id[4];
      for (int k = 0; k < 4; ++k) id[k] = m.vert(q[k], nn, uvOf(pt, q[k], nn), skinOf(pt, q[k]));
      m.tri(id[0], id[1], id[2], pt.mat, nn);
      m.tri(id[0], id[2], id[3], pt.mat, nn);
    }
}

void addLathe(MeshData& m, const Vec3& base, const Vec3& axis, const std::vector<std::pair<float, float>>& profile,
              int sides, const Paint& pt, bool smoothNormals, float squashX, float squashZ) {
  const float h = std::sqrt(dot(axis, axis));
  const Vec3 ay = axis / h;
  Vec3 ax = std::fabs(ay.y) < 0.9f ? norm(cross(Vec3(0, 1, 0), ay)) : norm(cross(ay, Vec3(0, 0, 1)));
  if (std::fabs(ay.y) >= 0.9f) ax = ay.y > 0 ? Vec3(1, 0, 0) : Vec3(-1, 0, 0);
  const Vec3 az = norm(cross(ax, ay));
  auto P = [&](int i, int j) {
    float th = 2 * kPi * float(j % sides) / float(sides);
    float r = profile[i].first;
    return base + ax * (r * std::cos(th) * squashX) + az * (r * std::sin(th) * squashZ) + ay * (profile[i].second * h);
  };
  const int R = int(profile.size());
  if (smoothNormals) {
    // Smooth: one vertex per ring point, normal from the profile slope.
    std::vector<int> id(size_t(R) * sides);
    for (int i = 0; i < R; ++i) {
      int i0 = i > 0 ? i - 1 : i, i1 = i < R - 1 ? i + 1 : i;
      float dr = profile[i1].first - profile[i0].first, dy = (profile[i1].second - profile[i0].second) * h;
      for (int j = 0; j < sides; ++j) {
        float th = 2 * kPi * float(j) / float(sides);
        Vec3 radial = norm(ax * (std::cos(th) / squashX) + az * (std::sin(th) / squashZ));
        Vec3 n = norm(radial * dy - ay * dr);
        if (profile[i].first <= 1e-5f) n = (i == 0) ? -ay : ay;
        Vec3 p = P(i, j);
        id[size_t(i) * sides + j] = m.vert(p, n, uvOf(pt, p, n), skinOf(pt, p));
      }
    }
    for (int i = 0; i + 1 < R; ++i)
      for (int j = 0; j < sides; ++j) {
        int a = id[size_t(i) * sides + j], b = id[size_t(i) * sides + (j + 1) % sides];
        int c = id[size_t(i + 1) * sides + (j + 1) % sides], d = id[size_t(i + 1) * sides + j];
        Vec3 out = m.v[a].n + m.v[b].n + m.v[c].n + m.v[d].n;
        if (m.v[a].p == m.v[b].p) {
          m.tri(a, c, d, pt.mat, out);
        } else if (m.v[c].p == m.v[d].p) {
          m.tri(a, b, c, pt.mat, out);
        } else {
          m.tri(a, b, c, pt.mat, out);
          m.tri(a, c, d, pt.mat, out);
        }
      }
  } else {
    for (int i = 0; i + 1 < R; ++i)
      for (int j = 0; j < sides; ++j) {
        Vec3 q[4] = {P(i, j), P(i, j + 1), P(i + 1, j + 1), P(i + 1, j)};
        Vec3 mid = (q[0] + q[1] + q[2] + q[3]) * 0.25f;
        Vec3 axisPt = base + ay * (dot(mid - base, ay));
        Vec3 n = cross(q[1] - q[0], q[2] - q[0]);
        if (dot(n, n) < 1e-12f) n = cross(q[2] - q[0], q[3] - q[0]);
        n = norm(n);
        if (dot(n, mid - axisPt) < 0) n = -n;
        int id[4];
        for (int k = 0; k < 4; ++k) id[k] = m.vert(q[k], n, uvOf(pt, q[k], n), skinOf(pt, q[k]));
        if (!(q[0] == q[1])) m.tri(id[0], id[1], id[2], pt.mat, n);
        if (!(q[2] == q[3])) m.tri(id[0], id[2], id[3], pt.mat, n);
      }
  }
  // Caps on open ends.
  for (int e = 0; e < 2; ++e) {
    int i = e == 0 ? 0 : R - 1;
    if (profile[i].first <= 1e-5f) continue;
    Vec3 n = e == 0 ? -ay : ay;
    Vec3 cp = base + ay * (profile[i].second * h);
    int ci = m.vert(cp, n, uvOf(pt, cp, n), skinOf(pt, cp));
    std::vector<int> ring(sides);
    for (int j = 0; j < sides; ++j) {
      Vec3 p = P(i, j);
      ring[j] = m.vert(p, n, uvOf(pt, p, n), skinOf(pt, p));
    }
    for (int j = 0; j < sides; ++j) m.tri(ci, ring[j], ring[(j + 1) % sides], pt.mat, n);
  }
}

void addEllipsoid(MeshData& m, const Vec3& c, const Vec3& r, int sides, int rings, const Paint& pt, float cutLow,
                  float cutHigh) {
  std::vector<std::pair<float, float>> prof;
  float a0 = std::asin(std::max(-1.0f, std::min(1.0f, cutLow))), a1 = std::asin(std::max(-1.0f, std::min(1.0f, cutHigh)));
  for (int i = 0; i <= rings; ++i) {
    float a = a0 + (a1 - a0) * float(i) / float(rings);
    float rr = std::cos(a);
    if (std::fabs(rr) < 1e-4f) rr = 0;
    prof.push_back({rr, (std::sin(a) + 1) * 0.5f});
  }
  // Radii are folded in through the lathe: unit profile scaled by (r.x, 2 r.y, r.z).
  MeshData tmp;
  Paint unit = pt;
  unit.uv = nullptr;
  unit.skin = nullptr;
  addLathe(tmp, Vec3(0, -1, 0), Vec3(0, 2, 0), prof, sides, unit, true);
  const int base = int(m.v.size());
  for (auto vv : tmp.v) {
    Vec3 p(c.x + vv.p.x * r.x, c.y + vv.p.y * r.y, c.z + vv.p.z * r.z);
    Vec3 n = norm(Vec3(vv.n.x / r.x, vv.n.y / r.y, vv.n.z / r.z));
    m.vert(p, n, uvOf(pt, p, n), skinOf(pt, p));
  }
  for (size_t k = 0; k < tmp.f.size(); ++k) {
    auto t = tmp.f[k];
    Vec3 out = m.v[base + t[0]].n + m.v[base + t[1]].n + m.v[base + t[2]].n;
    m.tri(base + t[0], base + t[1], base + t[2], pt.mat, out);
  }
}

void addRing(MeshData& m, float rIn, float rOut, float y0, float y1, int segs, const std::vector<int>& segMats,
             const UvFn& uv) {
  for (int j = 0; j < segs; ++j) {
    float t0 = 2 * kPi * j / segs, t1 = 2 * kPi * (j + 1) / segs;
    int mat = segMats[size_t(j) % segMats.size()];
    Vec3 c0(std::cos(t0), 0, std::sin(t0)), c1(std::cos(t1), 0, std::sin(t1));
    auto quad = [&](Vec3 a, Vec3 b, Vec3 cc, Vec3 d, Vec3 n) {
      int ia = m.vert(a, n, uv ? uv(a, n) : Vec2(float(j) / segs, 0));
      int ib = m.vert(b, n, uv ? uv(b, n) : Vec2(float(j + 1) / segs, 0));
      int ic = m.vert(cc, n, uv ? uv(cc, n) : Vec2(float(j + 1) / segs, 1));
      int id = m.vert(d, n, uv ? uv(d, n) : Vec2(float(j) / segs, 1));
      m.tri(ia, ib, ic, mat, n);
      m.tri(ia, ic, id, mat, n);
    };
    auto at = [](Vec3 c, float r, float y) { return Vec3(c.x * r, y, c.z * r); };
    quad(at(c0, rIn, y1), at(c1, rIn, y1), at(c1, rOut, y1), at(c0, rOut, y1), Vec3(0, 1, 0));
    quad(at(c0, rIn, y0), at(c1, rIn, y0), at(c1, rOut, y0), at(c0, rOut, y0), Vec3(0, -1, 0));
    Vec3 cm = norm(c0 + c1);
    quad(at(c0, rOut, y0), at(c1, rOut, y0), at(c1, rOut, y1), at(c0, rOut, y1), cm);
    quad(at(c0, rIn, y0), at(c1, rIn, y0), at(c1, rIn, y1), at(c0, rIn, y1), -cm);
  }
}

int SkinModel::add(const std::string& name, int parent, const Vec3& t, bool bone) {
  if (find(name) >= 0) throw std::runtime_error("duplicate frame " + name);
  frames.push_back({name, t, parent, {}, bone, false});
  int id = int(frames.size()) - 1;
  if (parent >= 0) frames[size_t(parent)].kids.push_back(id);
  return id;
}

int SkinModel::find(const std::string& name) const {
  for (size_t i = 0; i < frames.size(); ++i)
    if (frames[i].name == name) return int(i);
  return -1;
}

Vec3 SkinModel::restWorld(int f) const {
  Vec3 p;
  for (; f >= 0; f = frames[size_t(f)].parent) p += frames[size_t(f)].t;
  return p;
}

std::vector<int> SkinModel::visitOrder() const {
  std::vector<int> order;
  // visit(F) = process F, visit(next sibling of F), visit(first child of F)
  std::function<void(int parent, size_t idx)> visit = [&](int parent, size_t idx) {
    int f = parent < 0 ? 0 : frames[size_t(parent)].kids[idx];
    order.push_back(f);
    if (parent >= 0 && idx + 1 < frames[size_t(parent)].kids.size()) visit(parent, idx + 1);
    if (!frames[size_t(f)].kids.empty()) visit(f, 0);
  };
  if (!frames.empty()) visit(-1, 0);
  return order;
}

int SkinModel::boneCount() const {
  int n = 0;
  for (auto& f : frames) n += f.bone ? 1 : 0;
  return n;
}

// ---------------------------------------------------------------------------------------------
// Writing

namespace {

void writeMatrix(std::string& s, const Matrix& m, const std::string& ind) {
  s += ind;
  for (int i = 0; i < 16; ++i) {
    s += f6(m.m[i / 4][i % 4]);
    s += i == 15 ? ";;\n" : ",";
  }
}

void writeMeshBody(std::string& s, const MeshData& m, const std::string& ind) {
  char b[128];
  std::snprintf(b, sizeof b, "%s%zu;\n", ind.c_str(), m.v.size());
  s += b;
  for (size_t i = 0; i < m.v.size(); ++i)
    s += ind + f6(m.v[i].p.x) + ";" + f6(m.v[i].p.y) + ";" + f6(m.v[i].p.z) + (i + 1 < m.v.size() ? ";,\n" : ";;\n");
  std::snprintf(b, sizeof b, "%s%zu;\n", ind.c_str(), m.f.size());
  s += b;
  auto faces = [&]() {
    for (size_t i = 0; i < m.f.size(); ++i) {
      std::snprintf(b, sizeof b, "%s3;%d,%d,%d;%s\n", ind.c_str(), m.f[i][0], m.f[i][1], m.f[i][2],
                    i + 1 < m.f.size() ? "," : ";");
      s += b;
    }
  };
  faces();
  s += ind + "MeshNormals {\n";
  std::snprintf(b, sizeof b, "%s %zu;\n", ind.c_str(), m.v.size());
  s += b;
  for (size_t i = 0; i < m.v.size(); ++i)
    s += ind + " " + f6(m.v[i].n.x) + ";" + f6(m.v[i].n.y) + ";" + f6(m.v[i].n.z) + (i + 1 < m.v.size() ? ";,\n" : ";;\n");
  std::snprintf(b, sizeof b, "%s %zu;\n", ind.c_str(), m.f.size());
  s += b;
  faces();
  s += ind + "}\n";
  s += ind + "MeshTextureCoords {\n";
  std::snprintf(b, sizeof b, "%s %zu;\n", ind.c_str(), m.v.size());
  s += b;
  for (size_t i = 0; i < m.v.size(); ++i)
    s += ind + " " + f6(m.v[i].uv.x) + ";" + f6(m.v[i].uv.y) + (i + 1 < m.v.size() ? ";,\n" : ";;\n");
  s += ind + "}\n";
  s += ind + "MeshMaterialList {\n";
  std::snprintf(b, sizeof b, "%s %zu;\n%s %zu;\n", ind.c_str(), m.mats.size(), ind.c_str(), m.fm.size());
  s += b;
  for (size_t i = 0; i < m.fm.size(); ++i) {
    std::snprintf(b, sizeof b, "%s %d%s\n", ind.c_str(), m.fm[i], i + 1 < m.fm.size() ? "," : ";;");
    s += b;
  }
  for (size_t k = 0; k < m.mats.size(); ++k) {
    const XMaterial& mt = m.mats[k];
    s += ind + " Material {\n";
    s += ind + "  " + f6(mt.diffuse.r) + ";" + f6(mt.diffuse.g) + ";" + f6(mt.diffuse.b) + ";" + f6(mt.diffuse.a) + ";;\n";
    s += ind + "  " + f6(mt.power) + ";\n";
    s += ind + "  " + f6(mt.specular.r) + ";" + f6(mt.specular.g) + ";" + f6(mt.specular.b) + ";;\n";
    s += ind + "  " + f6(mt.emissive.r) + ";" + f6(mt.emissive.g) + ";" + f6(mt.emissive.b) + ";;\n";
    if (!mt.texture.empty()) s += ind + "  TextureFilename {\n" + ind + "   \"" + mt.texture + "\";\n" + ind + "  }\n";
    s += ind + " }\n";
  }
  s += ind + "}\n";
}

const char* kHeader =
    "xof 0303txt 0032\n"
    "// Generated by tools/gen. Do not edit: the build writes it again.\n\n";

}  // namespace

void writeStaticX(const fs::path& p, const MeshData& m, const std::string& meshName) {
  std::string s = kHeader;
  s += "Mesh " + meshName + " {\n";
  writeMeshBody(s, m, " ");
  s += "}\n";
  writeFile(p, s);
}

std::vector<Matrix> poseMatrices(const SkinModel& model, int set, float phase) {
  std::vector<FramePose> pose(model.frames.size());
  if (set >= 0) model.sets[size_t(set)].fn(phase, pose);
  std::vector<Matrix> world(model.frames.size());
  for (size_t i = 0; i < model.frames.size(); ++i) {
    Matrix s, r, t;
    D3DXMatrixScaling(&s, pose[i].scl.x, pose[i].scl.y, pose[i].scl.z);
    Matrix rm;
    D3DXMatrixRotationYawPitchRoll(&rm, pose[i].rot.y, pose[i].rot.x, pose[i].rot.z);
    Quat q;
    D3DXQuaternionRotationMatrix(&q, &rm);
    D3DXMatrixRotationQuaternion(&r, &q);
    Vec3 tt = model.frames[i].t + pose[i].off;
    D3DXMatrixTranslation(&t, tt.x, tt.y, tt.z);
    Matrix local = s * r * t;
    int par = model.frames[i].parent;
    world[i] = par >= 0 ? local * world[size_t(par)] : local;  // parents precede children in the list
  }
  return world;
}

void writeSkinnedX(const fs::path& p, const SkinModel& model) {
  std::string s = kHeader;
  char b[256];
  // Bone order = frame order of the bones.
  std::vector<int> bones;
  for (size_t i = 0; i < model.frames.size(); ++i)
    if (model.frames[i].bone) bones.push_back(int(i));

  std::function<void(int, std::string)> frame = [&](int f, std::string ind) {
    const XFrame& fr = model.frames[size_t(f)];
    s += ind + "Frame " + fr.name + " {\n";
    Matrix t;
    D3DXMatrixTranslation(&t, fr.t.x, fr.t.y, fr.t.z);
    s += ind + " FrameTransformMatrix {\n";
    writeMatrix(s, t, ind + "  ");
    s += ind + " }\n";
    if (fr.holdsMesh) {
      const MeshData& m = model.mesh;
      s += ind + " Mesh " + model.meshName + " {\n";
      writeMeshBody(s, m, ind + "  ");
      // Skin: per bone the vertices it moves.
      std::map<int, std::vector<std::pair<int, float>>> per;
      int maxV = 0, maxF = 0;
      for (size_t vi = 0; vi < m.v.size(); ++vi) {
        int n = 0;
        for (auto& in : m.v[vi].inf)
          if (in.bone >= 0 && in.w > 0) {
            per[in.bone].push_back({int(vi), in.w});
            ++n;
          }
        maxV = std::max(maxV, n);
      }
      for (auto& fc : m.f) {
        std::set<int> bs;
        for (int k = 0; k < 3; ++k)
          for (auto& in : m.v[size_t(fc[k])].inf)
            if (in.bone >= 0 && in.w > 0) bs.insert(in.bone);
        maxF = std::max(maxF, int(bs.size()));
      }
      std::string ii = ind + "  ";
      std::snprintf(b, sizeof b, "%sXSkinMeshHeader {\n%s %d;\n%s %d;\n%s %zu;\n%s}\n", ii.c_str(), ii.c_str(), maxV,
                    ii.c_str(), maxF, ii.c_str(), bones.size(), ii.c_str());
      s += b;
      for (int bone : bones) {
        auto& list = per[bone];
        s += ii + "SkinWeights {\n" + ii + " \"" + model.frames[size_t(bone)].name + "\";\n";
        std::snprintf(b, sizeof b, "%s %zu;\n", ii.c_str(), list.size());
        s += b;
        for (size_t k = 0; k < list.size(); ++k) {
          std::snprintf(b, sizeof b, "%s %d%s\n", ii.c_str(), list[k].first, k + 1 < list.size() ? "," : ";");
          s += b;
        }
        for (size_t k = 0; k < list.size(); ++k) s += ii + " " + f6(list[k].second) + (k + 1 < list.size() ? ",\n" : ";\n");
        Vec3 w = model.restWorld(bone);
        Matrix off;
        D3DXMatrixTranslation(&off, -w.x, -w.y, -w.z);
        writeMatrix(s, off, ii + " ");
        s += ii + "}\n";
      }
      s += ind + " }\n";
    }
    for (int k : fr.kids) frame(k, ind + " ");
    s += ind + "}\n";
  };
  frame(0, "");

  std::snprintf(b, sizeof b, "\nAnimTicksPerSecond {\n %d;\n}\n", kTicksPerSecond);
  s += b;
  for (size_t si = 0; si < model.sets.size(); ++si) {
    const XAnimSet& set = model.sets[si];
    const size_t F = model.frames.size();
    // Sample every frame at the key times.
    std::vector<int> times;
    for (int k = 0; k <= set.keys; ++k) times.push_back(int(std::lround(double(set.ticks) * k / set.keys)));
    std::vector<std::vector<FramePose>> samples;
    for (int k = 0; k <= set.keys; ++k) {
      std::vector<FramePose> pose(F);
      set.fn(k == 0 ? 0.0f : float(k) / float(set.keys), pose);
      if (k == 0)
        for (auto& fp : pose) fp = FramePose{};  // every set starts from the rest pose
      samples.push_back(pose);
    }
    s += "\nAnimationSet " + set.name + " {\n";
    for (size_t fi = 0; fi < F; ++fi) {
      bool still = true;
      for (auto& smp : samples) {
        const FramePose& fp = smp[fi];
        if (!(fp.rot == Vec3()) || !(fp.off == Vec3()) || !(fp.scl == Vec3(1, 1, 1))) still = false;
      }
      std::vector<int> ks;
      if (still) ks = {0, int(samples.size()) - 1};
      else
        for (size_t k = 0; k < samples.size(); ++k) ks.push_back(int(k));
      s += " Animation {\n  {" + model.frames[fi].name + "}\n";
      for (int type = 0; type < 3; ++type) {
        std::snprintf(b, sizeof b, "  AnimationKey {\n   %d;\n   %zu;\n", type, ks.size());
        s += b;
        for (size_t kk = 0; kk < ks.size(); ++kk) {
          const FramePose& fp = samples[size_t(ks[kk])][fi];
          std::string vals;
          int n = 0;
          if (type == 0) {
            Matrix rm;
            D3DXMatrixRotationYawPitchRoll(&rm, fp.rot.y, fp.rot.x, fp.rot.z);
            Quat q;
            D3DXQuaternionRotationMatrix(&q, &rm);
            if (fp.rot == Vec3()) q = Quat(0, 0, 0, 1);
            vals = f6(q.w) + "," + f6(q.x) + "," + f6(q.y) + "," + f6(q.z);
            n = 4;
          } else if (type == 1) {
            vals = f6(fp.scl.x) + "," + f6(fp.scl.y) + "," + f6(fp.scl.z);
            n = 3;
          } else {
            Vec3 t = model.frames[fi].t + fp.off;
            vals = f6(t.x) + "," + f6(t.y) + "," + f6(t.z);
            n = 3;
          }
          std::snprintf(b, sizeof b, "   %d;%d;", times[size_t(ks[kk])], n);
          s += b + vals + (kk + 1 < ks.size() ? ";;,\n" : ";;;\n");
        }
        s += "  }\n";
      }
      s += " }\n";
    }
    s += "}\n";
  }
  writeFile(p, s);
}

}  // namespace gen
