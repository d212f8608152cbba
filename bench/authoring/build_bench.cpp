// What `quirvan-issue build` costs an author who names a file that cannot be
// an article: 100 MB of text, 100 MB of noise, 1 GB of holes (zeros that
// take no disk), and 1 MiB of noise, just within what is read. The tool runs as a user
// runs it, a process of its own; the figures are its wall time, its CPU and its
// peak resident memory. QUIRVAN_BASELINE_ISSUE=OTHER/quirvan-issue measures
// another build beside this one, in the same run.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "authoring/issue_file.h"
#include "authoring/midi.h"

namespace {

namespace fs = std::filesystem;

struct Run {
  int status = -1;
  double seconds = 0, cpu_seconds = 0, peak_mib = 0;
};

Run run_tool(const std::string& tool, const std::vector<std::string>& args) {
  std::vector<char*> argv = {const_cast<char*>(tool.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    if (std::freopen("/dev/null", "w", stderr) == nullptr) _exit(126);
    execv(tool.c_str(), argv.data());
    _exit(127);
  }
  Run r;
  int status = 0;
  rusage usage{};
  if (child > 0 && wait4(child, &status, 0, &usage) == child) {
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  r.cpu_seconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                  static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  r.peak_mib = static_cast<double>(usage.ru_maxrss) / 1024.0;  // KiB on Linux
  return r;
}

// A small issue taken apart, ready to build, with its first article replaced.
fs::path folder_with_article(const std::string& tool, const std::string& kind) {
  const fs::path dir =
      fs::temp_directory_path() / ("quirvan_build_bench_" + std::to_string(getpid()) + "_" + kind);
  fs::remove_all(dir);
  fs::create_directories(dir);
  authoring::Issue issue;
  issue.sounds = {{128}, {128}, {128}, {128}, {128}};
  issue.music[0] = authoring::xmi_from_sequences({{0xFF, 0x2F, 0x00}});  // one empty sequence
  issue.title.assign(640 * 480, 0);
  issue.phrases = {"uno"};
  issue.sections = {{"Uno", "texto", 0, 9}};
  const authoring::Bytes bytes = authoring::write_issue(issue);
  std::ofstream(dir / "a.dat", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  run_tool(tool, {"extract", (dir / "a.dat").string(), "-o", (dir / "d").string()});
  const fs::path article = dir / "d" / "articles" / "section01.txt";
  std::ofstream out(article, std::ios::binary | std::ios::trunc);
  if (kind == "text") {
    const std::string line = "Una palabra tras otra, y otra, y otra, hasta el fin del renglon.\n";
    for (std::size_t n = 0; n < 100'000'000; n += line.size()) out << line;
  } else if (kind == "noise" || kind == "noise_1MiB") {
    std::string block(1 << 20, '\0');
    std::uint32_t seed = 1;
    for (int k = 0; k < (kind == "noise" ? 100 : 1); ++k) {
      for (char& c : block) c = static_cast<char>((seed = seed * 1664525u + 1013904223u) >> 24);
      out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
  } else {
    out.close();
    fs::resize_file(article, 1'000'000'000);  // holes: no disk for it
  }
  return dir;
}

void BM_BuildWithAnArticleThatCannotBe(benchmark::State& state, const std::string& tool,
                                       const std::string& kind) {
  const fs::path dir = folder_with_article(tool, kind);
  Run r;
  for (auto _ : state) {
    r = run_tool(tool,
                 {"build", (dir / "d" / "issue.toml").string(), "-o", (dir / "b.dat").string()});
    state.SetIterationTime(r.seconds);
  }
  if (r.status != 1) state.SkipWithError(("status " + std::to_string(r.status)).c_str());
  state.counters["cpu_s"] = r.cpu_seconds;
  state.counters["peak_MiB"] = r.peak_mib;
  fs::remove_all(dir);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::pair<std::string, std::string>> tools = {{"this", QUIRVAN_ISSUE}};
  if (const char* other = std::getenv("QUIRVAN_BASELINE_ISSUE"))
    tools.emplace_back("baseline", other);
  for (const auto& [name, tool] : tools) {
    for (const char* kind : {"text", "noise", "holes", "noise_1MiB"}) {
      benchmark::RegisterBenchmark(
          ("BM_BuildWithAnArticleThatCannotBe/" + name + "/" + kind).c_str(),
          BM_BuildWithAnArticleThatCannotBe, tool, std::string(kind))
          ->Iterations(1)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
