// build: an issue file from the folder a manifest describes.
#include <toml++/toml.h>

#include <algorithm>
#include <iostream>

#include "authoring/cp437.h"
#include "authoring/issue_file.h"
#include "authoring/markup.h"
#include "authoring/midi.h"
#include "authoring/sound.h"
#include "authoring/title.h"
#include "authoring/xmi.h"
#include "tools/command.h"

namespace tool {
namespace {

namespace fs = std::filesystem;

constexpr const char* kHelp =
    "usage: quirvan-issue build MANIFEST -o FILE\n"
    "\n"
    "Makes an issue file from the folder that MANIFEST (issue.toml) describes: the\n"
    "title picture (PNG or BMP, 640 x 480), the phrases, the five sounds (WAV or any\n"
    "format libsndfile reads), up to ten music files (.xmi as it is, or Standard MIDI\n"
    "files, one sequence each) and the sections in menu order. Paths are relative to\n"
    "the manifest's folder. Warnings and progress go to standard error.\n"
    "See docs/issue-format.md for the manifest and the article markup.\n";

constexpr std::size_t kMaxPhraseCharacters = authoring::kMaxPhraseBytes - 2;
constexpr std::size_t kMaxCaptionCharacters = 69;
constexpr std::size_t kMaxMusicBytes = 0xFFFF;

class Manifest {
 public:
  explicit Manifest(const fs::path& path) : path_(path), base_(path.parent_path()) {
    try {
      table_ = toml::parse_file(path.string());
    } catch (const toml::parse_error& e) {
      throw Failure(path.string() + ":" + std::to_string(e.source().begin.line) + ":" +
                    std::to_string(e.source().begin.column) + ": " + std::string(e.description()));
    }
  }

  const toml::table& table() const { return table_; }

  [[noreturn]] void fail(const toml::node* node, const std::string& what) const {
    std::string where = path_.string();
    if (node != nullptr && node->source().begin.line != 0) {
      where += ":" + std::to_string(node->source().begin.line);
    }
    throw Failure(where + ": " + what);
  }

  const toml::table& section(const char* name) const {
    const toml::table* t = table_[name].as_table();
    if (t == nullptr) fail(nullptr, std::string("the table [") + name + "] is missing");
    return *t;
  }

  // Refuses keys nobody reads: a misspelt key would otherwise be lost quietly.
  void only(const toml::table& t, std::initializer_list<std::string_view> keys,
            const std::string& where) const {
    for (const auto& [key, node] : t) {
      bool known = false;
      for (std::string_view k : keys) known |= key.str() == k;
      if (!known) fail(&node, where + ": unknown key '" + std::string(key.str()) + "'");
    }
  }

  std::string string(const toml::table& t, const char* key, const std::string& where) const {
    const toml::node* n = t.get(key);
    if (n == nullptr) fail(&t, where + ": '" + key + "' is missing");
    const auto v = n->value<std::string>();
    if (!v) fail(n, where + ": '" + key + "' must be a string");
    return *v;
  }

  // A manifest names files inside its own folder: an absolute path or one that
  // climbs out with ".." could make a build read anything on the machine.
  fs::path resolve(const std::string& relative, const toml::node* node,
                   const std::string& where) const {
    const fs::path path = fs::path(relative).lexically_normal();
    if (relative.empty() || path.has_root_path() || path.has_root_name() || *path.begin() == "..") {
      fail(node, where + ": '" + relative + "' is not a file inside the manifest's folder");
    }
    return base_ / path;
  }

  fs::path file(const toml::table& t, const char* key, const std::string& where) const {
    return resolve(string(t, key, where), t.get(key), where);
  }

 private:
  fs::path path_, base_;
  toml::table table_;
};

void progress(const std::string& line) {
  std::cerr << line << "\n";
}
void warn(const std::string& line) {
  std::cerr << "warning: " << line << "\n";
}

std::vector<std::string> read_phrases(const fs::path& path) {
  const std::string text = read_text(path);
  std::vector<std::string> phrases;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    // A file with CR LF line ends: the CR is no part of the phrase.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const int number = static_cast<int>(phrases.size()) + 1;
    try {
      phrases.push_back(authoring::utf8_to_cp437(line, path.string(), number));
    } catch (const authoring::TextError& e) {
      throw Failure(e.what());
    }
    if (phrases.back().find('\n') != std::string::npos) {
      throw Failure(path.string() + ":" + std::to_string(number) +
                    ": U+25D9 '◙' cannot stand in a phrase: its code 0Ah ends the phrase");
    }
    start = end + 1;
  }
  for (std::size_t k = 0; k < phrases.size(); ++k) {
    if (phrases[k].size() > kMaxPhraseCharacters) {
      throw Failure(path.string() + ":" + std::to_string(k + 1) + ": phrase of " +
                    std::to_string(phrases[k].size()) + " characters; at most " +
                    std::to_string(kMaxPhraseCharacters));
    }
  }
  if (phrases.empty() || phrases.size() > authoring::kMaxPhrases) {
    throw Failure(path.string() + ": " + std::to_string(phrases.size()) +
                  " phrases; an issue holds 1 to 256");
  }
  return phrases;
}

std::string read_article(const fs::path& path) {
  authoring::Article article;
  try {
    article = authoring::article_from_markup(read_text(path), path.string());
  } catch (const authoring::TextError& e) {
    throw Failure(e.what());
  }
  for (const std::string& w : article.warnings) warn(w);
  // Its 0 byte and the padding to even length count too.
  const std::size_t stored = (article.text.size() + 2) / 2 * 2;
  if (stored > authoring::kMaxArticleBytes) {
    const std::size_t line = 1 + static_cast<std::size_t>(std::count(
                                     article.text.begin(),
                                     article.text.begin() + authoring::kMaxArticleBytes - 1, '\n'));
    throw Failure(path.string() + ":" + std::to_string(line) + ": the article is " +
                  std::to_string(stored) + " bytes stored, over the limit of " +
                  std::to_string(authoring::kMaxArticleBytes) + " (it passes it on this line)");
  }
  return article.text;
}

std::vector<std::uint8_t> read_music(const Manifest& m, const toml::table& t,
                                     const std::string& where, int& sequences) {
  m.only(t, {"xmi", "midi"}, where);
  std::vector<std::uint8_t> image;
  if (t.empty()) return image;  // an absent file, position and length 0
  std::string name;
  if (t.contains("xmi") == t.contains("midi")) {
    m.fail(&t, where + ": give either 'xmi' or 'midi'");
  }
  if (t.contains("xmi")) {
    const fs::path path = m.file(t, "xmi", where);
    name = path.string();
    progress("reading " + name);
    image = read_file(path);
    const authoring::XmiImage parsed = authoring::parse_xmi(image);
    if (!parsed.error.empty()) throw Failure(name + ": not a usable XMI image: " + parsed.error);
    sequences = static_cast<int>(parsed.sequences.size());
  } else {
    const toml::array* list = t["midi"].as_array();
    if (list == nullptr || list->empty()) {
      m.fail(t.get("midi"), where + ": 'midi' must be a list of one or more file names");
    }
    std::vector<std::vector<std::uint8_t>> all;
    for (const toml::node& n : *list) {
      const auto file = n.value<std::string>();
      if (!file) m.fail(&n, where + ": 'midi' must hold file names");
      const fs::path path = m.resolve(*file, &n, where);
      name = path.string();
      progress("converting " + name);
      try {
        for (auto& s : authoring::xmi_events_from_smf(read_file(path), name)) {
          all.push_back(std::move(s));
        }
      } catch (const Failure&) {
        throw;
      } catch (const std::runtime_error& e) {
        throw Failure(e.what());
      }
    }
    image = authoring::xmi_from_sequences(all);
    sequences = static_cast<int>(all.size());
    if (t["midi"].as_array()->size() > 1) name = where;
  }
  if (image.size() > kMaxMusicBytes) {
    throw Failure(name + ": the music image is " + std::to_string(image.size()) +
                  " bytes, over the 65535 the viewer loads");
  }
  return image;
}

}  // namespace

int build_command(const Args& args) {
  if (wants_help(args)) {
    std::cout << kHelp;
    return 0;
  }
  const Parsed p = parse_args(args, true, {});
  if (p.positional.size() != 1) throw UsageError("give exactly one manifest");
  const fs::path output = p.output;
  const Manifest m(p.positional[0]);
  m.only(m.table(), {"issue", "sounds", "music", "section"}, "the manifest");

  authoring::Issue issue;
  const toml::table& head = m.section("issue");
  m.only(head, {"title", "phrases"}, "[issue]");

  const fs::path title_path = m.file(head, "title", "[issue]");
  authoring::TitlePicture title;
  try {
    title = authoring::convert_title(read_file(title_path), title_path.string());
  } catch (const Failure&) {
    throw;
  } catch (const std::runtime_error& e) {
    throw Failure(e.what());
  }
  issue.title = std::move(title.pixels);
  if (title.kept_indices) {
    progress(title_path.string() + ": indexed in the viewer's palette, indices kept");
  } else {
    progress(title_path.string() + ": mapped to the fixed colours; the worst pixel, at (" +
             std::to_string(title.worst_x) + ", " + std::to_string(title.worst_y) + "), moved by " +
             std::to_string(static_cast<int>(title.worst_distance + 0.5)) +
             " (RGB distance, 0 to 441)");
  }
  issue.phrases = read_phrases(m.file(head, "phrases", "[issue]"));

  const toml::table& sounds = m.section("sounds");
  m.only(sounds, {"opening", "farewell", "section_enter", "section_exit", "flash"}, "[sounds]");
  const std::pair<const char*, std::vector<std::uint8_t>*> sound_keys[] = {
      {"opening", &issue.sounds.opening},
      {"farewell", &issue.sounds.farewell},
      {"section_enter", &issue.sounds.section_enter},
      {"section_exit", &issue.sounds.section_exit},
      {"flash", &issue.sounds.flash}};
  for (const auto& [key, target] : sound_keys) {
    const fs::path path = m.file(sounds, key, "[sounds]");
    progress("converting " + path.string());
    try {
      *target = authoring::convert_sound(path.string());
    } catch (const std::runtime_error& e) {
      throw Failure(e.what());
    }
  }

  std::array<int, 10> sequences{};
  const toml::array* music = m.table()["music"].as_array();
  if (music == nullptr || music->empty()) {
    m.fail(nullptr, "no [[music]]: music file 0 is the menu's and must be there");
  }
  if (music->size() > 10) m.fail(&(*music)[10], "more than ten [[music]] files");
  for (std::size_t n = 0; n < music->size(); ++n) {
    const std::string where = "[[music]] " + std::to_string(n);
    const toml::table* t = (*music)[n].as_table();
    if (t == nullptr) m.fail(&(*music)[n], where + " must be a table");
    issue.music[n] = read_music(m, *t, where, sequences[n]);
  }
  if (issue.music[0].empty()) m.fail(&(*music)[0], "music file 0 is the menu's and must be there");

  const toml::array* sections = m.table()["section"].as_array();
  if (sections == nullptr || sections->empty())
    m.fail(nullptr, "no [[section]]: an issue holds 1 to 128");
  if (sections->size() > authoring::kMaxSections)
    m.fail(&(*sections)[authoring::kMaxSections], "more than 128 sections");
  for (std::size_t k = 0; k < sections->size(); ++k) {
    const std::string where = "[[section]] " + std::to_string(k + 1);
    const toml::table* t = (*sections)[k].as_table();
    if (t == nullptr) m.fail(&(*sections)[k], where + " must be a table");
    m.only(*t, {"caption", "article", "music", "sequence"}, where);
    authoring::Section s;
    const std::string caption = m.string(*t, "caption", where);
    try {
      s.caption = authoring::utf8_to_cp437(caption, where + " caption");
    } catch (const authoring::TextError& e) {
      m.fail(t->get("caption"), e.what());
    }
    if (s.caption.size() > kMaxCaptionCharacters) {
      m.fail(t->get("caption"), where + ": the caption has " + std::to_string(s.caption.size()) +
                                    " characters; at most 69");
    }
    const toml::node* file = t->get("music");
    const auto number = file ? file->value<std::int64_t>() : std::nullopt;
    if (!number || *number < 0 || *number > 9) {
      m.fail(file ? file : t, where + ": 'music' must be a music file number 0 to 9");
    }
    if (static_cast<std::size_t>(*number) >= music->size() ||
        issue.music[static_cast<std::size_t>(*number)].empty()) {
      // The viewer loads the file even for silence, and an absent one ends it.
      m.fail(file, where + ": music file " + std::to_string(*number) + " is not in the manifest");
    }
    s.music_file = static_cast<std::int8_t>(*number);
    const toml::node* seq = t->get("sequence");
    if (seq == nullptr) m.fail(t, where + ": 'sequence' is missing (a number or \"none\")");
    if (seq->value<std::string>() == "none") {
      s.sequence = 9;
    } else {
      const auto v = seq->value<std::int64_t>();
      const int count = sequences[static_cast<std::size_t>(*number)];
      if (!v || *v < 0 || *v >= count || *v > 127) {
        m.fail(seq, where + ": 'sequence' must be \"none\" or 0 to " + std::to_string(count - 1) +
                        " (music file " + std::to_string(*number) + " holds " +
                        std::to_string(count) + ")");
      }
      if (*v == 9)
        m.fail(seq, where + ": sequence 9 means no music in an issue file; it cannot be played");
      s.sequence = static_cast<std::int8_t>(*v);
    }
    s.article = read_article(m.file(*t, "article", where));
    issue.sections.push_back(std::move(s));
  }

  const auto bytes = authoring::write_issue(issue);
  write_file(output, bytes);
  progress("wrote " + output.string() + ": " + std::to_string(bytes.size()) + " bytes, " +
           std::to_string(issue.sections.size()) + " sections, " +
           std::to_string(issue.phrases.size()) + " phrases");
  return 0;
}

}  // namespace tool
