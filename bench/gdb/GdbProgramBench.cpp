// Programs and verifies 256 KiB of random bytes into QEMU's nRF51 (an
// nRF51822 with 256 KiB of flash) twice over, each time on a fresh QEMU:
//   - through libvantic's GDB backend: UpdateTarget, which also checks the
//     chip's ID, writes, verifies (reading back, as QEMU offers no qCRC),
//     resets and detaches;
//   - with gdb itself: gdb-multiarch -batch -ex 'target remote SOCKET'
//     -ex 'restore FILE binary 0' -ex 'dump binary memory OUT 0 0x40000',
//     which writes and reads back the same bytes.
// Prints the best of several runs of each and their ratio; the goal is a
// ratio of at most 1.0. gdb's time includes its own start-up and connection,
// so that part is also measured alone (connect and detach) and the ratio
// against the transfer by itself is printed too. gdb's dump is compared with
// what was sent.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "QemuTarget.h"
#include "vantic.h"
#include "vq_process.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t kSize = 256u << 10;

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

std::vector<std::uint8_t> ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

const PartRecord* FindPart(const char* name) {
  PartRecord* list = nullptr;
  GetPartNoLists(&list);
  for (PartRecord* r = list; r != nullptr && r->listed != -1; ++r) {
    if (std::strcmp(r->name, name) == 0)
      return r;
  }
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string gdb = FQ_GDB;
  if (fqtest::QemuTarget::Program().empty() || gdb.empty()) {
    std::fprintf(stderr, "qemu-system-arm and gdb-multiarch are needed\n");
    return 1;
  }
  const int runs = argc > 1 ? std::atoi(argv[1]) : 3;
  const auto dir = std::filesystem::temp_directory_path() / "fq_bench_gdb";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);

  std::vector<std::uint8_t> image(kSize);
  std::mt19937 random(1);
  for (auto& b : image)
    b = static_cast<std::uint8_t>(random());
  const auto file = dir / "image.bin";
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(kSize));

  setenv("VANTIC_BACKEND", "gdb", 1);
  setenv("VANTIC_GDB_RESET", "system_reset", 1);
  const PartRecord* part = FindPart("nRF51822-256K");
  if (part == nullptr) {
    std::fprintf(stderr, "the catalogue has no nRF51822-256K\n");
    return 1;
  }
  TargetContext ctx{};
  ctx.partId = part->partId;
  std::memcpy(ctx.partName, part->name, sizeof ctx.partName);
  ctx.options[0].index = -1;
  ctx.fillByte = part->defaultFill;
  ctx.codeImage = vqBlockHandle(image.data());
  ctx.codeSize = static_cast<std::uint32_t>(kSize);

  double ours = 1e9, theirs = 1e9, connectOnly = 1e9;
  bool same = true;
  for (int run = 0; run < runs; ++run) {
    {
      fqtest::QemuTarget target(dir, "ours");
      if (!target.Ready())
        return 1;
      setenv("VANTIC_GDB_ADDRESS", target.Address().c_str(), 1);
      const auto start = Clock::now();
      const std::int32_t result = UpdateTarget(&ctx);
      ours = std::min(ours, Seconds(Clock::now() - start));
      if (result != VANTIC_OK) {
        std::fprintf(stderr, "UpdateTarget: 0x%08X\n", static_cast<unsigned>(result));
        return 1;
      }
    }
    {
      fqtest::QemuTarget target(dir, "gdb");
      if (!target.Ready())
        return 1;
      const auto out = dir / "dump.bin";
      const std::string command = gdb + " -nx -batch -ex 'target remote " +
                                  target.Address().substr(5) + "' -ex 'restore " + file.string() +
                                  " binary 0' -ex 'dump binary memory " + out.string() +
                                  " 0 0x40000' >/dev/null 2>&1";
      const auto start = Clock::now();
      if (std::system(command.c_str()) != 0)
        return 1;
      theirs = std::min(theirs, Seconds(Clock::now() - start));
      same = same && ReadAll(out) == image;
    }
    {
      fqtest::QemuTarget target(dir, "connect");
      if (!target.Ready())
        return 1;
      const std::string command = gdb + " -nx -batch -ex 'target remote " +
                                  target.Address().substr(5) + "' >/dev/null 2>&1";
      const auto start = Clock::now();
      if (std::system(command.c_str()) != 0)
        return 1;
      connectOnly = std::min(connectOnly, Seconds(Clock::now() - start));
    }
  }
  vqReleaseBlockHandle(ctx.codeImage);

  std::printf("256 KiB into QEMU's nRF51 (-M microbit) over a Unix socket, best of %d runs\n",
              runs);
  std::printf("libvantic UpdateTarget (ID, write, verify, reset)  %7.3f s\n", ours);
  std::printf("gdb-multiarch restore + dump                       %7.3f s\n", theirs);
  std::printf("gdb-multiarch start-up and connection alone       %7.3f s\n", connectOnly);
  std::printf("ratio ours/gdb: %.2f%s\n", ours / theirs, same ? "" : "  (GDB'S DUMP DIFFERS)");
  std::printf("ratio ours/gdb transfer alone: %.2f\n", ours / std::max(theirs - connectOnly, 1e-6));
  std::filesystem::remove_all(dir);
  return same ? 0 : 1;
}
