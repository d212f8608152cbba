/*
 * Fills a 640 x 480 image by halving rectangles and shows it as the background. Iniciar_Plasma
 * sets the corners, then subdivide colours the edge midpoints through adjust, which draws a random
 * offset using sqrt of the edge's length, and recurses into the quarters. A pixel of 0 means not
 * yet coloured. In 256-colour mode Iniciar_Plasma must run before PoneFondo; otherwise there is no
 * image, only a plain fill.
 */
#include "display/plasma.h"

#include <cstdint>
#include <cstring>

#include "platform/dos.h"
#include "platform/graphics.h"
#include "viewer/azar.h"
#include "viewer/estado.h"

namespace {

constexpr int ANCHO = 640;
constexpr int ALTO = 480;
constexpr unsigned long TAMANO_PLASMA = 4 + 640UL * 480UL;

// While generating, Plasma addresses the first pixel.
unsigned char& Pixel(int x, int y) {
  return Plasma[640L * y + x];
}

// Pixels take part in sums as signed 8-bit numbers.
short Valor(int x, int y) {
  return static_cast<signed char>(Pixel(x, y));
}

// Signed 32-bit arithmetic with wrap-around.
std::int32_t Producto(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}
std::int32_t Diferencia(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

}  // namespace

unsigned short sqrt(long n) {
  auto m = static_cast<std::int32_t>(n);
  if (m < 0) m = Diferencia(0, m);
  std::int32_t xl = 0;
  // With -1 the loop is skipped and a positive m gives 65535, which adjust narrows to -1. With
  // 46340, bisection picks the nearer root: 110 ends between 10 and 11 and returns 10.
  std::int32_t xh = Azar(2) == 1 ? -1 : 46340;
  while (xh - 1 > xl) {
    const std::int32_t x = (xl + xh) / 2;
    if (Producto(x, x) < m)
      xl = x;
    else
      xh = x;
  }
  if (Diferencia(m, Producto(xl, xl)) < Diferencia(Producto(xh, xh), m))
    return static_cast<unsigned short>(xl);
  return static_cast<unsigned short>(xh);
}

void adjust(int x1, int y1, int x, int y, int x2, int y2) {
  // Neighbouring rectangles share edges: the first to reach a midpoint colours it, the others
  // leave it.
  if (Pixel(x, y) != 0) return;
  const long horz = x2 - x1;
  const long vert = y2 - y1;
  const auto d = static_cast<short>(sqrt(horz * horz + vert * vert));
  const short avg = static_cast<short>((Valor(x1, y1) + Valor(x2, y2)) / 2);
  short c;
  if (Azar(2) == 1)
    c = static_cast<short>((avg - Azar(d)) % 192);
  else
    c = static_cast<short>((avg + Azar(d)) % 192);
  // Folds -191..191 into 1..191, never the 0 that means empty: 10 - 150 = -140 becomes 140.
  if (c < 0)
    c = static_cast<short>(-c);
  else if (c == 0)
    c = 1;
  Pixel(x, y) = static_cast<unsigned char>(c);
}

void subdivide(int x1, int y1, int x2, int y2) {
  if (x2 - x1 < 2 && y2 - y1 < 2) return;
  const int x = (x1 + x2) / 2;
  const int y = (y1 + y2) / 2;
  adjust(x1, y1, x, y1, x2, y1);
  adjust(x2, y1, x2, y, x2, y2);
  adjust(x1, y2, x, y2, x2, y2);
  adjust(x1, y1, x1, y, x1, y2);
  if (Pixel(x, y) == 0) {
    auto c =
        static_cast<short>((Valor(x1, y1) + Valor(x2, y1) + Valor(x2, y2) + Valor(x1, y2)) / 4);
    // Valor reads 128 and up as negative, so the average can fall below 1.
    if (c < 1) c = 1;
    Pixel(x, y) = static_cast<unsigned char>(c);
  }
  subdivide(x1, y1, x, y);
  subdivide(x, y1, x2, y);
  subdivide(x, y, x2, y2);
  subdivide(x1, y, x, y2);
}

void Iniciar_Plasma() {
  if (!B256C) return;
  Plasma = static_cast<unsigned char*>(farmalloc(TAMANO_PLASMA));
  if (Plasma == nullptr) dos_exit(3);
  const std::uint16_t cabecera[2] = {ANCHO - 1, ALTO - 1};
  Plasma[0] = static_cast<unsigned char>(cabecera[0] & 0xFF);
  Plasma[1] = static_cast<unsigned char>(cabecera[0] >> 8);
  Plasma[2] = static_cast<unsigned char>(cabecera[1] & 0xFF);
  Plasma[3] = static_cast<unsigned char>(cabecera[1] >> 8);
  // Pixel counts from the first pixel; the pointer goes back at the end because putimage needs the
  // header.
  Plasma += 4;
  std::memset(Plasma, 0, 640UL * 480UL);
  Pixel(0, 0) = static_cast<unsigned char>(1 + Azar(252));
  Pixel(639, 0) = static_cast<unsigned char>(1 + Azar(252));
  Pixel(639, 479) = static_cast<unsigned char>(1 + Azar(252));
  Pixel(0, 479) = static_cast<unsigned char>(1 + Azar(252));
  subdivide(0, 0, ANCHO - 1, ALTO - 1);
  Plasma -= 4;
}

void PoneFondo() {
  if (B256C) {
    putimage(0, 0, Plasma, COPY_PUT);
  } else {
    setfillstyle(SOLID_FILL, AZUL);
    bar(0, 0, 639, 479);
    // Left set for later bar calls that choose no fill, such as BorraFondoTextoG's.
    setfillstyle(SOLID_FILL, BLANCOG);
  }
}
