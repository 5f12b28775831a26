// The GDB backend on an emulated chip: QEMU's nRF51 machine (an nRF51822
// with 256 KiB of flash) and a firmware that prints a line on its UART.
// Each test starts its own QEMU and kills it at the end.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "QemuTarget.h"
#include "VanticFixture.h"
#include "vantic.h"

namespace vantic {
namespace {

using fqtest::QemuTarget;
using vantictest::ByteSum;
using vantictest::CodeCopy;
using vantictest::ExpectProgressProtocol;
using vantictest::Message;
using vantictest::ReadBytes;
using vantictest::RecordingWindow;
using vantictest::VanticTest;
using Clock = std::chrono::steady_clock;

// The shift gives 262144 bytes. Flash() pads an image to this length, so the sum it yields covers
// the same range as a checksum of the whole chip.
constexpr std::size_t kFlashSize = 256u << 10;

class QemuTargetTest : public VanticTest {
 protected:
  void SetUp() override {
    VanticTest::SetUp();
    // A skip returns from SetUp at once, and GoogleTest then leaves out the test body, so no test
    // runs with part_ still null.
    if (QemuTarget::Program().empty())
      GTEST_SKIP() << "qemu-system-arm was not found when the tests were configured";
    if (std::string(FQ_TEST_FIRMWARE).empty())
      GTEST_SKIP() << "arm-none-eabi-gcc was not found, so the test firmware was not built";
    // The base SetUp has just cleared every variable starting with VANTIC_, so these must be set
    // after it. Its TearDown clears them again, and nothing leaks into the next test.
    setenv("VANTIC_BACKEND", "gdb", 1);
    setenv("VANTIC_GDB_RESET", "system_reset", 1);
    setenv("VANTIC_GDB_TIMEOUT", "5000", 1);
    part_ = Part("nRF51822-256K");
    ASSERT_NE(part_, nullptr);
    SelectPart(ctx_, *part_);
  }

  // A QEMU of the test's own, its GDB server ready, set as gdb.address.
  QemuTarget& Start(const std::string& name = "qemu") {
    // The vector holds pointers, not the targets themselves, so the reference returned here stays
    // valid when a second Start makes the vector grow.
    targets_.push_back(std::make_unique<QemuTarget>(dir_.path(), name));
    QemuTarget& target = *targets_.back();
    EXPECT_TRUE(target.Ready()) << target.Log();
    // The variable belongs to the whole process: a second Start replaces the first one's address.
    // A test with two targets must therefore hand each child its own address.
    setenv("VANTIC_GDB_ADDRESS", target.Address().c_str(), 1);
    return target;
  }

  // The firmware with its eight-character tag replaced.
  static std::vector<std::uint8_t> Firmware(const std::string& tag) {
    std::vector<std::uint8_t> image = ReadBytes(FQ_TEST_FIRMWARE);
    const std::string marker = "vantic firmware ";
    auto at = std::search(image.begin(), image.end(), marker.begin(), marker.end());
    EXPECT_NE(at, image.end()) << "no banner in the firmware";
    // The tag is written over the image in place, and as many bytes change as the tag has. It must
    // be eight characters long, or the banner keeps part of the old tag or loses the text after
    // it.
    if (at != image.end())
      std::copy(tag.begin(), tag.end(), at + static_cast<std::ptrdiff_t>(marker.size()));
    return image;
  }

  static std::string Banner(const std::string& tag) {
    return "vantic firmware " + tag + " running";
  }

  // Builds what the chip should hold after programming: the code, then the part's fill byte up to
  // the end of flash.
  std::vector<std::uint8_t> Flash(const CodeCopy& code) const {
    std::vector<std::uint8_t> image = code.Bytes();
    image.resize(kFlashSize, part_->defaultFill);
    return image;
  }

  const PartRecord* part_ = nullptr;
  TargetContext ctx_{};
  // As a member of the derived class this is destroyed before the base's dir_, so the targets go
  // while their folder still exists.
  std::vector<std::unique_ptr<QemuTarget>> targets_;
};

TEST_F(QemuTargetTest, ProgrammedFirmwareRunsAndReadsBackAsTheBuffer) {
  QemuTarget& target = Start();
  RecordingWindow window;
  CodeCopy code(Firmware("A1B2C3D4"));
  code.Attach(ctx_);
  // This has to follow SelectPart, which zeroes the whole context and would wipe the handle.
  ctx_.notifyWindow = window.Handle();
  ASSERT_EQ(UpdateTarget(&ctx_), VANTIC_OK) << target.Log();
  EXPECT_TRUE(target.WaitForSerial(Banner("A1B2C3D4"))) << "UART: " << target.Serial();
  ExpectProgressProtocol(window.Messages());

  int32_t value = 0, answer = -1;
  ASSERT_EQ(ReadChecksum(&ctx_, &value), VANTIC_OK);
  // ByteSum keeps the low 16 bits of the sum, so the library's value must be cut to the same width
  // to match.
  EXPECT_EQ(value, ByteSum(Flash(code)));
  ASSERT_EQ(CheckDeviceID(&ctx_, &answer), VANTIC_OK);
  EXPECT_EQ(answer, 0);

  // Another part's ID register is not there: refused, the flash kept.
  TargetContext other{};
  SelectPart(other, *Part("STM32F030x8"));
  code.Attach(other);
  EXPECT_EQ(CheckDeviceID(&other, &answer), VANTIC_OK);
  // The call itself succeeds and reports the mismatch through the answer, whereas UpdateTarget
  // below turns the same mismatch into an error code.
  EXPECT_EQ(answer, 2);
  EXPECT_EQ(UpdateTarget(&other), VANTIC_E_WRONG_TARGET);
  // Reading again through the first context shows that the refused update left the sum as it was.
  ASSERT_EQ(ReadChecksum(&ctx_, &value), VANTIC_OK);
  EXPECT_EQ(value, ByteSum(Flash(code)));
}

TEST_F(QemuTargetTest, WithoutAResetCommandTheVectorTableStartsTheFirmware) {
  QemuTarget& target = Start();
  // Replaces the system_reset chosen in SetUp with a blank value, so the firmware has to start
  // without that command.
  setenv("VANTIC_GDB_RESET", "", 1);
  CodeCopy code(Firmware("VECTORS0"));
  code.Attach(ctx_);
  ASSERT_EQ(UpdateTarget(&ctx_), VANTIC_OK) << target.Log();
  EXPECT_TRUE(target.WaitForSerial(Banner("VECTORS0")))
      << "UART: " << target.Serial() << "\nQEMU: " << target.Log();
}

// Two production-line programs, each with its own emulated target.
TEST_F(QemuTargetTest, TwoTargetsProgrammedAtOnceByTwoProcessesBothRun) {
  QemuTarget& first = Start("first");
  QemuTarget& second = Start("second");
  struct Job {
    QemuTarget* target;
    std::string tag;
    pid_t pid = -1;
  };
  std::vector<Job> jobs = {{&first, "FIRST001"}, {&second, "SECOND02"}};
  for (Job& job : jobs) {
    const std::filesystem::path file = dir_ / (job.tag + ".bin");
    vantictest::WriteFile(file, Firmware(job.tag));
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
      // The 19 characters compared include the equals sign. The inherited entry is dropped because
      // a second one with the same name would leave it unclear which address the child reads.
      if (std::strncmp(*e, "VANTIC_GDB_ADDRESS=", 19) != 0)
        env.emplace_back(*e);
    }
    env.push_back("VANTIC_GDB_ADDRESS=" + job.target->Address());
    std::vector<char*> envp;
    // The pointers lead into the strings of env, so env must be complete before this loop; a later
    // push_back could move them.
    for (std::string& e : env)
      envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = VANTIC_TEST_PROGRAM, partName = part_->name, path = file.string();
    char* argv[] = {program.data(), partName.data(), path.data(), nullptr};
    // posix_spawn returns without waiting for the child, so both programs run at the same time.
    // Waiting inside this loop would run them one after the other.
    ASSERT_EQ(posix_spawn(&job.pid, argv[0], nullptr, nullptr, argv, envp.data()), 0);
  }
  for (Job& job : jobs) {
    int status = 0;
    ASSERT_EQ(waitpid(job.pid, &status, 0), job.pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << job.tag;
  }
  for (const Job& job : jobs) {
    EXPECT_TRUE(job.target->WaitForSerial(Banner(job.tag)))
        << job.tag << ": " << job.target->Serial();
    // Each UART must also lack the other job's banner: the target given FIRST001 is searched for
    // SECOND02. This catches two children that reached the same server.
    EXPECT_EQ(job.target->Serial().find(Banner(jobs[0].tag == job.tag ? jobs[1].tag : jobs[0].tag)),
              std::string::npos);
  }
}

TEST_F(QemuTargetTest, AServerKilledWhileProgrammingIsALostAdapter) {
  QemuTarget& target = Start();
  RecordingWindow window;
  bool programming = false;
  // The action runs on the window's thread. It follows the status messages because verifying sends
  // positions too, and the kill must fall in the programming stage.
  window.OnMessage([&](const Message& m) {
    if (m.message == VANTIC_MSG_STATUS)
      programming = m.value == VANTIC_STATUS_PROGRAMMING;
    if (programming && m.message == VANTIC_MSG_PROGRESS_POS && m.value >= 20)
      target.Kill();
  });
  CodeCopy code(Firmware("KILLED00"));
  code.Attach(ctx_);
  ctx_.notifyWindow = window.Handle();
  const auto start = Clock::now();
  EXPECT_EQ(UpdateTarget(&ctx_), VANTIC_E_NO_ADAPTER);
  // The limit equals the 5000 ms time-out from SetUp, so a backend that merely waited for a reply
  // until the time ran out would fail here.
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));  // well within the time-out
  std::vector<Message> messages = window.Messages();
  EXPECT_EQ(std::count(messages.begin(), messages.end(),
                       Message{VANTIC_MSG_STATUS, VANTIC_STATUS_VERIFYING}),
            0);
  // The progress display must be hidden on failure as well, or the caller would be left with it
  // open.
  EXPECT_EQ(messages.back(), (Message{VANTIC_MSG_PROGRESS_SHOW, VANTIC_SHOW_HIDE}));
}

}  // namespace
}  // namespace vantic
