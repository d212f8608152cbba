/*
 * Turns 8-bit sRGB channels into linear light and weighs them into a luminance, from which the
 * contrast ratio and the choice of a legible colour follow.
 */
#include "authoring/contrast.h"

#include <algorithm>
#include <cmath>

namespace authoring {
namespace {

double linear(std::uint8_t channel) {
  const double c = channel / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

}  // namespace

double relative_luminance(Rgb colour) {
  return 0.2126 * linear(colour.r) + 0.7152 * linear(colour.g) + 0.0722 * linear(colour.b);
}

double contrast_ratio(Rgb a, Rgb b) {
  const double la = relative_luminance(a), lb = relative_luminance(b);
  // The 0.05 keeps the divisor above 0 for black: white on black gives 1.05 / 0.05 = 21.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

Rgb readable_colour(Rgb colour, Rgb background, Rgb fallback, double minimum) {
  // The fallback is returned without being measured itself.
  return contrast_ratio(colour, background) >= minimum ? colour : fallback;
}

}  // namespace authoring
