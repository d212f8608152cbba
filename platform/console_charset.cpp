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
  const std::string utf8 = utf8_of(cp437);
  if (codeset == "UTF-8") return utf8;
  // Transliteration follows LC_CTYPE: the user's, for the length of the call.
  const UserCtype user;
  std::string out;
  const iconv_t cd = iconv_open((codeset + "//TRANSLIT").c_str(), "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    // No converter: the ASCII part, '?' for the rest.
    for (const char c : cp437) out.push_back(static_cast<unsigned char>(c) < 0x80 ? c : '?');
  } else {
    std::string in = utf8;
    char* in_at = in.data();
    std::size_t in_left = in.size();
    char buffer[256];
    while (in_left > 0) {
      char* out_at = buffer;
      std::size_t out_left = sizeof buffer;
      const std::size_t done = iconv(cd, &in_at, &in_left, &out_at, &out_left);
      out.append(buffer, static_cast<std::size_t>(out_at - buffer));
      if (done == static_cast<std::size_t>(-1) && errno != E2BIG) {
        // A character with no form there, not even a transliterated one.
        std::size_t step = 0;
        char32_t skipped = 0;
        const std::string_view rest(in_at, in_left);
        if (!next_utf8(rest, step, skipped) || step == 0) step = 1;
        in_at += step;
        in_left -= step;
        out.push_back('?');
      }
    }
    iconv_close(cd);
  }
  return out;
}

}  // namespace pc
