// flashquill-cli against a GDB server: QEMU's nRF51 machine started by each
// test on a Unix socket, and servers that fail. The adapter is chosen with
// --adapter over a settings file and an environment that say "simulated".
#include "CliProcess.h"
#include "Files.h"
#include "QemuTarget.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace fq::cli {
namespace {

using fqtest::CliResult;
using fqtest::QemuTarget;
using Clock = std::chrono::steady_clock;

// The expected check-id line further down spells this name out again, so the two must change
// together.
constexpr char kPart[] = "nRF51822-256K";

// Finds the first "key: " in the output and returns the rest of that line: "match: yes" with the
// key "match" skips 5 + 2 characters and gives "yes". A missing key gives an empty string. If the
// last line has no newline, the count comes out huge and substr cuts it to what is left.
std::string FlagValue(const std::string& out, const std::string& key) {
  const std::size_t at = out.find(key + ": ");
  if (at == std::string::npos)
    return {};
  const std::size_t end = out.find('\n', at);
  return out.substr(at + key.size() + 2, end - at - key.size() - 2);
}

class CliQemuTest : public ::testing::Test {
 protected:
  // GTEST_SKIP returns from SetUp and keeps the test body from running, so without the emulator or
  // the firmware the silent-server test is skipped as well.
  void SetUp() override {
    if (QemuTarget::Program().empty())
      GTEST_SKIP() << "qemu-system-arm was not found when the tests were configured";
    if (std::string(FQ_TEST_FIRMWARE).empty())
      GTEST_SKIP() << "arm-none-eabi-gcc was not found, so the test firmware was not built";
    std::filesystem::create_directories(dir / "home");
    fqtest::WriteFile(dir / "vantic.ini", "[vantic]\nbackend = simulated\n");
    firmware = (dir / "banner.bin").string();
    std::filesystem::copy_file(FQ_TEST_FIRMWARE, firmware);
  }

  // The file and the variable both name the simulated backend, so a run that reaches a GDB server
  // shows that --adapter overrides both. State, HOME and XDG_CONFIG_HOME point into the temporary
  // directory, which keeps the tests apart from the settings of whoever runs them.
  std::vector<std::string> Environment(const char* timeoutMs = "3000") const {
    return {"VANTIC_INI=" + (dir / "vantic.ini").string(),
            "VANTIC_BACKEND=simulated",
            "VANTIC_STATE_DIR=" + (dir / "state").string(),
            "VANTIC_GDB_RESET=system_reset",
            std::string("VANTIC_GDB_TIMEOUT=") + timeoutMs,
            "VANTIC_CATALOGUE=vantic_parts.txt",
            "HOME=" + (dir / "home").string(),
            "XDG_CONFIG_HOME=" + (dir / "home" / ".config").string()};
  }

  CliResult Run(const std::vector<std::string>& arguments, const char* timeoutMs = "3000") {
    return fqtest::RunCliProcess(arguments, Environment(timeoutMs), dir.path());
  }

  fqtest::TempDir dir;
  std::string firmware;
};

TEST_F(CliQemuTest, ProgramThenReadChecksumAndCheckIdOnTheEmulatedChip) {
  // One emulator serves the whole test. The checksum step depends on the flash contents that the
  // program step leaves behind, so the order of the runs matters.
  QemuTarget target(dir.path());
  ASSERT_TRUE(target.Ready()) << target.Log();
  const std::string adapter = "--adapter=gdb:" + target.Address();

  const CliResult programmed = Run({"program", "--part", kPart, adapter, firmware});
  ASSERT_EQ(programmed.exitCode, 0) << programmed.out << programmed.err;
  EXPECT_EQ(programmed.LastLine(), "OK: Update Target ok !");
  EXPECT_NE(programmed.err.find("Verifying Code: 100%"), std::string::npos) << programmed.err;
  // Serial output can come only from running firmware, so this goes further than the exit code:
  // the image was written and the chip started from it after programming.
  EXPECT_TRUE(target.WaitForSerial("vantic firmware ")) << target.Serial();

  const CliResult checksum = Run({"read-checksum", "--part", kPart, adapter, firmware});
  ASSERT_EQ(checksum.exitCode, 0) << checksum.out << checksum.err;
  EXPECT_EQ(FlagValue(checksum.out, "match"), "yes") << checksum.out;
  EXPECT_EQ(FlagValue(checksum.out, "targetChecksum"), FlagValue(checksum.out, "chipChecksum"));

  const CliResult id = Run({"check-id", "--part", kPart, adapter});
  EXPECT_EQ(id.exitCode, 0) << id.out << id.err;
  EXPECT_EQ(id.LastLine(), "OK: nRF51822-256K : PASS !");

  // Another maker's chip is told apart by its ID register.
  const CliResult wrong = Run({"check-id", "--part", "STM32F030x6", adapter});
  EXPECT_EQ(wrong.exitCode, 4) << wrong.out << wrong.err;
  EXPECT_EQ(wrong.LastLine(), "FAILED: STM32F030x6 : ID fail !");

  // Without --adapter the same run stays on the simulator of the settings.
  const CliResult simulated = Run({"check-id", "--part", kPart});
  EXPECT_EQ(simulated.exitCode, 0) << simulated.out << simulated.err;
}

// A Unix socket that takes connections into its backlog and never answers.
class SilentServer {
 public:
  // The socket is never accepted from, so a client's connect succeeds and its first request then
  // waits without an answer. A failed setup is recorded with ADD_FAILURE because the ASSERT macros
  // return, which a constructor does not allow.
  explicit SilentServer(const std::filesystem::path& path) : path_(path) {
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // snprintf cuts a path that is too long for sun_path and still ends it with a zero byte.
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd_, 8) != 0) {
      ADD_FAILURE() << "cannot listen on " << path;
    }
  }
  // Closing a Unix socket leaves its name in the file system, so the path is removed separately.
  ~SilentServer() {
    if (fd_ >= 0)
      ::close(fd_);
    std::filesystem::remove(path_);
  }
  // A copy would close the same descriptor and remove the same path a second time.
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;

 private:
  std::filesystem::path path_;
  int fd_ = -1;
};

TEST_F(CliQemuTest, AServerThatNeverAnswersIsAnAdapterErrorWithinTheTimeOut) {
  const std::filesystem::path socket = dir / "silent.sock";
  SilentServer server(socket);
  for (const char* command : {"check-id", "read-checksum", "program"}) {
    SCOPED_TRACE(command);
    std::vector<std::string> arguments = {command, "--part", kPart, "--adapter",
                                          "gdb:unix:" + socket.string()};
    // Of the three commands, program is the one given a firmware file here.
    if (std::string(command) == "program")
      arguments.push_back(firmware);
    const auto start = Clock::now();
    const CliResult result = Run(arguments, "1000");
    const auto took = Clock::now() - start;
    EXPECT_EQ(result.exitCode, 4) << result.out << result.err;
    EXPECT_EQ(result.LastLine(), "FAILED: The device is not responding !") << result.out;
    // The limit is far above the 1000 ms time-out, to leave room for process start and a slow
    // machine while still catching a hang.
    EXPECT_LT(took, std::chrono::seconds(8));
  }
  // Nothing listens at all: the adapter is not found.
  const CliResult none =
      Run({"check-id", "--part", kPart, "--adapter", "gdb:unix:" + (dir / "none.sock").string()});
  EXPECT_EQ(none.exitCode, 4);
  EXPECT_EQ(none.LastLine(), "FAILED: Carrow is not found !");
}

TEST_F(CliQemuTest, AServerKilledWhileProgrammingIsAnAdapterErrorAtOnce) {
  QemuTarget target(dir.path());
  ASSERT_TRUE(target.Ready()) << target.Log();
  // A whole flash of code keeps the server busy long enough to be killed.
  std::vector<std::uint8_t> image = fqtest::ReadBytes(firmware);
  // 256u << 10 is 262144 bytes, the full 256K of the part. The real firmware stays at the front
  // and 0x5A fills the rest.
  image.resize(256u << 10, 0x5A);
  fqtest::WriteFile(dir / "large.bin", image);

  const std::vector<std::string> args = {"program",
                                         "--part",
                                         kPart,
                                         "--adapter",
                                         "gdb:" + target.Address(),
                                         (dir / "large.bin").string()};
  // Started without waiting, so that the loop below can watch its progress. From here on this test
  // has to reap the child itself.
  pid_t child = fqtest::StartCliProcess(args, Environment("3000"), dir.path());
  ASSERT_GT(child, 0);
  const std::filesystem::path errPath = dir / "cli.stderr";
  const std::filesystem::path outPath = dir / "cli.stdout";

  // Killed once programming is under way.
  bool killed = false;
  // Set together with killed, and read only after the assertion that killed is true.
  Clock::time_point killedAt;
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  while (!killed && Clock::now() < deadline) {
    // The progress text in the stderr file is the cue: at 10% the connection is in use and most of
    // the image is still to be written.
    if (fqtest::ReadFile(errPath).find("Programming Code: 10%") != std::string::npos) {
      target.Kill();
      killedAt = Clock::now();
      killed = true;
      break;
    }
    int status = 0;
    if (::waitpid(child, &status, WNOHANG) == child) {
      // The child ended early and has been reaped here. The value -1 makes ended start as true
      // below, which skips the second wait and also the kill call, where a pid of -1 would address
      // every process the user may signal.
      child = -1;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  int status = 0;
  bool ended = child < 0;
  const auto waitUntil = Clock::now() + std::chrono::seconds(10);
  while (!ended && Clock::now() < waitUntil) {
    ended = ::waitpid(child, &status, WNOHANG) == child;
    if (!ended)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // A child that outlives the ten seconds is killed and reaped before any assertion can return
  // from the test, so no process is left behind.
  if (!ended) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
  }
  // Checked first, because the status below stays 0 and says nothing when the child was already
  // reaped in the loop above.
  ASSERT_TRUE(killed) << "programming ended before the server could be killed:\n"
                      << fqtest::ReadFile(errPath);
  ASSERT_TRUE(ended) << "the program hung after its server was killed";
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 4) << fqtest::ReadFile(outPath);
  EXPECT_LT(Clock::now() - killedAt, std::chrono::seconds(3));  // well within the time-out
  // A lost connection reads as a lost adapter.
  EXPECT_NE(fqtest::ReadFile(outPath).find("FAILED: Carrow is not found !"), std::string::npos);
  // Verification follows programming, so its absence from the log shows that the run stopped in
  // the phase where the server died.
  EXPECT_EQ(fqtest::ReadFile(errPath).find("Verifying Code"), std::string::npos);
}

}  // namespace
}  // namespace fq::cli
