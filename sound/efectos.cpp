#include "sound/efectos.h"

void PlaySND(std::uint32_t, std::uint32_t) {}
void LiberaSND() {}
