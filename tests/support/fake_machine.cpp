/*
 * Stands in for the DOS, driver and graphics calls, so the viewer's routines run without hardware.
 * Drawing and driver calls append a line to one shared log, whose order the tests compare; queued
 * values supply the answers of dos_rand and 070Ch. The far heap is real memory with a ledger of
 * block sizes, which lets a test set a limit and look for leaks. reset must run before a case, as
 * the machine, the ledger and the viewer's variables are global.
 */
#include "tests/support/fake_machine.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "display/paleta.h"
#include "platform/dos.h"
#include "platform/graphics.h"
#include "platform/int66.h"
#include "viewer/estado.h"

namespace fake {

namespace {
Machine the_machine;
// Size by address of the blocks still allocated; heap_used is the sum of these sizes.
std::map<void*, unsigned long> blocks;
// Datos reads straight from this buffer, so it must stay unchanged while the stream is open.
std::vector<std::uint8_t> issue_bytes;
}  // namespace

void open_issue(std::vector<std::uint8_t> bytes) {
  // The old stream is closed before its buffer is replaced.
  if (Datos != nullptr) std::fclose(Datos);
  issue_bytes = std::move(bytes);
  Datos = fmemopen(issue_bytes.data(), issue_bytes.size(), "rb");
}

Machine& machine() {
  return the_machine;
}

std::vector<std::string> calls_starting(const std::string& prefix) {
  std::vector<std::string> out;
  for (const auto& c : the_machine.calls) {
    if (c.rfind(prefix, 0) == 0) out.push_back(c);
  }
  return out;
}

void reset() {
  // Frees what the last case left allocated. The counts go back to zero with the new Machine
  // below, so ledger and figures agree again.
  for (auto& [block, size] : blocks) std::free(block);
  blocks.clear();
  the_machine = Machine{};
  // Datos is set to null further down; otherwise open_issue would close the same stream twice.
  if (Datos != nullptr) std::fclose(Datos);
  NEGROG = 193, BLANCOG = 194, ROJO = 195, VERDE = 196, AZUL = 197, AMARILLO = 198, NEGRO = 199;
  B256C = 1;
  BMidi = 0;
  BDigi = 0;
  Datos = nullptr;
  indice = {};
  std::memset(ListaFrases, 0, sizeof ListaFrases);
  std::memset(FraseArray, 0, sizeof FraseArray);
  Frase = FraseArray;
  FraseActual = 0;
  FrasePos = 639;
  FraseY = 4;
  FraseColor = 199;
  std::memset(FondoFrase, 0, sizeof FondoFrase);
  BFrase = 0;
  PoneFrase = 0;
  CargaFrase = 0;
  TiempoFrase = 0;
  TiempoFlash = 0;
  FlashConteo = 0;
  BFlash = 0;
  // DigiSnd and Midi may point into blocks freed above, so both are cleared.
  DigiSnd = {};
  SNDPlay = 0;
  SNDTiempo = 0;
  FreeSND = 0;
  Midi = nullptr;
  A_MIDI = 0;
  S_MIDI = 0;
  std::memset(p, 0, sizeof p);
  std::memset(pbk, 0, sizeof pbk);
  BNOTemporal = 0;
  BVentana = 0;
}

}  // namespace fake

using fake::the_machine;

// Just a flag, which some drawing calls show in the log as " (cli)".
void disable() {
  the_machine.interrupts = false;
}
void enable() {
  the_machine.interrupts = true;
}

// No time passes. The line is logged before the hook runs, so whatever the hook logs comes after
// it.
void delay(unsigned milliseconds) {
  the_machine.calls.push_back("delay " + std::to_string(milliseconds));
  if (the_machine.on_delay) the_machine.on_delay();
}

int dos_fseek(std::FILE* stream, std::int32_t offset, int whence) {
  return std::fseek(stream, offset, whence);
}

// Refuses a size of zero and anything that would take the total over the limit: with 0 used and a
// limit of 49, 50 bytes give null.
void* farmalloc(unsigned long size) {
  if (size == 0 || the_machine.heap_used + size > the_machine.heap_limit) return nullptr;
  void* block = std::malloc(size);
  fake::blocks[block] = size;
  the_machine.heap_used += size;
  ++the_machine.live_blocks;
  return block;
}

// The old size is taken off before the limit is tested: 3 bytes in use resized to 5 count as 5,
// not 8. A refusal leaves the old block allocated and in the ledger. live_blocks stays the same,
// as one block replaces another.
void* farrealloc(void* block, unsigned long size) {
  if (block == nullptr) return farmalloc(size);
  const unsigned long old = fake::blocks.at(block);
  if (size == 0 || the_machine.heap_used - old + size > the_machine.heap_limit) return nullptr;
  void* moved = std::realloc(block, size);
  fake::blocks.erase(block);
  fake::blocks[moved] = size;
  the_machine.heap_used = the_machine.heap_used - old + size;
  return moved;
}

void farfree(void* block) {
  if (block == nullptr) return;
  // `at` throws for an address not in the ledger, so freeing a block twice fails the test.
  the_machine.heap_used -= fake::blocks.at(block);
  fake::blocks.erase(block);
  std::free(block);
  --the_machine.live_blocks;
}

int dos_rand() {
  if (the_machine.rand_values.empty()) return 0;
  const int v = the_machine.rand_values.front();
  the_machine.rand_values.pop_front();
  return v;
}

// Throwing keeps the code after the call from running, as a real exit would, and hands the status
// to the test.
void dos_exit(int status) {
  throw fake::Exit{status};
}

std::uint16_t int66_0704(const void*, std::uint32_t length) {
  the_machine.calls.push_back("0704 " + std::to_string(length));
  return 0;
}
void int66_0702(std::uint16_t sequence) {
  the_machine.calls.push_back("0702 " + std::to_string(sequence));
}
void int66_0705() {
  the_machine.calls.push_back("0705");
}
void int66_0711() {
  the_machine.calls.push_back("0711");
}
// Takes one queued answer a call and logs the answer too, so the log shows what the caller saw.
std::uint16_t int66_070C() {
  std::uint16_t s = 0;
  if (!the_machine.status.empty()) {
    s = the_machine.status.front();
    the_machine.status.pop_front();
  }
  the_machine.calls.push_back("070C " + std::to_string(s));
  return s;
}
void int66_068F() {
  the_machine.calls.push_back("068F");
}
void int66_0688(const Sonido* request) {
  the_machine.calls.push_back("0688 " + std::to_string(request->sndlen));
  the_machine.last_sndlen = request->sndlen;
  the_machine.last_frequency = request->frequency;
  // Copied, so a test can check the samples after their block is released.
  the_machine.last_sound.assign(request->sound, request->sound + request->sndlen);
}

// Of the colours, the log shows the red of the first entry, enough to follow a fade or a flash.
void setvgapalette(colortype* buffer, int first, int length) {
  the_machine.calls.push_back("dac " + std::to_string(first) + " " + std::to_string(length) + " " +
                              std::to_string(buffer[0].r));
  the_machine.interrupts = true;  // the block write ends by enabling interrupts
}
void EsperaRetrazo() {
  the_machine.calls.push_back(std::string("retrace") + (the_machine.interrupts ? "" : " (cli)"));
}
void Paleta16() {
  the_machine.calls.push_back("Paleta16");
}
// Turns entries 1 to 192 by one place: 2 to 192 move down and the old 1 becomes 192. Entry 0 and
// those above 192 stay.
void rotatepalette(colortype* pal) {
  the_machine.calls.push_back("rotate");
  const colortype temp = pal[1];
  std::memmove(&pal[1], &pal[2], 191 * sizeof(colortype));
  pal[192] = temp;
}

void setcolor(int color) {
  the_machine.calls.push_back("setcolor " + std::to_string(color));
}
void getimage(int left, int top, int right, int bottom, void* bitmap) {
  the_machine.calls.push_back("getimage " + std::to_string(left) + " " + std::to_string(top) + " " +
                              std::to_string(right) + " " + std::to_string(bottom));
  // Fills 7684 bytes whatever the rectangle, so the caller's buffer must hold that many.
  std::memset(bitmap, 0xAB, 4 + 640 * 12);
}
void putimage(int left, int top, const void* bitmap, int op) {
  // Compares addresses, not contents, to tell the saved phrase background from other bitmaps.
  const bool strip = bitmap == FondoFrase;
  the_machine.calls.push_back("putimage " + std::to_string(left) + " " + std::to_string(top) +
                              (strip ? " strip " : " other ") + std::to_string(op) +
                              (the_machine.interrupts ? "" : " (cli)"));
}
void outtextxy(int x, int y, const char* text) {
  the_machine.calls.push_back("outtextxy " + std::to_string(x) + " " + std::to_string(y) + " " +
                              text + (the_machine.interrupts ? "" : " (cli)"));
}
void setrgbpalette(int color, int red, int green, int blue) {
  the_machine.calls.push_back("rgb " + std::to_string(color) + " " + std::to_string(red) + " " +
                              std::to_string(green) + " " + std::to_string(blue));
}
