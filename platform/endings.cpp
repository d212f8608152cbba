#include "platform/endings.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <exception>

#include "i18n/translate.h"
#include "platform/dos.h"
#include "platform/files.h"
#include "platform/heap.h"
#include "platform/machine.h"

namespace pc {

namespace {

// TRANSLATORS: FILE, REASON, LIMIT, SIGNAL, STATUS and FAULT are filled in
// when the line is said: keep these words as they are.
constexpr std::string_view kMemoryLine =
    N_("quirvan: the viewer's memory is too small for this issue (LIMIT bytes; --heap sets it)");

// TRANSLATORS: WHAT is filled in (a sound effect, a music file, the viewer):
// keep the word as it is.
constexpr std::string_view kMachineMemoryLine = N_("quirvan: not enough memory for WHAT");

constexpr std::array<EndingRow, 16> kEndings = {{
    {Ending::refused, 1, "the disclaimer is refused", "CARETA!!!!!",
     N_("quirvan: the disclaimer was not accepted, so the issue stays closed"), false},
    {Ending::no_issue_file, 1, "the issue file cannot be opened (a folder in its place included)",
     "ERROR:No encuentro QUIRVAN.DAT, ponete las pilas che!",
     N_("quirvan: cannot open the issue file FILE: REASON"), false},
    {Ending::end_of_input, 1, "standard input ends while a key is awaited", "",
     N_("quirvan: end of input while waiting for a key"), false},
    {Ending::lost_window, 1, "the window cannot be made again", "",
     N_("quirvan: the window could not be opened again"), false},
    {Ending::usage, 2, "a mistake on the command line or in the config file, or no display", "", "",
     false},
    {Ending::out_of_memory, 3,
     "the plasma image, a music image or a sound cannot be held (a length of 0 included)", "",
     kMemoryLine, true},
    {Ending::no_sections, 8, "the section table cannot be held, or the issue has no sections", "",
     kMemoryLine, true},
    {Ending::no_graphics, 10, "no graphics mode can be set",
     "Lo siento che, pero necesito un VGA como minimo",
     N_("quirvan: no graphics screen could be opened"), false},
    {Ending::title_unreached, 10, "the seek to the title picture fails", "",
     N_("quirvan: the title picture lies where the viewer cannot seek in FILE"), true},
    {Ending::sound_unreached, 30, "the seek to a sound fails", "",
     N_("quirvan: a sound lies where the viewer cannot seek in FILE"), true},
    {Ending::article_memory, 45, "the article buffer cannot grow", "",
     N_("quirvan: the viewer's memory is too small for this article (LIMIT bytes; --heap sets it)"),
     true},
    {Ending::sound_memory, 3,
     "the machine's memory runs out for the sound driver's copy of a music image or a sound", "",
     kMachineMemoryLine, false},
    {Ending::machine_memory, 12, "the machine's memory runs out for the port's own work", "",
     kMachineMemoryLine, false},
    {Ending::break_key, 130, "Ctrl-C", "", N_("quirvan: stopped with Ctrl-C"), false},
    {Ending::signal, 128 + SIGTERM, "SIGHUP or SIGTERM (128 + its number)", "",
     N_("quirvan: ended by SIGNAL"), false},
    // Not one of ours: still never silent.
    {Ending::other, -1, "any other", "", N_("quirvan: ended with status STATUS"), false},
}};

const EndingRow& row(Ending ending) {
  for (const EndingRow& r : kEndings)
    if (r.ending == ending) return r;
  return kEndings.back();
}

IssueChecker checker = nullptr;
bool forced = false;
Ending forced_ending = Ending::usage;
std::string forced_what;

std::string open_reason(int error) {
  if (error == EISDIR) return _("it is a folder, not a file");
  if (error == ENXIO) return _("it is a named pipe, a device or a socket, not a file");
  std::string reason = std::strerror(error);
  if (!reason.empty() && reason[0] >= 'A' && reason[0] <= 'Z') reason[0] += 'a' - 'A';
  return reason;
}

std::string signal_name(int number) {
  switch (number) {
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    default:
      return "signal " + std::to_string(number);
  }
}

// The template with its blanks filled, each word once, left to right.
std::string filled(std::string_view line, int status, const std::string& fault) {
  const std::string file = issue_file_path().empty() ? kIssueFileName : issue_file_path();
  const std::array<std::pair<std::string_view, std::string>, 7> blanks = {{
      {"FILE", file},
      {"WHAT", forced_what.empty() ? std::string(_("the viewer")) : forced_what},
      {"REASON", open_reason(issue_open_error())},
      {"LIMIT", std::to_string(heap_limit())},
      {"SIGNAL", signal_name(status - 128)},
      {"STATUS", std::to_string(status)},
      {"FAULT", fault},
  }};
  std::string out;
  for (std::size_t at = 0; at < line.size();) {
    bool blank = false;
    for (const auto& [word, value] : blanks) {
      if (line.substr(at, word.size()) == word) {
        out += value;
        at += word.size();
        blank = true;
        break;
      }
    }
    if (!blank) out += line[at++];
  }
  return out;
}

}  // namespace

// TRANSLATORS: FILE and FAULT are filled in: keep these words as they are.
const std::string_view kDamagedIssueLine =
    N_("quirvan: FILE is damaged or is not an issue file: FAULT "
       "('quirvan-issue check FILE' lists every fault)");

std::span<const EndingRow> ending_table() {
  return kEndings;
}

void set_issue_checker(IssueChecker c) {
  checker = c;
}

const EndingRow& ending_of(int status) {
  if (forced && forced_ending != Ending::other && row(forced_ending).status == status)
    return row(forced_ending);
  switch (status) {
    case 1:
      return row(issue_open_error() != 0 ? Ending::no_issue_file : Ending::refused);
    case 2:
      return row(Ending::usage);
    case 3:
      return row(Ending::out_of_memory);
    case 8:
      return row(Ending::no_sections);
    case 10:
      // Graphics on: the viewer had its mode, so it was the title's seek.
      return row(display_mode() == DisplayMode::text ? Ending::no_graphics
                                                     : Ending::title_unreached);
    case 30:
      return row(Ending::sound_unreached);
    case 45:
      return row(Ending::article_memory);
    case 12:
      return row(Ending::machine_memory);
    case 130:
      return row(Ending::break_key);
    default:
      return status > 128 ? row(Ending::signal) : kEndings.back();
  }
}

std::string ending_line(int status) {
  if (status == 0) return {};
  const EndingRow& r = ending_of(status);
  if (r.line.empty()) return {};
  std::string fault;
  if (r.issue_may_say && checker != nullptr && !issue_file_path().empty()) {
    // A checker that cannot read the file has nothing to add to the row's own line.
    try {
      fault = checker(issue_file_path());
    } catch (const std::exception&) {
      fault.clear();
    }
  }
  // A buffer within the viewer's limit that the machine itself refused: not --heap's doing.
  const bool heap_row = r.ending == Ending::out_of_memory || r.ending == Ending::no_sections ||
                        r.ending == Ending::article_memory;
  if (heap_row && heap_refused_by_host()) {
    forced_what = _("the viewer's buffers");
    return filled(_(kMachineMemoryLine.data()), status, fault);
  }
  // The table's lines end in their literals' NUL, so they can be looked up as they are.
  return filled(_(fault.empty() ? r.line.data() : kDamagedIssueLine.data()), status, fault);
}

void end_with(Ending ending, const std::string& what) {
  forced = true;
  forced_ending = ending;
  forced_what = what;
  dos_exit(row(ending).status);
}

}  // namespace pc
