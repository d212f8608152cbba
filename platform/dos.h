// What DOS, the BIOS and the PC's ports gave the viewer. Every call here is an
// interrupt point: a timer tick that fell due is delivered on entry when the
// interrupt flag is set.
#pragma once

#include <cstdint>
#include <cstdio>

// Interrupts.
using isr_t = void (*)();
void disable();  // CLI
void enable();   // STI; delivers a tick that came while the flag was clear
isr_t getvect(int vector);
void setvect(int vector, isr_t handler);
// HLT: sleeps until the next tick or input event, then delivers what came.
void wait_for_interrupt();

// Ports (VGA: 3C8h DAC write index, 3C9h DAC data, 3DAh input status 1).
std::uint8_t inportb(std::uint16_t port);
void outportb(std::uint16_t port, std::uint8_t value);

// Keyboard: the BIOS buffer. An extended key reads as 0, then its scan code.
int kbhit();
int getch();

// Ctrl-Break and Ctrl-C: the handler's result 1 tells the run-time to go on.
void ctrlbrk(int (*handler)());

// BIOS tick count at 0040:006Ch, ticks since midnight.
std::uint32_t bios_tick_count();

// Busy delay in milliseconds, measured without the tick interrupt.
void delay(unsigned milliseconds);

// The far heap, under the --heap limit. Null when refused.
void* farmalloc(unsigned long size);
void* farrealloc(void* block, unsigned long size);
void farfree(void* block);

// The C library's generator as DOS compilers had it: values 0 to 32767.
void dos_srand(unsigned seed);
int dos_rand();

// Standard buffered files; a name is looked up as DOS would (--file maps the issue).
std::FILE* dos_fopen(const char* name, const char* mode);
// Seeks as DOS did: the position is a 32-bit long, so one from 2 GiB on is
// negative and the seek fails. 0 on success.
int dos_fseek(std::FILE* stream, std::int32_t offset, int whence);
// One 16-bit little-endian word; EOF (all bits set) past the end.
int dos_getw(std::FILE* stream);

// Standard output, bytes in code page 437, no line end added.
void dos_puts(const char* text);

// Terminate with a return code (DOS function 4Ch): restores the machine first.
[[noreturn]] void dos_exit(int status);
