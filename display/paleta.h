// The working palette, the colour ring and the DAC block write.
#pragma once

#include "viewer/estado.h"

// Waits for the start of a vertical retrace (interrupts as the caller left them).
void EsperaRetrazo();
void setvgapalette(colortype* buffer, int first, int length);
void Primera_Paleta();
void Iniciar_Paleta();
void Paleta16();
void rotatepalette(colortype* pal);
