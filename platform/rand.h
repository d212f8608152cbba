// The C library's generator behind dos_rand.
#pragma once

namespace pc {

// As the C library starts: as if srand(1).
void reset_generator();

}  // namespace pc
