#include "viewer/carga.h"

#include <bit>
#include <cstdio>

#include "platform/dos.h"
#include "viewer/azar.h"
#include "viewer/estado.h"

// The section table is read byte by byte into its records, as the file holds them.
static_assert(std::endian::native == std::endian::little);

namespace {

// A byte that cannot be read counts as FFh, the low byte of EOF.
unsigned char LeeByte() {
  return static_cast<unsigned char>(std::fgetc(Datos));
}

std::uint16_t LeePalabra() {
  const unsigned lo = LeeByte();
  const unsigned hi = LeeByte();
  return static_cast<std::uint16_t>(lo | hi << 8);
}

std::uint32_t LeeDoble() {
  const std::uint32_t lo = LeePalabra();
  const std::uint32_t hi = LeePalabra();
  return lo | hi << 16;
}

}  // namespace

std::uint32_t LeePosicionIndice() {
  return LeeDoble();
}

void CargaIndice(std::uint32_t posicion) {
  if (dos_fseek(Datos, posicion, SEEK_SET) != 0) dos_puts("Falla en QUIRVAN.DAT");
  indice.LA_EntraQUIR = LeeDoble();
  indice.OF_SaleQUIR = LeeDoble();
  indice.LA_SaleQUIR = LeeDoble();
  indice.OF_EntraSEC = LeeDoble();
  indice.LA_EntraSEC = LeeDoble();
  indice.OF_SaleSEC = LeeDoble();
  indice.LA_SaleSEC = LeeDoble();
  indice.OF_Flash = LeeDoble();
  indice.LA_Flash = LeeDoble();
  for (auto& of : indice.OF_MIDI) of = LeeDoble();
  for (auto& la : indice.LA_MIDI) la = LeeDoble();
  indice.OF_BMP = LeeDoble();
  indice.LA_BMP = LeeDoble();
  indice.NumFrases = LeePalabra();
  for (auto& of : indice.FOffsets) of = LeeDoble();
  indice.CantidadSeccion = LeePalabra();
  // Port: counts the format does not allow are cut to what the tables hold.
  if (indice.NumFrases > MAX_FRASES) indice.NumFrases = MAX_FRASES;
  if (indice.CantidadSeccion > MAX_SECCIONES) indice.CantidadSeccion = MAX_SECCIONES;
}

void CargaSecciones() {
  const auto largo = static_cast<std::uint16_t>(indice.CantidadSeccion * 80u);
  indice.Secciones = static_cast<Seccion*>(farmalloc(largo));
  if (indice.Secciones == nullptr) dos_exit(8);
  for (int k = 0; k < 8; k++) LeeByte();
  auto* bytes = reinterpret_cast<unsigned char*>(indice.Secciones);
  for (std::uint16_t k = 0; k < largo; k++) bytes[k] = LeeByte();
}

void MezclaFrases() {
  for (int i = 0; i < indice.NumFrases; i++) ListaFrases[i] = static_cast<unsigned char>(i);
  for (int i = 0; i < indice.NumFrases; i++) {
    const short j = Azar(indice.NumFrases);
    const unsigned char t = ListaFrases[i];
    ListaFrases[i] = ListaFrases[j];
    ListaFrases[j] = t;
  }
}
