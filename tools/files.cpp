/*
 * Gives the commands whole-file reading and writing and one shared parser for their arguments. The
 * file functions report trouble by throwing Failure with the path in a translated message, while
 * parse_args throws UsageError for a command line it can't accept. write_text goes through
 * write_file, so text and binary output are replaced in the same way. A command asks wants_help
 * first, because parse_args would refuse --help as an unknown option.
 */
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>

#include "i18n/translate.h"
#include "tools/command.h"

namespace tool {

namespace fs = std::filesystem;

namespace {

Failure cannot_write(const fs::path& path, const std::string& why) {
  return Failure(i18n::format(_("%s: cannot write: %s"), path.c_str(), why.c_str()));
}

}  // namespace

std::vector<std::uint8_t> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    throw Failure(i18n::format(_("%s: cannot open: %s"), path.c_str(), std::strerror(errno)));
  // Opening a directory for reading can succeed on some systems, so an open stream doesn't prove
  // that this is a file. With the error_code form a failed query throws nothing and counts as "not
  // a directory".
  std::error_code ec;
  if (fs::is_directory(path, ec))
    throw Failure(i18n::format(_("%s: is a directory"), path.c_str()));
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  if (in.bad()) throw Failure(i18n::format(_("%s: cannot read"), path.c_str()));
  return bytes;
}

// An empty optional means the file is longer than most bytes; a file that can't be opened or read
// throws instead.
std::optional<std::string> read_text_at_most(const fs::path& path, std::size_t most) {
  // Judged before anything is read, and read no further than the limit, in
  // case the size said is not what comes.
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(path, ec);
  // When the size can't be told, the limit is left to the read below.
  if (!ec && size > most) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in)
    throw Failure(i18n::format(_("%s: cannot open: %s"), path.c_str(), std::strerror(errno)));
  if (fs::is_directory(path, ec))
    throw Failure(i18n::format(_("%s: is a directory"), path.c_str()));
  // One byte of room beyond the limit shows an overlong file: with most = 10, a count of 11 means
  // too long and 10 still fits.
  std::string text(most + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // A file shorter than the buffer sets the end and fail bits but not bad, so a short read is no
  // error here.
  if (in.bad()) throw Failure(i18n::format(_("%s: cannot read"), path.c_str()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  if (text.size() > most) return std::nullopt;
  return text;
}

// Writes a ".part" file beside the target and renames it over path at the end, so a write that
// fails halfway leaves the old file as it was.
void write_file(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  const fs::path temporary = path.string() + ".part";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) throw cannot_write(path, std::strerror(errno));
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Closing flushes what is still buffered, so a full disk may show only now; the stream is
    // tested after it for that reason.
    out.close();
    if (!out) {
      std::error_code ignored;
      fs::remove(temporary, ignored);
      throw cannot_write(path, std::strerror(errno));
    }
  }
  std::error_code ec;
  fs::rename(temporary, path, ec);
  if (ec) {
    fs::remove(temporary, ec);
    throw cannot_write(path, ec.message());
  }
}

void write_text(const fs::path& path, const std::string& text) {
  write_file(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

bool wants_help(const Args& args) {
  for (const std::string& a : args) {
    if (a == "--help" || a == "-h") return true;
  }
  return false;
}

// Sorts the arguments into output, flags and positional ones, in the order given. Options may
// stand before or after the file names, and without takes_output -o is an unknown option unless
// flags lists it.
Parsed parse_args(const Args& args, bool takes_output, const std::vector<std::string>& flags) {
  Parsed p;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (takes_output && (a == "-o" || a == "--output")) {
      if (i + 1 >= args.size())
        throw UsageError(i18n::format(_("%s needs a file name"), a.c_str()));
      if (!p.output.empty()) throw UsageError(_("the output is given twice"));
      // Steps over the value as well, so a file name that starts with '-' is accepted here.
      p.output = args[++i];
    } else if (takes_output && a.rfind("--output=", 0) == 0) {
      // 9 is the length of "--output=", so "--output=a.bin" gives "a.bin".
      p.output = a.substr(9);
    } else if (a.size() > 1 && a[0] == '-') {
      bool known = false;
      for (const std::string& f : flags) known |= a == f;
      if (!known) throw UsageError(i18n::format(_("unknown option %s"), a.c_str()));
      p.flags.push_back(a);
    } else {
      p.positional.push_back(a);
    }
  }
  // An empty name, as from a bare "--output=", counts as missing too.
  if (takes_output && p.output.empty()) throw UsageError(_("the output is missing (-o)"));
  return p;
}

}  // namespace tool
