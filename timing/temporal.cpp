#include "timing/temporal.h"

#include "display/paleta.h"
#include "platform/int66.h"
#include "sound/musica.h"
#include "viewer/estado.h"

namespace {

constexpr unsigned short TICKS_ENTRE_FRASES = 850;  // a request on reaching 851
constexpr std::uint16_t SECUENCIA_TERMINADA = 2;

}  // namespace

void Temporal() {
  if (B256C) rotatepalette(p);
  // The idle pass and PlaySND hold the counted work off; the ring still turns.
  if (BNOTemporal) return;

  if (BMidi) {
    int66_0711();
    if (int66_070C() == SECUENCIA_TERMINADA) {
      // Lowered first so that PlayMIDI's same-sequence test lets the restart through.
      S_MIDI = static_cast<signed char>(S_MIDI - 1);
      PlayMIDI(static_cast<short>(static_cast<short>(S_MIDI) + 1));
    }
  }

  if (SNDTiempo != 0) {
    SNDTiempo = SNDTiempo - 1;
    if (SNDTiempo == 0) {
      SNDPlay = 0;
      FreeSND = 1;
    }
  }

  if (BFrase) {
    PoneFrase = 1;
  } else {
    ++TiempoFrase;
    if (TiempoFrase > TICKS_ENTRE_FRASES) {
      TiempoFrase = 0;
      CargaFrase = 1;
    }
  }

  if (BFlash == 0) {
    ++FlashConteo;
    if (FlashConteo > TiempoFlash) BFlash = 1;
  }
}
