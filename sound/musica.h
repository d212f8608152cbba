// The music player over the music driver.
#pragma once

#include <cstdint>

void CargaMIDI(signed char N_Midi);
short PlayMIDI(short Secuencia);
void StopMIDI();
short RegistrarXMI(char* XMI, std::uint32_t Largo);
