#include "viewer/frases.h"

#include <cstdio>

#include "display/paleta.h"
#include "platform/dos.h"
#include "platform/graphics.h"
#include "viewer/azar.h"
#include "viewer/estado.h"

namespace {

constexpr short PASO = 3;
constexpr short BORDE_IZQUIERDO = 6;  // after a character leaves: 6, 3, 0
constexpr short INICIO_X = 639;
constexpr short ARRIBA = 4;
constexpr short ABAJO = 467;
constexpr int FIN_FRASE = sizeof FraseArray - 1;

}  // namespace

void CargaSiguienteFrase() {
  // Port: an issue without phrases keeps the ticker idle.
  if (indice.NumFrases == 0) {
    CargaFrase = 0;
    return;
  }
  if (FraseActual == indice.NumFrases) FraseActual = 0;
  const unsigned char n = ListaFrases[FraseActual];
  dos_fseek(Datos, indice.FOffsets[n], SEEK_SET);
  ++FraseActual;

  // The 0 goes where the carriage return was. Port: a phrase that breaks the
  // format is cut so that nothing lands outside FraseArray: at the end of the file,
  // at a leading line feed, or at the buffer's last byte.
  Frase = FraseArray;
  for (int i = 0;; ++i) {
    const int leido = std::fgetc(Datos);
    if (leido == EOF) {
      FraseArray[i] = 0;
      break;
    }
    FraseArray[i] = static_cast<char>(~leido);
    if (FraseArray[i] == '\n') {
      FraseArray[i > 0 ? i - 1 : 0] = 0;
      break;
    }
    if (i == FIN_FRASE) {
      FraseArray[i] = 0;
      break;
    }
  }

  FrasePos = INICIO_X;
  FraseY = Azar(2) == 0 ? ARRIBA : ABAJO;
  getimage(0, FraseY - 1, 639, FraseY + 10, FondoFrase);
  CargaFrase = 0;
  BFrase = 1;
}

void PasoFrase() {
  FrasePos = static_cast<short>(FrasePos - PASO);
  if (FrasePos < 0) {
    ++Frase;
    FrasePos = BORDE_IZQUIERDO;
  }
  setcolor(FraseColor);

  // Strip and text go out together at the start of a retrace, with no tick between.
  disable();
  EsperaRetrazo();
  // As on the PC: the strip goes back as it was when the phrase was loaded,
  // over whatever was drawn in its rows since (a section title, the menu).
  putimage(0, FraseY - 1, FondoFrase, COPY_PUT);
  outtextxy(FrasePos, FraseY, Frase);
  enable();

  if (*Frase == 0) {
    BFrase = 0;
    Frase = FraseArray;
  }
  PoneFrase = 0;
}
