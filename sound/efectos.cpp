/*
 * Plays one sound at a time: PlaySND stops the driver, reads the samples from Datos into a new
 * buffer and hands over DigiSnd, which points at it. The buffer stays allocated until the next
 * PlaySND or LiberaSND frees it.
 */
#include "sound/efectos.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "platform/dos.h"
#include "platform/int66.h"
#include "viewer/estado.h"

namespace {

constexpr std::uint32_t FRECUENCIA = 11025;
constexpr std::uint32_t MUESTRAS_MAX = 65535;  // what sndlen can hold
constexpr std::uint32_t TICKS_POR_SEGUNDO = 18;
constexpr int SIN_MEMORIA = 3;
constexpr int FALLA_BUSQUEDA = 30;

}  // namespace

void PlaySND(std::uint32_t Offset, std::uint32_t Largo) {
  char btemp = 0;
  if (!BDigi) return;
  // btemp notes that this call raised the flag, so one already raised by the caller stays up at
  // the end.
  if (!BNOTemporal) {
    BNOTemporal = 1;
    btemp = 1;
  }
  disable();
  // The driver must let go of the old buffer before it is freed below.
  int66_068F();
  if (dos_fseek(Datos, Offset, SEEK_SET) != 0) dos_exit(FALLA_BUSQUEDA);
  disable();

  if (DigiSnd.sound != nullptr) farfree(DigiSnd.sound);
  DigiSnd.sound = nullptr;

  // Port: a longer sound plays its first 65,535 samples, all that sndlen can say;
  // reading only those keeps the buffer and the count-down true to what plays.
  const std::uint32_t largo = std::min(Largo, MUESTRAS_MAX);
  if (largo == 0) dos_exit(SIN_MEMORIA);
  DigiSnd.sound = static_cast<unsigned char*>(farmalloc(largo));
  if (DigiSnd.sound == nullptr) dos_exit(SIN_MEMORIA);
  for (std::uint32_t l = 0; l < largo; ++l) {
    DigiSnd.sound[l] = static_cast<unsigned char>(std::fgetc(Datos));
  }

  DigiSnd.sndlen = static_cast<std::uint16_t>(largo);
  DigiSnd.IsPlaying = &SNDEstado;
  DigiSnd.frequency = static_cast<std::int16_t>(FRECUENCIA);
  int66_0688(&DigiSnd);
  SNDPlay = 1;
  // Whole seconds plus one: 5,000 samples give 18 ticks, 11,025 give 36.
  SNDTiempo = (largo / FRECUENCIA + 1) * TICKS_POR_SEGUNDO;

  if (btemp == 1) BNOTemporal = 0;
  enable();
}

void LiberaSND() {
  if (!FreeSND) return;
  if (BDigi) int66_068F();
  if (DigiSnd.sound != nullptr) farfree(DigiSnd.sound);
  DigiSnd.sound = nullptr;
  FreeSND = 0;
  SNDPlay = 0;
}
