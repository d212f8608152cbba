/*
 * Builds the 256 colours in p and copies them to the VGA's DAC through its ports. A change is made
 * in the array first, then setvgapalette sends a block of it at the start of a retrace. Paleta16
 * bypasses p and goes through setrgbpalette.
 */
#include "display/paleta.h"

#include <cstdint>
#include <cstring>

#include "platform/dos.h"
#include "platform/graphics.h"

namespace {

// VGA registers.
constexpr std::uint16_t PUERTO_INDICE_DAC = 0x3C8;
constexpr std::uint16_t PUERTO_DATOS_DAC = 0x3C9;
constexpr std::uint16_t PUERTO_ESTADO_VGA = 0x3DA;
constexpr std::uint8_t BIT_RETRAZO = 0x08;

}  // namespace

void EsperaRetrazo() {
  // A retrace may be half over: let it end, then catch the start of the next.
  while (inportb(PUERTO_ESTADO_VGA) & BIT_RETRAZO) {
  }
  while (!(inportb(PUERTO_ESTADO_VGA) & BIT_RETRAZO)) {
  }
}

// The DAC steps to the next entry after three data bytes, so the index is written once; interrupts
// stay off so that no handler's own DAC write breaks the sequence. They are on at return, whatever
// the caller had.
void setvgapalette(colortype* buffer, int first, int length) {
  disable();
  EsperaRetrazo();
  outportb(PUERTO_INDICE_DAC, static_cast<std::uint8_t>(first & 0xFF));
  for (int i = 0; i < length; i++) {
    outportb(PUERTO_DATOS_DAC, buffer[i].r);
    outportb(PUERTO_DATOS_DAC, buffer[i].g);
    outportb(PUERTO_DATOS_DAC, buffer[i].b);
  }
  enable();
}

void Primera_Paleta() {
  for (int i = 0; i < 256; i++) {
    const auto v = static_cast<unsigned char>(i);
    p[i] = {v, v, v};
  }
  setvgapalette(p, 0, 256);
}

void Iniciar_Paleta() {
  unsigned char r = 53, g = 11, b = 53;
  int i = 1;
  // Six legs of 32 fill entries 1 to 192, each moving one channel. The last entry is 53, 11, 53
  // again, equal to entry 1, so the ring closes without a jump.
  for (int k = 0; k < 32; k++, i++) {
    p[i] = {r, g, b};
    b--;
  }
  for (int k = 0; k < 32; k++, i++) {
    g++;
    p[i] = {r, g, b};
  }
  for (int k = 0; k < 32; k++, i++) {
    p[i] = {r, g, b};
    r--;
  }
  for (int k = 0; k < 32; k++, i++) {
    b++;
    p[i] = {r, g, b};
  }
  for (int k = 0; k < 32; k++, i++) {
    p[i] = {r, g, b};
    g--;
  }
  for (int k = 0; k < 32; k++, i++) {
    r++;
    p[i] = {r, g, b};
  }

  p[NEGROG] = {10, 10, 10};
  p[BLANCOG] = {245, 245, 245};
  p[ROJO] = {255, 0, 0};
  p[VERDE] = {10, 250, 10};
  p[AZUL] = {0, 0, 255};
  p[AMARILLO] = {255, 255, 0};
  p[NEGRO] = {0, 0, 0};

  p[250] = {0, 0, 0};
  p[251] = {0, 255, 0};
  p[252] = {255, 255, 0};
  p[253] = {255, 0, 0};
  p[254] = {0, 0, 255};
  p[255] = {255, 255, 255};

  setvgapalette(p, 0, 128);
  setvgapalette(p + 128, 128, 128);
}

void Paleta16() {
  setrgbpalette(NEGROG, 4, 4, 4);
  setrgbpalette(BLANCOG, 62, 62, 62);
  setrgbpalette(ROJO, 63, 0, 0);
  setrgbpalette(VERDE, 0, 63, 0);
  setrgbpalette(AZUL, 0, 0, 63);
  setrgbpalette(AMARILLO, 0, 63, 63);
  setrgbpalette(NEGRO, 0, 0, 0);
}

void rotatepalette(colortype* pal) {
  // direction is always 0: the ring only ever turns downward.
  const colortype temp = pal[1];
  // Entries 2 to 192 slide down one place; the ranges overlap, so this must be memmove.
  std::memmove(&pal[1], &pal[2], 191 * sizeof(colortype));
  pal[192] = temp;
  setvgapalette(pal, 0, 128);
  setvgapalette(pal + 128, 128, 128);
}
