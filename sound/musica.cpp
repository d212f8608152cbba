#include "sound/musica.h"

#include <cstdint>
#include <cstdio>

#include "platform/dos.h"
#include "platform/int66.h"
#include "viewer/estado.h"

namespace {

constexpr signed char ARCHIVOS_MIDI = 10;
constexpr short SECUENCIA_SILENCIO = 9;
constexpr int SIN_MEMORIA = 3;

}  // namespace

void CargaMIDI(signed char N_Midi) {
  if (!BMidi) return;
  // The index holds ten music files; any other number leaves the music as it is.
  // Port: the format holds none, and the PC would read past the index.
  if (N_Midi < 0 || N_Midi >= ARCHIVOS_MIDI) return;
  if (A_MIDI == N_Midi) return;

  StopMIDI();
  const std::uint32_t largo = indice.LA_MIDI[N_Midi];
  dos_fseek(Datos, indice.OF_MIDI[N_Midi], SEEK_SET);
  if (largo == 0) dos_exit(SIN_MEMORIA);
  char* imagen = static_cast<char*>(farrealloc(Midi, largo));
  if (imagen == nullptr) dos_exit(SIN_MEMORIA);
  Midi = imagen;
  // Past the end of the file the low byte of EOF, FFh, goes in.
  for (std::uint32_t l = 0; l < largo; ++l) Midi[l] = static_cast<char>(std::fgetc(Datos));

  RegistrarXMI(Midi, largo);
  A_MIDI = N_Midi;
  S_MIDI = -1;
}

short PlayMIDI(short Secuencia) {
  // As on the PC: silence (9) stops the music but keeps S_MIDI, so back in
  // the menu the same sequence counts as playing and the menu stays silent.
  if (static_cast<short>(S_MIDI) == Secuencia) return 0;
  if (!BMidi) return 0;
  if (Secuencia == SECUENCIA_SILENCIO) {
    StopMIDI();
    return 0;
  }
  int66_0702(static_cast<std::uint16_t>(Secuencia));
  S_MIDI = static_cast<signed char>(Secuencia & 0xFF);
  return 1;
}

void StopMIDI() {
  if (BMidi) int66_0705();
}

short RegistrarXMI(char* XMI, std::uint32_t Largo) {
  if (!BMidi) return 0;
  return static_cast<short>(int66_0704(XMI, Largo));
}
