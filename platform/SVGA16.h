// The 16-colour driver, linked in: modes 3 "VGA 640x480x16" and
// 2 "EGA/VGA 640x350x16".
#pragma once

extern unsigned char SVGA16_driver_far[];
