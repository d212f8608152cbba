#include "display/texto.h"

#include <cstdlib>

#include "display/paleta.h"
#include "platform/dos.h"
#include "platform/graphics.h"
#include "viewer/estado.h"

namespace {

constexpr int MAX_CARACTERES = 80;
constexpr unsigned char ESCAPE_COLOR = 0xFE;

// Draws a collected line where window line `renglon` goes and records its length.
void PoneRenglon(char* linea, signed char caracter, signed char renglon) {
  linea[caracter] = 0;
  outtextxy(24, renglon * 10 + 50, linea);
  VentanaInfo[renglon] = caracter;
}

}  // namespace

void PoneTexto(const char* texto, short renglon) {
  char linea[MAX_CARACTERES + 1];
  signed char caracter;
  signed char renglonP;
  unsigned long i;  // Port: wider than 16 bits, so an oversized text cannot wrap around
  char Efecto[13];

  // As on the PC: every window starts in NEGROG, whatever colour the lines
  // above its top line had set.
  setcolor(NEGROG);

  i = 0;
  while (renglon > 0 && texto[i] != 0) {
    if (texto[i] == '\n') renglon--;
    i++;
  }

  disable();
  EsperaRetrazo();

  renglonP = 0;
  caracter = 0;
  while (renglonP < RENGLONES_VENTANA) {
    auto c = static_cast<unsigned char>(texto[i]);
    bool literal = false;  // the byte after a colour escape is never a control
    if (c == ESCAPE_COLOR && (texto[i + 1] == 'C' || texto[i + 1] == 'c')) {
      // Port: the three digits, cut short if the text ends inside them.
      int k = 0;
      while (k < 3 && texto[i + 2 + k] != 0) {
        Efecto[k] = texto[i + 2 + k];
        k++;
      }
      Efecto[k] = 0;
      const int color = std::atoi(Efecto);
      setcolor(B256C ? color : color - 193);
      i += 2 + static_cast<unsigned long>(k);
      c = static_cast<unsigned char>(texto[i]);
      literal = true;
    }
    // Port: even right after an escape the terminator ends the text.
    if (c == 0) {
      PoneRenglon(linea, caracter, renglonP);
      renglonP++;
      VentanaInfo[RENGLONES_VENTANA] = renglonP;
      enable();
      return;
    }
    if (!literal && c == '\n') {
      PoneRenglon(linea, caracter, renglonP);
      caracter = 0;
      renglonP++;
    } else if (!literal && c == '\t') {
      // Port: a tab near the end of the line is cut at the line buffer.
      for (int k = 0; k < 8 && caracter < MAX_CARACTERES; k++) linea[caracter++] = ' ';
    } else {
      linea[caracter] = static_cast<char>(c);
      caracter++;
      // As on the PC: the 81st character drops the line collected so far.
      if (caracter > MAX_CARACTERES) caracter = 0;
    }
    i++;
  }
  VentanaInfo[RENGLONES_VENTANA] = RENGLONES_VENTANA;
  enable();
}

void BorraFondoTextoG() {
  const int renglones = VentanaInfo[RENGLONES_VENTANA] < RENGLONES_VENTANA
                            ? VentanaInfo[RENGLONES_VENTANA]
                            : RENGLONES_VENTANA;
  for (int n = 0; n < renglones; n++) bar(23, n * 10 + 49, VentanaInfo[n] * 8 + 24, n * 10 + 58);
}
