// Synthesizes the five sound effects of issue 1 as 8-bit mono WAV files at
// 11,025 Hz, the rate the viewer plays its samples at.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "generator.h"

namespace {

constexpr int kRate = 11025;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

using Signal = std::vector<double>;  // -1 to 1

// The classic LCG, so the noise is the same on every build.
struct Noise {
  std::uint32_t s = 0x1996u;
  double next() {
    s = s * 1664525u + 1013904223u;
    return static_cast<double>(s >> 8) / static_cast<double>(1u << 23) - 1.0;
  }
};

int samples(double seconds) {
  return static_cast<int>(seconds * kRate);
}

double square(double phase) {
  return std::fmod(phase, 1.0) < 0.5 ? 1.0 : -1.0;
}
double triangle(double phase) {
  const double f = std::fmod(phase, 1.0);
  return f < 0.5 ? 4.0 * f - 1.0 : 3.0 - 4.0 * f;
}

double midi_hz(int note) {
  return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

// Attack, then an exponential decay: the shape of a plucked chip note.
double pluck(double t, double attack, double decay) {
  if (t < 0.0) return 0.0;
  if (t < attack) return t / attack;
  return std::exp(-(t - attack) / decay);
}

// Adds a square note with a little vibrato, the tracker lead of the time.
void add_note(Signal& out, double start, double length, int note, double gain, double duty_wobble) {
  const int first = samples(start);
  const int count = samples(length);
  double phase = 0.0;
  for (int i = 0; i < count && first + i < static_cast<int>(out.size()); ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double hz = midi_hz(note) * (1.0 + 0.006 * std::sin(kTwoPi * 6.0 * t));
    phase += hz / kRate;
    const double duty = 0.5 - duty_wobble * (0.5 + 0.5 * std::sin(kTwoPi * 2.0 * t));
    const double wave = std::fmod(phase, 1.0) < duty ? 1.0 : -1.0;
    const double env = pluck(t, 0.006, length * 0.45) * std::min(1.0, (length - t) * 60.0);
    out[static_cast<std::size_t>(first + i)] +=
        gain * env * (0.7 * wave + 0.3 * triangle(phase * 0.5));
  }
}

// A feedback echo, so short jingles sound like a hall rather than a beeper.
void echo(Signal& s, double delay, double feedback) {
  const auto d = static_cast<std::size_t>(samples(delay));
  for (std::size_t i = d; i < s.size(); ++i) s[i] += feedback * s[i - d];
}

// Filtered noise whose cutoff and pitch follow a sweep from 0 to 1 (rising)
// or 1 to 0 (falling).
Signal whoosh(double seconds, bool rising) {
  Signal s(static_cast<std::size_t>(samples(seconds)));
  Noise noise;
  double low = 0.0;
  double phase = 0.0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double u = static_cast<double>(i) / static_cast<double>(s.size());
    const double sweep = rising ? u : 1.0 - u;
    const double k = 0.02 + 0.5 * sweep * sweep;
    low += k * (noise.next() - low);
    phase += (180.0 + 900.0 * sweep) / kRate;
    const double env = std::sin(std::numbers::pi * u) * (rising ? 0.4 + 0.6 * u : 1.0 - 0.6 * u);
    s[i] = env * (0.8 * low + 0.25 * triangle(phase));
  }
  return s;
}

Signal opening() {
  Signal s(static_cast<std::size_t>(samples(2.1)));
  // A rising A minor arpeggio that lands on a bright chord.
  const int notes[] = {57, 60, 64, 69, 72, 76, 81};
  for (int i = 0; i < 7; ++i) add_note(s, 0.09 * i, 0.35, notes[i], 0.32, 0.2);
  for (int n : {69, 73, 76, 81}) add_note(s, 0.75, 1.25, n, 0.18, 0.3);
  add_note(s, 0.75, 1.25, 45, 0.25, 0.0);
  echo(s, 0.11, 0.3);
  return s;
}

Signal farewell() {
  Signal s(static_cast<std::size_t>(samples(2.6)));
  // The same figure falling, slower, and a low chord that fades out.
  const int notes[] = {81, 76, 72, 69, 64, 60, 57, 52};
  for (int i = 0; i < 8; ++i) add_note(s, 0.13 * i, 0.45, notes[i], 0.3, 0.15);
  for (int n : {45, 52, 57, 60}) add_note(s, 1.05, 1.45, n, 0.17, 0.25);
  echo(s, 0.17, 0.35);
  return s;
}

Signal flash() {
  Signal s(static_cast<std::size_t>(samples(0.8)));
  Noise noise;
  double phase = 0.0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    // A laser zap: a square dropping from 2.4 kHz to 80 Hz, with a crackle.
    const double hz = 80.0 + 2320.0 * std::exp(-t * 7.0);
    phase += hz / kRate;
    const double env = std::exp(-t * 3.5) * std::min(1.0, (0.8 - t) * 40.0);
    const double crackle = t < 0.12 ? noise.next() * (1.0 - t / 0.12) : 0.0;
    s[i] = env * (0.55 * square(phase) + 0.45 * crackle);
  }
  return s;
}

// Scales to a common loudness, clips and writes unsigned 8-bit samples.
std::vector<std::uint8_t> to_u8(const Signal& s) {
  double peak = 0.0;
  for (double v : s) peak = std::max(peak, std::abs(v));
  const double gain = peak > 0.0 ? 0.9 / peak : 0.0;
  std::vector<std::uint8_t> out(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double v = std::clamp(s[i] * gain, -1.0, 1.0);
    out[i] = static_cast<std::uint8_t>(std::lround(128.0 + v * 127.0));
  }
  return out;
}

void put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void put16(std::vector<std::uint8_t>& b, std::uint16_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put_id(std::vector<std::uint8_t>& b, const char* id) {
  b.insert(b.end(), id, id + 4);
}

bool write_wav(const std::string& path, const Signal& s) {
  const auto data = to_u8(s);
  std::vector<std::uint8_t> b;
  const auto size = static_cast<std::uint32_t>(data.size());
  put_id(b, "RIFF");
  put32(b, 36 + size + (size & 1));
  put_id(b, "WAVE");
  put_id(b, "fmt ");
  put32(b, 16);
  put16(b, 1);  // PCM
  put16(b, 1);  // mono
  put32(b, kRate);
  put32(b, kRate);  // bytes a second
  put16(b, 1);      // block align
  put16(b, 8);      // bits a sample
  put_id(b, "data");
  put32(b, size);
  b.insert(b.end(), data.begin(), data.end());
  if (size & 1) b.push_back(0);
  return sample::write_file("sounds", path, b.data(), b.size());
}

}  // namespace

int main(int argc, char* argv[]) {
  if (const auto status = sample::usage_exit(
          argc, argv,
          "usage: sounds DIRECTORY\n"
          "Writes the five sound effects of the sample issue into DIRECTORY (which\n"
          "must exist): entrada.wav, salida.wav, seccion_entra.wav, seccion_sale.wav\n"
          "and flash.wav, 8-bit mono at 11,025 Hz.\n"))
    return *status;
  const std::string dir = argv[1];
  struct Effect {
    const char* name;
    Signal (*make)();
  };
  const Effect effects[] = {
      {"entrada.wav", opening},
      {"salida.wav", farewell},
      {"seccion_entra.wav", [] { return whoosh(0.4, true); }},
      {"seccion_sale.wav", [] { return whoosh(0.4, false); }},
      {"flash.wav", flash},
  };
  for (const Effect& e : effects)
    if (!write_wav(dir + "/" + e.name, e.make())) return 1;
  return 0;
}
