// The viewer's state: every module-level variable, defined once in estado.cpp.
// Variables the tick handler shares with the main program are volatile, so the
// main program reads them afresh at every use.
#pragma once

#include <cstdint>
#include <cstdio>

#include "platform/dos.h"
#include "platform/int66.h"

// Limits that follow from the widths of the state: 256 phrases (ListaFrases
// and the index's offset table), 128 sections (PosCursor is a signed 8-bit
// number), 41 lines in the article window (VentanaInfo counts them after).
constexpr std::uint16_t MAX_FRASES = 256;
constexpr std::uint16_t MAX_SECCIONES = 128;
constexpr int RENGLONES_VENTANA = 41;

// One record of the section table, 80 bytes as in the file.
struct Seccion {
  std::uint32_t offset;   // position of the article
  std::uint32_t largo;    // its length in bytes
  signed char Arch_MIDI;  // music file played while the article is open
  signed char Seq_MIDI;   // its sequence; 9 = no music
  char Titulo[70];        // caption, ended by a 0 byte
};
static_assert(sizeof(Seccion) == 80);

// The index: 1,152 bytes in the file, then the table's address in memory.
struct Indice {
  std::uint32_t LA_EntraQUIR;
  std::uint32_t OF_SaleQUIR, LA_SaleQUIR;
  std::uint32_t OF_EntraSEC, LA_EntraSEC;
  std::uint32_t OF_SaleSEC, LA_SaleSEC;
  std::uint32_t OF_Flash, LA_Flash;
  std::uint32_t OF_MIDI[10];
  std::uint32_t LA_MIDI[10];
  std::uint32_t OF_BMP, LA_BMP;
  std::uint16_t NumFrases;
  std::uint32_t FOffsets[MAX_FRASES];
  std::uint16_t CantidadSeccion;
  Seccion* Secciones;
};

// One palette entry, as written to the DAC.
struct colortype {
  unsigned char r, g, b;
};
static_assert(sizeof(colortype) == 3);

// Colour slots.
extern unsigned short NEGROG, BLANCOG, ROJO, VERDE, AZUL, AMARILLO, NEGRO;

// Mode and switches.
extern volatile char B256C;
extern volatile char BMidi;
extern char BDigi;
extern char PaginaVisual;

// Issue data.
extern std::FILE* Datos;
extern Indice indice;
extern unsigned char ListaFrases[MAX_FRASES];

// Phrase ticker.
extern char FraseArray[200];
extern char* Frase;
extern unsigned char FraseActual;
extern short FrasePos;
extern short FraseY;
extern short FraseColor;
extern unsigned char FondoFrase[7684];
extern volatile char BFrase;
extern volatile char PoneFrase;
extern volatile char CargaFrase;
extern unsigned short TiempoFrase;  // static of Temporal, kept here for the state dump

// Automatic flash.
extern unsigned short TiempoFlash;
extern unsigned short FlashConteo;  // static of Temporal, kept here for the state dump
extern volatile char BFlash;

// Sound.
extern Sonido DigiSnd;
extern volatile char SNDPlay;
extern volatile std::uint32_t SNDTiempo;
extern volatile char FreeSND;
extern short SNDEstado;
extern char* Midi;
extern signed char A_MIDI;
extern volatile signed char S_MIDI;

// Display.
extern colortype p[256];
extern colortype pbk[256];
extern short direction;
extern unsigned char* Plasma;
extern signed char VentanaInfo[RENGLONES_VENTANA + 1];
extern unsigned char FondoCursor[104];
extern short UPos;  // static of PoneCursor, kept here for the state dump

// Tick handshake.
extern volatile char BNOTemporal;

// The main routine's own state, held for the whole run.
extern signed char PosCursor;
extern char BVentana;
extern char* Texto;
extern unsigned short RenglonActual;
extern unsigned short RenglonP;
extern isr_t old_isr;
