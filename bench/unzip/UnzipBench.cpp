// Builds an archive of 2000 files and 200 MiB of mixed data under /tmp,
// unpacks it with the launcher's unpacker and with Info-ZIP unzip, prints
// both times and their ratio, and removes everything it made.
//
// Usage: th_unzip_bench [--level N]   (N: zip compression level, default 6)
#include "Unpack.h"

#include <sys/wait.h>
#include <unistd.h>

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

int Run(const std::vector<std::string>& args, const fs::path& cwd) {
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

}  // namespace

int main(int argc, char** argv) {
  std::string level = "6";
  if (argc == 3 && std::string(argv[1]) == "--level")
    level = argv[2];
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
    if (Run({"zip", "-q", "-r", levelOption, (work / "bench.zip").string(), "Top"}, work / "src") !=
        0) {
      std::fprintf(stderr, "zip failed\n");
      rc = 1;
    }
    fs::remove_all(work / "src");
  }
  if (rc == 0) {
    std::printf("archive: %.1f MiB\n", fs::file_size(work / "bench.zip") / 1048576.0);
    fs::create_directories(work / "ours");
    auto start = std::chrono::steady_clock::now();
    const toolharbor::UnpackResult unpacked =
        toolharbor::unpackArchive(work / "bench.zip", work / "ours");
    toolharbor::removeFolderTree(work / "ours" / unpacked.top);
    const double ours = Seconds(start);

    fs::create_directories(work / "infozip");
    start = std::chrono::steady_clock::now();
    int unzipRc =
        Run({"unzip", "-q", "-o", (work / "bench.zip").string(), "-d", (work / "infozip").string()},
            work);
    const double infozip = Seconds(start);

    std::uint64_t oursBytes = 0;
    std::uint64_t theirBytes = 0;
    std::uint64_t oursFiles = CountFiles(work / "ours", &oursBytes);
    std::uint64_t theirFiles = CountFiles(work / "infozip", &theirBytes);
    std::printf("ours:    %.3f s  (%llu files, %llu bytes)\n", ours,
                static_cast<unsigned long long>(oursFiles),
                static_cast<unsigned long long>(oursBytes));
    std::printf("unzip:   %.3f s  (%llu files, %llu bytes)\n", infozip,
                static_cast<unsigned long long>(theirFiles),
                static_cast<unsigned long long>(theirBytes));
    std::printf("ratio ours/unzip: %.2f\n", ours / infozip);
    if (!unpacked.ok() || unzipRc != 0 || oursFiles != theirFiles || oursBytes != theirBytes) {
      std::fprintf(stderr, "the two unpackings differ\n");
      rc = 1;
    }
  }
  fs::remove_all(work);
  return rc;
}
