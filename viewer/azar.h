// Random draws from the C library's generator, as every part of the viewer makes them.
#pragma once

// A draw below n: (value x n) / 32768 with a signed 32-bit product and a
// truncating division, its low 16 bits taken as a signed number.
short Azar(int n);
