#include "display/flash.h"

void Flash() {}
