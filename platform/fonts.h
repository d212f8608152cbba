// The Complex stroked font image, linked in; registered it becomes font 8.
#pragma once

extern unsigned char complex_font_far[];
