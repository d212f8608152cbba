// extract: every resource of an issue out as ordinary files, with a manifest
// that builds the same resources again.
#include <toml++/toml.h>

#include <iostream>
#include <optional>
#include <sstream>

#include "authoring/cp437.h"
#include "authoring/issue_file.h"
#include "authoring/markup.h"
#include "authoring/midi.h"
#include "authoring/printable.h"
#include "authoring/sound.h"
#include "authoring/title.h"
#include "authoring/xmi.h"
#include "i18n/translate.h"
#include "tools/command.h"

namespace tool {
namespace {

namespace fs = std::filesystem;

constexpr const char* kHelp =
    N_("usage: quirvan-issue extract FILE -o DIR\n"
       "\n"
       "Writes every resource of the issue FILE into DIR, with the manifest issue.toml:\n"
       "the articles as UTF-8 text with colour markup, the phrases, the sounds as WAV\n"
       "(8-bit mono, 11025 Hz), each music file as .xmi and one Standard MIDI file per\n"
       "sequence, and the title picture as a PNG indexed in the viewer's palette.\n"
       "'quirvan-issue build DIR/issue.toml' gives back every resource byte for byte,\n"
       "and what a caption's field or an article holds after its 0 (caption_rest,\n"
       "article_rest in the manifest).\n"
       "The manifest names the .xmi images; a MIDI file that would not build in their\n"
       "place is named with the reason.\n"
       "Faults of the file are reported as warnings; what can be read is written.\n");

// What build would say of this MIDI file as a [[music]] of its own; nothing
// when it converts.
std::optional<std::string> why_not_buildable(const authoring::Bytes& smf, const std::string& name) {
  try {
    refuse_oversized_music(
        authoring::xmi_from_sequences(authoring::xmi_events_from_smf(smf, name)).size(), name);
    return std::nullopt;
  } catch (const std::runtime_error& e) {
    return std::string(e.what());
  }
}

std::string two_digits(std::size_t n) {
  return (n < 10 ? "0" : "") + std::to_string(n);
}

}  // namespace

int extract_command(const Args& args) {
  if (wants_help(args)) {
    std::cout << _(kHelp);
    return 0;
  }
  const Parsed p = parse_args(args, true, {});
  if (p.positional.size() != 1) throw UsageError(_("give exactly one issue file"));
  const fs::path dir = p.output;
  const auto file = read_file(p.positional[0]);
  const authoring::ReadResult r = authoring::read_issue(file);
  for (const std::string& f : r.faults)
    std::cerr << i18n::format(_("warning: %s: %s\n"), p.positional[0].c_str(),
                              authoring::printable(f).c_str());
  const authoring::Issue& issue = r.issue;
  if (issue.sections.empty() && issue.phrases.empty() && issue.title.empty()) {
    throw Failure(i18n::format(_("%s: nothing readable in this file"), p.positional[0].c_str()));
  }

  std::error_code ec;
  for (const char* sub : {"", "articles", "sounds", "music"}) {
    fs::create_directories(dir / sub, ec);
    if (ec) {
      throw Failure(
          i18n::format(_("%s: cannot create: %s"), (dir / sub).c_str(), ec.message().c_str()));
    }
  }

  toml::table manifest;
  toml::table head;
  if (!issue.title.empty()) {
    write_file(dir / "title.png", authoring::title_png(issue.title));
    head.insert("title", "title.png");
  }
  std::string phrases;
  for (const std::string& phrase : issue.phrases)
    phrases += authoring::cp437_glyphs_to_utf8(phrase) + "\n";
  write_text(dir / "phrases.txt", phrases);
  head.insert("phrases", "phrases.txt");
  manifest.insert("issue", head);

  toml::table sounds;
  const std::pair<const char*, const authoring::Bytes*> sound_list[] = {
      {"opening", &issue.sounds.opening},
      {"farewell", &issue.sounds.farewell},
      {"section_enter", &issue.sounds.section_enter},
      {"section_exit", &issue.sounds.section_exit},
      {"flash", &issue.sounds.flash}};
  for (const auto& [key, samples] : sound_list) {
    const std::string name = std::string("sounds/") + key + ".wav";
    write_file(dir / name, authoring::sound_wav(*samples));
    sounds.insert(key, name);
  }
  manifest.insert("sounds", sounds);

  // Music files up to the last present one; a gap is an empty [[music]].
  std::size_t last = 0;
  for (std::size_t n = 0; n < issue.music.size(); ++n) {
    if (!issue.music[n].empty()) last = n + 1;
  }
  toml::array music;
  for (std::size_t n = 0; n < last; ++n) {
    if (issue.music[n].empty()) {
      music.push_back(toml::table{});
      continue;
    }
    const std::string name = "music/music" + std::to_string(n) + ".xmi";
    write_file(dir / name, issue.music[n]);
    const authoring::XmiImage image = authoring::parse_xmi(issue.music[n]);
    for (std::size_t s = 0; s < image.sequences.size(); ++s) {
      const std::string midi = "music/music" + std::to_string(n) + "_" + std::to_string(s) + ".mid";
      const authoring::Bytes smf = authoring::smf_from_xmi_events(image.sequences[s].events);
      write_file(dir / midi, smf);
      // The manifest names the image, which builds as it is; an author who
      // turns to the MIDI file is told now, not at the build, that it would not.
      if (const auto why = why_not_buildable(smf, (dir / midi).string())) {
        std::cerr << i18n::format(_("warning: %s (so it would not build back; %s does)\n"),
                                  authoring::printable(*why).c_str(), (dir / name).c_str());
      }
    }
    music.push_back(toml::table{{"xmi", name}});
  }
  manifest.insert("music", music);

  toml::array sections;
  for (std::size_t k = 0; k < issue.sections.size(); ++k) {
    const authoring::Section& s = issue.sections[k];
    const std::string name = "articles/section" + two_digits(k + 1) + ".txt";
    write_text(dir / name, authoring::markup_from_article(s.article));
    toml::table t{{"caption", authoring::cp437_to_utf8(s.caption)},
                  {"article", name},
                  {"music", static_cast<std::int64_t>(s.music_file)}};
    // build refuses such lines unless told to keep them, as this issue does.
    if (authoring::widest_line(s.article) > authoring::kLineColumns) {
      t.insert("keep_long_lines", true);
    }
    if (s.sequence == 9) {
      t.insert("sequence", "none");
    } else {
      t.insert("sequence", static_cast<std::int64_t>(s.sequence));
    }
    // What the file holds and the viewer never shows comes back too.
    if (!s.caption_rest.empty()) t.insert("caption_rest", authoring::cp437_to_utf8(s.caption_rest));
    if (!s.article_rest.empty()) t.insert("article_rest", authoring::cp437_to_utf8(s.article_rest));
    sections.push_back(t);
  }
  manifest.insert("section", sections);

  std::ostringstream text;
  // Basic strings only, with escapes: TOML drops the line feed that opens a
  // multi-line string, a literal one cannot hold a line end, and a caption may
  // begin with one.
  text << "# Extracted by quirvan-issue; build it with: quirvan-issue build issue.toml -o FILE\n\n"
       << toml::toml_formatter(manifest, toml::toml_formatter::default_flags &
                                             ~(toml::format_flags::allow_multi_line_strings |
                                               toml::format_flags::allow_literal_strings))
       << "\n";
  write_text(dir / "issue.toml", text.str());
  std::cerr << i18n::format(_("wrote %s: %zu sections, %zu phrases, %zu music files\n"),
                            dir.c_str(), issue.sections.size(), issue.phrases.size(), last);
  return 0;
}

}  // namespace tool
