// The program's start-up against a bare Qt window, as whole processes, paired in one run: each round
// starts the yardstick (bare_window, a window of the program's size that quits after its first
// paint) and the program (bundle/dorv with DORV_EXIT_AFTER_FIRST_FRAME=1), in turns of ABBA order so
// that neither always runs second, and times both from the start of the process to its exit: wall
// time, CPU time (user + system, from wait4) and peak RSS. Three ways to start:
//   fresh     a new, empty data folder every round (the onboarding screen);
//   existing  one data folder that an earlier start filled (the onboarding screen again);
//   login     a data folder whose onboarding was seen (the sign-in screen);
//   home      a data folder with a climber signed in on its embedded backend, two walls and eight
//             routes with photos (made by startup_seed beside the runner, through the program's
//             own repositories): the home screen with its route cards.
// Printed per way: the medians of both (with the program's fastest and slowest wall time), the
// ratio of the medians and the median of the rounds' ratios (wall and CPU), with the spread of the
// rounds' wall ratios (the 10th and 90th percentile).
// With --reference (an earlier build of the program, e.g. a copy of its bundle) that build runs in
// the same rounds too: a row for it against the bare window, and a row "d/ref" for the program
// against it.
//
//   build/dev/bench/startup_runner [--rounds N] [--modes fresh,existing,login,home]
//                                  [--program <dorv>] [--bare <bare_window>] [--reference <dorv>]
// By default the programs are found beside the runner (bare_window) and in ../bundle (dorv), and
// Qt runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Run {
  double wallMs = 0;
  double cpuMs = 0;
  double rssMb = 0;
};

struct Options {
  int rounds = 100;
  std::vector<std::string> modes{"fresh", "existing", "login", "home"};
  fs::path program;
  fs::path bare;
  fs::path reference;  // an earlier build of the program, measured in the same rounds
  fs::path seed;       // fills the data folder of the signed-in start
};

// Starts the program with the extra environment and waits for it; exits the runner when it fails,
// so that a figure never comes from a program that did not draw its frame.
Run runOnce(const fs::path& program, const std::vector<std::string>& extra,
            const std::vector<std::string>& arguments = {}) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry(*e);
    const std::string key = entry.substr(0, entry.find('='));
    bool replaced = false;
    for (const std::string& x : extra) replaced = replaced || x.substr(0, x.find('=')) == key;
    if (!replaced) env.push_back(entry);
  }
  env.insert(env.end(), extra.begin(), extra.end());
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string path = program.string();
  std::vector<std::string> args = arguments;
  std::vector<char*> argv{path.data()};
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The programs' warnings would interleave with the table.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    std::fprintf(stderr, "startup_runner: cannot start %s: %s\n", path.c_str(), std::strerror(spawned));
    std::exit(2);
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) {
    std::perror("startup_runner: wait4");
    std::exit(2);
  }
  const auto end = std::chrono::steady_clock::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "startup_runner: %s did not exit cleanly (status %d)\n", path.c_str(), status);
    std::exit(2);
  }
  const auto ms = [](const timeval& t) { return double(t.tv_sec) * 1000.0 + double(t.tv_usec) / 1000.0; };
  return {std::chrono::duration<double, std::milli>(end - start).count(), ms(usage.ru_utime) + ms(usage.ru_stime),
          double(usage.ru_maxrss) / 1024.0};
}

double quantile(std::vector<double> values, double q) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const double at = q * double(values.size() - 1);
  const auto low = std::size_t(at);
  const std::size_t high = std::min(low + 1, values.size() - 1);
  return values[low] + (values[high] - values[low]) * (at - double(low));
}

double median(const std::vector<double>& values) { return quantile(values, 0.5); }

// A new folder below the system's temporary one.
fs::path newFolder() {
  std::string pattern = (fs::temp_directory_path() / "dorv-startup-XXXXXX").string();
  if (!mkdtemp(pattern.data())) {
    std::perror("startup_runner: mkdtemp");
    std::exit(2);
  }
  return pattern;
}

// The data folder of a way to start for one program, made before its rounds; none for "fresh",
// which makes one per round.
fs::path prepare(const std::string& mode, const fs::path& program, const Options& options) {
  if (mode == "fresh") return {};
  const fs::path folder = newFolder();
  if (mode == "home") {
    runOnce(options.seed, {"DORV_DATA_DIR=" + folder.string()}, {folder.string()});
  } else if (mode == "login") {
    // The onboarding's last page stores this before it opens the sign-in screen.
    std::ofstream(folder / "preferences.json") << "{\"onboarding_seen\": true}\n";
  }
  // One start fills the folder (preferences, caches, the embedded backend's files) as a user's
  // earlier run would.
  runOnce(program, {"DORV_DATA_DIR=" + folder.string(), "DORV_EXIT_AFTER_FIRST_FRAME=1"});
  return folder;
}

std::vector<double> field(const std::vector<Run>& runs, double Run::*member) {
  std::vector<double> out;
  for (const Run& r : runs) out.push_back(r.*member);
  return out;
}

void printRow(const std::string& mode, const char* name, int rounds, const std::vector<Run>& bare,
              const std::vector<Run>& program) {
  std::vector<double> wallRatios, cpuRatios;
  for (std::size_t i = 0; i < bare.size(); ++i) {
    wallRatios.push_back(program[i].wallMs / bare[i].wallMs);
    cpuRatios.push_back(program[i].cpuMs / std::max(0.001, bare[i].cpuMs));
  }
  const double bareWall = median(field(bare, &Run::wallMs)), programWall = median(field(program, &Run::wallMs));
  const double bareCpu = median(field(bare, &Run::cpuMs)), programCpu = median(field(program, &Run::cpuMs));
  const std::vector<double> programWalls = field(program, &Run::wallMs);
  std::printf(
      "%-9s %-5s %6d %9.1f %9.1f %7.1f %7.1f %7.2fx %7.2fx  [%4.2f..%4.2f] %9.1f %9.1f %7.2fx %7.2fx %7.1f %7.1f\n",
      mode.c_str(), name, rounds, bareWall, programWall, quantile(programWalls, 0), quantile(programWalls, 1),
      programWall / bareWall, median(wallRatios), quantile(wallRatios, 0.1), quantile(wallRatios, 0.9), bareCpu,
      programCpu, programCpu / bareCpu, median(cpuRatios), median(field(bare, &Run::rssMb)),
      median(field(program, &Run::rssMb)));
}

void measure(const std::string& mode, const Options& options) {
  // The programs of a round: the bare window, the program and, when given, the reference build,
  // each with a data folder of its own for the ways that keep one.
  struct Contender {
    fs::path path;
    bool bare = false;
    fs::path kept;
    std::vector<Run> runs;
  };
  std::vector<Contender> contenders{{options.bare, true, {}, {}}, {options.program, false, {}, {}}};
  if (!options.reference.empty()) contenders.push_back({options.reference, false, {}, {}});
  for (Contender& c : contenders)
    if (!c.bare) c.kept = prepare(mode, c.path, options);
  // A round of each before counting: the first starts read the libraries from the disk.
  runOnce(options.bare, {});
  const std::size_t n = contenders.size();
  for (int round = 0; round < options.rounds; ++round) {
    // Each program takes each place in the round equally often: the order turns by one each
    // round and runs backwards every other round (ABBA for two).
    for (std::size_t k = 0; k < n; ++k) {
      std::size_t at = (k + std::size_t(round / 2)) % n;
      if (round % 2 == 1) at = n - 1 - at;
      Contender& c = contenders[at];
      if (c.bare) {
        c.runs.push_back(runOnce(c.path, {}));
        continue;
      }
      const fs::path folder = c.kept.empty() ? newFolder() : c.kept;
      c.runs.push_back(runOnce(c.path, {"DORV_DATA_DIR=" + folder.string(), "DORV_EXIT_AFTER_FIRST_FRAME=1"}));
      if (c.kept.empty()) fs::remove_all(folder);
    }
  }
  for (Contender& c : contenders)
    if (!c.kept.empty()) fs::remove_all(c.kept);
  printRow(mode, "dorv", options.rounds, contenders[0].runs, contenders[1].runs);
  if (n > 2) {
    printRow(mode, "ref", options.rounds, contenders[0].runs, contenders[2].runs);
    // The program against the reference, round by round.
    printRow(mode, "d/ref", options.rounds, contenders[2].runs, contenders[1].runs);
  }
  std::fflush(stdout);
}

std::vector<std::string> split(const std::string& text) {
  std::vector<std::string> out;
  std::size_t from = 0;
  while (from <= text.size()) {
    const std::size_t comma = std::min(text.find(',', from), text.size());
    if (comma > from) out.push_back(text.substr(from, comma - from));
    from = comma + 1;
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  const fs::path self = fs::canonical(fs::path("/proc/self/exe"));
  options.bare = self.parent_path() / "bare_window";
  options.program = self.parent_path().parent_path() / "bundle" / "dorv";
  options.seed = self.parent_path() / "startup_seed";
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--rounds" && hasValue) {
      options.rounds = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--modes" && hasValue) {
      options.modes = split(argv[++i]);
    } else if (arg == "--program" && hasValue) {
      options.program = argv[++i];
    } else if (arg == "--bare" && hasValue) {
      options.bare = argv[++i];
    } else if (arg == "--reference" && hasValue) {
      options.reference = argv[++i];
    } else {
      std::fprintf(stderr,
                   "usage: %s [--rounds N] [--modes fresh,existing,login,home] [--program dorv] [--bare bare_window]"
                   " [--reference dorv]\n",
                   argv[0]);
      return 2;
    }
  }
  for (const std::string& mode : options.modes)
    if (mode != "fresh" && mode != "existing" && mode != "login" && mode != "home") {
      std::fprintf(stderr, "startup_runner: unknown way to start \"%s\"\n", mode.c_str());
      return 2;
    }
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  std::printf("%-9s %-5s %6s %9s %9s %7s %7s %8s %8s  %-12s %9s %9s %8s %8s %7s %7s\n", "start", "what", "rounds",
              "base_ms", "prog_ms", "min", "max", "ratio", "paired", "p10..p90", "base_cpu", "prog_cpu", "ratio",
              "paired", "baseMB", "progMB");
  for (const std::string& mode : options.modes) measure(mode, options);
  return 0;
}
