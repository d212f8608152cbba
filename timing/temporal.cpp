#include "timing/temporal.h"

void Temporal() {}
