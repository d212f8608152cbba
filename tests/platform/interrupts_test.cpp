#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "platform/SVGA256.h"
#include "platform/backend.h"
#include "platform/bios.h"
#include "platform/dos.h"
#include "platform/fonts.h"
#include "platform/graphics.h"
#include "platform/int66.h"
#include "platform/keyboard.h"
#include "platform/pic.h"
#include "tests/platform/fake_backend.h"

namespace {

using pc::kCyclesPerTick;

int handler_calls = 0;
void count_tick() {
  ++handler_calls;
}

class Interrupts : public ::testing::Test {
 protected:
  void SetUp() override {
    handler_calls = 0;
    pc::set_bios_tick_count(0);
    setvect(pc::kTimerVector, count_tick);
  }
  pc::testing::MachineTest machine;
};

TEST_F(Interrupts, NoDeliveryWhileTheFlagIsClear) {
  disable();
  machine.backend.clock = 3 * kCyclesPerTick;
  pc::interrupt_point();
  kbhit();
  EXPECT_EQ(handler_calls, 0);
  EXPECT_TRUE(pc::tick_pending());
}

TEST_F(Interrupts, EnableDeliversTheTickThatCameWhileClear) {
  disable();
  machine.backend.clock = kCyclesPerTick;
  pc::interrupt_point();
  enable();
  EXPECT_EQ(handler_calls, 1);
  EXPECT_FALSE(pc::tick_pending());
}

TEST_F(Interrupts, ManyPeriodsMakeOnePendingTick) {
  disable();
  machine.backend.clock = 5 * kCyclesPerTick + 7;
  pc::interrupt_point();
  enable();
  pc::interrupt_point();
  pc::interrupt_point();
  EXPECT_EQ(handler_calls, 1);
  EXPECT_EQ(pc::next_tick_due(), 6 * kCyclesPerTick);
}

TEST_F(Interrupts, EveryPlatformCallIsAnInterruptPoint) {
  machine.backend.clock = kCyclesPerTick;
  dos_rand();
  EXPECT_EQ(handler_calls, 1);
  machine.backend.clock = 2 * kCyclesPerTick;
  outportb(0x3C8, 0);
  EXPECT_EQ(handler_calls, 2);
  machine.backend.clock = 2 * kCyclesPerTick + 100;
  inportb(0x3DA);
  EXPECT_EQ(handler_calls, 2);
}

pc::testing::FakeBackend* slow_clock = nullptr;
int slow_depth = 0, slow_max_depth = 0;
// A handler that runs past the next tick and enables interrupts, as the palette write does.
void slow_handler() {
  ++handler_calls;
  slow_max_depth = std::max(slow_max_depth, ++slow_depth);
  slow_clock->clock += kCyclesPerTick;
  enable();
  --slow_depth;
}

TEST_F(Interrupts, ATickDueInsideTheHandlerWaitsForItsEnd) {
  slow_clock = &machine.backend;
  slow_depth = slow_max_depth = 0;
  setvect(pc::kTimerVector, slow_handler);
  machine.backend.clock = kCyclesPerTick;
  pc::interrupt_point();
  EXPECT_EQ(handler_calls, 1);
  EXPECT_EQ(slow_max_depth, 1);
  EXPECT_TRUE(pc::tick_pending());
  EXPECT_TRUE(pc::interrupts_enabled());
  setvect(pc::kTimerVector, count_tick);  // the interrupt point in setvect delivers it
  EXPECT_EQ(handler_calls, 2);
}

TEST_F(Interrupts, BiosCountAdvancesWithDeliveredTicksAndWrapsAtMidnight) {
  pc::set_bios_tick_count(pc::kTicksPerDay - 1);
  machine.backend.clock = kCyclesPerTick;
  pc::interrupt_point();
  EXPECT_EQ(bios_tick_count(), 0u);
  machine.backend.clock = 2 * kCyclesPerTick;
  EXPECT_EQ(bios_tick_count(), 1u);
}

TEST_F(Interrupts, DefaultVectorIsNotAnInstalledHandler) {
  pc::reset_interrupts();
  EXPECT_FALSE(pc::tick_handler_installed());
  const isr_t bios = getvect(pc::kTimerVector);
  ASSERT_NE(bios, nullptr);
  setvect(pc::kTimerVector, count_tick);
  EXPECT_TRUE(pc::tick_handler_installed());
  setvect(pc::kTimerVector, bios);
  EXPECT_FALSE(pc::tick_handler_installed());
}

TEST_F(Interrupts, WaitForInterruptSleepsToTheNextTickAndDeliversIt) {
  wait_for_interrupt();
  ASSERT_EQ(machine.backend.waits.size(), 1u);
  EXPECT_EQ(machine.backend.waits[0].reason, pc::WaitReason::interrupt);
  EXPECT_EQ(machine.backend.waits[0].deadline, kCyclesPerTick);
  EXPECT_EQ(handler_calls, 1);
  // A tick already due is delivered without sleeping.
  machine.backend.clock = 2 * kCyclesPerTick;
  wait_for_interrupt();
  EXPECT_EQ(machine.backend.waits.size(), 1u);
  EXPECT_EQ(handler_calls, 2);
}

TEST_F(Interrupts, IdlePollSleepsOnlyWhenNoTickCameSinceTheLastPoll) {
  EXPECT_EQ(kbhit(), 0);  // nothing to do: sleeps to the first tick and delivers it
  ASSERT_EQ(machine.backend.waits.size(), 1u);
  EXPECT_EQ(machine.backend.waits[0].reason, pc::WaitReason::key);
  EXPECT_EQ(machine.backend.waits[0].deadline, kCyclesPerTick);
  EXPECT_EQ(handler_calls, 1);
  // A tick delivered during the idle pass: the next poll returns at once so
  // that the pass the tick asked for runs.
  machine.backend.clock = 2 * kCyclesPerTick;
  pc::interrupt_point();
  EXPECT_EQ(kbhit(), 0);
  EXPECT_EQ(machine.backend.waits.size(), 1u);
  EXPECT_EQ(kbhit(), 0);
  EXPECT_EQ(machine.backend.waits.size(), 2u);
  machine.backend.on_wait.push_back('x');
  EXPECT_EQ(kbhit(), 1);
  EXPECT_EQ(kbhit(), 1);  // a waiting key never sleeps
  EXPECT_EQ(machine.backend.waits.size(), 3u);
}

TEST_F(Interrupts, ATickThatCameWithAKeyStillGetsItsIdlePass) {
  EXPECT_EQ(kbhit(), 0);  // sleeps to tick 1: the idle pass for it follows
  ASSERT_EQ(machine.backend.waits.size(), 1u);
  // Tick 2 falls due as a key is waiting: the poll says "key" and delivers it.
  pc::push_key('x');
  machine.backend.clock = 2 * kCyclesPerTick;
  EXPECT_EQ(kbhit(), 1);
  EXPECT_EQ(handler_calls, 2);
  EXPECT_EQ(getch(), 'x');
  // The request tick 2 raised is served by the next pass, not a tick later.
  EXPECT_EQ(kbhit(), 0);
  EXPECT_EQ(machine.backend.waits.size(), 1u);
  EXPECT_EQ(kbhit(), 0);
  EXPECT_EQ(machine.backend.waits.size(), 2u);
}

TEST_F(Interrupts, AKeyReadGetsItsIdlePassAtOnce) {
  EXPECT_EQ(kbhit(), 0);  // sleeps to tick 1
  EXPECT_EQ(kbhit(), 0);  // sleeps to tick 2: no tick came since the last "no key"
  ASSERT_EQ(machine.backend.waits.size(), 2u);
  // A key read with no tick since: what it changed is looked at before any sleep.
  pc::push_key(0x1B);
  EXPECT_EQ(kbhit(), 1);
  EXPECT_EQ(getch(), 0x1B);
  EXPECT_EQ(kbhit(), 0);
  EXPECT_EQ(machine.backend.waits.size(), 2u);
  EXPECT_EQ(handler_calls, 2);
  // Then the idle machine sleeps again.
  EXPECT_EQ(kbhit(), 0);
  EXPECT_EQ(machine.backend.waits.size(), 3u);
}

TEST_F(Interrupts, TheFirstInterruptPointPastTheRefreshShowsTheDrawing) {
  // Drawing between two waits, each library call an interrupt point: none is
  // shown before the refresh the backend asked for, the first one after is.
  pc::set_next_refresh(1000);
  machine.backend.clock = 999;
  pc::interrupt_point();
  EXPECT_TRUE(machine.backend.refreshes.empty());
  machine.backend.clock = 1000;
  pc::interrupt_point();
  EXPECT_EQ(machine.backend.refreshes, std::vector<std::uint64_t>{1000});
  // Until the backend names the next one, every point offers it; then none.
  pc::interrupt_point();
  EXPECT_EQ(machine.backend.refreshes.size(), 2u);
  pc::set_next_refresh(pc::kNoRefresh);
  machine.backend.clock = 50 * kCyclesPerTick;
  pc::interrupt_point();
  EXPECT_EQ(machine.backend.refreshes.size(), 2u);
}

// Every entry point of dos.h, graphics.h and int66.h delivers the tick that
// is due when it is called with the flag set. dos_exit is left out: it ends
// the process (its way out is held by the runner's tests).
struct EntryCase {
  const char* name;
  void (*call)();
};

int detect_256() {
  return 2;
}
// Room for getimage's header and a 2 x 2 picture.
std::vector<unsigned char> picture(64);
std::int16_t playing = 0;
unsigned char samples[4] = {0x80, 0x80, 0x80, 0x80};
const Sonido request{samples, 4, &playing, 11025};
std::FILE* file = nullptr;
void* block = nullptr;
int no_break() {
  return 1;
}

const EntryCase kEntryPoints[] = {
    // dos.h
    {"disable", [] { disable(); }},
    {"enable", [] { enable(); }},
    {"getvect", [] { getvect(pc::kTimerVector); }},
    {"setvect", [] { setvect(0x60, nullptr); }},
    {"wait_for_interrupt", [] { wait_for_interrupt(); }},
    {"inportb", [] { inportb(0x3DA); }},
    {"outportb", [] { outportb(0x3C8, 0); }},
    {"kbhit", [] { kbhit(); }},
    {"getch", [] { getch(); }},
    {"ctrlbrk", [] { ctrlbrk(no_break); }},
    {"bios_tick_count", [] { bios_tick_count(); }},
    {"delay", [] { delay(0); }},
    {"farmalloc", [] { block = farmalloc(8); }},
    {"farrealloc", [] { block = farrealloc(block, 16); }},
    {"farfree", [] { farfree(block); }},
    {"dos_srand", [] { dos_srand(1); }},
    {"dos_rand", [] { dos_rand(); }},
    {"dos_fopen", [] { dos_fopen("/nonexistent/QUIRVAN1.DAT", "rb"); }},
    {"dos_fseek", [] { dos_fseek(file, 0, SEEK_SET); }},
    {"dos_getw", [] { dos_getw(file); }},
    {"dos_puts", [] { dos_puts(""); }},
    // graphics.h
    {"installuserdriver", [] { installuserdriver("svga16", detect_256); }},
    {"registerfarbgidriver", [] { registerfarbgidriver(SVGA256_driver_far); }},
    {"initgraph",
     [] {
       int gd = DETECT, gm = 0;
       initgraph(&gd, &gm, "");
     }},
    {"graphresult", [] { graphresult(); }},
    {"setgraphmode", [] { setgraphmode(2); }},
    {"closegraph", [] { closegraph(); }},
    {"registerfarbgifont", [] { registerfarbgifont(complex_font_far); }},
    {"setcolor", [] { setcolor(1); }},
    {"setfillstyle", [] { setfillstyle(SOLID_FILL, 1); }},
    {"bar", [] { bar(0, 0, 1, 1); }},
    {"rectangle", [] { rectangle(0, 0, 1, 1); }},
    {"putpixel", [] { putpixel(0, 0, 1); }},
    {"getimage", [] { getimage(0, 0, 1, 1, picture.data()); }},
    {"putimage", [] { putimage(0, 0, picture.data(), COPY_PUT); }},
    {"outtextxy", [] { outtextxy(0, 0, "a"); }},
    {"settextstyle", [] { settextstyle(DEFAULT_FONT, HORIZ_DIR, 1); }},
    {"settextjustify", [] { settextjustify(LEFT_TEXT, TOP_TEXT); }},
    {"setusercharsize", [] { setusercharsize(1, 1, 1, 1); }},
    {"setrgbpalette", [] { setrgbpalette(1, 2, 3, 4); }},
    {"setvisualpage", [] { setvisualpage(0); }},
    // int66.h
    {"int66_0704", [] { int66_0704(samples, 0); }},
    {"int66_0702", [] { int66_0702(0); }},
    {"int66_0705", [] { int66_0705(); }},
    {"int66_0711", [] { int66_0711(); }},
    {"int66_070C", [] { int66_070C(); }},
    {"int66_068F", [] { int66_068F(); }},
    {"int66_0688", [] { int66_0688(&request); }},
};

// A machine as the viewer has it when it runs: graphics open, a file open,
// a block taken and a key waiting (kbhit and getch do not wait).
class RunningMachine {
 public:
  RunningMachine() {
    installuserdriver("svga256", detect_256);
    registerfarbgidriver(SVGA256_driver_far);
    int gd = DETECT, gm = 0;
    initgraph(&gd, &gm, "");
    getimage(0, 0, 1, 1, picture.data());
    file = std::tmpfile();
    if (file != nullptr) std::fputs("abcd", file);
    block = farmalloc(8);
    pc::push_key('x');
    handler_calls = 0;
    setvect(pc::kTimerVector, count_tick);
  }
  ~RunningMachine() {
    if (file != nullptr) std::fclose(file);
    ctrlbrk(nullptr);
  }
  RunningMachine(const RunningMachine&) = delete;
  RunningMachine& operator=(const RunningMachine&) = delete;

  pc::testing::MachineTest machine;  // first: powered on before the rest
};

TEST(InterruptPoints, EveryEntryPointDeliversTheTickThatIsDue) {
  for (const EntryCase& c : kEntryPoints) {
    SCOPED_TRACE(c.name);
    RunningMachine running;
    ASSERT_EQ(graphresult(), grOk);
    ASSERT_NE(file, nullptr);
    running.machine.backend.clock = pc::next_tick_due();
    c.call();
    EXPECT_EQ(handler_calls, 1);
    EXPECT_FALSE(pc::tick_pending());
  }
}

}  // namespace
