// info: the index, the sections and the resources of an issue file.
#include <iostream>
#include <nlohmann/json.hpp>

#include "authoring/cp437.h"
#include "authoring/issue_file.h"
#include "authoring/printable.h"
#include "authoring/xmi.h"
#include "i18n/translate.h"
#include "tools/command.h"

namespace tool {
namespace {

// N_ only marks the text for translation; info_command looks it up with _() when it prints it.
constexpr const char* kHelp =
    N_("usage: quirvan-issue info FILE [--json]\n"
       "\n"
       "Shows the index of the issue FILE (where each resource lies and how long it is),\n"
       "the sections in menu order, the phrases and the sequences of each music file.\n"
       "--json writes the same as one JSON object. Faults are listed; see also 'check'.\n");

// Reads four bytes, lowest first: 10 02 00 00 (hex) is 0x210, or 528. Past the end of the file it
// gives 0 instead of failing, so a damaged issue can still be described.
std::uint32_t u32(const std::vector<std::uint8_t>& f, std::size_t at) {
  if (at + 4 > f.size()) return 0;
  // The top byte is widened to unsigned before the shift, since a set high bit would not fit a
  // signed int.
  return f[at] | f[at + 1] << 8 | f[at + 2] << 16 | std::uint32_t{f[at + 3]} << 24;
}
std::uint32_t u16(const std::vector<std::uint8_t>& f, std::size_t at) {
  if (at + 2 > f.size()) return 0;
  return f[at] | std::uint32_t{f[at + 1]} << 8;
}

}  // namespace

// Builds the one description that both output forms are made from. Positions and lengths come from
// the raw bytes f, while texts, music and sections come from r, so r must be the result of reading
// the same bytes. A field outside the file shows up as 0.
nlohmann::json describe_issue(const std::vector<std::uint8_t>& f, const authoring::ReadResult& r) {
  using nlohmann::json;
  const std::uint32_t index = u32(f, 0);
  json j;
  j["file_size"] = f.size();
  j["index_position"] = index;
  auto resource = [&](std::uint32_t at, std::uint32_t length) {
    return json{{"position", at}, {"length", length}};
  };
  // Held as size_t so that, where that is 64 bits wide, adding offsets to a large index position
  // does not wrap around as 32-bit sums would.
  const std::size_t i = index;
  // The opening sound has only a length in the index: its position is fixed at 4, right after the
  // index position that starts the file. The other four sounds have a position and a length each.
  j["sounds"] = {{"opening", resource(4, u32(f, i))},
                 {"farewell", resource(u32(f, i + 4), u32(f, i + 8))},
                 {"section_enter", resource(u32(f, i + 12), u32(f, i + 16))},
                 {"section_exit", resource(u32(f, i + 20), u32(f, i + 24))},
                 {"flash", resource(u32(f, i + 28), u32(f, i + 32))}};
  json music = json::array();
  for (std::size_t n = 0; n < 10; ++n) {
    // Ten positions start at offset 36 and ten lengths at 76, so file 3 has its position at 48 and
    // its length at 88. The lengths end at 116, where the title's entry begins.
    json m = resource(u32(f, i + 36 + 4 * n), u32(f, i + 76 + 4 * n));
    const auto& image = r.issue.music[n];
    // An empty image leaves the "sequences" key out altogether; print_text tests for the key
    // before it uses it.
    if (!image.empty()) {
      const authoring::XmiImage parsed = authoring::parse_xmi(image);
      json seqs = json::array();
      for (const auto& s : parsed.sequences) {
        const auto events = authoring::decode_xmi_events(s.events);
        std::uint64_t end = 0, notes = 0;
        for (const auto& e : events.events) {
          // The end is the latest finish of all events, not that of the last one: an event at 0
          // lasting 500 outlasts one at 100 lasting 50, and the end is 500.
          end = std::max<std::uint64_t>(end, e.time + e.duration);
          // The mask drops the channel and the lowest bit of the kind, so statuses 0x80 to 0x9F
          // count, MIDI's note-off and note-on: 0x93 gives 0x80 and is counted, 0xB0 gives 0xA0
          // and is not.
          notes += (e.status & 0xE0) == 0x80;
        }
        seqs.push_back({{"event_bytes", s.events.size()},
                        {"notes", notes},
                        {"seconds", static_cast<double>(end) / authoring::kXmiIntervalsPerSecond}});
      }
      m["sequences"] = seqs;
    }
    music.push_back(m);
  }
  j["music"] = music;
  j["title"] = resource(u32(f, i + 116), u32(f, i + 120));
  j["phrase_count"] = u16(f, i + 124);
  json phrases = json::array();
  // Runs over the phrases that were read, not over the count stored in the file, so the two may
  // differ in a damaged issue.
  for (std::size_t k = 0; k < r.issue.phrases.size(); ++k) {
    // The position table has four bytes for each phrase from offset 126. The section count at 1150
    // leaves it room for 256 entries.
    phrases.push_back({{"position", u32(f, i + 126 + 4 * k)},
                       {"text", authoring::cp437_to_utf8(r.issue.phrases[k])}});
  }
  j["phrases"] = phrases;
  j["section_count"] = u16(f, i + 1150);
  j["section_table_position"] = index + authoring::kIndexBytes + 8;
  json sections = json::array();
  for (std::size_t k = 0; k < r.issue.sections.size(); ++k) {
    // Section records follow each other from 8 bytes after the index, the same start as
    // section_table_position above. The first eight bytes of a record are the article's position
    // and length.
    const std::size_t rec = i + authoring::kIndexBytes + 8 + k * authoring::kSectionBytes;
    const auto& s = r.issue.sections[k];
    // Sequence 9 stands for no sequence and is written as the string "none". A reader of this JSON
    // must expect either a string or a number there, as print_text does.
    sections.push_back({{"caption", authoring::cp437_to_utf8(s.caption)},
                        {"article", resource(u32(f, rec), u32(f, rec + 4))},
                        {"music_file", s.music_file},
                        {"sequence", s.sequence == 9 ? json("none") : json(s.sequence)}});
  }
  j["sections"] = sections;
  j["faults"] = r.faults;
  return j;
}

namespace {

// Prints the JSON object from describe_issue for people and takes nothing from elsewhere, so a key
// renamed there must be renamed here too.
void print_text(const nlohmann::json& j) {
  auto where = [](const nlohmann::json& r) {
    return i18n::format(_("at %u, %u bytes"), r["position"].get<std::uint32_t>(),
                        r["length"].get<std::uint32_t>());
  };
  std::cout << i18n::format(_("file: %zu bytes, index at %u\n"), j["file_size"].get<std::size_t>(),
                            j["index_position"].get<std::uint32_t>());
  std::cout << _("sounds:\n");
  // The names are listed by hand because nlohmann::json keeps object keys sorted, which would lose
  // the order of the index.
  for (const char* k : {"opening", "farewell", "section_enter", "section_exit", "flash"}) {
    std::cout << "  " << k << ": " << where(j["sounds"][k]) << "\n";
  }
  std::cout << _("music files:\n");
  for (std::size_t n = 0; n < 10; ++n) {
    const auto& m = j["music"][n];
    // Unused slots are left out of the text but keep their place in the JSON array, so n is still
    // the number of the music file.
    if (m["length"] == 0) continue;
    std::cout << "  " << n << ": " << where(m);
    if (m.contains("sequences")) {
      const std::size_t count = m["sequences"].size();
      // The count is given twice: first to choose the singular or plural form, then as the value
      // printed.
      std::cout << i18n::format(P_(", %zu sequence", ", %zu sequences", count), count);
    }
    std::cout << "\n";
    if (m.contains("sequences")) {
      for (std::size_t s = 0; s < m["sequences"].size(); ++s) {
        const auto& q = m["sequences"][s];
        const auto notes = q["notes"].get<std::uint64_t>();
        // TRANSLATORS: the seconds have one decimal.
        std::cout << i18n::format(P_("     sequence %zu: %llu note, %.1f s\n",
                                     "     sequence %zu: %llu notes, %.1f s\n", notes),
                                  s, static_cast<unsigned long long>(notes),
                                  q["seconds"].get<double>());
      }
    }
  }
  std::cout << i18n::format(_("title picture: %s\n"), where(j["title"]).c_str());
  std::cout << i18n::format(_("phrases: %u\n"), j["phrase_count"].get<unsigned>());
  for (std::size_t k = 0; k < j["phrases"].size(); ++k) {
    // The text comes from the issue file, so it passes through printable before it reaches the
    // terminal.
    std::cout << "  " << k << ": "
              << authoring::printable(j["phrases"][k]["text"].get<std::string>()) << "\n";
  }
  std::cout << i18n::format(_("sections: %u, table at %llu\n"), j["section_count"].get<unsigned>(),
                            j["section_table_position"].get<unsigned long long>());
  for (std::size_t k = 0; k < j["sections"].size(); ++k) {
    const auto& s = j["sections"][k];
    // Brings both forms of the sequence, "none" or a number, to one string for the single %s
    // below.
    const std::string sequence = s["sequence"].is_string()
                                     ? s["sequence"].get<std::string>()
                                     : std::to_string(s["sequence"].get<int>());
    std::cout << i18n::format(_("  %zu: %s (article %s, music %d, sequence %s)\n"), k,
                              authoring::printable(s["caption"].get<std::string>()).c_str(),
                              where(s["article"]).c_str(), s["music_file"].get<int>(),
                              sequence.c_str());
  }
  if (!j["faults"].empty()) {
    std::cout << i18n::format(_("faults: %zu (see 'quirvan-issue check')\n"), j["faults"].size());
  }
}

}  // namespace

// Faults do not stop the description as long as the index lies within the file; without a whole
// index there is nothing to show and the command fails.
int info_command(const Args& args) {
  if (wants_help(args)) {
    std::cout << _(kHelp);
    return 0;
  }
  // --json is the only flag accepted, so a non-empty p.flags below can only mean JSON output.
  const Parsed p = parse_args(args, false, {"--json"});
  if (p.positional.size() != 1) throw UsageError(_("give exactly one issue file"));
  const auto file = read_file(p.positional[0]);
  const authoring::ReadResult r = authoring::read_issue(file);
  // The size is tested first because u32 gives 0 for a shorter file, which would pass for an index
  // position. The sum is made in size_t so that, where that is 64 bits wide, a position near the
  // 32-bit limit can't wrap to a small number.
  if (file.size() < 4 || std::size_t{u32(file, 0)} + authoring::kIndexBytes > file.size()) {
    // The first fault the reader found explains the failure better than the general "no index",
    // which is used only when there is none.
    throw Failure(p.positional[0] + ": " + (r.faults.empty() ? _("no index") : r.faults.front()));
  }
  const nlohmann::json j = describe_issue(file, r);
  if (p.flags.empty()) {
    print_text(j);
  } else {
    // Every text is UTF-8 already; replacing what is not keeps the output JSON whatever happens.
    std::cout << j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
  }
  return 0;
}

}  // namespace tool
