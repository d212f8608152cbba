// inportb/outportb: each port goes to the device that answers it.
#include "platform/dac.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/retrace.h"

std::uint8_t inportb(std::uint16_t port) {
  pc::interrupt_point();
  if (port == pc::kInputStatusPort) return pc::read_input_status();
  return 0xFF;  // nothing answers: the bus floats high
}

void outportb(std::uint16_t port, std::uint8_t value) {
  pc::interrupt_point();
  switch (port) {
    case pc::Dac::kWriteIndexPort:
      pc::dac().write_index(value);
      break;
    case pc::Dac::kDataPort:
      pc::dac().write_data(value);
      break;
    default:
      break;
  }
}
