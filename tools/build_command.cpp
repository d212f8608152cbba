// build: an issue file from the folder a manifest describes.
#include <toml++/toml.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <optional>

#include "authoring/advice.h"
#include "authoring/cp437.h"
#include "authoring/issue_file.h"
#include "authoring/markup.h"
#include "authoring/midi.h"
#include "authoring/printable.h"
#include "authoring/sound.h"
#include "authoring/title.h"
#include "authoring/utf8.h"
#include "authoring/xmi.h"
#include "i18n/translate.h"
#include "tools/command.h"

namespace tool {
namespace {

namespace fs = std::filesystem;

// N_ only marks the text for translation. The lookup is done by _(kHelp) in build_command, when
// the help is printed.
constexpr const char* kHelp =
    N_("usage: quirvan-issue build MANIFEST -o FILE\n"
       "\n"
       "Makes an issue file from the folder that MANIFEST (issue.toml) describes: the\n"
       "title picture (PNG or BMP, 640 x 480), the phrases, the five sounds (WAV or any\n"
       "format libsndfile reads), up to ten music files (.xmi as it is, or Standard MIDI\n"
       "files, one sequence each) and the sections in menu order. Paths are relative to\n"
       "the manifest's folder. Each music sequence is played through the viewer's\n"
       "sequencer: one that never waits is refused, more than 32 notes at once warned\n"
       "about. Warnings and progress go to standard error; every mistake found is\n"
       "listed (up to 50) before the build stops.\n"
       "Settings: [issue] dither, reflow, repeat_color; [[section]] reflow,\n"
       "repeat_color, keep_long_lines, caption_rest, article_rest.\n"
       "See docs/issue-format.md for the manifest and the article markup.\n");

constexpr std::size_t kMaxPhraseCharacters = authoring::kMaxPhraseBytes - 2;
// With its closing 0 a caption of this length fills the 70-byte field exactly.
constexpr std::size_t kMaxCaptionCharacters = 69;
// An article or the phrases as text: sixteen times what the viewer can hold of
// either, which no text that fits comes near.
constexpr std::size_t kMaxTextFileBytes = std::size_t{1} << 20;

// Letters to change, add or drop to turn one word into the other.
std::size_t edit_distance(std::string_view a, std::string_view b) {
  // One row of the usual distance table is enough. After pass i, row[j] is the distance between
  // the first i letters of a and the first j of b, so before the first pass it is simply j letters
  // to add.
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      // Saved before it is overwritten: the next column needs the previous pass's value as its
      // diagonal.
      const std::size_t above = row[j];
      // The three choices are to drop a letter of a, to add one of b, or to go diagonally, which
      // costs nothing when the letters match. "captoin" against "caption" comes to 2, since a swap
      // counts as two changes.
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// The parsed manifest together with the mistakes found so far. Readers report through note when
// the build can go on, or through fail when it cannot; both end in a thrown Failures that carries
// the collected list. The methods are const because the build holds the manifest as const, so the
// list itself is mutable.
class Manifest {
 public:
  static constexpr std::size_t kMaxErrors = 50;

  explicit Manifest(const fs::path& path) : path_(path), base_(path.parent_path()) {
    try {
      table_ = toml::parse_file(path.string());
    } catch (const toml::parse_error& e) {
      // A syntax error leaves no table to read, so it is thrown at once instead of joining the
      // list.
      throw Failure(path.string() + ":" + std::to_string(e.source().begin.line) + ":" +
                    std::to_string(e.source().begin.column) + ": " + std::string(e.description()));
    }
  }

  const toml::table& table() const { return table_; }

  std::string where(const toml::node* node) const {
    std::string at = path_.string();
    if (node != nullptr && node->source().begin.line != 0) {
      at += ":" + std::to_string(node->source().begin.line);
    }
    return at;
  }

  // A mistake the build goes on past, so that one run shows them all, up to
  // the limit: past it nothing more would be shown, so the build stops there.
  void note(const std::string& error) const {
    // Tested before adding: the 50th mistake is kept and the 51st stops the build. The list
    // therefore never grows past the limit, and room() cannot go below zero.
    if (errors_.size() >= kMaxErrors) more_errors();
    errors_.push_back(error);
  }
  [[noreturn]] void more_errors() const {
    // Set before the throw, so that whoever shows the list can tell it was cut short.
    more_ = true;
    stop();
  }
  // How many more mistakes can still be shown.
  std::size_t room() const { return kMaxErrors - errors_.size(); }
  void note(const toml::node* node, const std::string& what) const {
    note(where(node) + ": " + what);
  }

  // A mistake the build cannot go on past: it stops with every one so far.
  [[noreturn]] void fail(const toml::node* node, const std::string& what) const {
    // With the list already full, note throws first and this mistake is not listed, only marked as
    // one of more.
    note(node, what);
    stop();
  }
  [[noreturn]] void stop() const { throw Failures(errors_, more_); }
  void stop_if_any() const {
    if (!errors_.empty()) stop();
  }

  const toml::table& section(const char* name) const {
    // as_table gives null for a missing name and for a value of another type, so both end here.
    const toml::table* t = table_[name].as_table();
    if (t == nullptr) fail(nullptr, i18n::format(_("the table [%s] is missing"), name));
    return *t;
  }

  // Refuses keys nobody reads: a misspelt key would otherwise be lost quietly.
  void only(const toml::table& t, std::initializer_list<std::string_view> keys,
            const std::string& where) const {
    for (const auto& [key, node] : t) {
      bool known = false;
      std::string_view nearest;
      // The test below is d < best, so only distances of 1 and 2 yield a suggestion, and the first
      // key wins a tie. "phrase" is 1 away from "phrases" and is suggested; "picture" for "title"
      // is not.
      std::size_t best = 3;  // more letters apart than this is no misspelling
      for (std::string_view k : keys) {
        known |= key.str() == k;
        if (const std::size_t d = edit_distance(key.str(), k); d < best) {
          best = d;
          nearest = k;
        }
      }
      if (known) continue;
      const std::string name(key.str());
      // Noted rather than fatal: the key is passed over, and the rest of the manifest is still
      // read.
      note(&node, nearest.empty()
                      ? i18n::format(_("%s: unknown key '%s'"), where.c_str(), name.c_str())
                      : i18n::format(_("%s: unknown key '%s'; did you mean '%s'?"), where.c_str(),
                                     name.c_str(), std::string(nearest).c_str()));
    }
  }

  std::string string(const toml::table& t, const char* key, const std::string& where) const {
    const toml::node* n = t.get(key);
    // There is no node to point at for a missing key, so the message gives the line of the table.
    // Callers can rely on getting a string back, since both failures stop the build.
    if (n == nullptr) fail(&t, i18n::format(_("%s: '%s' is missing"), where.c_str(), key));
    const auto v = n->value<std::string>();
    if (!v) fail(n, i18n::format(_("%s: '%s' must be a string"), where.c_str(), key));
    return *v;
  }

  bool flag(const toml::table& t, const char* key, bool otherwise, const std::string& where) const {
    const toml::node* n = t.get(key);
    if (n == nullptr) return otherwise;
    const auto v = n->value<bool>();
    if (!v) {
      // The fallback is returned after the mistake is noted, so reading goes on with a usable
      // value; stop_if_any later keeps that value out of a written file.
      note(n, i18n::format(_("%s: '%s' must be true or false"), where.c_str(), key));
      return otherwise;
    }
    return *v;
  }

  // reflow = true fills paragraphs to the window's width, reflow = N to N.
  int reflow(const toml::table& t, int otherwise, const std::string& where) const {
    const toml::node* n = t.get("reflow");
    if (n == nullptr) return otherwise;
    // value_exact does no conversion between types, so what the manifest wrote decides: true or
    // false is a switch and an integer is a width. 0 stands for no filling.
    if (const auto b = n->value_exact<bool>()) return *b ? authoring::kWindowColumns : 0;
    const auto v = n->value_exact<std::int64_t>();
    if (!v || *v < 20 || *v > authoring::kLineColumns) {
      note(n, i18n::format(_("%s: 'reflow' must be true, false or a width of 20 to 80 characters"),
                           where.c_str()));
      return otherwise;
    }
    return static_cast<int>(*v);
  }

  // A manifest names files inside its own folder: an absolute path or one that
  // climbs out with ".." could make a build read anything on the machine.
  fs::path resolve(const std::string& relative, const toml::node* node,
                   const std::string& where) const {
    // Normalising first folds inner steps: "a/../b.xmi" becomes "b.xmi" and is accepted, while
    // "a/../../b.xmi" becomes "../b.xmi" and is refused.
    const fs::path path = fs::path(relative).lexically_normal();
    // The empty test has to come first: an empty path has no first element, and *path.begin()
    // would read past its end.
    if (relative.empty() || path.has_root_path() || path.has_root_name() || *path.begin() == "..") {
      fail(node, i18n::format(_("%s: '%s' is not a file inside the manifest's folder"),
                              where.c_str(), relative.c_str()));
    }
    return base_ / path;
  }

  fs::path file(const toml::table& t, const char* key, const std::string& where) const {
    // string() has stopped the build if the key is missing, so the node passed on is not null.
    return resolve(string(t, key, where), t.get(key), where);
  }

 private:
  fs::path path_, base_;
  toml::table table_;
  // Filled through const methods; read when Failures is thrown.
  mutable std::vector<std::string> errors_;
  mutable bool more_ = false;
};

void progress(const std::string& line) {
  // Paths and other text from the manifest can stand in these lines, so they go through printable
  // before reaching the terminal.
  std::cerr << authoring::printable(line) << "\n";
}
void warn(const std::string& line) {
  std::cerr << i18n::format(_("warning: %s\n"), authoring::printable(line).c_str());
}

// Turns the file into one code page 437 phrase per line. Mistakes in single lines are noted and
// reading goes on, so the result may hold unusable phrases; build must not write it before
// stop_if_any.
std::vector<std::string> read_phrases(const Manifest& m, const fs::path& path) {
  const std::optional<std::string> file = read_text_at_most(path, kMaxTextFileBytes);
  if (!file) {
    throw Failure(i18n::format(_("%s: more than the %zu bytes a phrases file may take"),
                               path.c_str(), kMaxTextFileBytes));
  }
  const std::string_view text = authoring::without_bom(*file);
  // Checked over the whole text first. After a fault no line is converted, so one bad byte is
  // reported once, by line and column.
  if (const auto fault = authoring::find_utf8_fault(text)) {
    m.note(path.string() + ":" + std::to_string(fault->line) + ":" + std::to_string(fault->column) +
           ": " + fault->what);
    return {};
  }
  std::vector<std::string> phrases;
  // A final line end adds no phrase: "a\nb\n" gives two. An empty line in the middle does give an
  // empty phrase.
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    // A file with CR LF line ends: the CR is no part of the phrase.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // This is also the line number in the file, because each line adds exactly one phrase, even
    // when its conversion fails.
    const int number = static_cast<int>(phrases.size()) + 1;
    start = end + 1;
    std::string phrase;
    try {
      phrase = authoring::utf8_to_cp437(line, path.string(), number);
    } catch (const authoring::TextError& e) {
      // The phrase stays empty but is still added below, which keeps the later line numbers and
      // the total right.
      m.note(e.what());
    }
    // The text was split at line feeds, so a 0Ah found here can only come from converting a
    // character.
    if (phrase.find('\n') != std::string::npos) {
      m.note(path.string() + ":" + std::to_string(number) + ": " +
             _("U+25D9 '◙' cannot stand in a phrase: its code 0Ah ends the phrase"));
    }
    // Measured after conversion, when a character is one byte.
    if (phrase.size() > kMaxPhraseCharacters) {
      m.note(path.string() + ":" + std::to_string(number) + ": " +
             i18n::format(_("phrase of %zu characters; at most %zu"), phrase.size(),
                          kMaxPhraseCharacters));
    }
    phrases.push_back(std::move(phrase));
  }
  // Tested after the loop, so the message can give the real number of phrases.
  if (phrases.empty() || phrases.size() > authoring::kMaxPhrases) {
    m.note(
        i18n::format(_("%s: %zu phrases; an issue holds 1 to 256"), path.c_str(), phrases.size()));
  }
  return phrases;
}

std::string read_article(const Manifest& m, const fs::path& path,
                         authoring::ArticleOptions options) {
  const std::optional<std::string> file = read_text_at_most(path, kMaxTextFileBytes);
  if (!file) {
    throw Failure(i18n::format(
        _("%s: more than the %zu bytes an article's file may take (stored, at most %zu)"),
        path.c_str(), kMaxTextFileBytes, authoring::kMaxArticleBytes));
  }
  // The markup reader gets only as many errors as the list can still take, which keeps one bad
  // article from running past the overall limit.
  options.max_errors = m.room();
  const authoring::Article article = authoring::read_article_markup(*file, path.string(), options);
  // These must be noted before more_errors is called: that call throws, and the article's own
  // errors would be missing from the list.
  for (const authoring::TextError& e : article.errors) m.note(e.what());
  if (article.more_errors) m.more_errors();
  for (const std::string& w : article.warnings) warn(w);
  // Its 0 byte and the padding to even length count too.
  const std::size_t stored = (article.text.size() + 2) / 2 * 2;
  // With the 0 byte and padding, 5 bytes of text are stored as 6, and 6 bytes as 8.
  if (stored > authoring::kMaxArticleBytes) {
    // Counts the line ends in the part that still fits beside the 0 byte. The iterator stays
    // inside the text: the stored size is at most the text's size plus 2, so past the limit the
    // text has at least kMaxArticleBytes - 1 bytes.
    const std::size_t line = 1 + static_cast<std::size_t>(std::count(
                                     article.text.begin(),
                                     article.text.begin() + authoring::kMaxArticleBytes - 1, '\n'));
    m.note(path.string() + ":" + std::to_string(line) + ": " +
           i18n::format(_("the article is %zu bytes stored, over the limit of %zu (it passes it "
                          "on this line)"),
                        stored, authoring::kMaxArticleBytes));
  }
  // An oversized text is returned as well; the noted mistake is what prevents the file from being
  // written.
  return article.text;
}

// Nothing when a MIDI file was refused (each refusal is noted).
std::optional<std::vector<std::uint8_t>> read_music(const Manifest& m, const toml::table& t,
                                                    const std::string& where, int& sequences) {
  // There are three results: nothing for refused MIDI files, an empty image for an empty table,
  // and otherwise the bytes. The sequences argument is set only once an image has been parsed or
  // assembled, so the caller's 0 stands in the other cases.
  m.only(t, {"xmi", "midi"}, where);
  std::vector<std::uint8_t> image;
  if (t.empty()) return image;  // an absent file, position and length 0
  std::string name;
  std::vector<std::string> sequence_names;  // what the author calls each sequence
  // Equal means both are given or neither is; the empty table has already been dealt with above.
  if (t.contains("xmi") == t.contains("midi")) {
    m.fail(&t, i18n::format(_("%s: give either 'xmi' or 'midi'"), where.c_str()));
  }
  if (t.contains("xmi")) {
    const fs::path path = m.file(t, "xmi", where);
    name = path.string();
    progress(i18n::format(_("reading %s"), name.c_str()));
    image = read_file(path);
    const authoring::XmiImage parsed = authoring::parse_xmi(image);
    if (!parsed.error.empty()) {
      // Thrown, not noted, because without a parsed image there are no sequences to count or play.
      throw Failure(
          i18n::format(_("%s: not a usable XMI image: %s"), name.c_str(), parsed.error.c_str()));
    }
    sequences = static_cast<int>(parsed.sequences.size());
    for (std::size_t k = 0; k < parsed.sequences.size(); ++k) {
      sequence_names.push_back(authoring::sequence_name(name, k));
    }
  } else {
    const toml::array* list = t["midi"].as_array();
    if (list == nullptr || list->empty()) {
      m.fail(t.get("midi"),
             i18n::format(_("%s: 'midi' must be a list of one or more file names"), where.c_str()));
    }
    // Collects the sequences of the listed files in order. sequence_names grows in step with it,
    // so an index into either is the sequence number that a section uses.
    std::vector<std::vector<std::uint8_t>> all;
    bool failed = false;
    for (const toml::node& n : *list) {
      const auto file = n.value<std::string>();
      if (!file) m.fail(&n, i18n::format(_("%s: 'midi' must hold file names"), where.c_str()));
      const fs::path path = m.resolve(*file, &n, where);
      name = path.string();
      progress(i18n::format(_("converting %s"), name.c_str()));
      try {
        std::vector<std::vector<std::uint8_t>> converted =
            authoring::xmi_events_from_smf(read_file(path), name);
        for (std::size_t k = 0; k < converted.size(); ++k) {
          // A file that yields several sequences has each named by its track, counted from 0, so
          // that later warnings can tell them apart.
          sequence_names.push_back(
              converted.size() > 1 ? i18n::format(_("%s (its track %zu)"), name.c_str(), k) : name);
          all.push_back(std::move(converted[k]));
        }
      } catch (const std::runtime_error& e) {
        m.note(e.what());  // and on to the next file, which may have its own mistakes
        // One refused file is enough to give up the image: leaving its sequences out would shift
        // the numbers of those after it. The remaining files are still converted, to find their
        // mistakes.
        failed = true;
      }
    }
    if (failed) return std::nullopt;
    image = authoring::xmi_from_sequences(all);
    sequences = static_cast<int>(all.size());
    // An image made from several files belongs to no single one, so messages about the whole name
    // the table instead.
    if (t["midi"].as_array()->size() > 1) name = where;
  }
  // Comes before the play-through, so an image over the limit is not played at all.
  refuse_oversized_music(image.size(), name);
  // Faults join the list of mistakes and stop the build later; other findings are only warnings.
  // The image is returned either way, so that sections can still be checked against its sequences.
  for (const authoring::XmiPlayNote& note : authoring::play_through_xmi(image)) {
    // Falls back to a name made from the number when the player reports a sequence beyond the
    // names collected here.
    const std::string who = note.sequence < sequence_names.size()
                                ? sequence_names[note.sequence]
                                : authoring::sequence_name(name, note.sequence);
    const std::string text = authoring::describe(note, who);
    if (note.fault) {
      m.note(text);
    } else {
      warn(text);
    }
  }
  return image;
}

// Bytes kept beside a caption or an article that the viewer never shows, as
// extract wrote them: code page 437 as UTF-8, 0 bytes and all.
std::string rest_bytes(const Manifest& m, const toml::table& t, const char* key,
                       const std::string& where) {
  if (!t.contains(key)) return {};
  const std::string text = m.string(t, key, where);
  std::string bytes;
  try {
    // The text is converted in pieces between 0 bytes, and each 0 is copied as it is. For "ab", 0,
    // "c" the passes convert "ab", add the 0 and convert "c". Without a further 0 the length
    // reaches past the end, and substr takes what is left.
    for (std::size_t start = 0;;) {
      const std::size_t zero = text.find('\0', start);
      bytes += authoring::utf8_to_cp437(text.substr(start, zero - start), where + " " + key);
      if (zero == std::string::npos) break;
      bytes += '\0';
      start = zero + 1;
    }
  } catch (const authoring::TextError& e) {
    // The bytes converted so far are still returned; the noted mistake keeps them from being
    // written.
    m.note(t.get(key), e.what());
  }
  return bytes;
}

// Reads the manifest part by part into an Issue and writes it only at the end, once no mistake is
// on the list. Sections come last because they take their defaults from [issue] and refer to music
// files by number, so those must have been read and counted first.
void build(const Manifest& m, const fs::path& output) {
  m.only(m.table(), {"issue", "sounds", "music", "section"}, _("the manifest"));

  authoring::Issue issue;
  const toml::table& head = m.section("issue");
  m.only(head, {"title", "phrases", "title_alt", "dither", "reflow", "repeat_color"}, "[issue]");
  // This and repeat_color are the defaults for the sections, each of which may set its own.
  const int reflow = m.reflow(head, 0, "[issue]");
  const bool repeat_color = m.flag(head, "repeat_color", false, "[issue]");

  const fs::path title_path = m.file(head, "title", "[issue]");
  authoring::TitleOptions title_options;
  title_options.dither = m.flag(head, "dither", true, "[issue]");
  try {
    authoring::TitlePicture title =
        authoring::convert_title(read_file(title_path), title_path.string(), title_options);
    issue.title = std::move(title.pixels);
    if (title.kept_indices) {
      progress(
          i18n::format(_("%s: indexed in the viewer's palette, indices kept"), title_path.c_str()));
    } else {
      // Adding 0.5 before the cut rounds to the nearest whole number: 12.6 is shown as 13.
      const int worst = static_cast<int>(title.worst_distance + 0.5);
      progress(
          title.dithered
              ? i18n::format(_("%s: mapped to the fixed colours with error diffusion; colour "
                               "error %.1f on average, worst %d at (%d, %d) (RGB distance, 0 to "
                               "441)"),
                             title_path.c_str(), title.mean_distance, worst, title.worst_x,
                             title.worst_y)
              : i18n::format(_("%s: mapped to the fixed colours; colour error %.1f on average, "
                               "worst %d at (%d, %d) (RGB distance, 0 to 441)"),
                             title_path.c_str(), title.mean_distance, worst, title.worst_x,
                             title.worst_y));
    }
  } catch (const Failures&) {
    // This handler must stay ahead of the one for runtime_error. Failures already carries the
    // whole list, so it has to leave the build untouched and not be noted as one more mistake.
    throw;
  } catch (const std::runtime_error& e) {
    m.note(e.what());
  }
  try {
    issue.phrases = read_phrases(m, m.file(head, "phrases", "[issue]"));
  } catch (const Failures&) {
    throw;
  } catch (const std::runtime_error& e) {
    m.note(e.what());
  }

  const toml::table& sounds = m.section("sounds");
  m.only(sounds, {"opening", "farewell", "section_enter", "section_exit", "flash"}, "[sounds]");
  // Ties each key to the field it fills. A sound added here also needs its name in the list of
  // known keys above, or it would be reported as unknown.
  const std::pair<const char*, std::vector<std::uint8_t>*> sound_keys[] = {
      {"opening", &issue.sounds.opening},
      {"farewell", &issue.sounds.farewell},
      {"section_enter", &issue.sounds.section_enter},
      {"section_exit", &issue.sounds.section_exit},
      {"flash", &issue.sounds.flash}};
  for (const auto& [key, target] : sound_keys) {
    const fs::path path = m.file(sounds, key, "[sounds]");
    progress(i18n::format(_("converting %s"), path.c_str()));
    try {
      *target = authoring::convert_sound(path.string());
    } catch (const std::runtime_error& e) {
      // The loop goes on, so one run reports the mistakes of several sounds.
      m.note(e.what());
    }
  }

  // How many sequences each music file holds, by file number; 0 until read_music has counted them.
  std::array<int, 10> sequences{};
  const toml::array* music = m.table()["music"].as_array();
  if (music == nullptr || music->empty()) {
    m.fail(nullptr, _("no [[music]]: music file 0 is the menu's and must be there"));
  }
  // Index 10 is the eleventh file, the first one too many, and the size test makes sure that it
  // exists.
  if (music->size() > 10) m.fail(&(*music)[10], _("more than ten [[music]] files"));
  // Tells a refused file from an empty table, since both leave issue.music[n] empty. Later checks
  // skip a refused file, so its mistake does not cause further ones in the sections that use it.
  std::array<bool, 10> music_read{};
  for (std::size_t n = 0; n < music->size(); ++n) {
    // Music files are counted from 0, as a section's 'music' key does; sections are counted from 1
    // below.
    const std::string where = "[[music]] " + std::to_string(n);
    const toml::table* t = (*music)[n].as_table();
    if (t == nullptr) m.fail(&(*music)[n], i18n::format(_("%s must be a table"), where.c_str()));
    try {
      if (auto image = read_music(m, *t, where, sequences[n])) {
        issue.music[n] = std::move(*image);
        music_read[n] = true;
      }
    } catch (const Failures&) {
      throw;
    } catch (const std::runtime_error& e) {
      m.note(e.what());
    }
  }
  // Only for a file that was read: a refused file 0 has its own mistake listed already.
  if (music_read[0] && issue.music[0].empty()) {
    m.fail(&(*music)[0], _("music file 0 is the menu's and must be there"));
  }

  const toml::array* sections = m.table()["section"].as_array();
  if (sections == nullptr || sections->empty())
    m.fail(nullptr, _("no [[section]]: an issue holds 1 to 128"));
  if (sections->size() > authoring::kMaxSections)
    m.fail(&(*sections)[authoring::kMaxSections], _("more than 128 sections"));
  if (const auto w = authoring::hidden_sections_warning(sections->size())) {
    // Points at the first section past the menu's lines: the index starts at 0, so kMenuLines is
    // the one after the last that fits.
    warn(m.where(&(*sections)[authoring::kMenuLines]) + ": " + *w);
  }
  for (std::size_t k = 0; k < sections->size(); ++k) {
    const std::string where = "[[section]] " + std::to_string(k + 1);
    const toml::table* t = (*sections)[k].as_table();
    if (t == nullptr) m.fail(&(*sections)[k], i18n::format(_("%s must be a table"), where.c_str()));
    m.only(*t,
           {"caption", "article", "music", "sequence", "reflow", "repeat_color", "keep_long_lines",
            "caption_rest", "article_rest"},
           where);
    authoring::Section s;
    // Kept in UTF-8 for the messages; s.caption holds the converted form. An empty caption is
    // allowed, and only a missing key is a mistake.
    const std::string caption =
        t->contains("caption") ? m.string(*t, "caption", where) : std::string();
    if (caption.empty() && !t->contains("caption"))
      m.note(t, i18n::format(_("%s: '%s' is missing"), where.c_str(), "caption"));
    try {
      s.caption = authoring::utf8_to_cp437(caption, i18n::format(_("%s caption"), where.c_str()));
    } catch (const authoring::TextError& e) {
      m.note(t->get("caption"), e.what());
    }
    // Counted after conversion, so ñ is one character here although it takes two bytes in the
    // manifest.
    if (s.caption.size() > kMaxCaptionCharacters) {
      m.note(t->get("caption"), i18n::format(_("%s: the caption has %zu characters; at most 69"),
                                             where.c_str(), s.caption.size()));
    }
    s.caption_rest = rest_bytes(m, *t, "caption_rest", where);
    // The caption, its 0 and the rest share one field of 70 bytes: a caption of 60 characters
    // leaves 9 for the rest. Without a rest the limit above is enough.
    if (!s.caption_rest.empty() &&
        s.caption.size() + 1 + s.caption_rest.size() > authoring::kCaptionFieldBytes) {
      m.note(t->get("caption_rest"),
             i18n::format(_("%s: the caption, its 0 and 'caption_rest' take %zu bytes; the field "
                            "holds 70"),
                          where.c_str(), s.caption.size() + 1 + s.caption_rest.size()));
    }
    const toml::node* file = t->get("music");
    // A missing key and a value that is no integer both become -1, which the range test below
    // catches.
    const std::int64_t number = file ? file->value<std::int64_t>().value_or(-1) : -1;
    const toml::node* seq = t->get("sequence");
    if (seq == nullptr)
      m.note(t, i18n::format(_("%s: 'sequence' is missing (a number or \"none\")"), where.c_str()));
    // The order of these tests matters. The range comes first, as the number is then used as an
    // index; next, whether the file is there; and only then the sequence, which means nothing
    // without a file.
    if (number < 0 || number > 9) {
      m.note(file ? file : t,
             i18n::format(_("%s: 'music' must be a music file number 0 to 9"), where.c_str()));
    } else if (static_cast<std::size_t>(number) >= music->size() ||
               (music_read[static_cast<std::size_t>(number)] &&
                issue.music[static_cast<std::size_t>(number)].empty())) {
      // The viewer loads the file even for silence, and an absent one ends it.
      m.note(file, i18n::format(_("%s: music file %lld is not in the manifest"), where.c_str(),
                                static_cast<long long>(number)));
    } else if (seq != nullptr) {
      s.music_file = static_cast<std::int8_t>(number);
      if (seq->value<std::string>() == "none") {
        // 9 is the stored mark for no music, which is why a real sequence 9 is refused further
        // down. The music file number is kept beside it.
        s.sequence = 9;
        if (const auto w = authoring::silent_menu_warning(static_cast<int>(number), 9,
                                                          where + " '" + caption + "'")) {
          warn(m.where(seq) + ": " + *w);
        }
      } else if (music_read[static_cast<std::size_t>(number)]) {
        // Reached only when the music file was read, since the count of a refused one is not
        // known.
        const auto v = seq->value<std::int64_t>();
        const int count = sequences[static_cast<std::size_t>(number)];
        // Sequences run from 0, so a file with 3 takes 0 to 2. The bound of 127 is the largest
        // value the signed byte in the section can hold, whatever the count.
        if (!v || *v < 0 || *v >= count || *v > 127) {
          m.note(seq,
                 i18n::format(_("%s: 'sequence' must be \"none\" or 0 to %d (music file %lld "
                                "holds %d)"),
                              where.c_str(), count - 1, static_cast<long long>(number), count));
        } else if (*v == 9) {
          m.note(seq, i18n::format(_("%s: sequence 9 means no music in an issue file; it cannot "
                                     "be played"),
                                   where.c_str()));
        } else {
          s.sequence = static_cast<std::int8_t>(*v);
        }
      }
    }
    authoring::ArticleOptions options;
    // The values from [issue] go in as fallbacks, so a section's own setting wins; keep_long_lines
    // has no issue-wide key and starts out false.
    options.reflow_width = m.reflow(*t, reflow, where);
    options.repeat_color = m.flag(*t, "repeat_color", repeat_color, where);
    options.keep_long_lines = m.flag(*t, "keep_long_lines", false, where);
    try {
      if (t->contains("article")) {
        s.article = read_article(m, m.file(*t, "article", where), options);
      } else {
        // Noted here, where reading can go on, because m.file would stop the build on a missing
        // key.
        m.note(t, i18n::format(_("%s: '%s' is missing"), where.c_str(), "article"));
      }
    } catch (const Failures&) {
      throw;
    } catch (const std::runtime_error& e) {
      m.note(e.what());
    }
    s.article_rest = rest_bytes(m, *t, "article_rest", where);
    // Needed only with a rest, as read_article has already measured the article alone. Here the 0
    // byte stands between the two parts: 100 bytes of text and 20 of rest make 121.
    if (const std::size_t stored = s.article.size() + 1 + s.article_rest.size();
        !s.article_rest.empty() && stored > authoring::kMaxArticleBytes) {
      m.note(t->get("article_rest"),
             i18n::format(_("%s: the article, its 0 and 'article_rest' take %zu bytes stored, over "
                            "the limit of %zu"),
                          where.c_str(), stored, authoring::kMaxArticleBytes));
    }
    // Added even after mistakes, since stop_if_any below ends the build before an incomplete
    // section could be written.
    issue.sections.push_back(std::move(s));
  }
  // The gate before the output: with any mistake on the list it throws, so the output file is not
  // touched.
  m.stop_if_any();

  const auto bytes = authoring::write_issue(issue);
  write_file(output, bytes);
  progress(i18n::format(_("wrote %s: %zu bytes, %zu sections, %zu phrases"), output.c_str(),
                        bytes.size(), issue.sections.size(), issue.phrases.size()));
}

}  // namespace

int build_command(const Args& args) {
  // Answered before the arguments are parsed, so that help can be had without naming a manifest or
  // an output.
  if (wants_help(args)) {
    std::cout << _(kHelp);
    return 0;
  }
  const Parsed p = parse_args(args, true, {});
  if (p.positional.size() != 1) throw UsageError(_("give exactly one manifest"));
  const fs::path output = p.output;
  // Built outside the try block: a manifest that does not parse throws before there is a list of
  // mistakes, so its error goes straight to the caller.
  const Manifest m(p.positional[0]);
  try {
    build(m, output);
  } catch (const Failures&) {
    // Already holds the full list, so it passes through; only a plain error is added to the list
    // below.
    throw;
  } catch (const std::runtime_error& e) {
    // A file that cannot be read: shown after the mistakes found before it.
    m.note(e.what());
    m.stop();
  }
  return 0;
}

}  // namespace tool
