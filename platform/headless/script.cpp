/*
 * Turns script text into a list of commands, or into one message naming the file and line at
 * fault. load_script() reads the whole file and passes it to parse_script(), which splits each
 * line into words, chooses the command by the first and checks the rest, with key_bytes()
 * translating key names. The first fault ends parsing and drops the commands gathered so far, so
 * callers must look at the error: a failed script otherwise resembles an empty one.
 */
#include "platform/headless/script.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string_view>
#include <utility>

#include "i18n/translate.h"
#include "platform/cp437.h"
#include "platform/keyboard.h"

namespace pc::headless {

namespace {

struct NamedKey {
  std::string_view name;
  bool extended;
  std::uint8_t code;
};

// Names here must be lower case, since key_bytes() lowers its input before comparing.
constexpr NamedKey kNamedKeys[] = {
    {"enter", false, 13},        {"esc", false, 27},          {"space", false, 32},
    {"tab", false, 9},           {"backspace", false, 8},     {"up", true, scan::kUp},
    {"down", true, scan::kDown}, {"left", true, scan::kLeft}, {"right", true, scan::kRight},
    {"pgup", true, scan::kPgUp}, {"pgdn", true, scan::kPgDn}, {"home", true, scan::kHome},
    {"end", true, scan::kEnd},   {"ins", true, scan::kIns},   {"del", true, scan::kDel},
    {"f11", true, scan::kF11},   {"f12", true, scan::kF12},
};

// Changes ASCII letters only, leaving the bytes of UTF-8 characters intact whatever the locale.
std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// One character of UTF-8 text, or -1 when `text` is not exactly one.
long single_code_point(std::string_view text) {
  std::size_t at = 0;
  char32_t c = 0;
  if (text.empty() || !next_utf8(text, at, c) || at != text.size()) return -1;
  return static_cast<long>(c);
}

// The words are views into the caller's text and last only as long as it does.
std::vector<std::string_view> split_words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

// The line without its comment: '#' at the start of a word begins one.
std::string_view strip_comment(std::string_view line) {
  // "key #" therefore loses its argument and fails; 0x23 names that character instead.
  for (std::size_t i = 0; i < line.size(); ++i)
    if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t'))
      return line.substr(0, i);
  return line;
}

}  // namespace

// Tries table names, function keys, hex bytes and single characters, in that order. The last uses
// the name as written, so "A" gives 65 and "a" 97.
std::vector<std::uint8_t> key_bytes(const std::string& name) {
  const std::string key = lower(name);
  for (const NamedKey& k : kNamedKeys) {
    if (key != k.name) continue;
    if (k.extended) return {0, k.code};
    return {k.code};
  }
  if (key.size() >= 2 && key[0] == 'f') {
    int n = 0;
    const auto [end, error] = std::from_chars(key.data() + 1, key.data() + key.size(), n);
    // Codes run on from F1, so f10 is kF1 + 9; f11 and f12 have already matched in the table.
    if (error == std::errc{} && end == key.data() + key.size() && n >= 1 && n <= 10)
      return {0, static_cast<std::uint8_t>(scan::kF1 + n - 1)};
  }
  // At most two hex digits are let in, so the value fits a byte: 0x1b gives 27, the same as esc.
  if (key.size() >= 3 && key.size() <= 4 && key.starts_with("0x")) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(key.data() + 2, key.data() + key.size(), value, 16);
    if (error == std::errc{} && end == key.data() + key.size())
      return {static_cast<std::uint8_t>(value)};
  }
  // One printable character as typed; beyond ASCII, its code page 437 byte.
  const long c = single_code_point(name);
  if (c > 0x20 && c < 0x7F) return {static_cast<std::uint8_t>(c)};
  if (c >= 0x80) {
    // For example, é (U+00E9) becomes 0x82.
    const int byte = unicode_to_cp437(static_cast<char32_t>(c));
    if (byte >= 0x80) return {static_cast<std::uint8_t>(byte)};
  }
  return {};
}

ParsedScript parse_script(const std::string& text, const std::string& name) {
  ParsedScript parsed;
  parsed.script.name = name;
  std::istringstream lines(text);
  std::string raw;
  int number = 0;
  auto fail = [&](const std::string& message) {
    parsed.error = name + ":" + std::to_string(number) + ": " + message;
    parsed.script.commands.clear();
    return parsed;
  };
  while (std::getline(lines, raw)) {
    ++number;
    // The file is read in binary, so a CRLF ending would otherwise leave its CR on the last word.
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    // These views point into `raw`, which the next getline overwrites; whatever a command keeps is
    // copied.
    const auto words = split_words(strip_comment(raw));
    if (words.empty()) continue;
    Command command;
    command.line = number;
    const std::string verb(words[0]);
    if (verb == "key") {
      command.kind = Command::Kind::key;
      if (words.size() < 2) return fail(_("key needs at least one key"));
      for (std::size_t i = 1; i < words.size(); ++i) {
        const auto bytes = key_bytes(std::string(words[i]));
        if (bytes.empty())
          return fail(i18n::format(_("unknown key '%s'"), std::string(words[i]).c_str()));
        command.bytes.insert(command.bytes.end(), bytes.begin(), bytes.end());
      }
    } else if (verb == "ticks") {
      command.kind = Command::Kind::ticks;
      if (words.size() != 2) return fail(_("ticks needs one count"));
      const std::string_view n = words[1];
      const auto [end, error] = std::from_chars(n.data(), n.data() + n.size(), command.count);
      // Signs and overflow set the error, while "10x" stops short of the end; 0 is accepted.
      if (error != std::errc{} || end != n.data() + n.size())
        return fail(i18n::format(_("bad tick count '%s'"), std::string(n).c_str()));
    } else if (verb == "shot" || verb == "state") {
      command.kind = verb == "shot" ? Command::Kind::shot : Command::Kind::state;
      if (words.size() != 2) return fail(i18n::format(_("%s needs one file name"), verb.c_str()));
      // Words end at blanks, so a file name cannot contain one.
      command.path = std::string(words[1]);
    } else {
      return fail(i18n::format(_("unknown command '%s'"), verb.c_str()));
    }
    parsed.script.commands.push_back(std::move(command));
  }
  return parsed;
}

ParsedScript load_script(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    ParsedScript parsed;
    parsed.error =
        i18n::format(_("%s: cannot read the script: %s"), path.c_str(), std::strerror(errno));
    return parsed;
  }
  std::ostringstream text;
  // An empty file is no error: it gives a script without commands.
  text << in.rdbuf();
  return parse_script(text.str(), path);
}

}  // namespace pc::headless
