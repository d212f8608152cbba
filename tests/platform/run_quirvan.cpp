#include "tests/platform/run_quirvan.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "authoring/issue_file.h"
#include "authoring/midi.h"

namespace pc::testing {

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

Run run_quirvan(const std::vector<std::string>& args, const std::filesystem::path& dir,
                const std::string& input) {
  const auto out_path = dir / "stdout.txt";
  const auto err_path = dir / "stderr.txt";
  std::vector<std::string> words = {QUIRVAN_BINARY};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  const pid_t child = fork();
  if (child == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    const int in = open(input.c_str(), O_RDONLY);
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0) _exit(126);
    dup2(in, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    // No window and no sound device: whatever the machine running the tests has.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    execv(argv[0], argv.data());
    _exit(127);
  }
  Run run;
  int wstatus = 0;
  if (child > 0 && waitpid(child, &wstatus, 0) == child) {
    run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  }
  run.out = read_file(out_path);
  run.err = read_file(err_path);
  return run;
}

std::filesystem::path issue_dir(const std::string& name) {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("quirvan_e2e_" + std::to_string(getpid()) + "_" + name);
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);

  authoring::Issue issue;
  const authoring::Bytes blip(200, 0x90);
  issue.sounds = {blip, blip, blip, blip, blip};
  const auto silence = authoring::xmi_from_sequences({{0xFF, 0x2F, 0x00}});
  issue.music.fill(silence);
  issue.title.assign(640 * 480, 0);
  for (int x = 100; x < 540; ++x) issue.title[static_cast<std::size_t>(240 * 640 + x)] = 255;
  issue.phrases = {"Una frase.", "Otra frase."};
  issue.sections = {{"Primera", "Hola.\n", 1, 0}, {"Segunda", "Chau.\n", 2, 9}};
  const authoring::Bytes file = authoring::write_issue(issue);
  write_file(dir / "QUIRVAN1.DAT", std::string(file.begin(), file.end()));
  return dir;
}

}  // namespace pc::testing
