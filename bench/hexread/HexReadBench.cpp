// Converts one generated Intel HEX file of a 16 MiB image to binary twice,
// with ReadIntelHex (read the text, convert, write the image) and with
// `objcopy -I ihex -O binary`, and prints the best of several runs of each
// and their ratio. The text is written by objcopy itself, so it carries the
// extended linear address records a toolchain writes.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "IntelHex.h"

namespace {

using Clock = std::chrono::steady_clock;

fq::ByteBlock ReadAll(const std::filesystem::path& path) {
  fq::ByteBlock bytes(std::filesystem::file_size(path));
  std::ifstream(path, std::ios::binary)
      .read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

void WriteAll(const std::filesystem::path& path, const fq::ByteBlock& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

}  // namespace

int main(int argc, char** argv) {
  const std::string objcopy = FQ_OBJCOPY;
  if (objcopy.empty()) {
    std::fprintf(stderr, "objcopy (binutils) is needed for the comparison\n");
    return 1;
  }
  const std::size_t mebibytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 16;
  const int runs = 5;

  const auto dir = std::filesystem::temp_directory_path() / "fq_bench_hexread";
  std::filesystem::create_directories(dir);
  const auto source = dir / "image.bin";
  const auto hex = dir / "image.hex";
  const auto ours = dir / "ours.bin";
  const auto theirs = dir / "objcopy.bin";

  fq::ByteBlock image(mebibytes << 20);
  std::mt19937 random(1);
  for (auto& byte : image)
    byte = static_cast<std::uint8_t>(random());
  WriteAll(source, image);
  const std::string make = objcopy + " -I binary -O ihex --change-addresses 0x08000000 '" +
                           source.string() + "' '" + hex.string() + "'";
  if (std::system(make.c_str()) != 0)
    return 1;
  const auto textSize = std::filesystem::file_size(hex);

  double best = 1e9;
  double bestConvert = 0;  // ReadIntelHex alone, in the best run
  for (int run = 0; run < runs; ++run) {
    const auto start = Clock::now();
    fq::ByteBlock block = ReadAll(hex);
    const auto read = Clock::now();
    const fq::HexReadResult result = fq::ReadIntelHex(block, ~std::uint64_t{0});
    if (result.status != fq::HexReadStatus::Image)
      return 1;
    const auto converted = Clock::now();
    WriteAll(ours, block);
    const auto end = Clock::now();
    if (Seconds(end - start) < best) {
      best = Seconds(end - start);
      bestConvert = Seconds(converted - read);
    }
  }
  double bestObjcopy = 1e9;
  const std::string convert =
      objcopy + " -I ihex -O binary '" + hex.string() + "' '" + theirs.string() + "'";
  for (int run = 0; run < runs; ++run) {
    const auto start = Clock::now();
    if (std::system(convert.c_str()) != 0)
      return 1;
    bestObjcopy = std::min(bestObjcopy, Seconds(Clock::now() - start));
  }
  const bool same = ReadAll(ours) == ReadAll(theirs) && ReadAll(ours) == image;

  std::printf("image %zu MiB, HEX text %.1f MiB, best of %d runs\n", mebibytes,
              static_cast<double>(textSize) / (1 << 20), runs);
  std::printf("ReadIntelHex   %8.3f s (conversion alone %.3f s)\n", best, bestConvert);
  std::printf("objcopy        %8.3f s\n", bestObjcopy);
  std::printf("ratio ours/objcopy %.2f%s\n", best / bestObjcopy, same ? "" : "  (OUTPUTS DIFFER)");
  std::filesystem::remove_all(dir);
  return same ? 0 : 1;
}
