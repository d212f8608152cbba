// Input status register 1 with a deterministic retrace: the same reads give the
// same answers in every run.
#include "platform/retrace.h"

namespace pc {

namespace {
constexpr unsigned kReadsPerFrame = 6;
constexpr unsigned kReadsInRetrace = 2;
unsigned reads = 0;
}  // namespace

std::uint8_t read_input_status() {
  const unsigned phase = reads++ % kReadsPerFrame;
  return phase >= kReadsPerFrame - kReadsInRetrace ? kRetraceBit : 0;
}

void reset_retrace() {
  reads = 0;
}

}  // namespace pc
