/*
 * Builds small issue files and runs the viewer program on them without a screen. A test makes a
 * directory, writes an issue into it and passes both to viewer, which turns the script into a file
 * and returns the program's outcome.
 */
#include "tests/viewer/run.h"

#include "tests/audio/xmi_fixture.h"

namespace run {

std::string make_dir(const std::string& name) {
  return support::fresh_dir("viewer_" + name).string();
}

authoring::Issue small_issue(std::vector<std::string> articles, int phrases) {
  authoring::Issue issue;
  const authoring::Bytes sound(64, 0x80);
  issue.sounds = {sound, sound, sound, sound, sound};
  for (auto& m : issue.music) m = fixture::tiny_xmi();
  issue.title.assign(640 * 480, 0);
  for (int k = 0; k < phrases; ++k) issue.phrases.push_back("Frase numero " + std::to_string(k));
  // 0xA2 is the accented o of code page 437.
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
  support::write_file(path, bytes);
  return path;
}

Result viewer(const std::string& dir, const std::vector<std::string>& script,
              const std::string& file, const std::vector<std::string>& args) {
  std::string lines;
  for (const auto& line : script) lines += line + '\n';
  // The program runs in this directory, so the script can be named without a path.
  support::write_file(dir + "/script.txt", lines);
  std::vector<std::string> words = {"--headless", "--script=script.txt"};
  if (!file.empty()) words.push_back("--file=" + file);
  words.insert(words.end(), args.begin(), args.end());
  return support::run_program(QUIRVAN_EXE, words, dir);
}

int count(const std::string& haystack, const std::string& needle) {
  int n = 0;
  // The search resumes one character on, so overlapping matches count: "aa" is found twice in
  // "aaa".
  for (auto at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1))
    ++n;
  return n;
}

}  // namespace run
