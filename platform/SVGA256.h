// The 256-colour SuperVGA driver, linked in: modes 2 "SuperVGA 640x480x256"
// and 3 "SuperVGA 800x600x256".
#pragma once

extern unsigned char SVGA256_driver_far[];
