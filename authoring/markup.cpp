#include "authoring/markup.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>

#include "authoring/palette.h"
#include "authoring/utf8.h"
#include "i18n/translate.h"

namespace authoring {
namespace {

constexpr char kEscape = '\xFE';
constexpr std::size_t kEscapeBytes = 5;  // FEh, 'C', three digits
constexpr int kDefaultColour = 193;      // NEGROG: each drawing of the window starts in it
constexpr char kStandIn = '?';           // for a character that cannot be read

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

std::string colour_name(int n) {
  if (n >= kFirstSlot && n < kFirstSlot + static_cast<int>(kSlotNames.size())) {
    return kSlotNames[static_cast<std::size_t>(n - kFirstSlot)];
  }
  return std::to_string(n);
}

// The number an escape's three bytes give, read as the renderer reads them:
// blanks skipped, a sign, then digits up to the first other byte; as an
// entry, 0 to 255.
int escape_colour(std::string_view t, std::size_t at) {
  const std::string_view digits = t.substr(at + 2, 3);
  std::size_t k = 0;
  while (k < digits.size() && (digits[k] == ' ' || (digits[k] >= '\t' && digits[k] <= '\r'))) ++k;
  bool negative = false;
  if (k < digits.size() && (digits[k] == '+' || digits[k] == '-')) negative = digits[k++] == '-';
  int n = 0;
  for (; k < digits.size() && std::isdigit(static_cast<unsigned char>(digits[k])); ++k) {
    n = n * 10 + (digits[k] - '0');
  }
  return (negative ? -n : n) & 0xFF;  // the drawing keeps the low byte
}

struct Where {
  int line = 1, column = 1;
};

// Code page 437 bytes, each with the place in the markup it came from.
struct Placed {
  std::string bytes;
  std::vector<Where> from;
  void put(char b, Where w) {
    bytes += b;
    from.push_back(w);
  }
  void put(const Placed& other, std::size_t begin, std::size_t end) {
    bytes.append(other.bytes, begin, end - begin);
    from.insert(from.end(), other.from.begin() + static_cast<std::ptrdiff_t>(begin),
                other.from.begin() + static_cast<std::ptrdiff_t>(end));
  }
};

struct Line {
  std::size_t begin, end;  // the line feed excluded
};

std::vector<Line> lines_of(const std::string& t) {
  std::vector<Line> lines;
  std::size_t begin = 0;
  for (std::size_t at = 0; at < t.size(); ++at) {
    if (is_escape(t, at)) {
      at += kEscapeBytes;  // the byte after an escape never ends a line
      continue;
    }
    if (t[at] == '\n') {
      lines.push_back({begin, at});
      begin = at + 1;
    }
  }
  lines.push_back({begin, t.size()});
  return lines;
}

bool blank(std::string_view line) {
  return line.find_first_not_of(" \t") == std::string_view::npos;
}

// Fills each paragraph to `width`. A word is what lies between spaces; an
// escape holds on to the byte it colours, so it never lands before a line end.
Placed reflow(const Placed& in, int width) {
  Placed out;
  const std::vector<Line> lines = lines_of(in.bytes);
  // A line kept as it is: blank, or its first character (after any colour
  // escapes, as in a listing in colour) a blank.
  auto kept = [&](const Line& l) {
    std::size_t first = l.begin;
    while (is_escape(in.bytes, first) && first + kEscapeBytes < l.end) first += kEscapeBytes;
    const std::string_view text(in.bytes.data() + l.begin, l.end - l.begin);
    return blank(text) || in.bytes[first] == ' ' || in.bytes[first] == '\t';
  };
  for (std::size_t k = 0; k < lines.size();) {
    if (k > 0) out.put('\n', in.from[lines[k].begin - 1]);
    if (kept(lines[k])) {
      out.put(in, lines[k].begin, lines[k].end);
      ++k;
      continue;
    }
    int used = 0;
    bool first = true;
    for (; k < lines.size() && !kept(lines[k]); ++k) {
      const Line& l = lines[k];
      for (std::size_t at = l.begin; at < l.end;) {
        if (in.bytes[at] == ' ') {
          ++at;
          continue;
        }
        const std::size_t begin = at;
        int length = 0;
        while (at < l.end && in.bytes[at] != ' ') {
          const bool after_escape = is_escape(in.bytes, at);
          if (after_escape) at = std::min(at + kEscapeBytes, l.end);
          if (at < l.end) {
            length += in.bytes[at] == '\t' && !after_escape ? 8 : 1;
            ++at;
          }
        }
        if (!first && used + 1 + length > width) {
          out.put('\n', in.from[begin]);
          used = 0;
        } else if (!first) {
          out.put(' ', in.from[begin]);
          ++used;
        }
        out.put(in, begin, at);
        used += length;
        first = false;
      }
    }
  }
  return out;
}

// Puts each carried colour's escape again at the start of every line it
// carries over to, before the first character that is not a tab (a tab right
// after an escape would be drawn as a glyph).
Placed repeat_colours(const Placed& in) {
  Placed out;
  int carried = kDefaultColour;
  const std::vector<Line> lines = lines_of(in.bytes);
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const Line& l = lines[k];
    if (k > 0) out.put('\n', in.from[l.begin - 1]);
    int last = -1;
    for (std::size_t at = l.begin; at < l.end; ++at) {
      if (is_escape(in.bytes, at) && at + kEscapeBytes <= in.bytes.size()) {
        last = escape_colour(in.bytes, at);
        at += kEscapeBytes;
      }
    }
    const std::string_view text(in.bytes.data() + l.begin, l.end - l.begin);
    const std::size_t first = text.find_first_not_of('\t');
    if (last < 0 && carried != kDefaultColour && !blank(text)) {
      out.put(in, l.begin, l.begin + first);
      const std::string digits = std::to_string(1000 + carried).substr(1);
      for (char b : {kEscape, 'C', digits[0], digits[1], digits[2]}) {
        out.put(b, in.from[l.begin + first]);
      }
      out.put(in, l.begin + first, l.end);
    } else {
      out.put(in, l.begin, l.end);
    }
    if (last >= 0) carried = last;
  }
  return out;
}

void check_widths(const Placed& in, const std::string& file, bool keep_long_lines, Article& out) {
  const std::string& text = in.bytes;
  auto where = [&](std::size_t at) {
    return file + ":" + std::to_string(in.from[std::min(at, in.from.size() - 1)].line) + ": ";
  };
  int width = 0;
  std::size_t start = 0, over = std::string::npos;
  auto finish = [&](std::size_t at) {
    if (width > kLineColumns && keep_long_lines) {
      out.warnings.push_back(
          where(start) +
          i18n::format(_("line of %d characters restarts at %d; only its last %d are drawn"), width,
                       kLineColumns + 1, width % (kLineColumns + 1)));
    } else if (width > kLineColumns) {
      // Every 81st character empties the line: only what follows the last one shows.
      const Where w = in.from[over];
      out.errors.emplace_back(
          file, w.line, w.column,
          i18n::format(_("line of %d characters restarts at %d; only its last %d are drawn (break "
                         "it, or let the manifest reflow the article)"),
                       width, kLineColumns + 1, width % (kLineColumns + 1)));
    } else if (width > kWindowColumns) {
      out.warnings.push_back(
          where(start) +
          i18n::format(_("line of %d characters is wider than the window shows (%d)"), width,
                       kWindowColumns));
    }
    width = 0;
    start = at + 1;
    over = std::string::npos;
  };
  // The byte after an escape is one glyph whatever it is, a tab included.
  auto count = [&](std::size_t at, bool after_escape = false) {
    width += text[at] == '\t' && !after_escape ? 8 : 1;
    if (width > kLineColumns && over == std::string::npos) over = at;
  };
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (is_escape(text, at)) {
      at += kEscapeBytes;
      if (at >= text.size()) {
        out.warnings.push_back(where(text.size() - 1) +
                               _("a colour escape at the end needs a character after it"));
        break;
      }
      if (text[at] == '\n') {
        out.warnings.push_back(where(at) +
                               _("a line end right after a colour escape is drawn as a glyph and "
                                 "does not end the line"));
      } else if (text[at] == '\t') {
        out.warnings.push_back(where(at) +
                               _("a tab right after a colour escape is drawn as the glyph \u25CB, "
                                 "not as 8 spaces (put the colour after the tab)"));
      }
      count(at, true);
      continue;
    }
    if (text[at] == '\n') {
      finish(at);
    } else {
      count(at);
    }
  }
  finish(text.size());
}

// Each drawing of the window starts in the default colour at its top line, so
// a colour carried over from an earlier line is lost once that line scrolls
// out of the window.
void check_colour_runs(const Placed& in, const std::string& file, Article& out) {
  const std::vector<Line> lines = lines_of(in.bytes);
  int carried = kDefaultColour;
  // Where the colour was set and the first and last byte it is lost on: a
  // reflowed line may start on one line of the file and end on another.
  std::size_t set_at = 0, first_lost = 0, last_lost = 0;
  bool lost = false;
  auto report = [&] {
    if (!lost) return;
    const int set = in.from[set_at].line;
    const int a = in.from[first_lost].line, b = in.from[last_lost].line;
    const std::string colour = colour_name(carried);
    out.warnings.push_back(
        file + ":" + std::to_string(a) + ": " +
        (a == b ? i18n::format(_("the colour %s set on line %d colours line %d only while line %d "
                                 "is in the window; scrolled past it, it is drawn in NEGROG (give "
                                 "the colour again on each line, or set repeat_color = true in "
                                 "the manifest)"),
                               colour.c_str(), set, a, set)
                : i18n::format(_("the colour %s set on line %d colours lines %d to %d only while "
                                 "line %d is in the window; scrolled past it, they are drawn in "
                                 "NEGROG (give the colour again on each line, or set repeat_color "
                                 "= true in the manifest)"),
                               colour.c_str(), set, a, b, set)));
    lost = false;
  };
  for (const Line& l : lines) {
    int last = -1;
    std::size_t last_at = 0;
    for (std::size_t at = l.begin; at < l.end; ++at) {
      if (is_escape(in.bytes, at) && at + kEscapeBytes <= in.bytes.size()) {
        last = escape_colour(in.bytes, at);
        last_at = at;
        at += kEscapeBytes;
      }
    }
    if (last >= 0) {
      report();
      carried = last;
      set_at = last_at;
      continue;
    }
    const std::string_view text(in.bytes.data() + l.begin, l.end - l.begin);
    if (carried != kDefaultColour && !blank(text)) {
      if (!lost) first_lost = l.begin;
      last_lost = l.end - 1;
      lost = true;
    }
  }
  report();
}

}  // namespace

Article read_article_markup(std::string_view utf8, const std::string& file,
                            const ArticleOptions& options) {
  Article out;
  utf8 = without_bom(utf8);
  Placed placed;
  int line = 1, column = 1;
  auto put = [&](char b, int col) { placed.put(b, Where{line, col}); };
  auto error = [&](int col, const std::string& what) {
    out.errors.emplace_back(file, line, col, what);
  };
  if (const auto fault = find_utf8_fault(utf8)) {
    out.errors.emplace_back(file, fault->line, fault->column, fault->what);
    // Every other character would be a 0: one error says it all.
    if (starts_as_utf16(utf8)) return out;
  }
  std::size_t at = 0;
  // Past the limit nothing more is wanted: the errors still to come lie further on.
  while (at < utf8.size() && out.errors.size() <= options.max_errors) {
    const int col = column;
    char32_t c = 0;
    if (!next_code_point(utf8, at, c)) {
      // Reported once above; a stand-in keeps the line's width for the
      // messages that count it, which name the file's own columns.
      put(kStandIn, col);
      ++at, ++column;
      continue;
    }
    ++column;
    if (c == U'\r' && at < utf8.size() && utf8[at] == '\n') {
      // A CR LF line end, as some editors write it: only the LF ends the line.
    } else if (c == U'{' && at < utf8.size() && utf8[at] == '{') {
      ++at, ++column;
      put('{', col);
    } else if (c == U'}' && at < utf8.size() && utf8[at] == '}') {
      ++at, ++column;
      put('}', col);
    } else if (c == U'}') {
      error(col, _("a lone '}': write '}}' for a brace"));
      put('}', col);
    } else if (c == U'{') {
      const std::size_t close = utf8.find('}', at);
      const std::size_t newline = utf8.find('\n', at);
      if (close == std::string_view::npos || close > newline) {
        error(col, _("'{' without its '}': write '{{' for a brace"));
        put('{', col);
        continue;
      }
      const std::string_view tag = utf8.substr(at, close - at);
      column += static_cast<int>(close + 1 - at);
      at = close + 1;
      constexpr std::string_view kColor = "color ";
      if (tag.substr(0, kColor.size()) != kColor) {
        error(col, i18n::format(_("unknown markup '{%s}'; expected {color NAME}"),
                                std::string(tag).c_str()));
        continue;
      }
      std::string_view name = tag.substr(kColor.size());
      while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
      while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
      const int n = colour_number(name);
      if (n < 0) {
        error(col,
              i18n::format(_("unknown colour '%s'; use NEGROG BLANCOG ROJO VERDE AZUL AMARILLO "
                             "NEGRO or 0 to 255"),
                           std::string(name).c_str()));
        continue;
      }
      const char digits[] = {kEscape, 'C', static_cast<char>('0' + n / 100),
                             static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10)};
      for (char d : digits) put(d, col);
    } else if (c == 0 || c == U'○' || c == U'◙') {
      // Their codes 00h, 09h and 0Ah end the text, make a tab and end the line.
      const std::string glyph = describe_code_point(c);
      error(col, i18n::format(c == 0 ? _("%s cannot stand in an article: its code ends the text")
                              : c == U'○' ? _("%s cannot stand in an article: its code is a tab")
                                          : _("%s cannot stand in an article: its code ends the "
                                              "line"),
                              glyph.c_str()));
      put(kStandIn, col);
    } else if (const auto code = cp437_from_unicode(c)) {
      put(static_cast<char>(*code), col);
      if (c == U'\n') {
        ++line;
        column = 1;
      }
    } else {
      error(col, i18n::format(_("%s has no code page 437 form"), describe_code_point(c).c_str()));
      put(kStandIn, col);
    }
  }
  if (options.reflow_width > 0) placed = reflow(placed, options.reflow_width);
  if (options.repeat_color) placed = repeat_colours(placed);
  if (!placed.bytes.empty()) {
    check_widths(placed, file, options.keep_long_lines, out);
    if (!options.repeat_color) check_colour_runs(placed, file, out);
  }
  std::stable_sort(out.errors.begin(), out.errors.end(),
                   [](const TextError& a, const TextError& b) {
                     return a.line() != b.line() ? a.line() < b.line() : a.column() < b.column();
                   });
  if (out.errors.size() > options.max_errors) {
    out.errors.erase(out.errors.begin() + static_cast<std::ptrdiff_t>(options.max_errors),
                     out.errors.end());
    out.more_errors = true;
  }
  out.text = std::move(placed.bytes);
  return out;
}

Article article_from_markup(std::string_view utf8, const std::string& file,
                            const ArticleOptions& options) {
  Article a = read_article_markup(utf8, file, options);
  if (!a.errors.empty()) throw a.errors.front();
  return a;
}

int widest_line(std::string_view t) {
  int widest = 0, width = 0;
  for (std::size_t at = 0; at < t.size(); ++at) {
    if (is_escape(t, at)) {
      at += kEscapeBytes;
      if (at >= t.size()) break;
      ++width;  // the byte after an escape is drawn, whatever it is
    } else if (t[at] == '\n') {
      width = 0;
    } else {
      width += t[at] == '\t' ? 8 : 1;
    }
    widest = std::max(widest, width);
  }
  return widest;
}

std::vector<std::string> lost_colour_warnings(std::string_view cp437, const std::string& name) {
  Placed placed;
  placed.bytes.assign(cp437);
  placed.from.resize(cp437.size());
  int number = 1;
  for (const Line& l : lines_of(placed.bytes)) {
    for (std::size_t at = l.begin; at <= l.end && at < cp437.size(); ++at) {
      placed.from[at] = Where{number, 1};
    }
    ++number;
  }
  Article out;
  if (!cp437.empty()) check_colour_runs(placed, name, out);
  return out.warnings;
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
        out += "{color " + colour_name(n) + '}';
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
