#include "i18n/catalogue.h"

#if QUIRVAN_NLS
#include <langinfo.h>
#include <libintl.h>
#include <locale.h>

#include <filesystem>
#include <string>
#endif

namespace i18n {

#if QUIRVAN_NLS
namespace {

// share/locale beside the installed bin/; in the build tree, build/locale.
std::string locale_dir() {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (error) return {};
  for (const fs::path& dir : {program.parent_path() / QUIRVAN_BIN_TO_DATA / "locale",
                              program.parent_path().parent_path() / "locale"}) {
    if (fs::is_directory(dir, error)) return dir.lexically_normal().string();
  }
  return {};
}

}  // namespace
#endif

void use_catalogue([[maybe_unused]] const char* domain) {
#if QUIRVAN_NLS
  // Only the messages follow the user's locale: the character classes stay
  // "C", so that a key reads and a file converts the same in every locale, and
  // so do the numbers in traces and state dumps.
  setlocale(LC_MESSAGES, "");
  if (const std::string dir = locale_dir(); !dir.empty()) bindtextdomain(domain, dir.c_str());
  // The translations in the user's charset all the same.
  if (const locale_t user = newlocale(LC_CTYPE_MASK, "", locale_t{}); user != locale_t{}) {
    bind_textdomain_codeset(domain, nl_langinfo_l(CODESET, user));
    freelocale(user);
  }
  textdomain(domain);
#endif
}

}  // namespace i18n
