// The debugging window onto the viewer: every variable of estado.h under its
// own name, for the headless runner's state dumps.
#include <cstdio>
#include <nlohmann/json.hpp>

#include "platform/heap.h"
#include "timing/temporal.h"
#include "viewer/estado.h"

using nlohmann::json;

namespace {

json Direccion(const void* bloque) {
  if (bloque == nullptr) return nullptr;
  return pc::heap_block_size(bloque);
}

// Code page 437 to UTF-8, the upper half by table.
const char16_t kAlta[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

// A byte buffer as text, up to its 0 byte or its end.
std::string Cadena(const char* bytes, std::size_t largo) {
  std::string s;
  for (std::size_t k = 0; k < largo && bytes[k] != 0; k++) {
    const auto c = static_cast<unsigned char>(bytes[k]);
    const unsigned u = c < 0x80 ? c : kAlta[c - 0x80];
    if (u < 0x80) {
      s += static_cast<char>(u);
    } else if (u < 0x800) {
      s += static_cast<char>(0xC0 | u >> 6);
      s += static_cast<char>(0x80 | (u & 0x3F));
    } else {
      s += static_cast<char>(0xE0 | u >> 12);
      s += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      s += static_cast<char>(0x80 | (u & 0x3F));
    }
  }
  return s;
}

template <typename T, std::size_t N>
json Numeros(const T (&a)[N]) {
  json j = json::array();
  for (const auto& v : a) j.push_back(static_cast<long long>(v));
  return j;
}

json Paleta(const colortype (&pal)[256]) {
  json j = json::array();
  for (const auto& c : pal) j.push_back({{"r", c.r}, {"g", c.g}, {"b", c.b}});
  return j;
}

json Secciones() {
  json j = json::array();
  if (indice.Secciones == nullptr) return j;
  const int cantidad = indice.CantidadSeccion < 128 ? indice.CantidadSeccion : 128;
  for (int k = 0; k < cantidad; k++) {
    const Seccion& s = indice.Secciones[k];
    j.push_back({{"offset", s.offset},
                 {"largo", s.largo},
                 {"Arch_MIDI", static_cast<int>(s.Arch_MIDI)},
                 {"Seq_MIDI", static_cast<int>(s.Seq_MIDI)},
                 {"Titulo", Cadena(s.Titulo, sizeof(s.Titulo))}});
  }
  return j;
}

json Indice_() {
  return {{"LA_EntraQUIR", indice.LA_EntraQUIR},
          {"OF_SaleQUIR", indice.OF_SaleQUIR},
          {"LA_SaleQUIR", indice.LA_SaleQUIR},
          {"OF_EntraSEC", indice.OF_EntraSEC},
          {"LA_EntraSEC", indice.LA_EntraSEC},
          {"OF_SaleSEC", indice.OF_SaleSEC},
          {"LA_SaleSEC", indice.LA_SaleSEC},
          {"OF_Flash", indice.OF_Flash},
          {"LA_Flash", indice.LA_Flash},
          {"OF_MIDI", Numeros(indice.OF_MIDI)},
          {"LA_MIDI", Numeros(indice.LA_MIDI)},
          {"OF_BMP", indice.OF_BMP},
          {"LA_BMP", indice.LA_BMP},
          {"NumFrases", indice.NumFrases},
          {"FOffsets", Numeros(indice.FOffsets)},
          {"CantidadSeccion", indice.CantidadSeccion},
          {"Secciones", Secciones()}};
}

// A stream as its position, an interrupt routine by what it is.
json Archivo(std::FILE* f) {
  if (f == nullptr) return nullptr;
  return std::ftell(f);
}

json Rutina(isr_t r) {
  if (r == nullptr) return nullptr;
  return r == Temporal ? "Temporal" : "BIOS";
}

}  // namespace

json system_state() {
  json v;
  v["NEGROG"] = NEGROG;
  v["BLANCOG"] = BLANCOG;
  v["ROJO"] = ROJO;
  v["VERDE"] = VERDE;
  v["AZUL"] = AZUL;
  v["AMARILLO"] = AMARILLO;
  v["NEGRO"] = NEGRO;

  v["B256C"] = static_cast<int>(B256C);
  v["BMidi"] = static_cast<int>(BMidi);
  v["BDigi"] = static_cast<int>(BDigi);
  v["PaginaVisual"] = static_cast<int>(PaginaVisual);

  v["Datos"] = Archivo(Datos);
  v["indice"] = Indice_();
  v["ListaFrases"] = Numeros(ListaFrases);

  v["FraseArray"] = Cadena(FraseArray, sizeof(FraseArray));
  v["Frase"] = Frase == nullptr ? json(nullptr) : json(Frase - FraseArray);
  v["FraseActual"] = static_cast<int>(FraseActual);
  v["FrasePos"] = FrasePos;
  v["FraseY"] = FraseY;
  v["FraseColor"] = FraseColor;
  v["FondoFrase"] = Numeros(FondoFrase);
  v["BFrase"] = static_cast<int>(BFrase);
  v["PoneFrase"] = static_cast<int>(PoneFrase);
  v["CargaFrase"] = static_cast<int>(CargaFrase);
  v["TiempoFrase"] = TiempoFrase;

  v["TiempoFlash"] = TiempoFlash;
  v["FlashConteo"] = FlashConteo;
  v["BFlash"] = static_cast<int>(BFlash);

  v["DigiSnd"] = {{"sound", Direccion(DigiSnd.sound)},
                  {"sndlen", DigiSnd.sndlen},
                  {"IsPlaying", DigiSnd.IsPlaying == nullptr      ? json(nullptr)
                                : DigiSnd.IsPlaying == &SNDEstado ? json("SNDEstado")
                                                                  : json("other")},
                  {"frequency", DigiSnd.frequency}};
  v["SNDPlay"] = static_cast<int>(SNDPlay);
  v["SNDTiempo"] = static_cast<std::uint32_t>(SNDTiempo);
  v["FreeSND"] = static_cast<int>(FreeSND);
  v["SNDEstado"] = SNDEstado;
  v["Midi"] = Direccion(Midi);
  v["A_MIDI"] = static_cast<int>(A_MIDI);
  v["S_MIDI"] = static_cast<int>(S_MIDI);

  v["p"] = Paleta(p);
  v["pbk"] = Paleta(pbk);
  v["direction"] = direction;
  v["Plasma"] = Direccion(Plasma);
  v["VentanaInfo"] = Numeros(VentanaInfo);
  v["FondoCursor"] = Numeros(FondoCursor);
  v["UPos"] = UPos;

  v["BNOTemporal"] = static_cast<int>(BNOTemporal);

  v["PosCursor"] = static_cast<int>(PosCursor);
  v["BVentana"] = static_cast<int>(BVentana);
  v["Texto"] = Direccion(Texto);
  v["RenglonActual"] = RenglonActual;
  v["RenglonP"] = RenglonP;
  v["old_isr"] = Rutina(old_isr);
  return v;
}
