// The article renderer and the menu widgets, on a machine with no window, in
// 256-colour and in 16-colour mode. Input: a flags byte (bit 0: 16 colours),
// the first line as a 16-bit word, the cursor position, a caption up to its 0
// (70 bytes at most, as a section holds), then the article's bytes. The
// article gets the four bytes of 0 the viewer puts after it, and no more.
#include <cstring>
#include <memory>

#include "display/paleta.h"
#include "display/texto.h"
#include "display/widgets.h"
#include "fuzz/fuzz_support.h"
#include "platform/SVGA16.h"
#include "platform/SVGA256.h"
#include "platform/backend.h"
#include "platform/fonts.h"
#include "platform/graphics.h"
#include "tests/support/still_backend.h"
#include "viewer/estado.h"

namespace {

int driver_256 = 0, driver_16 = 0;
int current = -1;  // 1 = 256 colours, 0 = 16

int detect() {
  return B256C ? 2 : 3;
}

void enter(int colours256) {
  if (current == colours256) return;
  if (current >= 0) closegraph();
  B256C = static_cast<char>(colours256);
  int gd = colours256 ? driver_256 : driver_16, gm = colours256 ? 2 : 3;
  initgraph(&gd, &gm, "");
  fuzz::check(graphresult() == grOk, "the graphics mode does not open");
  const unsigned short base = colours256 ? 193 : 0;
  NEGROG = base, BLANCOG = base + 1, ROJO = base + 2, VERDE = base + 3, AZUL = base + 4,
  AMARILLO = base + 5, NEGRO = base + 6;
  if (!colours256) {
    setgraphmode(2);
    Paleta16();
  }
  current = colours256;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static support::StillBackend backend;
  pc::set_backend(&backend);
  driver_256 = installuserdriver("svga256", detect);
  registerfarbgidriver(SVGA256_driver_far);
  driver_16 = installuserdriver("svga16", detect);
  registerfarbgidriver(SVGA16_driver_far);
  registerfarbgifont(complex_font_far);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  enter((data[0] & 1) == 0);
  const auto first_line = static_cast<short>(data[1] | data[2] << 8);
  const auto cursor = static_cast<signed char>(data[3] & 0x7F);
  data += 4, size -= 4;

  char caption[71] = {};
  std::size_t n = 0;
  while (n < size && n < 70 && data[n] != 0) caption[n] = static_cast<char>(data[n]), ++n;
  if (n < size && data[n] == 0) ++n;
  data += n, size -= n;

  const std::unique_ptr<char[]> text(new char[size + 4]);
  std::memcpy(text.get(), data, size);
  std::memset(text.get() + size, 0, 4);

  Iniciar_Font_G();
  PoneBoton(30, static_cast<short>(15 * cursor + 10), caption);
  PoneCursor(cursor);
  PoneCursor(static_cast<signed char>(cursor / 2));
  PoneTituloG(caption);
  PoneTexto(text.get(), first_line);
  fuzz::check(VentanaInfo[41] >= 0 && VentanaInfo[41] <= 41, "the window holds a wrong count");
  BorraFondoTextoG();
  PoneTexto(text.get(), 0);
  return 0;
}
