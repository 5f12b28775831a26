// Converts one generated Intel HEX file of a 16 MiB image to binary, with
// our reader and with `objcopy -I ihex -O binary`, each in a child process
// that does nothing else, and prints the best time and the peak resident
// memory (ru_maxrss of the child) of each and their ratios. The text is
// written by objcopy itself, so it carries the extended linear address
// records a toolchain writes.
//
//   fq_bench_hexread [image MiB]          the comparison
//   fq_bench_hexread --convert HEX BIN    the child: Load File's reading of
//                                         HEX, then the image written to BIN
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "ImageFiles.h"

namespace {

using Clock = std::chrono::steady_clock;

fq::buffer::ByteBlock ReadAll(const std::filesystem::path& path) {
  fq::buffer::ByteBlock bytes(std::filesystem::file_size(path));
  std::ifstream(path, std::ios::binary)
      .read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

void WriteAll(const std::filesystem::path& path, const fq::buffer::ByteBlock& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

int Convert(const char* hex, const char* bin) {
  const fq::buffer::ImageFileRead read = fq::buffer::ReadImageFile(hex, true, ~std::uint64_t{0});
  if (read.status != fq::buffer::ImageReadStatus::Read)
    return 1;
  std::FILE* out = std::fopen(bin, "wb");
  if (out == nullptr)
    return 1;
  const bool written =
      std::fwrite(read.image.data(), 1, read.image.size(), out) == read.image.size();
  return std::fclose(out) == 0 && written ? 0 : 1;
}

struct Run {
  bool ok = false;
  double seconds = 0;
  long peakKiB = 0;  // ru_maxrss of the child
};

// Runs `argv` as a child and measures it.
Run Measure(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv)
    args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  Run run;
  const auto start = Clock::now();
  const pid_t child = fork();
  if (child < 0)
    return run;
  if (child == 0) {
    execv(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child)
    return run;
  run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  run.peakKiB = usage.ru_maxrss;
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

struct Best {
  double seconds = 1e9;
  long peakKiB = 0;  // the largest of the runs
};

bool Repeat(const std::vector<std::string>& argv, int runs, Best& best) {
  for (int i = 0; i < runs; ++i) {
    const Run run = Measure(argv);
    if (!run.ok) {
      std::fprintf(stderr, "%s failed\n", argv[0].c_str());
      return false;
    }
    best.seconds = std::min(best.seconds, run.seconds);
    best.peakKiB = std::max(best.peakKiB, run.peakKiB);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--convert") == 0)
    return Convert(argv[2], argv[3]);

  const std::string objcopy = FQ_OBJCOPY;
  if (objcopy.empty()) {
    std::fprintf(stderr, "objcopy (binutils) is needed for the comparison\n");
    return 1;
  }
  const std::size_t mebibytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 16;
  const int runs = 5;

  const auto dir =
      std::filesystem::temp_directory_path() / ("fq_bench_hexread-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const auto source = dir / "image.bin";
  const auto hex = dir / "image.hex";
  const auto ours = dir / "ours.bin";
  const auto theirs = dir / "objcopy.bin";

  {
    // Freed before the children start: a child's peak counts what it
    // inherited from this process until its exec.
    fq::buffer::ByteBlock image(mebibytes << 20);
    std::mt19937 random(1);
    for (auto& byte : image)
      byte = static_cast<std::uint8_t>(random());
    WriteAll(source, image);
  }
  const std::string make = objcopy + " -I binary -O ihex --change-addresses 0x08000000 '" +
                           source.string() + "' '" + hex.string() + "'";
  if (std::system(make.c_str()) != 0)
    return 1;
  const auto textSize = std::filesystem::file_size(hex);

  const std::string self = std::filesystem::canonical("/proc/self/exe").string();
  Best reader;
  Best tool;
  const bool ran =
      Repeat({self, "--convert", hex.string(), ours.string()}, runs, reader) &&
      Repeat({objcopy, "-I", "ihex", "-O", "binary", hex.string(), theirs.string()}, runs, tool);
  const bool same = ran && ReadAll(ours) == ReadAll(theirs) && ReadAll(ours) == ReadAll(source);
  std::filesystem::remove_all(dir);
  if (!ran)
    return 1;

  std::printf("image %zu MiB, HEX text %.1f MiB, best time and largest peak of %d runs\n",
              mebibytes, static_cast<double>(textSize) / (1 << 20), runs);
  std::printf("%-14s %8.3f s  %8.1f MiB\n", "ReadImageFile", reader.seconds,
              static_cast<double>(reader.peakKiB) / 1024);
  std::printf("%-14s %8.3f s  %8.1f MiB\n", "objcopy", tool.seconds,
              static_cast<double>(tool.peakKiB) / 1024);
  std::printf("ratio ours/objcopy: time %.2f, peak memory %.2f%s\n", reader.seconds / tool.seconds,
              static_cast<double>(reader.peakKiB) / static_cast<double>(tool.peakKiB),
              same ? "" : "  (OUTPUTS DIFFER)");
  return same ? 0 : 1;
}
