#include "authoring/markup.h"

#include <cctype>
#include <charconv>
#include <cstdint>

#include "authoring/cp437.h"
#include "authoring/palette.h"

namespace authoring {
namespace {

constexpr char kEscape = '\xFE';
constexpr std::size_t kEscapeBytes = 5;  // FEh, 'C', three digits

bool is_escape(std::string_view t, std::size_t at) {
  return at + 1 < t.size() && t[at] == kEscape && (t[at + 1] == 'C' || t[at + 1] == 'c');
}

// The colour number of "{color NAME}", or -1.
int colour_number(std::string_view name) {
  for (std::size_t k = 0; k < kSlotNames.size(); ++k) {
    if (name == kSlotNames[k]) return kFirstSlot + static_cast<int>(k);
  }
  int n = -1;
  const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), n);
  if (ec != std::errc{} || end != name.data() + name.size() || n < 0 || n > 255) return -1;
  return n;
}

// Warns about lines the window cannot show as written, measuring them the way
// the renderer does: a tab is 8 wide, an escape 0, and the byte after an
// escape is drawn whatever it is.
void check_widths(const std::string& text, const std::vector<int>& source_line,
                  const std::string& file, std::vector<std::string>& warnings) {
  int width = 0;
  std::size_t start = 0;
  auto where = [&](std::size_t at) { return file + ":" + std::to_string(source_line[at]) + ": "; };
  auto finish = [&](std::size_t at) {
    if (width > kLineColumns) {
      // Every 81st character empties the line: only what follows the last one shows.
      warnings.push_back(where(start) + "line of " + std::to_string(width) +
                         " characters restarts at " + std::to_string(kLineColumns + 1) +
                         "; only its last " + std::to_string(width % (kLineColumns + 1)) +
                         " are drawn");
    } else if (width > kWindowColumns) {
      warnings.push_back(where(start) + "line of " + std::to_string(width) +
                         " characters is wider than the window shows (" +
                         std::to_string(kWindowColumns) + ")");
    }
    width = 0;
    start = at + 1;
  };
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (is_escape(text, at)) {
      at += kEscapeBytes;
      if (at >= text.size()) {
        warnings.push_back(where(text.size() - 1) +
                           "a colour escape at the end needs a character after it");
        break;
      }
      if (text[at] == '\n') {
        warnings.push_back(where(at) +
                           "a line end right after a colour escape is drawn as a glyph and "
                           "does not end the line");
      }
      ++width;
      continue;
    }
    if (text[at] == '\n') {
      finish(at);
    } else {
      width += text[at] == '\t' ? 8 : 1;
    }
  }
  finish(text.size());
}

}  // namespace

Article article_from_markup(std::string_view utf8, const std::string& file) {
  Article out;
  std::vector<int> source_line;  // per output byte, for the width warnings
  int line = 1, column = 1;
  auto put = [&](char b) {
    out.text += b;
    source_line.push_back(line);
  };
  std::size_t at = 0;
  auto step = [&](char32_t& c) {
    if (!next_code_point(utf8, at, c)) throw TextError(file, line, column, "malformed UTF-8");
  };
  while (at < utf8.size()) {
    const int col = column;
    char32_t c = 0;
    step(c);
    ++column;
    if (c == U'\r' && at < utf8.size() && utf8[at] == '\n') {
      // A CR LF line end, as some editors write it: only the LF ends the line.
    } else if (c == U'{' && at < utf8.size() && utf8[at] == '{') {
      ++at, ++column;
      put('{');
    } else if (c == U'}' && at < utf8.size() && utf8[at] == '}') {
      ++at, ++column;
      put('}');
    } else if (c == U'}') {
      throw TextError(file, line, col, "a lone '}': write '}}' for a brace");
    } else if (c == U'{') {
      const std::size_t close = utf8.find('}', at);
      const std::size_t newline = utf8.find('\n', at);
      if (close == std::string_view::npos || close > newline) {
        throw TextError(file, line, col, "'{' without its '}': write '{{' for a brace");
      }
      const std::string_view tag = utf8.substr(at, close - at);
      constexpr std::string_view kColor = "color ";
      if (tag.substr(0, kColor.size()) != kColor) {
        throw TextError(file, line, col,
                        "unknown markup '{" + std::string(tag) + "}'; expected {color NAME}");
      }
      std::string_view name = tag.substr(kColor.size());
      while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
      while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
      const int n = colour_number(name);
      if (n < 0) {
        throw TextError(file, line, col,
                        "unknown colour '" + std::string(name) +
                            "'; use NEGROG BLANCOG ROJO VERDE AZUL AMARILLO NEGRO or 0 to 255");
      }
      const char digits[] = {kEscape, 'C', static_cast<char>('0' + n / 100),
                             static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10)};
      for (char d : digits) put(d);
      column += static_cast<int>(close + 1 - at);
      at = close + 1;
    } else if (c == 0 || c == U'○' || c == U'◙') {
      // Their codes 00h, 09h and 0Ah end the text, make a tab and end the line.
      throw TextError(file, line, col,
                      describe_code_point(c) + " cannot stand in an article: its code " +
                          (c == 0      ? "ends the text"
                           : c == U'○' ? "is a tab"
                                       : "ends the line"));
    } else {
      const auto code = cp437_from_unicode(c);
      if (!code) {
        throw TextError(file, line, col, describe_code_point(c) + " has no code page 437 form");
      }
      put(static_cast<char>(*code));
      if (c == U'\n') {
        ++line;
        column = 1;
      }
    }
  }
  check_widths(out.text, source_line, file, out.warnings);
  return out;
}

std::string markup_from_article(std::string_view t) {
  std::string out;
  for (std::size_t at = 0; at < t.size(); ++at) {
    const bool digits = at + kEscapeBytes <= t.size() && t[at + 1] == 'C' &&
                        std::isdigit(static_cast<unsigned char>(t[at + 2])) &&
                        std::isdigit(static_cast<unsigned char>(t[at + 3])) &&
                        std::isdigit(static_cast<unsigned char>(t[at + 4]));
    if (is_escape(t, at) && digits) {
      const int n = (t[at + 2] - '0') * 100 + (t[at + 3] - '0') * 10 + (t[at + 4] - '0');
      if (n <= 255) {
        out += "{color ";
        out += n >= kFirstSlot && n < kFirstSlot + static_cast<int>(kSlotNames.size())
                   ? kSlotNames[static_cast<std::size_t>(n - kFirstSlot)]
                   : std::to_string(n);
        out += '}';
        at += kEscapeBytes - 1;
        continue;
      }
    }
    // Anything else, odd escapes included, is written as its characters: they
    // give back the same bytes.
    const char b = t[at];
    if (b == '{' || b == '}') out += b;
    if (b == '\r') {
      out += "♪";  // the renderer draws a CR as its glyph; a bare one would be taken for a line end
    } else {
      append_utf8(out, unicode_from_cp437(static_cast<std::uint8_t>(b)));
    }
  }
  return out;
}

}  // namespace authoring
