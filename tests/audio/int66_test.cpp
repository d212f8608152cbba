// Interrupt 66h's trace lines: one per call, with the length and CRC-32 of
// the bytes handed over.
#include "platform/int66.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/trace_file.h"
#include "tests/platform/fake_backend.h"

namespace {

TEST(Int66, TraceLines) {
  pc::testing::FakeBackend clock;  // stopped at tick 3: nothing here waits
  clock.clock = 3 * pc::kCyclesPerTick + 5;
  pc::set_backend(&clock);
  pc::power_on();
  const std::string path = ::testing::TempDir() + "quirvan-int66-" + std::to_string(::getpid());
  std::string error;
  ASSERT_TRUE(pc::open_trace(path, error)) << error;

  unsigned char check[] = "123456789";  // CRC-32 CBF43926
  int66_0704(check, 9);
  int66_0704(check, 0);
  int66_0702(1);
  int66_0702(65535);
  int66_0711();
  const std::uint16_t status = int66_070C();
  int66_0705();
  std::int16_t estado = 0;
  const Sonido request{check, 9, &estado, 11025};
  int66_0688(&request);
  int66_068F();
  pc::close_trace();
  pc::set_backend(nullptr);

  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  EXPECT_EQ(status, 0);  // the image is no XMI: nothing plays
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "tick=3 call=0704 len=9 crc=CBF43926",
                       "tick=3 call=0704 len=0 crc=00000000",
                       "tick=3 call=0702 seq=1",
                       "tick=3 call=0702 seq=65535",
                       "tick=3 call=0711",
                       "tick=3 call=070C status=0",
                       "tick=3 call=0705",
                       "tick=3 call=0688 len=9 freq=11025 crc=CBF43926",
                       "tick=3 call=068F",
                   }));
  std::remove(path.c_str());
}

}  // namespace
