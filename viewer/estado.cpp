/*
 * Holds the state that the main routine, the loaders, the display, the sound and the tick handler
 * share, with its values before start-up. The colour slots begin with their 256-colour numbers,
 * which main lowers for 16 colours. Datos, Texto and old_isr are null until main or an opened
 * article sets them.
 */
#include "viewer/estado.h"

unsigned short NEGROG = 193, BLANCOG = 194, ROJO = 195, VERDE = 196, AZUL = 197, AMARILLO = 198,
               NEGRO = 199;

volatile char B256C = 1;
volatile char BMidi = 0;
char BDigi = 0;
char PaginaVisual = 0;

std::FILE* Datos = nullptr;
Indice indice = {};
unsigned char ListaFrases[MAX_FRASES] = {};

char FraseArray[200] = {};
char* Frase = FraseArray;
unsigned char FraseActual = 0;
// The last column of the 640-pixel screen.
short FrasePos = 639;
short FraseY = 4;
short FraseColor = 199;  // NEGRO's value before the start-up
unsigned char FondoFrase[7684] = {};
volatile char BFrase = 0;
volatile char PoneFrase = 0;
volatile char CargaFrase = 0;
unsigned short TiempoFrase = 0;

unsigned short TiempoFlash = 0;
unsigned short FlashConteo = 0;
volatile char BFlash = 0;

Sonido DigiSnd = {};
volatile char SNDPlay = 0;
volatile std::uint32_t SNDTiempo = 0;
volatile char FreeSND = 0;
short SNDEstado = 0;
char* Midi = nullptr;
signed char A_MIDI = 0;
volatile signed char S_MIDI = 0;

colortype p[256] = {};
colortype pbk[256] = {};
short direction = 0;
unsigned char* Plasma = nullptr;
// The extra element holds the line count that Redibuja reads.
signed char VentanaInfo[RENGLONES_VENTANA + 1] = {};
unsigned char FondoCursor[104] = {};
short UPos = 15;

volatile char BNOTemporal = 0;

signed char PosCursor = 0;
char BVentana = 0;
char* Texto = nullptr;
unsigned short RenglonActual = 0;
unsigned short RenglonP = 0;
isr_t old_isr = nullptr;
