#include "authoring/advice.h"

#include "i18n/translate.h"

namespace authoring {

std::optional<std::string> silent_menu_warning(int music_file, int sequence,
                                               const std::string& which) {
  // The menu asks for sequence 0 of file 0 and, finding both still chosen,
  // does not start it again after the stop.
  if (music_file != 0 || sequence != 9) return std::nullopt;
  return i18n::format(
      _("%s: sequence \"none\" in music file 0 stops the menu's music, and going back to the "
        "menu does not start it again: the menu stays silent until a section with music is "
        "opened (\"none\" with another music file keeps the menu's music)"),
      which.c_str());
}

std::optional<std::string> hidden_sections_warning(std::size_t sections) {
  if (sections <= kMenuLines) return std::nullopt;
  return i18n::format(_("%zu sections; the menu shows %zu on the screen, and those after them "
                        "cannot be seen (the cursor still reaches them)"),
                      sections, static_cast<std::size_t>(kMenuLines));
}

}  // namespace authoring
