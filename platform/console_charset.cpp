#include "platform/console_charset.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/cp437.h"

namespace pc {

namespace {

// Port: the user's LC_CTYPE for this thread only, for as long as it lives;
// setlocale would change it under the sound threads too.
class UserCtype {
 public:
  UserCtype() : user_(newlocale(LC_CTYPE_MASK, "", locale_t{})) {
    if (user_ != locale_t{}) previous_ = uselocale(user_);
  }
  ~UserCtype() {
    if (user_ == locale_t{}) return;
    uselocale(previous_);
    freelocale(user_);
  }
  UserCtype(const UserCtype&) = delete;
  UserCtype& operator=(const UserCtype&) = delete;

  bool found() const { return user_ != locale_t{}; }
  locale_t get() const { return user_; }

 private:
  locale_t user_;
  locale_t previous_ = locale_t{};
};

std::string utf8_of(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  for (const char c : cp437) append_utf8(out, cp437_to_unicode(static_cast<std::uint8_t>(c)));
  return out;
}

// `utf8` in `codeset` through `cd`, or nothing when it has no form there.
std::optional<std::string> converted(iconv_t cd, const std::string& utf8) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  std::string in = utf8;
  char* in_at = in.data();
  std::size_t in_left = in.size();
  char buffer[32];
  char* out_at = buffer;
  std::size_t out_left = sizeof buffer;
  if (iconv(cd, &in_at, &in_left, &out_at, &out_left) == static_cast<std::size_t>(-1))
    return std::nullopt;
  iconv(cd, nullptr, nullptr, &out_at, &out_left);  // back to the initial shift state
  return std::string(buffer, static_cast<std::size_t>(out_at - buffer));
}

// How `codeset` writes each byte of code page 437's upper half: as it is
// when it has the character; else as the user's locale transliterates it;
// else the nearest ASCII, so that a letter never comes out as a lone '?'.
std::array<std::string, 128> upper_half_forms(const std::string& codeset) {
  std::array<std::string, 128> forms;
  // Transliteration follows LC_CTYPE: the user's, while the table is made.
  const UserCtype user;
  const iconv_t exact = iconv_open(codeset.c_str(), "UTF-8");
  const iconv_t translit = iconv_open((codeset + "//TRANSLIT").c_str(), "UTF-8");
  const iconv_t none = reinterpret_cast<iconv_t>(-1);
  for (std::size_t i = 0; i < forms.size(); ++i) {
    const auto byte = static_cast<std::uint8_t>(0x80 + i);
    std::string utf8;
    append_utf8(utf8, cp437_to_unicode(byte));
    std::optional<std::string> form;
    if (exact != none) form = converted(exact, utf8);
    if (!form && translit != none) {
      form = converted(translit, utf8);
      // A transliteration that knows no better writes '?'.
      if (form && form->find('?') != std::string::npos) form.reset();
    }
    forms[i] = form && !form->empty() ? *form : std::string(cp437_nearest_ascii(byte));
  }
  if (exact != none) iconv_close(exact);
  if (translit != none) iconv_close(translit);
  return forms;
}

}  // namespace

const std::string& locale_codeset() {
  static const std::string codeset = [] {
    const UserCtype user;
    return std::string(user.found() ? nl_langinfo_l(CODESET, user.get()) : "ANSI_X3.4-1968");
  }();
  return codeset;
}

std::optional<std::array<char32_t, 128>> single_byte_upper_half(const std::string& codeset) {
  if (codeset == "UTF-8") return std::nullopt;
  const iconv_t cd = iconv_open("UTF-32LE", codeset.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::array<char32_t, 128> upper{};
  bool single = true;
  for (std::size_t i = 0; i < upper.size() && single; ++i) {
    char in = static_cast<char>(0x80 + i);
    char* in_at = &in;
    std::size_t in_left = 1;
    unsigned char out[8];
    char* out_at = reinterpret_cast<char*>(out);
    std::size_t out_left = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &in_at, &in_left, &out_at, &out_left) == static_cast<std::size_t>(-1)) {
      // EINVAL: the byte begins a longer character; the charset is not single-byte.
      single = errno != EINVAL;
      continue;
    }
    if (sizeof out - out_left == 4)
      upper[i] = out[0] | out[1] << 8 | out[2] << 16 | static_cast<char32_t>(out[3]) << 24;
  }
  iconv_close(cd);
  // ASCII has no upper half: a terminal there most likely sends UTF-8 all the same.
  const bool any = std::any_of(upper.begin(), upper.end(), [](char32_t c) { return c != 0; });
  if (!single || !any) return std::nullopt;
  return upper;
}

std::string cp437_in_codeset(std::string_view cp437, const std::string& codeset) {
  if (codeset == "UTF-8") return utf8_of(cp437);
  // Each byte of the upper half has one form in the codeset, found once.
  static std::string forms_codeset;
  static std::array<std::string, 128> forms;
  if (forms_codeset != codeset) {
    forms = upper_half_forms(codeset);
    forms_codeset = codeset;
  }
  std::string out;
  out.reserve(cp437.size());
  for (const char c : cp437) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte < 0x80) {
      out.push_back(c);
    } else {
      out += forms[byte - 0x80u];
    }
  }
  return out;
}

std::string utf8_from_codeset(std::string_view text, const std::string& codeset) {
  if (codeset == "UTF-8") return std::string(text);
  const iconv_t cd = iconv_open("UTF-8", codeset.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    std::string ascii(text);
    for (char& c : ascii)
      if (static_cast<unsigned char>(c) >= 0x80) c = '?';
    return ascii;
  }
  std::string in(text), out;
  char* in_at = in.data();
  std::size_t in_left = in.size();
  char buffer[256];
  while (in_left > 0) {
    char* out_at = buffer;
    std::size_t out_left = sizeof buffer;
    const std::size_t done = iconv(cd, &in_at, &in_left, &out_at, &out_left);
    out.append(buffer, static_cast<std::size_t>(out_at - buffer));
    if (done == static_cast<std::size_t>(-1) && errno != E2BIG) {
      out.push_back('?');
      ++in_at;
      --in_left;
    }
  }
  iconv_close(cd);
  return out;
}

}  // namespace pc
