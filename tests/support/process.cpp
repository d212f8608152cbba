/*
 * Runs programs for the tests and collects their exit status and output. A Running starts its
 * child in the constructor, with an environment free of the user's display, audio driver and
 * settings; finish waits for it and reads back the two temporary files, and the destructor kills a
 * child not yet waited for. fresh_dir supplies the working directories and lists them for removal
 * when the test process ends.
 */
#include "tests/support/process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

extern char** environ;

namespace support {

namespace {

// Declared early because the environment needs it, while its body needs fresh_dir, defined further
// down.
std::filesystem::path private_xdg_dir();

std::string name_of(const std::string& entry) {
  // An entry without "=" counts as a name in full.
  return entry.substr(0, entry.find('='));
}

// The environment of this process without a display or a real audio driver,
// and without the user's settings: the config and state folders are the
// test's own, and the messages are the English the tests look for.
std::vector<std::string> deviceless_environment() {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::string name = name_of(entry);
    if (name != "DISPLAY" && name != "WAYLAND_DISPLAY" && name != "SDL_AUDIODRIVER" &&
        name != "XDG_CONFIG_HOME" && name != "XDG_STATE_HOME" && name != "LANGUAGE") {
      env.push_back(entry);
    }
  }
  env.emplace_back("LANGUAGE=en");
  env.emplace_back("SDL_AUDIODRIVER=dummy");
  // The runs of one test process share this folder, so settings saved by one are seen by the next.
  const std::filesystem::path xdg = private_xdg_dir();
  env.push_back("XDG_CONFIG_HOME=" + (xdg / "config").string());
  env.push_back("XDG_STATE_HOME=" + (xdg / "state").string());
  return env;
}

// The pointers lead into `words`, which must outlive them and not change. execve needs the null at
// the end.
std::vector<char*> pointers(std::vector<std::string>& words) {
  std::vector<char*> list;
  for (auto& w : words) list.push_back(w.data());
  list.push_back(nullptr);
  return list;
}

std::string drain(std::FILE* f) {
  std::string bytes;
  // The child wrote through a duplicate of this descriptor and moved the shared file position to
  // the end of its output.
  std::rewind(f);
  char buffer[65536];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.append(buffer, n);
  return bytes;
}

}  // namespace

namespace {

// The runs' directories go when the test process ends, unless they are wanted
// for a look afterwards.
struct Sweeper {
  std::mutex lock;
  std::vector<std::filesystem::path> dirs;
  // Runs at normal process exit. Errors are ignored, as a destructor has no one to report them to.
  ~Sweeper() {
    if (std::getenv("QUIRVAN_KEEP_RUNS") != nullptr) return;
    std::error_code ignored;
    for (const auto& dir : dirs) std::filesystem::remove_all(dir, ignored);
  }
};
Sweeper sweeper;

}  // namespace

std::filesystem::path fresh_dir(const std::string& name) {
  static std::atomic<int> counter = 0;
  // The process id keeps parallel test processes apart, the counter the calls within one.
  std::string leaf =
      "quirvan_" + name + "_" + std::to_string(getpid()) + "_" + std::to_string(counter++);
  // A slash in a name would otherwise make nested directories.
  std::replace(leaf.begin(), leaf.end(), '/', '_');
  const auto dir = std::filesystem::temp_directory_path() / leaf;
  // An earlier process with the same id may have left its files here.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::lock_guard<std::mutex> guard(sweeper.lock);
  sweeper.dirs.push_back(dir);
  return dir;
}

namespace {

std::filesystem::path private_xdg_dir() {
  static const std::filesystem::path dir = fresh_dir("xdg");
  return dir;
}

}  // namespace

// Gives the command's standard output; its exit status is dropped, and a failed popen looks like
// no output.
std::string output_of(const std::string& command) {
  std::string out;
  if (std::FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
    pclose(pipe);
  }
  return out;
}

Running::Running(const std::string& program, const std::vector<std::string>& args,
                 const std::filesystem::path& dir, const std::string& input,
                 const std::string& display, const std::vector<std::string>& environment)
    : out_(std::tmpfile()), err_(std::tmpfile()) {
  std::vector<std::string> words = {program};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<std::string> env = deviceless_environment();
  if (!display.empty()) env.push_back("DISPLAY=" + display);
  for (const std::string& entry : environment) {
    // The caller's entry replaces one of the same name: "LANGUAGE=es" removes "LANGUAGE=en", so
    // the child does not find two.
    std::erase_if(env, [&](const std::string& e) { return name_of(e) == name_of(entry); });
    env.push_back(entry);
  }
  // Built before the fork, because allocating in the child could hang on a lock another thread
  // held. `words` and `env` must not change from here on.
  const std::vector<char*> argv = pointers(words);
  const std::vector<char*> envp = pointers(env);
  // Unnamed files rather than pipes: nothing to pump while the child runs,
  // and nothing left behind in the run's directory.
  if (out_ == nullptr || err_ == nullptr) return;
  std::fflush(nullptr);
  child_ = fork();
  if (child_ == 0) {
    // Only calls that are safe between fork and exec.
    if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(126);
    // Opened after chdir, so a relative input path is looked up in `dir`, as is a relative program
    // path.
    const int in = open(input.c_str(), O_RDONLY);
    if (in < 0 || dup2(in, STDIN_FILENO) < 0 || dup2(fileno(out_), STDOUT_FILENO) < 0 ||
        dup2(fileno(err_), STDERR_FILENO) < 0) {
      _exit(126);
    }
    execve(argv[0], argv.data(), envp.data());
    // Reached when execve fails. _exit skips the static destructors; with exit, the child's copy
    // of the sweeper would delete the test's directories.
    _exit(127);
  }
}

Running::~Running() {
  // Once reaped, the process id may belong to another process, so it must not be signalled.
  if (child_ > 0 && !reaped_) {
    kill(child_, SIGKILL);
    waitpid(child_, nullptr, 0);
  }
  if (out_ != nullptr) std::fclose(out_);
  if (err_ != nullptr) std::fclose(err_);
}

bool Running::ended() {
  // WNOHANG returns 0 while the child runs. The status is kept in wstatus_ for finish, since a
  // child can be waited for just once.
  if (child_ > 0 && !reaped_) reaped_ = waitpid(child_, &wstatus_, WNOHANG) == child_;
  return reaped_ || child_ <= 0;
}

// A negative `seconds` waits without limit; otherwise the child is polled every 50 ms until the
// deadline, and 0 means a single look.
Outcome Running::finish(int seconds) {
  Outcome outcome;
  if (out_ == nullptr || err_ == nullptr) {
    outcome.err = "no temporary file for the output";
    return outcome;
  }
  if (child_ > 0 && !reaped_) {
    if (seconds < 0) {
      reaped_ = waitpid(child_, &wstatus_, 0) == child_;
    } else {
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
      while (!ended() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  if (reaped_) {
    // A child ended by a signal reports 128 plus its number, as shells do: SIGKILL, 9, gives 137.
    outcome.status = WIFEXITED(wstatus_) ? WEXITSTATUS(wstatus_) : 128 + WTERMSIG(wstatus_);
  } else if (child_ > 0) {
    // Out of time: the child is killed and reaped, `status` keeps its initial value, and the
    // output so far is still returned.
    kill(child_, SIGKILL);
    reaped_ = waitpid(child_, &wstatus_, 0) == child_;
  }
  outcome.out = drain(out_);
  outcome.err = drain(err_);
  return outcome;
}

Outcome run_program(const std::string& program, const std::vector<std::string>& args,
                    const std::filesystem::path& dir, const std::string& input,
                    const std::string& display, const std::vector<std::string>& environment) {
  return Running(program, args, dir, input, display, environment).finish(-1);
}

}  // namespace support
