/*
 * Checks the viewer's periodic tick, Temporal(), against a fake machine that records the calls it
 * gets. Each table row holds the globals before a tick and the calls and globals expected after
 * it; the parameterised test loads the row, ticks once and compares. Because the state is global,
 * both tests call fake::reset() before they set anything. A longer run of 3000 ticks then answers
 * the requests as they come, to check the periods that a single tick can't show.
 */
#include "timing/temporal.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/fake_machine.h"
#include "viewer/estado.h"

namespace {

// The defaults describe a plain tick: 256 colours, no hold, no music or sound, and both counters
// going from 0 to 1. A row names only what differs.
struct TickCase {
  const char* name;
  // before the tick
  char b256c = 1;
  char bnotemporal = 0;
  char bmidi = 0;
  std::uint16_t status = 0;
  signed char s_midi = 0;
  std::uint32_t sndtiempo = 0;
  char bfrase = 0;
  unsigned short tiempofrase = 0;
  char bflash = 0;
  unsigned short flashconteo = 0;
  // Far above the default count of 0, so a row that says nothing of the flash can't set off a
  // request.
  unsigned short tiempoflash = 10920;
  // after it
  std::vector<std::string> calls;
  signed char s_midi_after = 0;
  std::uint32_t sndtiempo_after = 0;
  char sndplay_after = 0;
  char freesnd_after = 0;
  char ponefrase_after = 0;
  char cargafrase_after = 0;
  unsigned short tiempofrase_after = 1;
  char bflash_after = 0;
  unsigned short flashconteo_after = 1;
};
// GoogleTest finds this by argument-dependent lookup; without it a failing row would be printed as
// raw bytes.
void PrintTo(const TickCase& c, std::ostream* os) {
  *os << fake::test_name(c.name);
}

// Rows sit on both sides of each limit. After counting, 850 asks for nothing and 851 does; the
// phrase count then returns to 0, while the flash count keeps its 10921.
const TickCase kCases[] = {
    {.name = "plain counted tick rotates and counts", .calls = {"rotate"}},
    {.name = "16 colours never rotate", .b256c = 0, .calls = {}},
    {.name = "held off: only the rotation",
     .bnotemporal = 1,
     .bmidi = 1,
     .sndtiempo = 1,
     .tiempofrase = 850,
     .flashconteo = 10920,
     .calls = {"rotate"},
     .sndtiempo_after = 1,
     .sndplay_after = 1,
     .tiempofrase_after = 850,
     .flashconteo_after = 10920},
    {.name = "music polled, still playing",
     .bmidi = 1,
     .status = 1,
     .s_midi = 4,
     .calls = {"rotate", "0711", "070C 1"},
     .s_midi_after = 4},
    {.name = "sequence 3 ended: restarted as 3",
     .bmidi = 1,
     .status = 2,
     .s_midi = 3,
     .calls = {"rotate", "0711", "070C 2", "0702 3"},
     .s_midi_after = 3},
    {.name = "sequence 0 ended: restarted as 0",
     .bmidi = 1,
     .status = 2,
     .s_midi = 0,
     .calls = {"rotate", "0711", "070C 2", "0702 0"},
     .s_midi_after = 0},
    // Lowered to 127 by wrap-around, the restart asks for 128, whose low byte is -128 again.
    {.name = "sequence -128 ended: restarted as 128",
     .bmidi = 1,
     .status = 2,
     .s_midi = -128,
     .calls = {"rotate", "0711", "070C 2", "0702 128"},
     .s_midi_after = -128},
    {.name = "no music driver: no call",
     .bmidi = 0,
     .status = 2,
     .s_midi = 3,
     .calls = {"rotate"},
     .s_midi_after = 3},
    {.name = "sound count-down 2 -> 1",
     .sndtiempo = 2,
     .calls = {"rotate"},
     .sndtiempo_after = 1,
     .sndplay_after = 1},
    {.name = "sound count-down 1 -> 0 asks for the release",
     .sndtiempo = 1,
     .calls = {"rotate"},
     .sndtiempo_after = 0,
     .sndplay_after = 0,
     .freesnd_after = 1},
    {.name = "no sound: nothing", .sndtiempo = 0, .calls = {"rotate"}},
    {.name = "scrolling phrase asks for a step",
     .bfrase = 1,
     .tiempofrase = 17,
     .calls = {"rotate"},
     .ponefrase_after = 1,
     .tiempofrase_after = 17},
    {.name = "849 -> 850 requests nothing",
     .tiempofrase = 849,
     .calls = {"rotate"},
     .tiempofrase_after = 850},
    {.name = "850 -> 851 requests the next phrase",
     .tiempofrase = 850,
     .calls = {"rotate"},
     .cargafrase_after = 1,
     .tiempofrase_after = 0},
    {.name = "flash count equal to the delay: no request",
     .flashconteo = 10919,
     .calls = {"rotate"},
     .flashconteo_after = 10920},
    {.name = "flash count passing the delay requests it",
     .flashconteo = 10920,
     .calls = {"rotate"},
     .bflash_after = 1,
     .flashconteo_after = 10921},
    {.name = "longest delay 65520",
     .flashconteo = 65520,
     .tiempoflash = 65520,
     .calls = {"rotate"},
     .bflash_after = 1,
     .flashconteo_after = 65521},
    {.name = "flash requested: count stands",
     .bflash = 1,
     .flashconteo = 500,
     .calls = {"rotate"},
     .bflash_after = 1,
     .flashconteo_after = 500},
    {.name = "flash shown: count stands",
     .bflash = 2,
     .flashconteo = 500,
     .calls = {"rotate"},
     .bflash_after = 2,
     .flashconteo_after = 500},
};

class TickTest : public ::testing::TestWithParam<TickCase> {};

TEST_P(TickTest, CountersAndRequests) {
  const TickCase& c = GetParam();
  // FreeSND, PoneFrase and CargaFrase are not loaded from the row, so the reset has to clear what
  // an earlier row raised.
  fake::reset();
  B256C = c.b256c;
  BNOTemporal = c.bnotemporal;
  BMidi = c.bmidi;
  fake::machine().status = {c.status};
  S_MIDI = c.s_midi;
  SNDTiempo = c.sndtiempo;
  // A running count-down goes with a sound that is playing, so SNDPlay is derived and not given in
  // the row.
  SNDPlay = c.sndtiempo != 0 ? 1 : 0;
  BFrase = c.bfrase;
  TiempoFrase = c.tiempofrase;
  BFlash = c.bflash;
  FlashConteo = c.flashconteo;
  TiempoFlash = c.tiempoflash;

  Temporal();

  EXPECT_EQ(fake::machine().calls, c.calls);
  EXPECT_EQ(S_MIDI, c.s_midi_after);
  EXPECT_EQ(SNDTiempo, c.sndtiempo_after);
  EXPECT_EQ(SNDPlay, c.sndplay_after);
  EXPECT_EQ(FreeSND, c.freesnd_after);
  EXPECT_EQ(PoneFrase, c.ponefrase_after);
  EXPECT_EQ(CargaFrase, c.cargafrase_after);
  EXPECT_EQ(TiempoFrase, c.tiempofrase_after);
  EXPECT_EQ(BFlash, c.bflash_after);
  EXPECT_EQ(FlashConteo, c.flashconteo_after);
}

// GoogleTest wants unique names of letters, digits and underscores here, so the row's free text
// goes through fake::test_name().
INSTANTIATE_TEST_SUITE_P(Temporal, TickTest, ::testing::ValuesIn(kCases),
                         [](const auto& c) { return fake::test_name(c.param.name); });

// Over many ticks: one request every 851, and the flash exactly once.
TEST(Temporal, PhraseRequestEvery851CountedTicksAndOneFlash) {
  fake::reset();
  B256C = 0;
  TiempoFlash = 1000;
  std::vector<int> requests;
  int flashes = 0;
  for (int t = 1; t <= 3000; ++t) {
    Temporal();
    if (CargaFrase) {
      requests.push_back(t);
      // Left set, the request would be counted again on each later tick.
      CargaFrase = 0;
    }
    if (BFlash == 1) {
      ++flashes;
      // 2 is the shown state, in which the count stands; leaving 1 would count the same flash
      // again.
      BFlash = 2;
    }
  }
  // Multiples of 851; the next one, 3404, lies past the 3000 ticks.
  EXPECT_EQ(requests, (std::vector<int>{851, 1702, 2553}));
  EXPECT_EQ(flashes, 1);
  EXPECT_EQ(FlashConteo, 1001);
}

}  // namespace
