/*
 * Checks that text is UTF-8 before it is converted, and words the complaint for whoever saved the
 * file. The UTF-16 mark is tested first, because such a file would otherwise be reported as a long
 * run of malformed bytes.
 */
#include "authoring/utf8.h"

#include "authoring/cp437.h"
#include "i18n/translate.h"

namespace authoring {

std::string_view without_bom(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  return text;
}

bool starts_as_utf16(std::string_view text) {
  return text.substr(0, 2) == "\xFF\xFE" || text.substr(0, 2) == "\xFE\xFF";
}

std::optional<Utf8Fault> find_utf8_fault(std::string_view text, int first_line) {
  if (starts_as_utf16(text)) {
    return Utf8Fault{0, first_line, 1, _("the file is UTF-16, not UTF-8: save it as UTF-8")};
  }
  std::optional<Utf8Fault> fault;
  std::size_t bad = 0;
  bool lone_high_bytes = true;  // what Latin-1 and Windows-1252 texts show
  int line = first_line, column = 1;
  for (std::size_t at = 0; at < text.size();) {
    char32_t c = 0;
    const std::size_t start = at;
    if (next_code_point(text, at, c)) {
      if (c == U'\n') {
        ++line;
        column = 1;
      } else {
        // Columns count code points, not bytes, so a two-byte letter moves on by one.
        ++column;
      }
      continue;
    }
    // Only the first fault keeps its place; the scan goes on to count the rest for the message.
    if (!fault) fault = Utf8Fault{start, line, column, {}};
    ++bad;
    lone_high_bytes &= static_cast<unsigned char>(text[start]) >= 0x80;
    // Trying again one byte later finds the next good character, wherever the failed read stopped.
    at = start + 1;
    ++column;
  }
  if (!fault) return fault;
  fault->what = bad > 1 ? i18n::format(P_("malformed UTF-8 (%zu byte in the file)",
                                          "malformed UTF-8 (%zu bytes in the file)", bad),
                                       bad)
                        : std::string(_("malformed UTF-8"));
  if (lone_high_bytes) {
    fault->what +=
        _("; the file looks like Latin-1 (ISO 8859-1 or Windows-1252): save it as UTF-8");
  }
  return fault;
}

}  // namespace authoring
