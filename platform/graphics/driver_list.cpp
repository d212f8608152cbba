// The driver list, mode setting and the last result.
//
// The drivers are linked in; installuserdriver puts one on the list (numbers
// from 10 on, after the classic built-in numbers) and registerfarbgidriver
// checks an image and attaches it. The machine has a single 640 x 480 screen,
// so a mode is served only when its picture fits on it:
//   SVGA256 2 "SuperVGA 640x480x256"  -> the 256-colour surface
//   SVGA256 3 "SuperVGA 800x600x256"  -> does not fit
//   SVGA16  3 "VGA 640x480x16"        -> the 16-colour surface
//   SVGA16  2 "EGA/VGA 640x350x16"    -> the 16-colour surface (its 350 rows fit)
// Detection asks the installed drivers in installation order and takes the
// first answer >= 0 that names a mode that fits. That is how the viewer's
// 16-colour path lands on 16 colours: its detection routine answers 3, which
// SVGA256 cannot serve, so SVGA16 takes it, and setgraphmode(2) stays there.
#include <array>
#include <cctype>
#include <cstring>
#include <string>

#include "platform/SVGA16.h"
#include "platform/SVGA256.h"
#include "platform/dac.h"
#include "platform/graphics.h"
#include "platform/graphics/library_state.h"
#include "platform/machine.h"

// A driver image: a signature, then the driver's name, NUL-terminated.
unsigned char SVGA256_driver_far[] = "QVBGD\x1ASVGA256";
unsigned char SVGA16_driver_far[] = "QVBGD\x1ASVGA16";

namespace {

constexpr char kImageSignature[] = "QVBGD\x1A";
constexpr std::size_t kSignatureLength = sizeof kImageSignature - 1;
constexpr int kFirstUserDriver = 10;
constexpr int kMaxDrivers = 10;
constexpr std::size_t kMaxNameLength = 8;

struct Mode {
  const char* name;
  bool fits;  // can be shown on the 640 x 480 screen
  pc::DisplayMode surface;
};

struct Driver {
  std::string name;  // upper case
  int (*detect)() = nullptr;
  const unsigned char* image = nullptr;
};

struct DriverList {
  std::array<Driver, kMaxDrivers> drivers;
  int count = 0;
  int current = -1;  // index into drivers while graphics is active
};

DriverList& list() {
  static DriverList l;
  return l;
}

// Modes 0 and 1 of these drivers are the low-resolution ones, which the
// viewer never asks for and this machine does not offer.
const Mode* find_mode(const std::string& driver, int mode) {
  static constexpr Mode kSvga256[] = {
      {"", false, pc::DisplayMode::vga256},
      {"", false, pc::DisplayMode::vga256},
      {"SuperVGA 640x480x256", true, pc::DisplayMode::vga256},
      {"SuperVGA 800x600x256", false, pc::DisplayMode::vga256},
  };
  static constexpr Mode kSvga16[] = {
      {"", false, pc::DisplayMode::vga16},
      {"", false, pc::DisplayMode::vga16},
      {"EGA/VGA 640x350x16", true, pc::DisplayMode::vga16},
      {"VGA 640x480x16", true, pc::DisplayMode::vga16},
  };
  if (mode < 0 || mode > 3) return nullptr;
  if (driver == "SVGA256") return &kSvga256[mode];
  if (driver == "SVGA16") return &kSvga16[mode];
  return nullptr;
}

std::string upper_name(const char* name, std::size_t limit) {
  std::string out;
  for (std::size_t i = 0; i < limit && name[i] != '\0'; ++i) {
    out += static_cast<char>(std::toupper(static_cast<unsigned char>(name[i])));
  }
  return out;
}

void set_result(int result) {
  gfx::state().result = result;
}

// The standard colours of the first sixteen entries, as the BIOS sets them.
void load_default_colours() {
  static constexpr std::uint8_t kColours[16][3] = {
      {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
      {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
      {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
  for (int i = 0; i < 16; ++i) pc::dac().set(i, kColours[i][0], kColours[i][1], kColours[i][2]);
}

// Opens `mode` of driver `index` with the defaults; false and the result set
// when the mode is not served or the display cannot be had.
bool enter_mode(int index, int mode) {
  const Mode* m = find_mode(list().drivers[static_cast<std::size_t>(index)].name, mode);
  if (m == nullptr || !m->fits) {
    set_result(grInvalidMode);
    return false;
  }
  if (!pc::open_display(m->surface)) {
    set_result(grNotDetected);
    return false;
  }
  gfx::State& s = gfx::state();
  s.active = true;
  s.max_colour = m->surface == pc::DisplayMode::vga16 ? 15 : 255;
  list().current = index;
  gfx::restore_defaults();
  pc::VideoMemory& video = pc::video();
  video.pages[0].fill(0);
  video.visual_page = 0;
  video.touch();
  load_default_colours();
  set_result(grOk);
  return true;
}

}  // namespace

void gfx::reset_library() {
  gfx::state() = gfx::State{};
  list() = DriverList{};
}

int installuserdriver(const char* name, int (*detect)()) {
  pc::interrupt_point();
  if (name == nullptr || name[0] == '\0') {
    set_result(grInvalidDriver);
    return grInvalidDriver;
  }
  DriverList& l = list();
  const std::string wanted = upper_name(name, kMaxNameLength);
  for (int i = 0; i < l.count; ++i) {
    if (l.drivers[static_cast<std::size_t>(i)].name == wanted) {
      l.drivers[static_cast<std::size_t>(i)].detect = detect;
      return kFirstUserDriver + i;
    }
  }
  if (l.count == kMaxDrivers) {
    set_result(grError);
    return grError;
  }
  l.drivers[static_cast<std::size_t>(l.count)] = Driver{wanted, detect, nullptr};
  return kFirstUserDriver + l.count++;
}

int registerfarbgidriver(void* driver) {
  pc::interrupt_point();
  const auto* image = static_cast<const unsigned char*>(driver);
  if (gfx::state().active) {
    set_result(grError);
    return grError;
  }
  if (image == nullptr || std::memcmp(image, kImageSignature, kSignatureLength) != 0) {
    set_result(grInvalidDriver);
    return grInvalidDriver;
  }
  const std::string name =
      upper_name(reinterpret_cast<const char*>(image + kSignatureLength), kMaxNameLength);
  DriverList& l = list();
  for (int i = 0; i < l.count; ++i) {
    Driver& d = l.drivers[static_cast<std::size_t>(i)];
    if (d.name == name) {
      d.image = image;
      return kFirstUserDriver + i;
    }
  }
  set_result(grInvalidDriver);
  return grInvalidDriver;
}

void initgraph(int* graphdriver, int* graphmode, const char* /*pathtodriver*/) {
  pc::interrupt_point();
  if (graphdriver == nullptr || graphmode == nullptr) {
    set_result(grError);
    return;
  }
  DriverList& l = list();
  int index = -1;
  int mode = -1;
  if (*graphdriver == DETECT) {
    for (int i = 0; i < l.count && index < 0; ++i) {
      const Driver& d = l.drivers[static_cast<std::size_t>(i)];
      if (d.detect == nullptr) continue;
      const int answer = d.detect();
      const Mode* m = find_mode(d.name, answer);
      if (answer >= 0 && m != nullptr && m->fits) {
        index = i;
        mode = answer;
      }
    }
    if (index < 0) {
      set_result(grNotDetected);
      *graphdriver = grNotDetected;
      return;
    }
  } else {
    index = *graphdriver - kFirstUserDriver;
    mode = *graphmode;
    if (index < 0 || index >= l.count) {
      set_result(grInvalidDriver);
      *graphdriver = grInvalidDriver;
      return;
    }
  }
  if (!enter_mode(index, mode)) {
    *graphdriver = gfx::state().result;
    return;
  }
  *graphdriver = kFirstUserDriver + index;
  *graphmode = mode;
}

int graphresult() {
  pc::interrupt_point();
  const int result = gfx::state().result;
  gfx::state().result = grOk;
  return result;
}

void setgraphmode(int mode) {
  pc::interrupt_point();
  if (!gfx::state().active) {
    set_result(grNoInitGraph);
    return;
  }
  enter_mode(list().current, mode);
}

void closegraph() {
  pc::interrupt_point();
  if (!gfx::state().active) return;
  pc::close_display();
  gfx::state().active = false;
  list().current = -1;
}

// Page 1 is never drawn on; showing it shows whatever it holds.
void setvisualpage(int page) {
  pc::interrupt_point();
  if (page != 0 && page != 1) return;
  pc::video().visual_page = page;
  pc::video().touch();
}
