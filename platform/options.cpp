// Parsing of the platform options. Anything that begins with "--" is ours; the
// viewer's switches are single letters and never do.
#include "platform/options.h"

#include <toml++/toml.h>

#include <array>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <vector>

#include "i18n/translate.h"
#include "platform/heap.h"

namespace pc {

namespace {

// The whole text must be the number: from_chars skips no leading space, takes no plus sign, and
// takes a minus only when T is signed. "12x" is refused because the parse stops before the end,
// yet `out` already holds 12 by then, so callers must not use `out` after a false. A number too
// large for T is refused too and leaves `out` as it was.
template <typename T>
bool parse_number(std::string_view text, T& out) {
  if (text.empty()) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  return error == std::errc{} && end == text.data() + text.size();
}

// A value as it came: from the command line, or the config file turned into text.
struct Value {
  // False for a bare "--name"; "--name=" gives true with an empty text, so the setters can tell
  // the two apart.
  bool given = false;
  std::string text;
};

using Setter = bool (*)(Options&, const Value&);

// A bare flag means true. The words true and false come from the config file, since parse_options
// refuses a flag with a value before it gets here.
bool set_flag(bool& target, const Value& v) {
  if (v.given && v.text != "true" && v.text != "false") return false;
  target = !v.given || v.text == "true";
  return true;
}

// An empty value is refused, so "--trace=" is an error and does not quietly leave the option
// unset.
bool set_text(std::string& target, const Value& v) {
  if (!v.given || v.text.empty()) return false;
  target = v.text;
  return true;
}

// One row of the table, filled by position, so the order of the members matters. `set` returns
// false for a value it refuses, but may have stored it by then; both callers stop at the first
// false and report it. The setters capture nothing, which is what lets a lambda stand as a plain
// function pointer.
struct Option {
  OptionInfo info;
  Setter set;
  // "1..16": the range of a whole number, where the value's name does not give it.
  std::string_view range = {};
};

// The order here is the order of --help, and it settles ties in nearest(). The size must follow
// the number of rows: with too large a size the array would end in rows with an empty name and a
// null setter. N_ only marks the help texts; usage_text() translates them when it prints.
const std::array<Option, 21> kOptions = {{
    {{"--file", "PATH", N_("read this issue file instead of QUIRVAN1.DAT"), false},
     [](Options& o, const Value& v) { return set_text(o.file, v); }},
    {{"--console", "window|terminal",
      N_("where the disclaimer and the farewell show (default: the terminal when started from "
         "one)"),
      true},
     [](Options& o, const Value& v) {
       // A missing value needs no check of its own: its text is empty, matches neither word and is
       // refused.
       if (v.text == "window") {
         o.console = ConsoleChoice::window;
       } else if (v.text == "terminal") {
         o.console = ConsoleChoice::terminal;
       } else {
         return false;
       }
       return true;
     }},
    {{"--scale", "N", N_("window: N times 640 x 480"), true},
     [](Options& o, const Value& v) {
       // 0, the default that leaves the choice to the window, cannot be asked for by number. The
       // bounds are written again as "1..16" below, which is what the error message quotes, so the
       // two must change together.
       return v.given && parse_number(v.text, o.scale) && o.scale >= 1 && o.scale <= 16;
     },
     "1..16"},
    {{"--scaling", "integer|fit",
      N_("whole multiples only, sharp; or fill the window keeping 4:3 (key: Ctrl+F11)"), true},
     [](Options& o, const Value& v) {
       if (v.text == "integer") {
         o.scaling = Scaling::integer;
       } else if (v.text == "fit") {
         o.scaling = Scaling::fit;
       } else {
         return false;
       }
       return true;
     }},
    {{"--fullscreen", "", N_("window: start in full screen"), true},
     [](Options& o, const Value& v) { return set_flag(o.fullscreen, v); }},
    {{"--reduced-flashing", "",
      N_("show the flash's black and white strobe as a gentle change (same steps, same timing)"),
      true},
     [](Options& o, const Value& v) { return set_flag(o.reduced_flashing, v); }},
    {{"--volume", "0..100", N_("loudness of the sound and the music, in percent (default 100)"),
      true},
     [](Options& o, const Value& v) {
       // The bounds repeat the value's name "0..100", from which takes() builds its message;
       // change both together.
       return v.given && parse_number(v.text, o.volume) && o.volume >= 0 && o.volume <= 100;
     }},
    {{"--soundfont", "FILE", N_("the General MIDI SoundFont for the music"), true},
     [](Options& o, const Value& v) { return set_text(o.soundfont, v); }},
    {{"--trace", "FILE", N_("write every key read and driver call to FILE"), false},
     [](Options& o, const Value& v) { return set_text(o.trace, v); }},
    {{"--bios-ticks", "N", N_("the BIOS tick count at start (headless default 0)"), false},
     [](Options& o, const Value& v) {
       // Parsed into a local because the option is an optional: left unset, it stays distinct from
       // a given 0. Being unsigned and 32 bits wide, it refuses -1 and 4294967296.
       std::uint32_t ticks = 0;
       if (!v.given || !parse_number(v.text, ticks)) return false;
       o.bios_ticks = ticks;
       return true;
     }},
    {{"--heap", "BYTES", N_("limit of the viewer's own memory (default 16777216)"), true},
     [](Options& o, const Value& v) { return v.given && parse_number(v.text, o.heap); }},
    {{"--headless", "", N_("no window, no audio device; time moves as the script says"), false},
     [](Options& o, const Value& v) { return set_flag(o.headless, v); }},
    {{"--script", "FILE", N_("headless: the keys, ticks, shots and states to run"), false},
     [](Options& o, const Value& v) { return set_text(o.script, v); }},
    {{"--audio-out", "FILE.wav", N_("headless: write the sound to a WAV file"), false},
     [](Options& o, const Value& v) { return set_text(o.audio_out, v); }},
    {{"--video", "FILE",
      N_("headless: write the run as a video with its sound (.mkv lossless, .mp4, .webm)"), false},
     [](Options& o, const Value& v) { return set_text(o.video, v); }},
    {{"--recording", "mp4|mkv|webm",
      N_("window: the kind of video Shift+F12 records (default mp4)"), true},
     [](Options& o, const Value& v) {
       // Stored as the word itself, so a new kind has to be added here and in the value's name
       // above, which feeds --help and the error messages.
       if (v.text != "mp4" && v.text != "mkv" && v.text != "webm") return false;
       o.recording = v.text;
       return true;
     }},
    {{"--video-scale", "N", N_("videos: N times 640 x 480, sharp (1 to 4, default 1)"), true},
     [](Options& o, const Value& v) {
       // The upper bound comes from kMaxVideoScale, but the "1..4" below and the help text are
       // written by hand and must follow it.
       return v.given && parse_number(v.text, o.video_scale) && o.video_scale >= 1 &&
              o.video_scale <= kMaxVideoScale;
     },
     "1..4"},
    {{"--fail-graphics", "256|all", N_("headless: the 256-colour mode, or every mode, fails"),
      false},
     [](Options& o, const Value& v) {
       if (v.text == "256") {
         o.fail_graphics = FailGraphics::vga256;
       } else if (v.text == "all") {
         o.fail_graphics = FailGraphics::all;
       } else {
         return false;
       }
       return true;
     }},
    {{"--verbose", "", N_("also show what the sound and video libraries say"), true},
     [](Options& o, const Value& v) { return set_flag(o.verbose, v); }},
    {{"--help", "", N_("show this text (also -h)"), false},
     [](Options& o, const Value& v) { return set_flag(o.help, v); }},
    {{"--version", "", N_("show the version"), false},
     [](Options& o, const Value& v) { return set_flag(o.version, v); }},
}};

// The name must match exactly and carry its leading "--"; read_config_file adds the dashes before
// it asks. The pointer leads into the constant table, so it stays good for the whole run.
const Option* find(std::string_view name) {
  for (const Option& o : kOptions)
    if (o.info.name == name) return &o;
  return nullptr;
}

// What a value must be, from the name the table gives it ("0..100", "integer|fit").
enum class Kind { flag, choice, number, text };

// Works from the spelling alone, so a new row must use a known form: empty for a flag, words
// joined by '|' for a choice, "N", "BYTES" or a range for a number. Anything else, such as "COUNT"
// without a range, counts as text, and the config file would then refuse an integer for it.
Kind kind_of(const Option& o) {
  const std::string_view value = o.info.value;
  if (value.empty()) return Kind::flag;
  if (value.find('|') != std::string_view::npos) return Kind::choice;
  if (!o.range.empty() || value.find("..") != std::string_view::npos || value == "N" ||
      value == "BYTES")
    return Kind::number;
  return Kind::text;
}

// What an option takes, in words; `quoted` for the config file, where words are strings.
std::string takes(const Option& o, bool quoted) {
  // Builds the words from the same table row that parses the value, for the messages of both the
  // command line and the config file.
  const std::string_view value = o.info.value;
  switch (kind_of(o)) {
    case Kind::flag:
      return quoted ? _("true or false") : _("no value");
    case Kind::choice: {
      std::vector<std::string> words;
      // With "integer|fit" the first pass cuts 0 to 7, the second 8 to 11, and `at` becomes 12,
      // past the size, which ends the loop. The min turns "no more bars" into the end of the text,
      // so the last word is taken too.
      for (std::size_t at = 0; at <= value.size();) {
        const std::size_t bar = std::min(value.find('|', at), value.size());
        const std::string word(value.substr(at, bar - at));
        words.push_back(quoted ? "\"" + word + "\"" : word);
        at = bar + 1;
      }
      std::string out = words.front();
      // Joins only the middle words, as the first is already in `out` and the last goes after the
      // "or": "mp4|mkv|webm" becomes "mp4, mkv or webm".
      for (std::size_t i = 1; i + 1 < words.size(); ++i) out += ", " + words[i];
      return words.size() < 2 ? out
                              : i18n::format(_("%s or %s"), out.c_str(), words.back().c_str());
    }
    case Kind::number: {
      // The explicit range wins over the value's name: "--scale" is named "N" but has "1..16", so
      // the message says from 1 to 16. "--volume" has its range in the name itself.
      const std::string_view range = o.range.empty() ? value : o.range;
      if (const std::size_t dots = range.find(".."); dots != std::string_view::npos) {
        return i18n::format(_("a whole number from %s to %s"),
                            std::string(range.substr(0, dots)).c_str(),
                            std::string(range.substr(dots + 2)).c_str());
      }
      return value == "BYTES" ? _("a whole number of bytes") : _("a whole number");
    }
    case Kind::text:
      break;
  }
  return quoted ? _("a file name in quotes") : _("a file name");
}

// Edits between two names, a swap of neighbours counting as one.
std::size_t edits_between(std::string_view a, std::string_view b) {
  // d[i][j] is the fewest edits that turn the first i characters of `a` into the first j of `b`.
  // Row 0 and column 0 are pure insertions and deletions, and each other cell builds on its
  // neighbours above and to the left, so the answer ends up in the last cell.
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
      // Without this step "--flie" would be two changes away from "--file"; the swap makes it one.
      // The test on i and j keeps the indexes two back inside both names.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[a.size()][b.size()];
}

// The option a name is one or two slips from (among those the config file
// takes, when `config_only`), or null.
const Option* nearest(std::string_view name, bool config_only) {
  const Option* best = nullptr;
  // Starts one above the number of slips allowed, because the test below is a strict less-than.
  // The length counts the dashes: "--fil" has 5 characters, 5 / 3 gives 1, so one slip is allowed;
  // from 6 characters on it is two.
  std::size_t fewest = std::max<std::size_t>(1, std::min<std::size_t>(2, name.size() / 3)) + 1;
  for (const Option& o : kOptions) {
    // Keeps the config file's message from suggesting an option that the file would then refuse.
    if (config_only && !o.info.in_config) continue;
    const std::size_t edits = edits_between(name, o.info.name);
    // Strictly fewer, so of two equally near names the one earlier in the table is kept.
    if (edits < fewest) {
      fewest = edits;
      best = &o;
    }
  }
  return best;
}

// The keys, as --help lists them.
constexpr const char* kKeys =
    N_("Keys:\n"
       "  S, N                    at the disclaimer: accept, refuse\n"
       "  Up, Down                menu: move; article: one line back or on\n"
       "  PgUp, PgDn              article: one window back or on\n"
       "  Enter, Esc              open the section; back to the menu\n"
       "  F                       menu: flash the screen\n"
       "  P                       flip the displayed page\n"
       "  F10                     quit\n"
       "  Alt+Enter               window: toggle full screen\n"
       "  Ctrl+F11                window: switch between integer and fit scaling\n"
       "  F12                     window: screenshot\n"
       "  Shift+F12               window: start or stop recording a video\n"
       "  Ctrl+0                  window: mute or unmute\n"
       "  Ctrl+Minus, Ctrl+Plus   window: volume down, up\n");

}  // namespace

std::span<const OptionInfo> option_table() {
  // Built once, at the first call, and static so that the returned span stays valid after the
  // return. It copies only the descriptions; the setters stay private to this unit.
  static const auto infos = [] {
    std::array<OptionInfo, kOptions.size()> out{};
    for (std::size_t i = 0; i < kOptions.size(); ++i) out[i] = kOptions[i].info;
    return out;
  }();
  return infos;
}

Options default_options() {
  Options o;
  // A plain Options{} has a heap of 0, so a caller that wants the defaults must start from here.
  o.heap = kDefaultHeapLimit;
  return o;
}

std::string usage_text() {
  std::string out = i18n::format(
      _("usage: quirvan [options] [D] [M] [B]\n"
        "Shows the issue QUIRVAN1.DAT of the current directory, else the installed sample.\n"
        "Switches: D no digital sound, M no music, B 16-colour mode.\n"
        "Options (the config file %s takes the same names, without the dashes):\n"),
      config_file_path().c_str());
  for (const Option& o : kOptions) {
    // The left column is 26 wide: "  --scale=N" takes 11 and is padded. "
    // --console=window|terminal" takes 27, so it gets a single space and its help starts further
    // right without running into it.
    std::string left = "  " + std::string(o.info.name);
    if (!o.info.value.empty()) left += "=" + std::string(o.info.value);
    if (left.size() < 26)
      left.resize(26, ' ');
    else
      left += ' ';
    // The copy into a string is there because a string_view does not promise the terminating zero
    // that the translation call needs.
    out += left + _(std::string(o.info.help).c_str()) + "\n";
  }
  out += _(kKeys);
  return out;
}

ParsedOptions parse_options(int argc, char* argv[]) {
  return parse_options(argc, argv, default_options());
}

ParsedOptions parse_options(int argc, char* argv[], const Options& base) {
  ParsedOptions parsed;
  // Options given here are set over `base`, so the command line wins over whatever the config file
  // put there. A repeated option is simply set again, and the last one holds.
  parsed.options = base;
  Options& o = parsed.options;
  // `rest` belongs to this command line alone; arguments carried in by `base` would otherwise be
  // handed on as well.
  o.rest.clear();
  // Ends the parse at the first error. The result still carries the options set up to then, so a
  // caller has to look at `error` before using them.
  auto fail = [&parsed](std::string message) {
    parsed.error = i18n::format(_("quirvan: %s (see --help)"), message.c_str());
    return parsed;
  };
  if (argc > 0) o.rest.push_back(argv[0]);
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    // Renamed before the test for "--", so that it takes the same way through the table as --help.
    if (arg == "-h") arg = "--help";
    if (!arg.starts_with("--")) {
      o.rest.push_back(argv[i]);
      continue;
    }
    const auto equals = arg.find('=');
    // Without an equals sign `equals` is npos and the whole word is the name. Only the first one
    // splits: "--file=a=b" gives the value "a=b".
    const std::string_view name = arg.substr(0, equals);
    Value value;
    value.given = equals != std::string_view::npos;
    if (value.given) value.text = std::string(arg.substr(equals + 1));
    const Option* option = find(name);
    if (option == nullptr) {
      const std::string unknown(name);
      if (const Option* meant = nearest(name, false)) {
        return fail(i18n::format(_("unknown option %s; did you mean %s?"), unknown.c_str(),
                                 std::string(meant->info.name).c_str()));
      }
      return fail(i18n::format(_("unknown option %s"), unknown.c_str()));
    }
    // "--file PATH" as well as "--file=PATH": a desktop's %f is a word of its own.
    if (!value.given && !option->info.value.empty() && i + 1 < argc &&
        !std::string_view(argv[i + 1]).starts_with("--")) {
      // The next word is consumed, and the ++i keeps it out of `rest`. A flag never gets here, so
      // in "--fullscreen D" the D remains a switch. A word with a single dash is taken, so
      // "--volume -5" is refused for its range; a value that itself begins with "--" has to be
      // written with the equals sign.
      value.given = true;
      value.text = argv[++i];
    }
    // A desktop that opens no file leaves "--file" alone: the usual issue, then.
    if (!value.given && name == "--file") continue;
    // A flag given on the command line takes no value there.
    if ((option->info.value.empty() && value.given) || !option->set(o, value)) {
      // Shown in the form with an equals sign however it was typed: "--scale 99" is reported as
      // "--scale=99". An option that came without a value is shown bare.
      const std::string given = std::string(name) + (value.given ? "=" + value.text : "");
      return fail(i18n::format(_("bad value in %s: it takes %s"), given.c_str(),
                               takes(*option, false).c_str()));
    }
  }
  return parsed;
}

std::string config_file_path() {
  namespace fs = std::filesystem;
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  fs::path base;
  // Only an absolute path counts; an empty or relative one falls through to HOME. With HOME at
  // /home/me the result is /home/me/.config/quirvan/quirvan.toml.
  if (xdg != nullptr && *xdg == '/') {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    base = fs::path(home) / ".config";
  } else {
    // With neither variable usable there is no path, and read_config_file takes the empty string
    // as a missing file, which is no error.
    return {};
  }
  return (base / "quirvan" / "quirvan.toml").string();
}

std::string read_config_file(const std::string& path, Options& options) {
  // Passing an error code makes the filesystem calls report a failure through it, where the plain
  // forms would throw.
  std::error_code error;
  if (path.empty() || !std::filesystem::exists(path, error)) return {};
  // The parser reads a folder as an empty file: its settings would vanish unsaid.
  if (std::filesystem::is_directory(path, error))
    return i18n::format(_("quirvan: %s: is a folder, not a file"), path.c_str());
  toml::table table;
  try {
    // The whole file is parsed before the first setting is stored, so a syntax error leaves
    // `options` untouched. An error found in the loop below does not: the settings handled before
    // it stay stored.
    table = toml::parse_file(path);
  } catch (const toml::parse_error& e) {
    return "quirvan: " + path + ":" + std::to_string(e.source().begin.line) + ": " +
           std::string(e.description());
  }
  for (const auto& [key, node] : table) {
    const std::string setting(key.str());  // clang 14 lambdas cannot capture a binding
    // The table's names carry the dashes and the file's do not; they are added for the lookup and
    // cut off again with substr(2) when a name is suggested.
    const std::string name = "--" + setting;
    const Option* option = find(name);
    const unsigned line = key.source().begin.line;
    if (option == nullptr) {
      if (const Option* meant = nearest(name, true)) {
        return i18n::format(_("quirvan: %s:%u: %s: not a setting; did you mean %s?"), path.c_str(),
                            line, setting.c_str(), std::string(meant->info.name.substr(2)).c_str());
      }
      return i18n::format(_("quirvan: %s:%u: %s: not a setting"), path.c_str(), line,
                          setting.c_str());
    }
    // Told apart from an unknown name, so that somebody who writes "trace" in the file learns that
    // the option exists but belongs on the command line.
    if (!option->info.in_config) {
      return i18n::format(_("quirvan: %s:%u: %s: not a setting of the file, only of the command "
                            "line"),
                          path.c_str(), line, setting.c_str());
    }
    Value value;
    // The file has no bare settings, so a flag needs its true or false written out and set_flag
    // goes by the text.
    value.given = true;
    std::string given;  // the value as the file wrote it
    // Stays false for a TOML type that no option takes, such as a float, a date or an array.
    bool right_kind = false;
    const Kind kind = kind_of(*option);
    // The TOML type has to fit the kind of option before the text reaches the setter. So volume =
    // "50" is refused as a string, although its text would parse as a number.
    if (const auto* b = node.as_boolean()) {
      value.text = given = b->get() ? "true" : "false";
      right_kind = kind == Kind::flag;
    } else if (const auto* n = node.as_integer()) {
      // Turned back into text so that the setter checks the range just as for the command line:
      // volume = 200 is the right kind and is refused further down.
      value.text = given = std::to_string(n->get());
      right_kind = kind == Kind::number;
    } else if (const auto* s = node.as_string()) {
      value.text = s->get();
      given = "\"" + value.text + "\"";
      right_kind = kind == Kind::choice || kind == Kind::text;
    } else {
      std::ostringstream shown;
      // These values are never stored; they are written out only so that the message can show
      // them.
      node.visit([&shown](const auto& other) { shown << other; });
      given = shown.str();
    }
    if (!right_kind) {
      return i18n::format(_("quirvan: %s:%u: %s: needs %s, not %s"), path.c_str(), line,
                          setting.c_str(), takes(*option, true).c_str(), given.c_str());
    }
    // Reached with the right type, so a refusal here is about the value itself: a number out of
    // range or a word that is not among the choices.
    if (!option->set(options, value)) {
      return i18n::format(_("quirvan: %s:%u: %s: bad value %s: it takes %s"), path.c_str(), line,
                          setting.c_str(), given.c_str(), takes(*option, true).c_str());
    }
  }
  return {};
}

}  // namespace pc
