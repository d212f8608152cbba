#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>

#include "tools/command.h"

namespace tool {

namespace fs = std::filesystem;

std::vector<std::uint8_t> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Failure(path.string() + ": cannot open: " + std::strerror(errno));
  std::error_code ec;
  if (fs::is_directory(path, ec)) throw Failure(path.string() + ": is a directory");
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  if (in.bad()) throw Failure(path.string() + ": cannot read");
  return bytes;
}

std::optional<std::string> read_text_at_most(const fs::path& path, std::size_t most) {
  // Judged before anything is read, and read no further than the limit, in
  // case the size said is not what comes.
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(path, ec);
  if (!ec && size > most) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Failure(path.string() + ": cannot open: " + std::strerror(errno));
  if (fs::is_directory(path, ec)) throw Failure(path.string() + ": is a directory");
  std::string text(most + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  if (in.bad()) throw Failure(path.string() + ": cannot read");
  text.resize(static_cast<std::size_t>(in.gcount()));
  if (text.size() > most) return std::nullopt;
  return text;
}

void write_file(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  const fs::path temporary = path.string() + ".part";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) throw Failure(path.string() + ": cannot write: " + std::strerror(errno));
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      std::error_code ignored;
      fs::remove(temporary, ignored);
      throw Failure(path.string() + ": cannot write: " + std::strerror(errno));
    }
  }
  std::error_code ec;
  fs::rename(temporary, path, ec);
  if (ec) {
    fs::remove(temporary, ec);
    throw Failure(path.string() + ": cannot write: " + ec.message());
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

Parsed parse_args(const Args& args, bool takes_output, const std::vector<std::string>& flags) {
  Parsed p;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (takes_output && (a == "-o" || a == "--output")) {
      if (i + 1 >= args.size()) throw UsageError(a + " needs a file name");
      if (!p.output.empty()) throw UsageError("the output is given twice");
      p.output = args[++i];
    } else if (takes_output && a.rfind("--output=", 0) == 0) {
      p.output = a.substr(9);
    } else if (a.size() > 1 && a[0] == '-') {
      bool known = false;
      for (const std::string& f : flags) known |= a == f;
      if (!known) throw UsageError("unknown option " + a);
      p.flags.push_back(a);
    } else {
      p.positional.push_back(a);
    }
  }
  if (takes_output && p.output.empty()) throw UsageError("the output is missing (-o)");
  return p;
}

}  // namespace tool
