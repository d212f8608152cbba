// The fractal plasma background.
#pragma once

void Iniciar_Plasma();
void PoneFondo();
void subdivide(int x1, int y1, int x2, int y2);
void adjust(int x1, int y1, int x, int y, int x2, int y2);
unsigned short sqrt(long n);
