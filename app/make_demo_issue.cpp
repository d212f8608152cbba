// Writes a small demonstration issue, so the viewer has something to show
// before the sample issue is built.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <string>
#include <vector>

#include "authoring/issue_file.h"
#include "authoring/markup.h"
#include "authoring/midi.h"

namespace {

using authoring::Bytes;

// An XMI sequence: each note on, its duration, then the wait to the next one.
Bytes melody(const std::vector<int>& notes, int program) {
  // The instrument is chosen once, ahead of the notes, so that the first note already sounds with
  // it.
  Bytes events = {0xC0, static_cast<std::uint8_t>(program)};
  for (const int note : notes) {
    const std::uint8_t length = 30;  // a quarter of a second at 120 intervals
    // The bytes are note on, key, velocity 96, duration and wait. 30 is below 0x80, so duration
    // and wait take one byte each, and as they are equal each note ends just as the next begins.
    events.insert(events.end(), {0x90, static_cast<std::uint8_t>(note), 96, length, length});
  }
  // The end-of-track event follows the last note's wait, so that note gets its full length.
  events.insert(events.end(), {0xFF, 0x2F, 0x00});
  return events;
}

// A falling or rising beep at 11,025 Hz.
Bytes beep(double from_hz, double to_hz, double seconds) {
  // The fraction is cut off: 0.15 seconds is 1653.75 samples and gives 1653.
  const int count = static_cast<int>(seconds * 11025);
  Bytes samples;
  double phase = 0;
  for (int i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / count;
    // The phase is summed step by step because the frequency changes with each sample; taking the
    // sine of frequency times elapsed time would make the pitch sweep past to_hz.
    phase += 2 * M_PI * (from_hz + (to_hz - from_hz) * t) / 11025;
    // The fade brings the swing down towards 0 by the last sample. At most 100 either way around
    // 128 gives 28 to 228, which fits an unsigned byte.
    const double v = std::sin(phase) * (1 - t) * 100;
    samples.push_back(static_cast<std::uint8_t>(128 + static_cast<int>(v)));
  }
  return samples;
}

// A framed band across the middle in entries of the fixed part of the palette.
Bytes title() {
  // One byte per pixel, row after row; whatever the loops leave alone stays entry 0.
  Bytes pixels(640 * 480, 0);
  for (int y = 180; y < 300; ++y)
    for (int x = 80; x < 560; ++x) {
      // The frame is six pixels thick and lies inside the band: rows 180 to 185 and 294 to 299,
      // columns 80 to 85 and 554 to 559.
      const bool frame = y < 186 || y >= 294 || x < 86 || x >= 554;
      // x + y is constant along a diagonal, so the stripes slant, each 12 pixels wide. On row 186,
      // x = 86 gives 272 / 12 = 22, even, hence 200; x = 90 gives 276 / 12 = 23, hence 210.
      const bool stripe = ((x + y) / 12) % 2 == 0;
      pixels[static_cast<std::size_t>(y * 640 + x)] = static_cast<std::uint8_t>(frame    ? 255
                                                                                : stripe ? 200
                                                                                         : 210);
    }
  return pixels;
}

std::string article(const char* markup) {
  return authoring::article_from_markup(markup, "demo").text;
}

authoring::Issue demo() {
  authoring::Issue issue;
  issue.sounds.opening = beep(440, 880, 0.4);
  issue.sounds.farewell = beep(880, 220, 0.6);
  issue.sounds.section_enter = beep(660, 990, 0.15);
  issue.sounds.section_exit = beep(990, 660, 0.15);
  issue.sounds.flash = beep(1500, 100, 0.8);
  for (std::size_t i = 0; i < issue.music.size(); ++i) {
    // Each music file starts a semitone above the one before and plays a major chord up to the
    // octave and back: file 1 has 61, 65, 68, 73, 68, 65 with program 8.
    const int root = 60 + static_cast<int>(i);
    issue.music[i] = authoring::xmi_from_sequences({melody(
        {root, root + 4, root + 7, root + 12, root + 7, root + 4}, static_cast<int>(i) * 8)});
  }
  issue.title = title();
  issue.phrases = {"Bienvenidos a la revista.", "Las teclas de flecha mueven el cursor.",
                   "F10 termina.", "La F hace un flash."};
  issue.sections = {
      {"Bienvenida",
       article(
           "{color AMARILLO}Bienvenida{color BLANCOG}\n\nEsta es una revista de "
           "demostraci\u00f3n.\n"
           "Us\u00e1 las flechas y las p\u00e1ginas para leer, Esc para volver al men\u00fa.\n"),
       1, 0},
      {"Como se usa",
       article("Enter abre una secci\u00f3n.\nEsc vuelve al men\u00fa.\nF hace un flash.\nF10 "
               "termina.\n"),
       2, 0},
      {"Creditos", article("Hecho para probar el visor.\n"), 3, 9},
  };
  return issue;
}

}  // namespace

int main(int argc, char* argv[]) {
  // The count is tested first, so argv[1] is read only when it is there. Inside the block, argc ==
  // 2 therefore means --help was asked for: standard output and status 0, against standard error
  // and 2 for a wrong call.
  if (argc != 2 || std::strcmp(argv[1], "--help") == 0) {
    std::fputs("usage: quirvan-demo-issue FILE\nWrites a small demonstration issue to FILE.\n",
               argc == 2 ? stdout : stderr);
    return argc == 2 ? 0 : 2;
  }
  try {
    // The bytes are made before the file is opened, so an exception here leaves an existing file
    // as it was and not cut to nothing.
    const Bytes file = authoring::write_issue(demo());
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.data()),
              static_cast<std::streamsize>(file.size()));
    // Closing writes out what is still buffered; testing the stream only afterwards also catches a
    // failure of that last write, such as a full disk.
    out.close();
    if (!out) {
      std::fprintf(stderr, "quirvan-demo-issue: cannot write %s\n", argv[1]);
      return 1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quirvan-demo-issue: %s\n", e.what());
    return 1;
  }
  return 0;
}
