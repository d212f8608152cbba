// The sound effects player over the digital-audio driver.
#pragma once

#include <cstdint>

void PlaySND(std::uint32_t Offset, std::uint32_t Largo);
void LiberaSND();  // the idle pass's release of a finished sound
