// delay(): busy time that does not count on the tick interrupt.
#include "platform/backend.h"
#include "platform/dos.h"
#include "platform/machine.h"

void delay(unsigned milliseconds) {
  pc::interrupt_point();
  pc::backend().delay_ms(milliseconds);
  pc::backend().present(false);
  pc::interrupt_point();
}
