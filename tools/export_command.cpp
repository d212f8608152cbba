// export: an issue as a static folder of plain web pages, for archives,
// search engines, screen readers and phones.
#include <toml++/toml.h>

#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>

#include "authoring/article_view.h"
#include "authoring/html.h"
#include "authoring/issue_file.h"
#include "authoring/midi.h"
#include "authoring/sound.h"
#include "authoring/title.h"
#include "authoring/vorbis.h"
#include "authoring/xmi.h"
#include "i18n/translate.h"
#include "tools/command.h"

namespace tool {
namespace {

namespace fs = std::filesystem;
using authoring::html_escape;

// Turns one issue file into a folder of linked web pages with their sounds, music and picture. The
// small functions above export_command each return a piece of HTML or a file name, and
// export_command joins the pieces and writes the files. Links and files take their names from the
// same functions and keys, which keeps them in step. The music is written before the pages,
// because the pages link only to sequences already counted. Faults in the issue become warnings
// and the export goes on with what was read.
constexpr const char* kHelp =
    N_("usage: quirvan-issue export FILE [--html] -o DIR [--title-alt TEXT] [--manifest MANIFEST]\n"
       "\n"
       "Writes the issue FILE into DIR as plain web pages that need no script:\n"
       "index.html (the title picture, the menu as a list of links, the phrases), one\n"
       "page per section (its article as the viewer draws it, in the palette's colours\n"
       "where they read on the window's grey), the sounds as WAV and Ogg Vorbis, the\n"
       "music as one Standard MIDI file per sequence, issue.json ('info --json') and\n"
       "README.txt. --html is the format, and the default.\n"
       "The title picture's text alternative is TEXT, else the title_alt of the\n"
       "manifest's [issue] table, else the first section's caption.\n"
       "Faults of the file are reported as warnings; what can be read is written.\n");

// The sequence number that means no music; extract_command writes the same value as "none".
// music_html tests it before the range, so 9 never becomes a link.
constexpr int kSequenceNone = 9;

// Pads to at least two digits: 7 gives "07", 12 stays "12" and 100 stays "100".
std::string two_digits(std::size_t n) {
  return (n < 10 ? "0" : "") + std::to_string(n);
}

// Every name written comes from here, never from the issue file.
std::string section_page(std::size_t k) {
  // k counts from 0 and the page names from 1, so k = 0 gives section01.html. Links and written
  // files both come through here and must go on doing so.
  return "section" + two_digits(k + 1) + ".html";
}
// Keeps the numbers counted from 0, unlike the section pages: file 0, sequence 2 is
// music/music0_2.mid. The result serves both as a link and as a path under the output folder.
std::string sequence_file(std::size_t file, std::size_t sequence) {
  return "music/music" + std::to_string(file) + "_" + std::to_string(sequence) + ".mid";
}

// The samples are borrowed from the Issue, which must outlive this. The key is both file stem and
// link target, and the label goes into the HTML unescaped, so both must stay plain literals.
struct SoundEffect {
  const char* key;
  const char* label;  // Spanish, as the pages are
  const authoring::Bytes* samples;
};

std::string sound_html(const SoundEffect& s) {
  // An empty sound has no files, since export_command skips it by the same test; a link here would
  // lead nowhere.
  if (s.samples->empty()) return "<p>" + std::string(s.label) + ": no hay sonido.</p>\n";
  const std::string base = std::string("sounds/") + s.key;
  // A browser plays the first source whose type it supports, so WAV is the fallback for Ogg
  // Vorbis. With preload="none" the page asks for no sound data before the reader presses play.
  return "<figure>\n<figcaption>" + std::string(s.label) +
         "</figcaption>\n"
         "<audio controls preload=\"none\">\n"
         "<source src=\"" +
         base + ".ogg\" type=\"audio/ogg\">\n<source src=\"" + base +
         ".wav\" type=\"audio/wav\">\n"
         "</audio>\n<p><a href=\"" +
         base + ".wav\">WAV</a> · <a href=\"" + base + ".ogg\">Ogg Vorbis</a></p>\n</figure>\n";
}

// Filled while the MIDI files are written and read by music_html afterwards. The counts start at
// 0, so a missing music file has no sequence to link to.
struct Music {
  std::array<std::size_t, 10> sequences{};  // how many each music file holds
};

// A sentence on what plays: a link to its MIDI file, or why there is none.
std::string music_html(const Music& music, int file, int sequence, const char* label) {
  std::string text = "<p>" + std::string(label) + ": ";
  if (sequence == kSequenceNone) return text + "ninguna.</p>\n";
  const std::string what =
      "archivo " + std::to_string(file) + ", secuencia " + std::to_string(sequence);
  // The file number is checked before it is used as an index, as the issue may name one outside 0
  // to 9. With three sequences in the file, 0 to 2 give a link and 3 gives the sentence saying the
  // issue lacks it.
  if (file < 0 || file > 9 || sequence < 0 ||
      static_cast<std::size_t>(sequence) >= music.sequences[static_cast<std::size_t>(file)]) {
    return text + what + ", que el número no trae.</p>\n";
  }
  return text + "<a href=\"" +
         sequence_file(static_cast<std::size_t>(file), static_cast<std::size_t>(sequence)) +
         "\" type=\"audio/midi\">" + what + "</a> (MIDI).</p>\n";
}

std::string caption_text(const authoring::Section& s, std::size_t k) {
  const std::string caption = authoring::drawn_text_to_utf8(s.caption);
  // An empty caption or one of spaces only would leave a link without text, so the section's
  // number stands in: k = 2 gives "Sección 3". The result is not escaped; callers escape it where
  // they put it into HTML.
  return caption.find_first_not_of(' ') == std::string::npos ? "Sección " + std::to_string(k + 1)
                                                             : caption;
}

// Each section page carries this twice, at the top and at the foot, and the label tells the two
// apart for screen readers. The first section gets no previous link and the last no next one.
std::string section_nav(const authoring::Issue& issue, std::size_t k, const char* label) {
  std::string nav = "<nav aria-label=\"" + std::string(label) + "\">\n<ul>\n";
  if (k > 0) {
    nav += "<li><a rel=\"prev\" href=\"" + section_page(k - 1) +
           "\">← Anterior: " + html_escape(caption_text(issue.sections[k - 1], k - 1)) +
           "</a></li>\n";
  }
  nav += "<li><a href=\"index.html\">Índice</a></li>\n";
  if (k + 1 < issue.sections.size()) {
    nav += "<li><a rel=\"next\" href=\"" + section_page(k + 1) +
           "\">Siguiente: " + html_escape(caption_text(issue.sections[k + 1], k + 1)) +
           " →</a></li>\n";
  }
  return nav + "</ul>\n</nav>\n";
}

// A missing key gives nothing and lets the caller fall back, but a manifest that does not parse,
// or a title_alt of another type, is a Failure.
std::optional<std::string> title_alt_from_manifest(const fs::path& path) {
  toml::table manifest;
  try {
    manifest = toml::parse_file(path.string());
  } catch (const toml::parse_error& e) {
    throw Failure(path.string() + ":" + std::to_string(e.source().begin.line) + ": " +
                  std::string(e.description()));
  }
  // Looking up a key in a missing [issue] table yields an empty view, not an error, so this one
  // null test covers both a missing table and a missing key.
  const toml::node* alt = manifest["issue"]["title_alt"].node();
  if (alt == nullptr) return std::nullopt;
  const auto text = alt->value<std::string>();
  if (!text) throw Failure(i18n::format(_("%s: [issue] title_alt must be a string"), path.c_str()));
  return text;
}

// Written as it stands and not passed through the translation, unlike kHelp, so the folder's
// README does not vary with the user's language.
const char* kReadme =
    "This folder is an issue of the magazine read by quirvan, written out as plain\n"
    "web pages by 'quirvan-issue export'. Open index.html in any browser; no script\n"
    "and no network are needed.\n"
    "\n"
    "index.html       the title picture, the menu (one link per section, in menu\n"
    "                 order), the ticker's phrases, the sounds and music of the menu\n"
    "sectionNN.html   one page per section: its caption and its article, converted\n"
    "                 from code page 437 as the viewer draws it (80 columns, colours\n"
    "                 of the viewer's palette; too faint ones in the text colour)\n"
    "style.css        the pages' layout and the palette's colours\n"
    "title.png        the title picture, indexed in the viewer's palette (index 0\n"
    "                 is where the plasma shows through)\n"
    "sounds/          the five sound effects, as WAV (8-bit mono, 11025 Hz, the\n"
    "                 samples as stored) and as Ogg Vorbis\n"
    "music/           musicN_S.mid: sequence S of music file N as a Standard MIDI\n"
    "                 file\n"
    "issue.json       the index, the sections and the resources, as\n"
    "                 'quirvan-issue info --json' describes them\n"
    "\n"
    "'quirvan-issue extract' writes the resources in the form that\n"
    "'quirvan-issue build' takes to make the issue again.\n";

}  // namespace

int export_command(const Args& args) {
  if (wants_help(args)) {
    std::cout << _(kHelp);
    return 0;
  }
  // The options with a value first; the rest is the usual shape.
  std::optional<std::string> title_alt;
  // Empty means not given. title_alt is optional instead, because an empty text given on the
  // command line counts as a choice.
  std::string manifest;
  Args rest;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Accepts both "--manifest FILE" and "--manifest=FILE" and says whether the argument matched.
    // In the first form it moves i past the value, so the loop does not see that value as an
    // argument of its own.
    auto value = [&](const std::string& name, std::string& into) {
      if (a == name) {
        if (i + 1 >= args.size())
          throw UsageError(i18n::format(_("%s needs a value"), name.c_str()));
        into = args[++i];
        return true;
      }
      // Searching backwards from position 0 can match only at the start, so this is a prefix test.
      if (a.rfind(name + "=", 0) == 0) {
        into = a.substr(name.size() + 1);
        return true;
      }
      return false;
    };
    std::string alt;
    // The value goes through a local string so that title_alt is set only on a match. If the
    // option is repeated, the last one counts.
    if (value("--title-alt", alt)) {
      title_alt = alt;
    } else if (!value("--manifest", manifest)) {
      rest.push_back(a);
    }
  }
  const Parsed p = parse_args(rest, true, {"--html"});
  if (p.positional.size() != 1) throw UsageError(_("give exactly one issue file"));
  // The command line wins, and the manifest is then not opened at all. This comes before any
  // folder is made, so a bad manifest leaves nothing behind.
  if (!title_alt && !manifest.empty()) title_alt = title_alt_from_manifest(manifest);

  const fs::path dir = p.output;
  // The raw bytes are kept because describe_issue needs them along with the parsed result.
  const auto file = read_file(p.positional[0]);
  const authoring::ReadResult r = authoring::read_issue(file);
  for (const std::string& f : r.faults)
    std::cerr << i18n::format(_("warning: %s: %s\n"), p.positional[0].c_str(), f.c_str());
  const authoring::Issue& issue = r.issue;
  // Sounds or music alone are not enough to go on: without a section, a phrase or a title picture
  // the export stops before it creates anything.
  if (issue.sections.empty() && issue.phrases.empty() && issue.title.empty()) {
    throw Failure(i18n::format(_("%s: nothing readable in this file"), p.positional[0].c_str()));
  }

  std::error_code ec;
  // The empty name stands for the output folder itself. Folders that already exist are no error,
  // so an export can be repeated into the same place.
  for (const char* sub : {"", "sounds", "music"}) {
    fs::create_directories(dir / sub, ec);
    if (ec) {
      throw Failure(
          i18n::format(_("%s: cannot create: %s"), (dir / sub).c_str(), ec.message().c_str()));
    }
  }
  write_text(dir / "style.css", authoring::stylesheet());

  // Sounds.
  const SoundEffect opening{"opening", "Al abrir el número", &issue.sounds.opening};
  const SoundEffect flash{"flash", "Con el flash (tecla F)", &issue.sounds.flash};
  const SoundEffect farewell{"farewell", "Al salir (F10)", &issue.sounds.farewell};
  const SoundEffect enter{"section_enter", "Al abrir una sección", &issue.sounds.section_enter};
  const SoundEffect leave{"section_exit", "Al volver al índice", &issue.sounds.section_exit};
  // The same five objects are used again for the pages below, so the file names and the links
  // share their keys.
  for (const SoundEffect& s : {opening, flash, farewell, enter, leave}) {
    if (s.samples->empty()) continue;
    const fs::path base = dir / "sounds" / s.key;
    write_file(base.string() + ".wav", authoring::sound_wav(*s.samples));
    write_file(base.string() + ".ogg", authoring::sound_ogg(*s.samples));
  }

  // Music: every sequence of every music file.
  Music music;
  std::string all_music;
  for (std::size_t n = 0; n < issue.music.size(); ++n) {
    if (issue.music[n].empty()) continue;
    const authoring::XmiImage image = authoring::parse_xmi(issue.music[n]);
    // An error in the image is only reported; the sequences that were parsed are still counted and
    // written.
    if (!image.error.empty()) {
      std::cerr << i18n::format(_("warning: %s: music file %zu: %s\n"), p.positional[0].c_str(), n,
                                image.error.c_str());
    }
    // Must be the number of files written just below, since music_html trusts it when it makes
    // links.
    music.sequences[n] = image.sequences.size();
    for (std::size_t s = 0; s < image.sequences.size(); ++s) {
      write_file(dir / sequence_file(n, s),
                 authoring::smf_from_xmi_events(image.sequences[s].events));
      // Gathered here for the index, which lists every sequence, including those that no section
      // plays.
      all_music += "<li><a href=\"" + sequence_file(n, s) + "\" type=\"audio/midi\">archivo " +
                   std::to_string(n) + ", secuencia " + std::to_string(s) + "</a></li>\n";
    }
  }

  // Section pages.
  const std::string media_heading = "<h2>Sonido y música</h2>\n";
  for (std::size_t k = 0; k < issue.sections.size(); ++k) {
    const authoring::Section& s = issue.sections[k];
    const std::string caption = caption_text(s, k);
    std::string body = section_nav(issue, k, "Secciones");
    body += "<main>\n<h1>" + html_escape(caption) + "</h1>\n";
    body += authoring::article_html(authoring::article_windows(s.article));
    body += "<section>\n" + media_heading;
    body += music_html(music, s.music_file, s.sequence, "Música de la sección");
    // These two sounds belong to the issue, not to the section, so every section page links to the
    // same files.
    body += sound_html(enter) + sound_html(leave);
    body += "</section>\n</main>\n";
    body += section_nav(issue, k, "Secciones, al pie");
    write_text(dir / section_page(k), authoring::html_page(caption, "style.css", body));
  }

  // The index.
  const std::string alt = title_alt
                              ? *title_alt
                              : (issue.sections.empty() ? std::string("Título")
                                                        : caption_text(issue.sections.front(), 0));
  std::string body = "<header>\n<h1>";
  // The heading has the alternative text either way: as the picture's alt, or as plain text when
  // there is no picture and so no title.png to link to.
  if (!issue.title.empty()) {
    write_file(dir / "title.png", authoring::title_png(issue.title));
    body += "<img src=\"title.png\" width=\"640\" height=\"480\" alt=\"" + html_escape(alt) + "\">";
  } else {
    body += html_escape(alt);
  }
  body += "</h1>\n</header>\n<main>\n<nav aria-labelledby=\"menu\">\n<h2 id=\"menu\">Índice</h2>\n";
  body += "<ol>\n";
  for (std::size_t k = 0; k < issue.sections.size(); ++k) {
    body += "<li><a href=\"" + section_page(k) + "\">" +
            html_escape(caption_text(issue.sections[k], k)) + "</a></li>\n";
  }
  body += "</ol>\n</nav>\n";
  if (!issue.phrases.empty()) {
    body += "<section>\n<h2>Frases</h2>\n<ul>\n";
    for (const std::string& phrase : issue.phrases) {
      // Converted first and escaped after, so a phrase holding < or & shows as text and does not
      // become markup.
      body += "<li>" + html_escape(authoring::drawn_text_to_utf8(phrase)) + "</li>\n";
    }
    body += "</ul>\n</section>\n";
  }
  body += "<section>\n" + media_heading;
  // The index page takes its music from file 0, sequence 0; if the issue lacks it, music_html says
  // so in place of a link.
  body += music_html(music, 0, 0, "Música del índice");
  body += sound_html(opening) + sound_html(flash) + sound_html(farewell);
  if (!all_music.empty()) body += "<h3>Toda la música</h3>\n<ul>\n" + all_music + "</ul>\n";
  body += "</section>\n";
  body +=
      "<section>\n<h2>Archivos</h2>\n<ul>\n"
      "<li><a href=\"issue.json\" type=\"application/json\">issue.json</a>: el índice y los "
      "recursos del archivo</li>\n"
      "<li><a href=\"README.txt\" type=\"text/plain\">README.txt</a>: qué hay en esta "
      "carpeta</li>\n</ul>\n</section>\n</main>\n";
  // Without an alternative text of its own, the index is named by its file.
  const std::string title = title_alt ? *title_alt : fs::path(p.positional[0]).stem().string();
  write_text(dir / "index.html", authoring::html_page(title, "style.css", body));

  // Made from the bytes and the read result, not from the pages, and indented by two spaces.
  write_text(dir / "issue.json", describe_issue(file, r).dump(2) + "\n");
  write_text(dir / "README.txt", kReadme);
  // Progress and warnings go to standard error; this command prints only its help to standard
  // output.
  std::cerr << i18n::format(
      P_("wrote %s: index.html and %zu section page\n",
         "wrote %s: index.html and %zu section pages\n", issue.sections.size()),
      dir.c_str(), issue.sections.size());
  // Faults do not change the status here, unlike in check_command; what stops the export leaves as
  // an exception.
  return 0;
}

}  // namespace tool
