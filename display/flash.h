// The black and white strobe of the palette.
#pragma once

void Flash();
