// Legibility of a colour on another, by the relative luminance and contrast
// ratio that web accessibility guidelines define.
#pragma once

#include "authoring/palette.h"

namespace authoring {

// What body text needs to read well (the guidelines' level AA).
constexpr double kMinTextContrast = 4.5;

// 0 for black to 1 for white, from an 8-bit sRGB colour.
double relative_luminance(Rgb colour);
// 1 (the same) to 21 (black on white); the order of the two does not matter.
double contrast_ratio(Rgb a, Rgb b);

// `colour` where it reads on `background`, otherwise `fallback`.
Rgb readable_colour(Rgb colour, Rgb background, Rgb fallback, double minimum = kMinTextContrast);

}  // namespace authoring
