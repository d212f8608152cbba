#include "tests/viewer/run.h"

#include <gtest/gtest.h>
#include <spng.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace run {

namespace fs = std::filesystem;

namespace {

std::string slurp(const std::string& path) {
  std::string bytes;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    char buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.append(buffer, n);
    std::fclose(f);
  }
  return bytes;
}

std::string quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

authoring::Bytes tiny_xmi() {
  // A bare FORM XMID whose one sequence ends at once.
  const std::uint8_t bytes[] = {'F', 'O', 'R', 'M', 0, 0, 0, 16, 'X',  'M',  'I',  'D',
                                'E', 'V', 'N', 'T', 0, 0, 0, 3,  0xFF, 0x2F, 0x00, 0x00};
  return {std::begin(bytes), std::end(bytes)};
}

}  // namespace

std::string make_dir(const std::string& name) {
  const fs::path dir =
      fs::path(::testing::TempDir()) / ("quirvan_viewer_" + std::to_string(getpid()) + "_" + name);
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir.string();
}

authoring::Issue small_issue(std::vector<std::string> articles, int phrases) {
  authoring::Issue issue;
  const authoring::Bytes sound(64, 0x80);
  issue.sounds = {sound, sound, sound, sound, sound};
  for (auto& m : issue.music) m = tiny_xmi();
  issue.title.assign(640 * 480, 0);
  for (int k = 0; k < phrases; ++k) issue.phrases.push_back("Frase numero " + std::to_string(k));
  const char* captions[] = {"Editorial", "Noticias del under", "Programaci\xA2n", "Cartas"};
  for (std::size_t k = 0; k < articles.size(); ++k) {
    authoring::Section s;
    s.caption = captions[k % 4];
    s.article = std::move(articles[k]);
    s.music_file = 1;
    s.sequence = 0;
    issue.sections.push_back(std::move(s));
  }
  return issue;
}

std::string write(const std::string& dir, const authoring::Bytes& bytes) {
  const std::string path = dir + "/QUIRVAN1.DAT";
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return path;
}

Result viewer(const std::string& dir, const std::vector<std::string>& script,
              const std::string& file, const std::vector<std::string>& args) {
  {
    std::ofstream s(dir + "/script.txt");
    for (const auto& line : script) s << line << '\n';
  }
  std::string cmd =
      "cd " + quote(dir) + " && " + quote(QUIRVAN_EXE) + " --headless --script=script.txt";
  if (!file.empty()) cmd += " --file=" + quote(file);
  for (const auto& a : args) cmd += " " + quote(a);
  cmd += " >out.txt 2>err.txt </dev/null";
  const int raw = std::system(cmd.c_str());
  Result r;
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = slurp(dir + "/out.txt");
  r.err = slurp(dir + "/err.txt");
  return r;
}

nlohmann::json state(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("no state file " + path);
  return nlohmann::json::parse(in);
}

Shot shot(const std::string& path) {
  const std::string png = slurp(path);
  if (png.empty()) throw std::runtime_error("no shot " + path);
  spng_ctx* ctx = spng_ctx_new(0);
  spng_set_png_buffer(ctx, png.data(), png.size());
  Shot s;
  s.pixels.resize(640 * 480);
  spng_ihdr ihdr{};
  if (spng_get_ihdr(ctx, &ihdr) != 0 || ihdr.width != 640 || ihdr.height != 480 ||
      spng_decode_image(ctx, s.pixels.data(), s.pixels.size(), SPNG_FMT_PNG, 0) != 0) {
    spng_ctx_free(ctx);
    throw std::runtime_error("bad shot " + path);
  }
  spng_plte plte{};
  if (spng_get_plte(ctx, &plte) == 0)
    for (std::uint32_t k = 0; k < plte.n_entries; ++k)
      s.palette.insert(s.palette.end(),
                       {plte.entries[k].red, plte.entries[k].green, plte.entries[k].blue});
  spng_ctx_free(ctx);
  return s;
}

int count(const std::string& haystack, const std::string& needle) {
  int n = 0;
  for (auto at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1))
    ++n;
  return n;
}

}  // namespace run
