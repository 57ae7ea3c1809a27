/*
 * Synthesises the game's sound effects and its two music tracks from code, at 44100 samples a
 * second, and writes them as WAV and MP3 files. Each effect is a function of time handed to
 * render, which fills a mono buffer in sample order, so the filters, noise streams and phase
 * counters its lambda captures move forward one sample at each call. Each song is a list of timed
 * notes per instrument, built with seeded random melodies; renderSong mixes the notes into a
 * stereo buffer, adds an echo and normalises. writeSounds and writeMusic are the two entry points
 * and return the paths they wrote.
 */
#include "tools/gen/audio.h"

#include <algorithm>
#include <array>
#include <functional>
#include <memory>

#include "tools/gen/writers.h"

namespace gen {

namespace {

constexpr int kRate = 44100;
constexpr double kTau = 6.283185307179586;

// MIDI note number to frequency, 12 notes an octave: 69 gives 440 Hz, 81 gives 880 Hz, 60 about
// 261.6 Hz.
double midiHz(double m) { return 440.0 * std::pow(2.0, (m - 69.0) / 12.0); }

struct Buf {
  std::vector<float> l, r;
  explicit Buf(size_t n) : l(n, 0.0f), r(n, 0.0f) {}
  size_t size() const { return l.size(); }
};

// Scales one or two channels by one common gain so the loudest sample reaches `peak` and the
// balance between channels is kept; a peak of 1.7 with peak 0.85 gives gain 0.5. The 1e-9 floor
// keeps an all-silent buffer from dividing by zero.
void normalise(std::vector<float>& a, std::vector<float>* b, float peak) {
  float m = 1e-9f;
  for (float v : a) m = std::max(m, std::fabs(v));
  if (b)
    for (float v : *b) m = std::max(m, std::fabs(v));
  float g = peak / m;
  for (float& v : a) v *= g;
  if (b)
    for (float& v : *b) v *= g;
}

// Chamberlin state-variable filter.
struct Svf {
  // Filter state carried from sample to sample, so each voice needs its own Svf; sharing one
  // between sounds would leak one sound's state into the next.
  float low = 0, band = 0;
  float process(float in, float cutoff, float q, int mode) {  // mode 0 low, 1 band, 2 high
    // The cutoff is capped at 16000 Hz before it becomes the coefficient. low is updated from the
    // old band, then high from the new low, then band from high; this order is what the filter's
    // recurrence needs.
    float f = 2.0f * std::sin(float(kPi) * std::min(cutoff, 16000.0f) / kRate);
    low += f * band;
    float high = in - low - q * band;
    band += f * high;
    return mode == 0 ? low : (mode == 1 ? band : high);
  }
};

// One-cycle band-limited saw, looked up with linear interpolation.
struct SawTable {
  std::array<float, 2048> t{};
  SawTable() {
    for (int i = 0; i < 2048; ++i) {
      double s = 0;
      // Twelve harmonics at 1/h amplitude sum to a saw shape, and the (1 - h/14) weight tapers the
      // upper ones so the top harmonic is softer.
      for (int h = 1; h <= 12; ++h) s += std::sin(kTau * h * i / 2048.0) / h * (1.0 - h / 14.0);
      t[size_t(i)] = float(s * 0.55);
    }
  }
  float at(double phase) const {
    // Only the fraction of the phase is used, so any phase, negative included, maps into the
    // table: phase 1.25 reads position 512. The & 2047 lets index 2047 interpolate towards t[0].
    double p = (phase - std::floor(phase)) * 2048.0;
    int i = int(p);
    float f = float(p - i);
    return t[size_t(i) & 2047] + (t[size_t(i + 1) & 2047] - t[size_t(i) & 2047]) * f;
  }
};
// Built once on first call and shared by every pad voice.
const SawTable& saw() {
  static SawTable s;
  return s;
}

// Two-operator FM: the modulator at f*ratio is scaled by the same decaying envelope as the output,
// so the tone loses brightness as it fades. At t equal to decay the level is about 0.37.
float bellSample(double f, double t, double decay, double ratio, double index) {
  double e = std::exp(-t / decay);
  return float(e * std::sin(kTau * f * t + index * e * std::sin(kTau * f * ratio * t)));
}

// ---------------------------------------------------------------------------------------------
// Short sounds (mono)

std::vector<float> render(double seconds, const std::function<float(double t, size_t i)>& fn) {
  // Samples are computed in increasing i, which the stateful lambdas below depend on.
  std::vector<float> out(size_t(seconds * kRate));
  for (size_t i = 0; i < out.size(); ++i) out[i] = fn(double(i) / kRate, i);
  // Short fade at the end so nothing clicks.
  size_t fade = std::min<size_t>(out.size(), 441);
  // A linear ramp over the last 441 samples (10 ms): the final sample is multiplied by 0, the one
  // 220 before the end by 220/441.
  for (size_t i = 0; i < fade; ++i) out[out.size() - 1 - i] *= float(i) / float(fade);
  return out;
}

struct Noise {
  Rng rng;
  explicit Noise(uint64_t seed) : rng(seed) {}
  float operator()() { return rng.uni() * 2 - 1; }
};

std::vector<float> sDecide() {
  return render(0.2, [](double t, size_t) {
    float a = t < 0.07 ? bellSample(1318.5, t, 0.05, 2.0, 1.2) : 0.0f;
    float b = t >= 0.05 ? bellSample(1760.0, t - 0.05, 0.07, 2.0, 1.0) : 0.0f;
    // A 3 ms rise in front of both bell strikes, the second starting 0.05 s after the first.
    float atk = float(std::min(1.0, t / 0.003));
    return atk * (0.6f * a + 0.7f * b);
  });
}

std::vector<float> sChime() {
  const double notes[] = {72, 76, 79, 84, 88};
  // Five bells 0.09 s apart, each with a 4 ms attack.
  return render(2.2, [&](double t, size_t) {
    float s = 0;
    for (int i = 0; i < 5; ++i) {
      double st = 0.09 * i;
      if (t >= st) s += bellSample(midiHz(notes[i]), t - st, 0.7, 3.5, 1.3) * float(std::min(1.0, (t - st) / 0.004)) * 0.35f;
    }
    // a soft bed under the bells
    double e = std::min(1.0, t / 0.3) * std::exp(-std::max(0.0, t - 0.4) / 0.6);
    s += float(e * 0.08 * (std::sin(kTau * midiHz(60) * t) + std::sin(kTau * midiHz(67) * t)));
    return s;
  });
}

float brass(double f, double t, double len) {
  double atk = std::min(1.0, t / 0.03), rel = t > len ? std::exp(-(t - len) / 0.08) : 1.0;
  double bright = 1.5 * std::min(1.0, t / 0.06) * (0.7 + 0.3 * std::exp(-t / 0.3));
  double vib = 1 + 0.004 * std::sin(kTau * 5.5 * t) * std::min(1.0, t / 0.3);
  return float(atk * rel * std::sin(kTau * f * vib * t + bright * std::sin(kTau * f * vib * t)));
}

std::vector<float> sVictory() {
  struct N {
    double at, len, m;
  };
  // Three short pickups on note 67, then a chord on 72, 76 and 79 from 0.48 s, with 84 joining at
  // 0.98 s; `at` and `len` are in seconds.
  const N ns[] = {{0.0, 0.13, 67}, {0.16, 0.13, 67}, {0.32, 0.13, 67}, {0.48, 1.5, 72}, {0.48, 1.5, 76},
                  {0.48, 1.5, 79}, {0.98, 1.0, 84}};
  return render(2.8, [&](double t, size_t) {
    float s = 0;
    for (const N& n : ns)
      if (t >= n.at) s += 0.22f * brass(midiHz(n.m), t - n.at, n.len);
    if (t >= 0.48) s += float(0.5 * std::exp(-(t - 0.48) / 0.25) * std::sin(kTau * 55 * (t - 0.48)));  // drum
    return s;
  });
}

std::vector<float> sDefeat() {
  struct N {
    double at, len, m;
  };
  const N ns[] = {{0.0, 0.5, 64}, {0.55, 0.5, 60}, {1.1, 1.3, 57}, {1.1, 1.3, 52}};
  return render(2.9, [&](double t, size_t) {
    float s = 0;
    for (const N& n : ns)
      if (t >= n.at) {
        double u = t - n.at;
        double e = std::min(1.0, u / 0.05) * (u > n.len ? std::exp(-(u - n.len) / 0.3) : 1.0);
        // The pitch sags by 1% for each second the note has sounded.
        double f = midiHz(n.m) * (1 - 0.01 * u);
        s += float(0.25 * e * (std::sin(kTau * f * u) + 0.4 * std::sin(kTau * 2 * f * u) + 0.2 * std::sin(kTau * 3 * f * u)));
      }
    s += float(0.3 * std::exp(-t / 0.6) * std::sin(kTau * 45 * t));
    return s;
  });
}

std::vector<float> sWhoosh(double len, float f0, float f1, uint64_t seed) {
  Noise n(seed);
  Svf svf;
  return render(len, [&, len](double t, size_t) {
    double x = t / len;
    // The envelope rises and reaches zero when x is 1/1.2; the min holds it at sin(pi) after that,
    // so the last sixth of the sound is silent.
    float env = float(std::sin(kPi * std::min(1.0, x * 1.2)) * std::exp(-x * 1.5));
    float cut = float(f0 + (f1 - f0) * x);
    // Band-passed noise whose centre sweeps linearly from f0 to f1 over the length.
    return env * svf.process(n(), cut, 0.5f, 1) * 2.5f;
  });
}

std::vector<float> sHit() {
  Noise n(7);
  Svf svf;
  double ph = 0;
  return render(0.3, [&](double t, size_t) {
    // The pitch falls from 160 Hz towards 50 Hz, so the phase is summed sample by sample; sin(kTau
    // * f * t) with a changing f would not follow that glide.
    double f = 50 + 110 * std::exp(-t / 0.03);
    ph += f / kRate;
    float thump = float(std::exp(-t / 0.09) * std::sin(kTau * ph));
    float crack = float(std::exp(-t / 0.02)) * svf.process(n(), 2500, 0.7f, 1) * 1.5f;
    return 0.8f * thump + 0.5f * crack;
  });
}

std::vector<float> sMagic() {
  return render(0.9, [](double t, size_t) {
    float s = 0;
    for (int k = 0; k < 4; ++k) {
      double f = midiHz(72 + 4 * k) * (1 + 0.5 * t);
      double st = 0.06 * k;
      if (t >= st) s += 0.25f * bellSample(f, t - st, 0.35, 2.01, 1.5);
    }
    s += float(0.15 * std::sin(kTau * 880 * (1 + t) * t) * std::exp(-t / 0.4) * std::sin(kTau * 12 * t));
    return s * float(std::min(1.0, t / 0.01));
  });
}

std::vector<float> sFire() {
  Noise n(11);
  Rng pops(12);
  Svf svf;
  float pop = 0;
  return render(0.9, [&](double t, size_t) {
    // A pop starts when a draw from its own stream falls under 0.002, and then fades by 0.5% each
    // sample.
    if (pops.uni() < 0.002f) pop = 1;
    pop *= 0.995f;
    float env = float(std::min(1.0, t / 0.05) * std::exp(-t / 0.45));
    // Low-passed noise whose cutoff falls from 1500 Hz towards 600 Hz.
    float roar = svf.process(n(), float(600 + 900 * std::exp(-t / 0.3)), 0.8f, 0);
    return env * (1.4f * roar + 0.35f * pop * n());
  });
}

std::vector<float> sIce() {
  Rng r(21);
  std::vector<double> fs, st;
  // The seven pitches and start times are drawn before rendering, so the lambda only reads them.
  for (int i = 0; i < 7; ++i) {
    fs.push_back(2000 + 2500 * r.uni());
    st.push_back(0.05 * i + 0.02 * r.uni());
  }
  return render(0.8, [&](double t, size_t) {
    float s = 0;
    for (size_t i = 0; i < fs.size(); ++i)
      if (t >= st[i]) s += 0.18f * bellSample(fs[i], t - st[i], 0.18, 1.41, 0.8);
    return s;
  });
}

std::vector<float> sThunder() {
  Noise n(31);
  Svf a, b;
  return render(1.3, [&](double t, size_t) {
    // A fast high-passed crack over a slower low-passed rumble, each with its own filter and
    // drawing from the one noise stream.
    float crack = float(std::exp(-t / 0.05)) * a.process(n(), 3000, 0.4f, 2);
    float rumble = float(std::min(1.0, t / 0.05) * std::exp(-t / 0.45)) * b.process(n(), 160, 0.6f, 0) * 4;
    return 0.7f * crack + rumble;
  });
}

std::vector<float> sHeal() {
  const double notes[] = {72, 76, 79, 84, 88};
  return render(1.4, [&](double t, size_t) {
    float s = 0;
    for (int i = 0; i < 5; ++i) {
      double st = 0.1 * i;
      if (t >= st) {
        double u = t - st;
        s += 0.22f * float(std::min(1.0, u / 0.02) * std::exp(-u / 0.5) * std::sin(kTau * midiHz(notes[i]) * u));
      }
    }
    // A faint high note with a 7 Hz tremolo over the rising arpeggio.
    s += float(0.06 * std::min(1.0, t / 0.2) * std::exp(-t / 0.7) * std::sin(kTau * midiHz(96) * t) * std::sin(kTau * 7 * t));
    return s;
  });
}

std::vector<float> sSlime() {
  Noise n(41);
  Svf svf;
  double ph = 0;
  return render(0.4, [&](double t, size_t) {
    // The pitch glides down with an 18 Hz wobble on top; the phase is summed for the same reason
    // as in sHit.
    double f = 140 + 260 * std::exp(-t / 0.12) + 40 * std::sin(kTau * 18 * t);
    ph += f / kRate;
    float env = float(std::min(1.0, t / 0.01) * std::exp(-t / 0.15));
    return env * (0.7f * float(std::sin(kTau * ph)) + 0.4f * svf.process(n(), 700, 1.0f, 1));
  });
}

std::vector<float> sSplash() {
  Noise n(51);
  Svf svf;
  Rng bub(52);
  return render(0.5, [&](double t, size_t) {
    float wet = float(std::exp(-t / 0.08)) * svf.process(n(), float(1200 + 2500 * std::exp(-t / 0.05)), 0.6f, 1) * 1.8f;
    float bubbles = 0;
    for (int k = 0; k < 4; ++k) {
      double st = 0.04 + 0.07 * k;
      if (t >= st) {
        double u = t - st;
        // Four bubbles from 0.04 s, 0.07 s apart, each a chirp rising in pitch as it decays.
        bubbles += float(std::exp(-u / 0.04) * std::sin(kTau * (500 + 300 * k) * (1 + 2 * u) * u));
      }
    }
    (void)bub;
    return wet + 0.25f * bubbles;
  });
}

std::vector<float> sDown() {
  double ph = 0;
  return render(0.8, [&](double t, size_t) {
    double f = 80 + 240 * std::exp(-t / 0.25);
    ph += f / kRate;
    float tone = float(std::min(1.0, t / 0.01) * std::exp(-t / 0.3) * std::sin(kTau * ph));
    // The thud enters 0.35 s in, under the falling tone.
    float thud = t > 0.35 ? float(std::exp(-(t - 0.35) / 0.08) * std::sin(kTau * 55 * (t - 0.35))) : 0.0f;
    return 0.5f * tone + 0.8f * thud;
  });
}

std::vector<float> sArrow() {
  Noise n(61);
  Svf svf;
  return render(0.45, [&](double t, size_t) {
    // An FM twang at 190 Hz under band-passed noise whose centre rises by 3000 Hz a second.
    float twang = float(std::exp(-t / 0.06) * std::sin(kTau * 190 * t + 2 * std::exp(-t / 0.03) * std::sin(kTau * 380 * t)));
    float whoosh = float(std::sin(kPi * std::min(1.0, t / 0.4)) * 0.8) * svf.process(n(), float(1500 + 3000 * t), 0.5f, 1);
    return 0.6f * twang + whoosh;
  });
}

// ---------------------------------------------------------------------------------------------
// Music

struct Note {
  // Drum parts set midi 0; their renderers do not read it.
  double beat, len;  // in beats
  int midi;
  float vel;
};

struct Song {
  double bpm;
  // Buffer length in samples; notes are cut at it unless `loop`.
  size_t samples;
  bool loop;  // notes running past the end continue from the start
  std::vector<Note> pad, bass, lead, arp, kick, snare, hat;
};

// Adds n samples of fn, timed from the note's own start, into the buffer at `start`, scaled per
// channel. In a looping song the samples past the end wrap: with size 100, start 95 and n 10 they
// land at 95..99 and then 0..4; otherwise they are dropped.
void renderNote(Buf& b, size_t start, size_t n, bool loop, float panL, float panR,
                const std::function<float(double t)>& fn) {
  for (size_t i = 0; i < n; ++i) {
    size_t k = start + i;
    if (k >= b.size()) {
      if (!loop) break;
      k %= b.size();
    }
    float v = fn(double(i) / kRate);
    b.l[k] += v * panL;
    b.r[k] += v * panR;
  }
}

Buf renderSong(const Song& s) {
  Buf b(s.samples);
  const double spb = 60.0 / s.bpm;
  // Beat to sample index: at 120 bpm beat 2.5 is 2.5 * 0.5 * 44100 = 55125.
  auto at = [&](double beat) { return size_t(std::llround(beat * spb * kRate)); };
  for (const Note& n : s.pad) {
    double len = n.len * spb, f = midiHz(n.midi);
    // Three saw voices detuned by -0.4%, 0 and +0.4%, panned left, centre and right, each started
    // at a different table phase and given its own low-pass; 0.6 s is added to the length for the
    // release.
    for (int d = -1; d <= 1; ++d) {
      double fd = f * (1 + 0.004 * d);
      float pl = d < 0 ? 0.8f : (d > 0 ? 0.4f : 0.6f), pr = d < 0 ? 0.4f : (d > 0 ? 0.8f : 0.6f);
      Svf lp;
      // lp is captured by reference: renderNote calls the function at once, and the filter state
      // has to advance across the note's samples.
      renderNote(b, at(n.beat), size_t((len + 0.6) * kRate), s.loop, pl, pr, [&, len, fd](double t) {
        double e = std::min(1.0, t / 0.25) * (t > len ? std::exp(-(t - len) / 0.2) : 1.0);
        return lp.process(saw().at(fd * t + 0.3 * d), 1800, 0.7f, 0) * float(e) * n.vel * 0.05f;
      });
    }
  }
  for (const Note& n : s.bass) {
    double len = n.len * spb, f = midiHz(n.midi);
    renderNote(b, at(n.beat), size_t((len + 0.1) * kRate), s.loop, 0.7f, 0.7f, [=](double t) {
      // Besides the attack and release, the level falls with a time constant of 0.9 of the note's
      // length, so a bass note is plucked rather than held.
      double e = std::min(1.0, t / 0.005) * std::exp(-t / (len * 0.9)) * (t > len ? std::exp(-(t - len) / 0.02) : 1.0);
      return float(e * (std::sin(kTau * f * t) + 0.35 * std::sin(kTau * 2 * f * t) + 0.1 * std::sin(kTau * 3 * f * t))) *
             n.vel * 0.22f;
    });
  }
  for (const Note& n : s.lead) {
    double len = n.len * spb, f = midiHz(n.midi);
    renderNote(b, at(n.beat), size_t((len + 0.3) * kRate), s.loop, 0.65f, 0.75f, [=](double t) {
      double e = std::min(1.0, t / 0.02) * (0.8 + 0.2 * std::exp(-t / 0.2)) * (t > len ? std::exp(-(t - len) / 0.08) : 1.0);
      double vib = 1 + 0.005 * std::sin(kTau * 5.2 * t) * std::min(1.0, t / 0.4);
      double idx = 0.9 * (0.5 + 0.5 * std::exp(-t / 0.25));
      return float(e * std::sin(kTau * f * vib * t + idx * std::sin(kTau * f * vib * t))) * n.vel * 0.16f;
    });
  }
  int side = 0;
  for (const Note& n : s.arp) {
    double f = midiHz(n.midi);
    // Arpeggio notes alternate between the left and right pans.
    float pl = side ? 0.35f : 0.75f, pr = side ? 0.75f : 0.35f;
    side ^= 1;
    renderNote(b, at(n.beat), size_t(0.8 * kRate), s.loop, pl, pr,
               [=](double t) { return bellSample(f, t, 0.22, 3.0, 0.9) * n.vel * 0.08f * float(std::min(1.0, t / 0.002)); });
  }
  for (const Note& n : s.kick)
    renderNote(b, at(n.beat), size_t(0.35 * kRate), s.loop, 0.7f, 0.7f, [=](double t) {
      // The phase is the integral of a frequency falling from 150 Hz to 45 Hz with a 35 ms time
      // constant: 45t for the floor plus 105 * 0.035 * (1 - e^(-t/0.035)) for the drop.
      double ph = 45 * t + (150 - 45) * 0.035 * (1 - std::exp(-t / 0.035));
      return float(std::exp(-t / 0.12) * std::sin(kTau * ph)) * n.vel * 0.42f;
    });
  // One counter across snare and hat gives each hit its own noise stream.
  uint64_t seed = 900;
  for (const Note& n : s.snare) {
    // The [=] lambda's copies are const, so the noise and filter, which change at each sample, are
    // held through shared pointers.
    auto noise = std::make_shared<Noise>(seed++);
    auto f = std::make_shared<Svf>();
    renderNote(b, at(n.beat), size_t(0.25 * kRate), s.loop, 0.6f, 0.7f, [=](double t) {
      float body = float(std::exp(-t / 0.05) * std::sin(kTau * 185 * t));
      float sn = float(std::exp(-t / 0.07)) * f->process((*noise)(), 2200, 0.6f, 1);
      return (0.35f * body + 0.7f * sn) * n.vel * 0.3f;
    });
  }
  for (const Note& n : s.hat) {
    auto noise = std::make_shared<Noise>(seed++);
    auto f = std::make_shared<Svf>();
    renderNote(b, at(n.beat), size_t(0.06 * kRate), s.loop, 0.75f, 0.55f, [=](double t) {
      return float(std::exp(-t / 0.015)) * f->process((*noise)(), 8000, 0.5f, 2) * n.vel * 0.12f;
    });
  }
  // A ping-pong echo gives the mix some room. For a looping track it runs over the buffer twice so the
  // tail at the end feeds the start and the seam is not heard.
  const size_t d = size_t(spb * 0.75 * kRate);
  std::vector<float> dl(d, 0.0f), dr(d, 0.0f);
  size_t w = 0;
  Buf out = b;
  // The second pass writes every output sample again, now with the delay lines holding the tail
  // from the end of the first; w is not reset, so the delay stays continuous across the seam.
  for (int pass = 0; pass < (s.loop ? 2 : 1); ++pass)
    for (size_t i = 0; i < b.size(); ++i) {
      float el = dl[w], er = dr[w];
      dl[w] = b.r[i] * 0.35f + er * 0.35f;
      dr[w] = b.l[i] * 0.35f + el * 0.35f;
      w = (w + 1) % d;
      out.l[i] = b.l[i] + el * 0.5f;
      out.r[i] = b.r[i] + er * 0.5f;
    }
  normalise(out.l, &out.r, 0.85f);
  return out;
}

// Chord as (root, third, fifth) midi notes in the octave of C3..B3.
struct Chord {
  int root;
  bool minor;
  // A minor third is 3 semitones and a major third 4: Bm with root 47 gives 47, 50 and 54.
  std::array<int, 3> notes() const { return {root, root + (minor ? 3 : 4), root + 7}; }
};

// Melody of one bar: eighth notes on chord tones with passing steps, from a seeded stream.
std::vector<Note> melodyBar(double beat0, const Chord& c, const std::vector<int>& scale, Rng& rng, int& prev,
                            int rhythm, float vel) {
  // Eight eighth-note slots: 'x' starts a note and each following '.' lengthens it, so "x.x.xxx."
  // begins with a note of 2 slots, played as 0.92 beats to leave a gap.
  static const char* patterns[] = {"x.x.xxx.", "x..xx.x.", "x.xxx...", "xx.x.xx.", "x...x.x.", "x.x.x..."};
  std::vector<Note> out;
  const char* pat = patterns[rhythm % 6];
  auto tones = c.notes();
  for (int i = 0; i < 8; ++i) {
    if (pat[i] != 'x') continue;
    int len = 1;
    while (i + len < 8 && pat[i + len] == '.') ++len;
    // Slots 0 and 4, beats one and three, land on a chord tone; the others step along the scale.
    bool strong = i % 4 == 0;
    int best = prev;
    if (strong) {
      // nearest chord tone to the previous note, within the lead's range
      int bd = 99;
      for (int oct = 60; oct <= 84; oct += 12)
        for (int t : tones) {
          int cand = (t % 12) + oct;
          // The distance to the previous note decides, with 2 added for repeating it and a random
          // jitter. Only tones from 66 to 86 count; if none does, the previous note is kept.
          int dd = std::abs(cand - prev) + (cand == prev ? 2 : 0) + rng.irange(0, 2);
          if (cand >= 66 && cand <= 86 && dd < bd) bd = dd, best = cand;
        }
    } else {
      // A step of 0 becomes 1. If prev is not in the scale, idx stays 0; at either end of the
      // scale the clamp can leave the note unchanged.
      int step = rng.irange(-2, 2);
      if (step == 0) step = 1;
      // move along the scale
      int idx = 0;
      for (size_t k = 0; k < scale.size(); ++k)
        if (scale[k] == prev) idx = int(k);
      idx = std::min(std::max(idx + step, 0), int(scale.size()) - 1);
      best = scale[size_t(idx)];
    }
    // prev is passed by reference, so the next bar continues from this bar's last note.
    prev = best;
    out.push_back({beat0 + i * 0.5, len * 0.5 * 0.92, best, vel * (strong ? 1.0f : 0.85f)});
  }
  return out;
}

std::vector<int> scaleOf(int tonic, bool minor) {
  // tonic is a semitone offset from C; scale notes are gathered over five octaves and only those
  // from 62 to 88 are kept, sorted.
  const int maj[] = {0, 2, 4, 5, 7, 9, 11}, min_[] = {0, 2, 3, 5, 7, 8, 10};
  std::vector<int> s;
  for (int oct = 48; oct <= 96; oct += 12)
    for (int k = 0; k < 7; ++k) {
      int n = oct + tonic + (minor ? min_[k] : maj[k]);
      if (n >= 62 && n <= 88) s.push_back(n);
    }
  std::sort(s.begin(), s.end());
  return s;
}

Song battleSong() {
  Song s;
  s.bpm = 120;
  s.samples = 2822400;  // 32 bars of 2 s, a whole number of MP3 frames (1152 samples)
  s.loop = true;
  // D major: I V vi IV | I V IV V | I V vi IV | ii V I I | IV V iii vi | IV V I V | I V vi IV | IV V I V
  const int D = 50, A = 45, Bm = 47, G = 43, Em = 52, Fs = 54;
  const std::vector<Chord> prog = {{D, 0},  {A, 0}, {Bm, 1}, {G, 0}, {D, 0},  {A, 0}, {G, 0}, {A, 0},
                                   {D, 0},  {A, 0}, {Bm, 1}, {G, 0}, {Em, 1}, {A, 0}, {D, 0}, {D, 0},
                                   {G, 0},  {A, 0}, {Fs, 1}, {Bm, 1}, {G, 0}, {A, 0}, {D, 0}, {A, 0},
                                   {D, 0},  {A, 0}, {Bm, 1}, {G, 0}, {G, 0},  {A, 0}, {D, 0}, {A, 0}};
  auto scale = scaleOf(2, false);
  // All melody draws come from this one stream, so a change in how many draws are made, or their
  // order, changes every later note of the track.
  Rng rng(2024);
  int prev = 74;
  std::vector<std::vector<Note>> bars;
  for (size_t bar = 0; bar < prog.size(); ++bar) {
    const Chord& c = prog[bar];
    double b0 = bar * 4.0;
    auto tones = c.notes();
    for (int t : tones) s.pad.push_back({b0, 4, t + 12, 1.0f});
    // Eighth-note bass an octave below the root, with the seventh eighth jumping up an octave and
    // offbeats softer.
    for (int i = 0; i < 8; ++i) s.bass.push_back({b0 + i * 0.5, 0.45, c.root - 12 + (i == 6 ? 12 : 0), i % 2 ? 0.8f : 1.0f});
    for (int i = 0; i < 16; ++i) {
      static const int order[] = {0, 1, 2, 1};
      // Sixteenths cycling root, third, fifth, third two octaves up, an octave higher in the
      // second half of the bar.
      int n = tones[size_t(order[i % 4])] + 24 + (i % 8 >= 4 ? 12 : 0);
      s.arp.push_back({b0 + i * 0.25, 0.25, n, i % 4 == 0 ? 1.0f : 0.7f});
    }
    s.kick.push_back({b0, 1, 0, 1.0f});
    s.kick.push_back({b0 + 2, 1, 0, 1.0f});
    s.kick.push_back({b0 + 2.5, 1, 0, 0.7f});
    s.snare.push_back({b0 + 1, 1, 0, 1.0f});
    s.snare.push_back({b0 + 3, 1, 0, 1.0f});
    // An extra snare on the last off-beat of every eighth bar.
    if (bar % 8 == 7) s.snare.push_back({b0 + 3.5, 1, 0, 0.7f});
    for (int i = 0; i < 8; ++i) s.hat.push_back({b0 + i * 0.5, 1, 0, i % 2 ? 0.6f : 1.0f});
    // Melody: the last phrase repeats the first so the loop comes home.
    std::vector<Note> m;
    if (bar >= 24 && bar < 28) {
      // Bars 24..27 reuse bars 0..3 moved forward 96 beats; this needs `bars` to hold one entry
      // for every earlier bar in order.
      for (Note n : bars[bar - 24]) {
        n.beat += 24 * 4.0;
        m.push_back(n);
      }
    } else if (bar == 31) {
      m.push_back({b0, 3.5, 69, 0.9f});  // leading back into the top of the loop
    } else {
      // Bars ending a four-bar phrase use pattern 4, "x...x.x.", the sparsest; the others draw a
      // pattern.
      m = melodyBar(b0, c, scale, rng, prev, int(bar % 4 == 3 ? 4 : rng.irange(0, 5)), 1.0f);
    }
    bars.push_back(m);
    for (auto& n : m) s.lead.push_back(n);
  }
  return s;
}

Song titleSong() {
  Song s;
  s.bpm = 96;
  const double spb = 60.0 / s.bpm;
  // F C Dm Bb | F C Bb C | Dm Am Bb F | Gm C F F, then a held final chord
  const int F = 53, C = 48, Dm = 50, Bb = 46, Am = 45, Gm = 55;
  const std::vector<Chord> prog = {{F, 0},  {C, 0}, {Dm, 1}, {Bb, 0}, {F, 0},  {C, 0}, {Bb, 0}, {C, 0},
                                   {Dm, 1}, {Am, 1}, {Bb, 0}, {F, 0}, {Gm, 1}, {C, 0}, {F, 0}, {F, 0}};
  // Sixteen bars of 4 beats plus 6 beats for the final chord to ring: 70 beats at 0.625 s is 43.75
  // s, 1929375 samples.
  s.samples = size_t((prog.size() * 4 + 6) * spb * kRate);
  s.loop = false;
  auto scale = scaleOf(5, false);
  Rng rng(77);
  int prev = 72;
  for (size_t bar = 0; bar < prog.size(); ++bar) {
    const Chord& c = prog[bar];
    double b0 = bar * 4.0;
    auto tones = c.notes();
    bool last = bar + 1 == prog.size();
    // In the last bar the pad, bass and lead are held longer and the arpeggio stops.
    for (int t : tones) s.pad.push_back({b0, last ? 7.0 : 4.0, t + 12, 0.9f});
    s.bass.push_back({b0, 2, c.root - 12, 0.8f});
    s.bass.push_back({b0 + 2, last ? 5.0 : 2.0, c.root - 12 + (bar % 2 ? 7 : 0), 0.6f});
    if (!last)
      for (int i = 0; i < 8; ++i) {
        static const int order[] = {0, 1, 2, 1, 2, 0, 1, 2};
        s.arp.push_back({b0 + i * 0.5, 0.5, tones[size_t(order[i])] + 24, 0.8f});
      }
    if (bar >= 4 && bar < 15) {
      // The melody plays only in bars 4 to 14, alternating patterns 4 and 5.
      auto m = melodyBar(b0, c, scale, rng, prev, int(bar % 4 == 3 ? 4 : (bar % 2 ? 4 : 5)), 0.8f);
      for (auto& n : m) s.lead.push_back(n);
    }
    if (last) s.lead.push_back({b0, 6, 77, 0.7f});
  }
  return s;
}

}  // namespace

std::vector<std::string> writeSounds(const Out& out) {
  struct S {
    std::string path;
    std::vector<float> data;
  };
  std::vector<S> all = {
      {"WAV/decide2.wav", sDecide()},          {"WAV/CLEAR2.WAV", sChime()},
      {"WAV/ohit02.wav", sVictory()},          {"WAV/ShockB@11.wav", sDefeat()},
      {"WAV/slash.wav", sWhoosh(0.3, 600, 4000, 3)}, {"WAV/swing.wav", sWhoosh(0.4, 300, 1800, 4)},
      {"WAV/hit.wav", sHit()},                 {"WAV/magic.wav", sMagic()},
      {"WAV/fire.wav", sFire()},               {"WAV/ice.wav", sIce()},
      {"WAV/thunder.wav", sThunder()},         {"WAV/heal.wav", sHeal()},
      {"WAV/slime.wav", sSlime()},             {"WAV/splash.wav", sSplash()},
      {"WAV/down.wav", sDown()},               {"WAV/arrow.wav", sArrow()},
  };
  std::vector<std::string> paths;
  for (auto& s : all) {
    // decide2 is normalised to a lower peak (0.6) than the other effects (0.7).
    normalise(s.data, nullptr, s.path == "WAV/decide2.wav" ? 0.6f : 0.7f);
    writeWAV(out.at(s.path), s.data);
    paths.push_back(s.path);
  }
  return paths;
}

std::vector<std::string> writeMusic(const Out& out) {
  Buf battle = renderSong(battleSong());
  // The battle track loops, so it gets no fade; its seam is handled by the echo's second pass.
  writeMP3(out.at("SOUND/totheHeaven.mp3"), battle.l, battle.r);
  Buf title = renderSong(titleSong());
  // Fade the last two seconds of the title music.
  size_t fade = 2 * kRate;
  // A linear fade over the last 88200 samples: the last sample is multiplied by 0, the one 44100
  // before the end by 0.5.
  for (size_t i = 0; i < fade && i < title.size(); ++i) {
    float g = float(i) / float(fade);
    title.l[title.size() - 1 - i] *= g;
    title.r[title.size() - 1 - i] *= g;
  }
  writeMP3(out.at("SOUND/k12.mp3"), title.l, title.r);
  return {"SOUND/totheHeaven.mp3", "SOUND/k12.mp3"};
}

}  // namespace gen
