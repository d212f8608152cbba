// The console on the window's text screen: what the system writes lands there
// as DOS showed it, and its keys come from the window's keyboard.
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/console.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/text_screen.h"
#include "tests/platform/fake_backend.h"

namespace {

class TextScreenBackend final : public pc::Backend {
 public:
  bool open_display(pc::DisplayMode) override { return true; }
  void close_display() override {}
  void present(bool) override {}
  std::uint64_t now() override { return 0; }
  void wait(pc::WaitReason, std::uint64_t) override { pc::push_key('s'); }
  void poll_input() override {}
  void delay_ms(unsigned) override {}
  bool show_text_screen(const pc::TextScreen& screen) override {
    shown = &screen;
    return can_show;
  }
  const pc::TextScreen* shown = nullptr;
  bool can_show = true;
};

struct InWindow {
  explicit InWindow(TextScreenBackend& b) {
    pc::set_backend(&b);
    pc::set_console_keyboard(true);
    pc::set_console_in_window(true);
    pc::console_screen().clear();
  }
  ~InWindow() {
    pc::set_console_in_window(false);
    pc::set_console_keyboard(false);
    pc::set_backend(nullptr);
  }
};

TEST(ConsoleInWindow, LinesStartAtTheLeftAsDosWroteThem) {
  TextScreenBackend b;
  const InWindow in(b);
  dos_puts(
      "\n\t\tDISCLAIMER\n\xa8"
      "Acepta esto?[Si/No]\n");
  dos_puts("Joya,");
  dos_puts("Bancame un cacho...");
  ASSERT_EQ(b.shown, &pc::console_screen());
  const pc::TextScreen& s = pc::console_screen();
  EXPECT_EQ(s.row_text(0), "");
  EXPECT_EQ(s.row_text(1), "                DISCLAIMER");
  EXPECT_EQ(s.row_text(2),
            "\xa8"
            "Acepta esto?[Si/No]");
  EXPECT_EQ(s.row_text(3), "Joya,Bancame un cacho...");
  // The keys are the window's: no terminal is read.
  EXPECT_FALSE(pc::console_keyboard_active());
  EXPECT_EQ(getch(), 's');
}

// As on the PC: closegraph sets the text mode again, and that clears the
// screen; the port's own way back for a failure's last words keeps it.
TEST(ConsoleInWindow, TheTextModeComesBackBlankAfterGraphics) {
  TextScreenBackend b;
  const InWindow in(b);
  dos_puts("\n\t\tDISCLAIMER\n");
  ASSERT_TRUE(pc::open_display(pc::DisplayMode::vga256));
  pc::close_display();
  EXPECT_EQ(pc::console_screen().row_text(1), "");
  dos_puts("El staff de QUIRVAN");
  EXPECT_EQ(pc::console_screen().row_text(0), "El staff de QUIRVAN");

  ASSERT_TRUE(pc::open_display(pc::DisplayMode::vga256));
  pc::return_to_text_mode();
  EXPECT_EQ(pc::console_screen().row_text(0), "El staff de QUIRVAN");
}

TEST(ConsoleInWindow, WithoutAWindowTheConsoleStaysOnTheTerminal) {
  TextScreenBackend b;
  b.can_show = false;
  const InWindow in(b);
  testing::internal::CaptureStdout();
  dos_puts("CARETA!!!!!");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "CARETA!!!!!");
  EXPECT_FALSE(pc::console_in_window());
}

}  // namespace
