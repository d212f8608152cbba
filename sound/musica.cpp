#include "sound/musica.h"

void CargaMIDI(signed char) {}
short PlayMIDI(short) { return 0; }
void StopMIDI() {}
short RegistrarXMI(char*, std::uint32_t) { return 0; }
