// Builds an archive of 2000 files and 200 MiB of mixed data under /tmp,
// unpacks it with the launcher's unpacker (lifting the top folder, as an
// install does), with Info-ZIP unzip and with bsdtar, prints the best of
// three runs of each and the ratios, and removes everything it made.
//
// Usage: th_unzip_bench [--level N] [--runs N]
//   --level: zip compression level, default 6; --runs: runs each, default 3
#include "Unpack.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kFiles = 2000;
constexpr std::uint64_t kTotalBytes = 200ull << 20;

int RunProgram(const std::vector<std::string>& args, const fs::path& cwd) {
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(cwd.c_str()) != 0)
      _exit(126);
    std::vector<char*> argv;
    for (const std::string& a : args)
      argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) < 0)
    return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// One third random bytes, one third word-like text, one third sparse
// records: roughly what tool archives hold (binaries, texts, data).
std::string MakeContent(int index, std::size_t size, std::mt19937_64& rng) {
  std::string data(size, '\0');
  switch (index % 3) {
    case 0:
      for (std::size_t i = 0; i < size; i += 8) {
        std::uint64_t v = rng();
        for (std::size_t k = 0; k < 8 && i + k < size; ++k)
          data[i + k] = static_cast<char>(v >> (8 * k));
      }
      break;
    case 1: {
      static const char* words[] = {"motor ",   "driver ", "flash ", "option ", "target ",
                                    "version ", "tool ",   "line\n", "0x1F ",   "checksum "};
      std::size_t i = 0;
      while (i < size) {
        const char* w = words[rng() % 10];
        for (; *w && i < size; ++w)
          data[i++] = *w;
      }
      break;
    }
    default:
      for (std::size_t i = 0; i < size; i += 64) {
        std::uint64_t v = rng() % 1000;
        for (std::size_t k = 0; k < 4 && i + k < size; ++k)
          data[i + k] = static_cast<char>(v >> (8 * k));
      }
      break;
  }
  return data;
}

std::uint64_t CountFiles(const fs::path& root, std::uint64_t* bytes) {
  std::uint64_t count = 0;
  *bytes = 0;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) {
      ++count;
      *bytes += entry.file_size();
    }
  }
  return count;
}

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One unpacking into a fresh folder: its time, and what it left.
struct Run {
  double seconds = 0;
  std::uint64_t files = 0;
  std::uint64_t bytes = 0;
  bool ok = false;
};

Run Unpack(const std::string& tool, const fs::path& archive, const fs::path& into) {
  fs::remove_all(into);
  fs::create_directories(into);
  Run run;
  const auto start = std::chrono::steady_clock::now();
  if (tool == "ours") {
    const toolharbor::UnpackResult unpacked = toolharbor::unpackArchive(archive, into);
    toolharbor::removeFolderTree(into / unpacked.top);
    run.ok = unpacked.ok();
  } else if (tool == "unzip") {
    run.ok = RunProgram({"unzip", "-q", "-o", archive.string(), "-d", into.string()}, into) == 0;
  } else {
    run.ok = RunProgram({"bsdtar", "-xf", archive.string(), "-C", into.string()}, into) == 0;
  }
  run.seconds = Seconds(start);
  run.files = CountFiles(into, &run.bytes);
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  std::string level = "6";
  int runs = 3;
  for (int k = 1; k + 1 < argc; k += 2) {
    if (std::string(argv[k]) == "--level")
      level = argv[k + 1];
    else if (std::string(argv[k]) == "--runs")
      runs = std::max(1, std::atoi(argv[k + 1]));
  }
  std::string pattern = "/tmp/th-unzip-bench-XXXXXX";
  if (!mkdtemp(pattern.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  const fs::path work = pattern;
  int rc = 0;
  {
    std::printf("generating %d files, %llu MiB under %s\n", kFiles,
                static_cast<unsigned long long>(kTotalBytes >> 20), work.c_str());
    std::mt19937_64 rng(20261216);
    const std::uint64_t average = kTotalBytes / kFiles;
    std::uint64_t written = 0;
    std::uint64_t spread = 0;
    for (int i = 0; i < kFiles; ++i) {
      // Pairs of files of 0.5x..1.5x the average that add up to twice it.
      if (i % 2 == 0)
        spread = rng() % average;
      std::uint64_t size = i % 2 == 0 ? average / 2 + spread : average * 3 / 2 - spread;
      if (i + 1 == kFiles)
        size = kTotalBytes - written;
      char name[64];
      std::snprintf(name, sizeof name, "d%d/file%d.bin", i % 40, i);
      fs::path file = work / "src/Top" / name;
      fs::create_directories(file.parent_path());
      std::ofstream(file, std::ios::binary) << MakeContent(i, size, rng);
      written += size;
    }
    std::string levelOption = "-";
    levelOption += level;
    if (RunProgram({"zip", "-q", "-r", levelOption, (work / "bench.zip").string(), "Top"},
                   work / "src") != 0) {
      std::fprintf(stderr, "zip failed\n");
      rc = 1;
    }
    fs::remove_all(work / "src");
  }
  if (rc == 0) {
    std::printf("archive: %.1f MiB\n", fs::file_size(work / "bench.zip") / 1048576.0);
    const char* tools[] = {"ours", "unzip", "bsdtar"};
    Run best[3];
    // Alternating runs, so that each meets the same page cache and
    // write-back; the best of each is compared.
    for (int r = 0; r < runs; ++r) {
      for (int t = 0; t < 3; ++t) {
        const Run run = Unpack(tools[t], work / "bench.zip", work / tools[t]);
        if (!run.ok ||
            (best[t].files != 0 && (run.files != best[t].files || run.bytes != best[t].bytes))) {
          std::fprintf(stderr, "%s failed\n", tools[t]);
          rc = 1;
        }
        if (r == 0 || run.seconds < best[t].seconds)
          best[t] = run;
      }
    }
    for (int t = 0; t < 3; ++t) {
      std::printf("%-7s  %.3f s  (%llu files, %llu bytes)\n", tools[t], best[t].seconds,
                  static_cast<unsigned long long>(best[t].files),
                  static_cast<unsigned long long>(best[t].bytes));
    }
    std::printf("ratio ours/unzip: %.2f\n", best[0].seconds / best[1].seconds);
    std::printf("ratio ours/bsdtar: %.2f\n", best[0].seconds / best[2].seconds);
    if (best[0].files != best[1].files || best[0].bytes != best[1].bytes ||
        best[0].files != best[2].files || best[0].bytes != best[2].bytes) {
      std::fprintf(stderr, "the unpackings differ\n");
      rc = 1;
    }
  }
  fs::remove_all(work);
  return rc;
}
