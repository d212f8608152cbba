// Interrupt 66h: the resident music driver (07xxh) and digital-audio driver
// (06xxh), one typed call per function number.
#pragma once

#include <cstdint>

// The digital-audio driver's play request, as it reads it at 0688h.
struct Sonido {
  unsigned char* sound;     // the samples, one unsigned byte each
  std::uint16_t sndlen;     // number of samples
  std::int16_t* IsPlaying;  // status word handed to the driver
  std::int16_t frequency;   // sample rate in Hz
};

std::uint16_t int66_0704(const void* image, std::uint32_t length);  // register an XMI image
void int66_0702(std::uint16_t sequence);                            // start a sequence
void int66_0705();                                                  // stop the music
void int66_0711();                                                  // per-tick call
std::uint16_t int66_070C();                                         // sequence status; 2 = ended
void int66_068F();                                                  // stop the sound
void int66_0688(const Sonido* request);                             // play a sample buffer
