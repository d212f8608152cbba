#include "display/flash.h"

#include <algorithm>
#include <cstring>

#include "display/paleta.h"
#include "platform/dos.h"
#include "platform/graphics.h"
#include "viewer/estado.h"

namespace {

constexpr int CICLOS = 10;
constexpr unsigned ESPERA_256 = 50;  // ms per black or white
constexpr unsigned ESPERA_16 = 10;
constexpr int COLORES_16 = 16;

// Every rewrite of p runs with interrupts off so that no rotation falls inside it;
// the DAC write turns them on again when it ends.
void LlenaPaleta(unsigned char nivel) {
  disable();
  std::fill_n(p, 256, colortype{nivel, nivel, nivel});
  setvgapalette(p, 0, 256);
}

void Flash256() {
  std::memcpy(pbk, p, sizeof p);
  for (int i = 0; i < CICLOS; ++i) {
    LlenaPaleta(0);
    delay(ESPERA_256);
    LlenaPaleta(255);
    delay(ESPERA_256);
  }
  disable();
  std::memcpy(p, pbk, sizeof p);
  setvgapalette(p, 0, 128);
  setvgapalette(p + 128, 128, 128);
}

void Flash16() {
  for (int i = 0; i < CICLOS; ++i) {
    for (int c = 0; c < COLORES_16; ++c) setrgbpalette(c, 0, 0, 0);
    delay(ESPERA_16);
    for (int c = 0; c < COLORES_16; ++c) setrgbpalette(c, -1, -1, -1);
    delay(ESPERA_16);
  }
  Paleta16();
}

}  // namespace

void Flash() {
  disable();
  if (B256C) {
    Flash256();
  } else {
    Flash16();
  }
  enable();
}
