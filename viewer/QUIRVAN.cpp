// The viewer's main routine: the start-up, the main loop with its commands and the exit.
#include <cctype>
#include <cstdint>
#include <cstring>

#include "display/flash.h"
#include "display/paleta.h"
#include "display/plasma.h"
#include "display/texto.h"
#include "display/widgets.h"
#include "platform/SVGA16.h"
#include "platform/SVGA256.h"
#include "platform/dos.h"
#include "platform/entry.h"
#include "platform/fonts.h"
#include "platform/graphics.h"
#include "sound/efectos.h"
#include "sound/musica.h"
#include "timing/temporal.h"
#include "viewer/azar.h"
#include "viewer/carga.h"
#include "viewer/estado.h"
#include "viewer/frases.h"

namespace {

constexpr int VECTOR_RELOJ = 0x1C;  // the BIOS timer's user hook

// Keys as the BIOS gives them; the arrows and F10 come after a 0.
constexpr int TECLA_ENTER = 13;
constexpr int TECLA_ESC = 27;
constexpr int TECLA_ARRIBA = 0x48;
constexpr int TECLA_REPAG = 0x49;
constexpr int TECLA_ABAJO = 0x50;
constexpr int TECLA_AVPAG = 0x51;
constexpr int TECLA_F10 = 0x44;

// 14 + 40 + 256 x 4 = 1078.
constexpr long POSICION_PIXELES_BMP = 1078;  // file header, info header and colour table

const char TEXTO_ADVERTENCIA[] =
    "\n"
    "\t\t\t\tDISCLAIMER\n"
    "\n"
    "El contenido de este archivo no es m\xA0s que una sucesi\xA2n de bits tirados al azar, "
    "uno atr\xA0s del otro.\n"
    "Si le encontr\xA0s alg\xA3n sentido, es pura coincidencia y obra de tu imaginaci\xA2n.\n"
    "Nada de lo que aparece ac\xA0 tiene que ver con la realidad.\n"
    "Cualquier parecido con personas, lugares o hechos reales, vivos o muertos,\n"
    "es una casualidad y nada m\xA0s.\n"
    "Nadie se hace responsable por los da\xA4os f\xA1sicos, mentales o espirituales que el "
    "uso de este archivo te pueda causar.\n"
    "Si te duele la cabeza, te agarra un ataque de risa o se te lava el mate,\n"
    "no nos vengas a llorar.\n"
    "Queda terminantemente prohibida su lectura a personas menores de 21 a\xA4os.\n"
    "Si ten\x82s menos, apag\xA0 la m\xA0quina y and\xA0 a tomar la leche.\n"
    "Los que siguen leyendo lo hacen por su cuenta y riesgo.\n"
    "Y para que quede claro: este mismo disclaimer tambi\x82n es un mont\xA2n de bytes al "
    "azar, que de casualidad salieron en castellano.\n"
    "As\xA1 que no le des bola.\n"
    "Avisado est\xA0s, che.\n"
    "\n"
    "\xA8"
    "Acepta esto?[Si/No]\n";

// Shown after each key other than S or N. The literal is cut after \xA8 because the A that follows
// is a hex digit and would be read as part of the escape.
const char TEXTO_PREGUNTA[] =
    "\xA8"
    "Acepta esto?[Si/No]\n";

const char TEXTO_DESPEDIDA[] =
    "\n"
    "\t\t\tQUIRVAN - Revista electr\xA2nica - N\xA7 1\n"
    "\n"
    "Esto fue todo por este n\xA3mero. Esperamos que lo hayas disfrutado tanto como\n"
    "nosotros disfrutamos arm\xA0ndolo.\n"
    "\n"
    "En el N\xA7 2: m\xA0s art\xA1"
    "culos, m\xA0s m\xA3sica y m\xA0s bits al azar.\n"
    "\n"
    "Si quer\x82s mandar cartas, textos, dibujos o m\xA3sica, hacelos llegar al editor:\n"
    "todo lo que llegue se lee, y lo que sirva sale en el pr\xA2ximo n\xA3mero.\n"
    "\n"
    "Nos encontr\xA0s en el BBS \"La Cueva del Byte\": dejale un mensaje a\n"
    "Mr. Zorgo, el SysOp, en el \xA0rea de QUIRVAN.\n"
    "\n"
    "Se viene QUIRVAN Interactivo, un proyecto nuevo del que pronto vas a tener\n"
    "noticias. Ten\x82 paciencia.\n"
    "\n"
    "\t\t\t\t\tEl staff de QUIRVAN\n";

// A caption that lacks its 0 ends at its 70th byte.
void CopiaTitulo(const Seccion& s, char (&titulo)[sizeof(Seccion::Titulo) + 1]) {
  std::memcpy(titulo, s.Titulo, sizeof(s.Titulo));
  titulo[sizeof(s.Titulo)] = 0;
}

// Looks at the first character of the first three arguments, in either case: "d" and "Digi" both
// match 'D', "/D" does not. letra must be a capital, since only the argument is converted.
bool Switch(int argc, char* argv[], char letra) {
  for (int k = 1; k < argc && k <= 3; k++)
    if (std::toupper(static_cast<unsigned char>(argv[k][0])) == letra) return true;
  return false;
}

void PoneMenu() {
  char titulo[sizeof(Seccion::Titulo) + 1];
  for (int i = 0; i < indice.CantidadSeccion; i++) {
    CopiaTitulo(indice.Secciones[i], titulo);
    // Buttons stand 15 pixels apart: section 0 at y 10, section 3 at y 55.
    PoneBoton(30, static_cast<short>(15 * i + 10), titulo);
  }
}

// One pass of background work, run by the main loop while no key waits. BNOTemporal stays 1 from
// the first line to the last, so a return added in between would have to clear it. A pass either
// moves the phrase or loads the next one, not both.
void PasoOcioso() {
  BNOTemporal = 1;
  if (PoneFrase && BFrase)
    PasoFrase();
  else if (CargaFrase)
    CargaSiguienteFrase();
  // A request made while an article is open or a sound plays stays at 1 and is tried again on
  // later passes. Setting 2 afterwards keeps the same request from flashing twice.
  if (BFlash == 1 && BVentana == 0 && SNDPlay == 0) {
    Flash();
    PlaySND(indice.OF_Flash, indice.LA_Flash);
    BFlash = 2;
  }
  if (FreeSND) LiberaSND();
  BNOTemporal = 0;
}

// Draws the article from RenglonActual and then takes the line count from the element after the
// window's 41. The scroll keys test RenglonP, so every change of RenglonActual must be followed by
// this call.
void Redibuja() {
  PoneTexto(Texto, static_cast<short>(RenglonActual));
  RenglonP = static_cast<unsigned short>(VentanaInfo[RENGLONES_VENTANA]);
}

void AbreSeccion() {
  const Seccion& s = indice.Secciones[PosCursor];
  char titulo[sizeof(Seccion::Titulo) + 1];
  CopiaTitulo(s, titulo);
  PoneFondo();
  PoneTituloG(titulo);
  setcolor(NEGRO);
  // The frame lies one pixel outside the filled area on each side, so the bar does not paint over
  // it.
  rectangle(22, 48, 617, 459);
  bar(23, 49, 616, 458);

  // Four bytes to spare after the text. Port: they, and the last byte of an
  // odd length, are zeroed rather than left as the last article had them.
  const unsigned long tamano = static_cast<unsigned long>(s.largo) + 4;
  // One buffer serves all articles and is resized for each. main sets Texto to null, so the first
  // call is a plain allocation.
  Texto = static_cast<char*>(farrealloc(Texto, tamano));
  if (Texto == nullptr) {
    // The timer vector goes back before the exit; otherwise the next tick would jump into memory
    // the program no longer owns.
    setvect(VECTOR_RELOJ, old_isr);
    dos_exit(45);
  }
  std::memset(Texto, 0, tamano);
  dos_fseek(Datos, s.offset, SEEK_SET);
  for (std::uint32_t k = 0; k < s.largo / 2; k++) {
    // The text is stored with its bits inverted, in 16-bit words. A word 9EBEh becomes 6141h,
    // written low byte first as 41h 'A' and 61h 'a'.
    const auto w = static_cast<unsigned>(~dos_getw(Datos));
    Texto[2 * k] = static_cast<char>(w & 0xFF);
    Texto[2 * k + 1] = static_cast<char>((w >> 8) & 0xFF);
  }

  BVentana = 1;
  RenglonActual = 0;
  Redibuja();
  CargaMIDI(s.Arch_MIDI);
  PlayMIDI(s.Seq_MIDI);
  PlaySND(indice.OF_EntraSEC, indice.LA_EntraSEC);
}

// Goes back to music file 0 and repaints the menu. PosCursor does not change while an article is
// open, so the cursor returns to the section just left.
void VuelveAlMenu() {
  CargaMIDI(0);
  PlayMIDI(0);
  PlaySND(indice.OF_SaleSEC, indice.LA_SaleSEC);
  PoneFondo();
  PoneMenu();
  PoneCursor(PosCursor);
  BVentana = 0;
}

// Handles the second byte of an extended key. The up and down arrows move the cursor in the menu
// and scroll by one line in an article; the page keys act only in an article. Old text is erased
// before each redraw.
void TeclaExtendida(int codigo) {
  switch (codigo) {
    case TECLA_ARRIBA:
      if (BVentana == 0) {
        if (PosCursor != 0) {
          PosCursor--;
          PoneCursor(PosCursor);
        }
      } else if (RenglonActual > 0) {
        BorraFondoTextoG();
        RenglonActual--;
        Redibuja();
      }
      break;
    case TECLA_ABAJO:
      if (BVentana == 0) {
        // As on the PC: the cursor widened with its sign, compared unsigned in 16 bits.
        if (static_cast<unsigned short>(static_cast<short>(PosCursor)) <
            static_cast<unsigned short>(indice.CantidadSeccion - 1)) {
          PosCursor++;
          PoneCursor(PosCursor);
        }
      } else if (RenglonP >= 2) {
        BorraFondoTextoG();
        RenglonActual++;
        Redibuja();
      }
      break;
    case TECLA_REPAG:
      // As on the PC: the line counts are unsigned 16-bit, and so are these tests.
      if (BVentana == 1 && RenglonActual > 0) {
        BorraFondoTextoG();
        RenglonActual = RenglonActual > RENGLONES_VENTANA
                            ? static_cast<unsigned short>(RenglonActual - RENGLONES_VENTANA)
                            : 0;
        Redibuja();
      }
      break;
    case TECLA_AVPAG:
      if (BVentana == 1 && RenglonP >= 2) {
        // A full window advances 41 lines. A shorter one of 10 advances 9, so its last line
        // becomes the top one.
        RenglonActual = static_cast<unsigned short>(
            RenglonActual + (RenglonP == RENGLONES_VENTANA ? RENGLONES_VENTANA : RenglonP - 1));
        BorraFondoTextoG();
        Redibuja();
      }
      break;
    default:
      break;
  }
}

}  // namespace

// A nonzero result tells ctrlbrk's caller to carry on, so Ctrl-Break does not end the program with
// the timer still hooked.
int CBreak() {
  return 1;
}

// The graphics library calls this during detection to learn which mode to use. It depends on
// B256C, so main clears that flag before the second initgraph.
int DeteccionSVGA() {
  return B256C ? 2 : 3;
}

// Repeats until S or N is pressed, in either case. S returns to main; N ends the program with
// status 1, before the issue file is opened.
void Advertencia() {
  dos_puts(TEXTO_ADVERTENCIA);
  for (;;) {
    const int tecla = std::tolower(getch());
    if (tecla == 's') {
      dos_puts("Joya,");
      dos_puts("Bancame un cacho...");
      return;
    }
    if (tecla == 'n') {
      dos_puts("CARETA!!!!!");
      dos_exit(1);
    }
    dos_puts(TEXTO_PREGUNTA);
  }
}

int main(int argc, char* argv[]) {
  int Gd = DETECT, Gm = 0;
  PosCursor = 0;
  BVentana = 0;
  Texto = nullptr;
  RenglonActual = 0;
  DigiSnd.sound = nullptr;

  ctrlbrk(CBreak);
  Advertencia();

  Datos = dos_fopen("QUIRVAN1.DAT", "rb");
  if (Datos == nullptr) {
    dos_puts("\nERROR:No encuentro QUIRVAN.DAT, ponete las pilas che!\n");
    dos_exit(1);
  }
  BDigi = Switch(argc, argv, 'D') ? 0 : 1;
  BMidi = Switch(argc, argv, 'M') ? 0 : 1;
  // This reads four bytes from the current position, so it must come before anything else moves
  // the freshly opened file.
  const std::uint32_t posicion_indice = LeePosicionIndice();

  installuserdriver("svga256", DeteccionSVGA);
  registerfarbgidriver(SVGA256_driver_far);
  initgraph(&Gd, &Gm, "");
  // The 16-colour driver is used when the 256-colour one fails to start or when the B argument
  // asks for it.
  if (graphresult() != grOk || Switch(argc, argv, 'B')) {
    Gd = DETECT;
    Gm = 3;
    B256C = 0;
    installuserdriver("svga16", DeteccionSVGA);
    registerfarbgidriver(SVGA16_driver_far);
    initgraph(&Gd, &Gm, "");
    setgraphmode(2);
    if (graphresult() != grOk) {
      dos_puts("Lo siento che, pero necesito un VGA como minimo");
      dos_exit(10);
    }
    // The slots 193 to 199 become 0 to 6, which fit in 16 colours.
    NEGROG -= 193;
    BLANCOG -= 193;
    ROJO -= 193;
    VERDE -= 193;
    AZUL -= 193;
    AMARILLO -= 193;
    NEGRO -= 193;
    Paleta16();
    // FraseColor still holds 199 from its definition, beyond the 16 colours, so it is set again
    // here.
    FraseColor = static_cast<short>(AMARILLO);
  }

  // Seeding comes before the first draw, so the flash delay and the phrase order differ between
  // runs.
  dos_srand(bios_tick_count() & 0xFFFF);
  const int n = Azar(10) + 1;
  TiempoFlash = static_cast<unsigned short>(n * 10920);
  registerfarbgifont(complex_font_far);
  if (B256C == 1) {
    Primera_Paleta();
    Iniciar_Paleta();
  }

  setcolor(AZUL);
  settextjustify(LEFT_TEXT, TOP_TEXT);
  settextstyle(DEFAULT_FONT, HORIZ_DIR, 8);
  outtextxy(0, 0, "Bancame");
  outtextxy(0, 50, "un");
  outtextxy(0, 100, "cacho...");
  settextstyle(DEFAULT_FONT, HORIZ_DIR, 0);

  // CargaSecciones reads on from where CargaIndice leaves the file and needs its section count, so
  // nothing may move Datos between them. MezclaFrases needs the phrase count.
  CargaIndice(posicion_indice);
  CargaSecciones();
  MezclaFrases();

  Iniciar_Plasma();
  setfillstyle(SOLID_FILL, BLANCOG);
  setcolor(NEGROG);
  PoneFondo();

  if (dos_fseek(Datos, indice.OF_BMP + POSICION_PIXELES_BMP, SEEK_SET) != 0) dos_exit(10);
  // A BMP stores its bottom row first, hence y runs down from 479. Rows of 640 bytes are a
  // multiple of 4 and carry no padding.
  for (int y = 479; y >= 0; y--) {
    for (int x = 0; x < 640; x++) {
      const int v = static_cast<unsigned char>(std::fgetc(Datos));
      if (B256C) {
        if (v != 0) putpixel(x, y, v);
      } else if (v != 240) {
        putpixel(x, y, v - 240);
      }
    }
  }
  Iniciar_Font_G();

  // The old vector is saved before it is replaced, since every way out from here on restores it.
  old_isr = getvect(VECTOR_RELOJ);
  setvect(VECTOR_RELOJ, Temporal);

  A_MIDI = 1;
  S_MIDI = 1;
  CargaMIDI(0);
  PlayMIDI(0);
  // The entry sound starts at byte 4, right after the index position that opens the file, so the
  // index holds only its length.
  PlaySND(4, indice.LA_EntraQUIR);

  getch();
  PoneFondo();
  PoneMenu();
  // Saves the menu background under the cursor's first place. It must run after PoneMenu and
  // before PoneCursor, or the saved patch would lack the menu or contain the cursor.
  getimage(15, 15, 24, 24, FondoCursor);
  PoneCursor(0);

  for (;;) {
    while (!kbhit()) PasoOcioso();
    const int tecla = getch();
    switch (tecla) {
      case TECLA_ENTER:
        if (BVentana == 0) AbreSeccion();
        break;
      case TECLA_ESC:
        if (BVentana == 1) VuelveAlMenu();
        break;
      case 'F':
      case 'f':
        if (BVentana == 0 && SNDPlay == 0) {
          Flash();
          PlaySND(indice.OF_Flash, indice.LA_Flash);
        }
        break;
      case 'P':
      case 'p':
        // As on the PC: the page is shown before the toggle, so the first P
        // shows page 0, which is already on the screen.
        setvisualpage(PaginaVisual);
        PaginaVisual = PaginaVisual == 0 ? 1 : 0;
        break;
      case 0: {
        // The second byte must be taken here: left for the next pass, the down arrow's 50h would
        // be read as the letter P.
        const int codigo = getch();
        if (codigo != TECLA_F10) {
          TeclaExtendida(codigo);
          break;
        }
        // The farewell sound is played to its end before the timer vector is restored. closegraph
        // comes before the last text, so that it appears on the text screen.
        if (BDigi) {
          PlaySND(indice.OF_SaleQUIR, indice.LA_SaleQUIR);
          while (!FreeSND) wait_for_interrupt();
        }
        if (BMidi) StopMIDI();
        setvect(VECTOR_RELOJ, old_isr);
        closegraph();
        dos_puts(TEXTO_DESPEDIDA);
        return 0;
      }
      default:
        break;
    }
  }
}
