/*
 * Draws captions and a title as offset copies of one text, and a cursor that keeps the pixels it
 * covers in FondoCursor and its height in UPos between calls.
 */
#include "display/widgets.h"

#include "platform/graphics.h"
#include "viewer/estado.h"

namespace {

// The title's shadow: a ring entry, so its colour flows with the plasma.
constexpr int COLOR_SOMBRA = 30;

}  // namespace

void Iniciar_Font_G() {
  setcolor(NEGROG);
  settextstyle(DEFAULT_FONT, HORIZ_DIR, 0);
  settextjustify(LEFT_TEXT, TOP_TEXT);
}

void PoneBoton(short x, short y, const char* Titulo) {
  settextstyle(COMPLEX_FONT, HORIZ_DIR, 0);
  setusercharsize(1, 2, 1, 2);
  setcolor(NEGROG);
  outtextxy(x - 2, y - 2, Titulo);
  setcolor(AZUL);
  outtextxy(x - 1, y - 1, Titulo);
  setcolor(BLANCOG);
  outtextxy(x, y, Titulo);
  settextstyle(DEFAULT_FONT, HORIZ_DIR, 0);
}

void PoneCursor(signed char Posicion) {
  setcolor(BLANCOG);
  // Put the old patch back before UPos changes, then save the new one before drawing over it.
  // Posicion 2 gives y 45.
  putimage(15, UPos, FondoCursor, COPY_PUT);
  UPos = static_cast<short>(Posicion * 15 + 15);
  getimage(15, UPos, 24, Posicion * 15 + 24, FondoCursor);
  outtextxy(15, UPos, ">");
}

void PoneTituloG(const char* titulo) {
  setcolor(COLOR_SOMBRA);
  settextstyle(COMPLEX_FONT, HORIZ_DIR, 3);
  settextjustify(CENTER_TEXT, TOP_TEXT);
  // The shadow goes first so that the title covers it.
  outtextxy(318, 14, titulo);
  setcolor(NEGROG);
  outtextxy(320, 13, titulo);
  settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
  settextjustify(LEFT_TEXT, TOP_TEXT);
}
