// The debugging window onto the viewer: every variable of estado.h under its
// own name, for the headless runner's state dumps.
#include "viewer/state_dump.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "platform/cp437.h"
#include "platform/heap.h"
#include "timing/temporal.h"
#include "viewer/estado.h"

using nlohmann::json;

namespace {

// A block is reported by its size in the heap, not by its address, so the value doesn't depend on
// where the allocator put it. Null stays null, which keeps "no block" apart from a block of any
// size.
json Direccion(const void* bloque) {
  if (bloque == nullptr) return nullptr;
  return pc::heap_block_size(bloque);
}

// A byte buffer as text, up to its 0 byte or its end.
std::string Cadena(const char* bytes, std::size_t largo) {
  // The length is tested before the byte is read, so a buffer filled to its last byte without a 0
  // is not overrun. The cast to unsigned char keeps codes from 128 up positive for the CP437
  // lookup: 0x82 goes in as 130, not -126.
  std::string s;
  for (std::size_t k = 0; k < largo && bytes[k] != 0; k++)
    pc::append_utf8(s, pc::cp437_to_unicode(static_cast<unsigned char>(bytes[k])));
  return s;
}

// Taking the array by reference lets N be deduced, so a plain pointer will not compile here.
template <typename T, std::size_t N>
json Numeros(const T (&a)[N]) {
  json j = json::array();
  for (const auto& v : a) j.push_back(static_cast<long long>(v));
  return j;
}

json Paleta(const colortype (&pal)[256]) {
  json j = json::array();
  // Each inner pair starts with a string, so the JSON library builds an object per colour, not an
  // array of arrays.
  for (const auto& c : pal) j.push_back({{"r", c.r}, {"g", c.g}, {"b", c.b}});
  return j;
}

json Secciones() {
  json j = json::array();
  // Without a table the count is not consulted, and the result is an empty array, not null.
  if (indice.Secciones == nullptr) return j;
  // The loader has already cut the count to what the table holds.
  for (int k = 0; k < indice.CantidadSeccion; k++) {
    const Seccion& s = indice.Secciones[k];
    j.push_back({{"offset", s.offset},
                 {"largo", s.largo},
                 {"Arch_MIDI", static_cast<int>(s.Arch_MIDI)},
                 {"Seq_MIDI", static_cast<int>(s.Seq_MIDI)},
                 {"Titulo", Cadena(s.Titulo, sizeof(s.Titulo))}});
  }
  return j;
}

// FOffsets is written whole, including any slots that NumFrases doesn't cover.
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
  // ftell leaves the stream where it is, so a dump does not disturb the next read.
  return std::ftell(f);
}

// Any non-null routine other than Temporal is labelled "BIOS"; nothing further is checked.
json Rutina(isr_t r) {
  if (r == nullptr) return nullptr;
  return r == Temporal ? "Temporal" : "BIOS";
}

}  // namespace

// Only reads the globals. The default json object sorts its keys, so the order of the assignments
// doesn't show in the output.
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
  // Index of the first character still drawn. From FrasePos 639 in steps of 3, step 213 reaches 0;
  // step 214 gives -3, so this becomes 1 and FrasePos 6.
  v["Frase"] = Frase == nullptr ? json(nullptr) : json(Frase - FraseArray);
  // CargaSiguienteFrase has already advanced this, so after a load it is one past the slot of the
  // phrase on screen, and may equal NumFrases until the next load wraps it.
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

  // IsPlaying is a pointer, so it is named by what it points to.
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
  // Only the size of the text block is dumped, not its contents.
  v["Texto"] = Direccion(Texto);
  v["RenglonActual"] = RenglonActual;
  v["RenglonP"] = RenglonP;
  v["old_isr"] = Rutina(old_isr);
  return v;
}
