/*
 * Exercises the library's calls against a simulated chip whose faults and settings come from
 * environment variables and whose contents are kept as files in a state folder. The fixture fills
 * a target record for one catalogue part; a test then attaches code bytes, runs a call and
 * compares its result code with flash.bin, target.txt, offline.bin or the window messages. For
 * operations on a worker thread, a dispatcher queues the sends and the test thread has to pump
 * them, or the worker stays blocked in its send.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "PrivateProfile.h"
#include "VanticFixture.h"
#include "VersionInfo.h"
#include "vantic.h"
#include "vq_process.h"

namespace vantic {
namespace {

using vantictest::ByteSum;
using vantictest::CodeCopy;
using vantictest::ExpectProgressProtocol;
using vantictest::Message;
using vantictest::ReadBytes;
using vantictest::RecordingWindow;
using vantictest::TestCode;
using vantictest::VanticTest;

// Queues cross-thread sends until the test pumps them on its own thread.
class PumpedDispatcher {
 public:
  // Registers this object as the callback's context, so it has to outlive every worker that may
  // still send. The tests declare it before the thread and join the thread before leaving the
  // scope.
  PumpedDispatcher() { vqInstallDispatcher(&Dispatch, this); }
  ~PumpedDispatcher() { vqInstallDispatcher(nullptr, nullptr); }

  // Runs queued tasks until `done`, for at most 20 seconds.
  void PumpUntil(const std::atomic<bool>& done) {
    // The deadline keeps a hung operation from looping here forever. On a timeout the function
    // simply returns with `done` still false.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done && std::chrono::steady_clock::now() < deadline) {
      if (!RunOne())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  // Reports that a task is waiting but leaves it in the queue. The sender therefore stays blocked
  // until a later PumpUntil runs the task, which is what lets a test look at the library in the
  // middle of an operation.
  bool WaitQueued() {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!tasks_.empty())
          return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }

 private:
  struct Task {
    void (*run)(void*);
    void* arg;
  };
  // Runs on the sending thread and just stores the task; the thread that pumps runs it later. The
  // id argument is ignored, so sends for different target threads would share this one queue.
  static void Dispatch(void* self, uint64_t, void (*task)(void*), void* arg) {
    auto* d = static_cast<PumpedDispatcher*>(self);
    std::lock_guard<std::mutex> lock(d->mutex_);
    d->tasks_.push_back({task, arg});
  }
  bool RunOne() {
    Task task;
    {
      // The lock covers taking the task out but not running it. std::mutex is not recursive, so a
      // task that led to another dispatch on this thread would deadlock if the lock were still
      // held.
      std::lock_guard<std::mutex> lock(mutex_);
      if (tasks_.empty())
        return false;
      task = tasks_.front();
      tasks_.pop_front();
    }
    task.run(task.arg);
    return true;
  }
  std::mutex mutex_;
  std::deque<Task> tasks_;
};

// Gives each test a record filled for KDR1016A, a part with 16384 bytes of flash. The base SetUp
// runs first because the part lookup and everything after it use the environment it prepares.
class AdapterTest : public VanticTest {
 protected:
  void SetUp() override {
    VanticTest::SetUp();
    part_ = Part("KDR1016A");
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use part_
    // without checking it again.
    ASSERT_NE(part_, nullptr);
    SelectPart(ctx_, *part_);
  }

  const PartRecord* part_ = nullptr;
  TargetContext ctx_{};
};

TEST_F(AdapterTest, UpdateTargetProgramsCodeAndFillAndReadChecksumSumsTheFlash) {
  // 1001 is not a multiple of four, so the end of the code falls inside a word. The remaining
  // 16384 - 1001 = 15383 bytes of the flash must then hold the fill byte.
  CodeCopy code(TestCode(1001, 3));
  code.Attach(ctx_);
  ctx_.fillByte = 0x5A;  // not the part's default: the job's fill byte counts
  ASSERT_EQ(UpdateTarget(&ctx_), VANTIC_OK);

  std::vector<uint8_t> expected = code.Bytes();
  expected.resize(part_->flashSize, 0x5A);
  std::vector<uint8_t> flash = ReadBytes(StateDir() / "flash.bin");
  EXPECT_EQ(flash, expected);

  int32_t value = 0;
  ASSERT_EQ(ReadChecksum(&ctx_, &value), VANTIC_OK);
  // ReadChecksum covers the whole flash, fill included, so the expected sum is taken over the
  // padded image and not over the 1001 code bytes.
  EXPECT_EQ(value & 0xFFFF, ByteSum(expected));

  platform::PrivateProfile state = platform::PrivateProfile::Load(StateDir() / "target.txt");
  EXPECT_EQ(state.GetInt("target", "part_id", 0), part_->partId);
  EXPECT_EQ(state.GetInt("target", "code_size", 0), 1001);
  EXPECT_EQ(state.GetString("target", "part_name", "", 64), "KDR1016A");
}

TEST_F(AdapterTest, ChecksumIgnoresTheRecordsCodeChecksum) {
  CodeCopy code(TestCode(64, 9));
  code.Attach(ctx_);
  ctx_.codeChecksum = 0x1234;  // stale after an edit in the hex editor
  EXPECT_EQ(UpdateTarget(&ctx_), VANTIC_OK);
}

TEST_F(AdapterTest, BlankChipReadsErased) {
  int32_t value = 0;
  ASSERT_EQ(ReadChecksum(&ctx_, &value), VANTIC_OK);
  // For 16384 erased bytes the sum is 255 x 16384 = 0x3FC000, which leaves 0xC000 in 16 bits. The
  // value is compared without a mask here, so its upper half has to be zero.
  EXPECT_EQ(value, static_cast<int32_t>((0xFFu * part_->flashSize) & 0xFFFF));
}

TEST_F(AdapterTest, CodeLargerThanTheFlashIsRefusedUntouched) {
  // Four bytes more than the flash holds. The size has to be checked before the first progress
  // message and before the state file is written, as the next expectations show.
  CodeCopy code(TestCode(part_->flashSize + 4, 1));
  code.Attach(ctx_);
  RecordingWindow window;
  ctx_.notifyWindow = window.Handle();
  EXPECT_EQ(UpdateTarget(&ctx_), VANTIC_E_PROGRAM_CODE);
  EXPECT_TRUE(window.Messages().empty());
  EXPECT_FALSE(std::filesystem::exists(StateDir() / "flash.bin"));
}

TEST_F(AdapterTest, CodeExactlyAsLargeAsTheFlashIsProgrammed) {
  CodeCopy code(TestCode(part_->flashSize, 1));
  code.Attach(ctx_);
  ASSERT_EQ(UpdateTarget(&ctx_), VANTIC_OK);
  // Code that fills the flash leaves no room for fill bytes, so the file must equal the code
  // itself. Together with the test above this pins the limit: flashSize passes, flashSize + 4 does
  // not.
  EXPECT_EQ(ReadBytes(StateDir() / "flash.bin"), code.Bytes());
}

TEST_F(AdapterTest, ProgressArrivesInOrderOnTheCallingThread) {
  RecordingWindow window;
  CodeCopy code(TestCode(3000, 5));
  code.Attach(ctx_);
  ctx_.notifyWindow = window.Handle();
  ASSERT_EQ(UpdateTarget(&ctx_), VANTIC_OK);
  ExpectProgressProtocol(window.Messages());
}

TEST_F(AdapterTest, ProgressFromAWorkerThreadReachesTheWindowsThread) {
  PumpedDispatcher dispatcher;
  RecordingWindow window;
  CodeCopy code(TestCode(3000, 5));
  code.Attach(ctx_);
  ctx_.notifyWindow = window.Handle();
  setenv("VANTIC_SPEED", "256", 1);  // 16 KiB: a few tenths of a second

  // Both operations have the same signature, so one loop can run them through a pointer. Each gets
  // a new thread but shares the window, whose messages therefore add up over the two runs.
  for (auto* operation : {&UpdateTarget, &OffLineMode}) {
    std::atomic<bool> done{false};
    // -2 differs from VANTIC_OK and from the -1 that a call can return, so a result that was not
    // stored shows up as such.
    std::atomic<int32_t> result{-2};
    std::thread worker([&] {
      // The result is stored before `done`, so whoever sees `done` set can also read the final
      // result.
      result = operation(&ctx_);
      done = true;
    });
    // Pumping has to come before the join: the worker waits in its sends until this thread takes
    // the messages, and a join alone would wait for it without end.
    dispatcher.PumpUntil(done);
    worker.join();
    EXPECT_EQ(result, VANTIC_OK);
  }
  // Two complete runs, one after the other.
  std::vector<Message> all = window.Messages();
  // The search starts at the second message, so the show message that opens the first run is not
  // found again. The hit splits the record into two ranges, and each must satisfy the protocol by
  // itself.
  auto secondShow =
      std::find(all.begin() + 1, all.end(), Message{VANTIC_MSG_PROGRESS_SHOW, VANTIC_SHOW_SHOW});
  ASSERT_NE(secondShow, all.end());
  ExpectProgressProtocol(std::vector<Message>(all.begin(), secondShow));
  ExpectProgressProtocol(std::vector<Message>(secondShow, all.end()));
}

// While a worker operation waits for the UI thread to take a message, the UI
// thread's own calls must answer at once rather than wait for the worker.
TEST_F(AdapterTest, CallsDuringAnOperationAnswerBusyWithoutBlocking) {
  PumpedDispatcher dispatcher;
  RecordingWindow window;
  CodeCopy code(TestCode(100, 5));
  code.Attach(ctx_);
  ctx_.notifyWindow = window.Handle();
  std::atomic<bool> done{false};
  std::atomic<int32_t> result{-2};
  std::thread worker([&] {
    result = UpdateTarget(&ctx_);
    done = true;
  });
  ASSERT_TRUE(dispatcher.WaitQueued());  // the worker is inside its first send

  // The calls below get a record of their own, because the worker is still using ctx_.
  TargetContext other = ctx_;
  int32_t answer = -1, value = 0;
  // A call that finds the library busy answers VANTIC_E_NOT_RESPONDING, the same code a silent
  // chip gives. GetCarrowInformation is not held up by the operation and succeeds.
  EXPECT_EQ(CheckDeviceID(&other, &answer), VANTIC_E_NOT_RESPONDING);
  EXPECT_EQ(ReadChecksum(&other, &value), VANTIC_E_NOT_RESPONDING);
  EXPECT_EQ(UpdateTarget(&other), VANTIC_E_NOT_RESPONDING);
  uint8_t info[VANTIC_CARROW_INFO_SIZE] = {};
  EXPECT_EQ(GetCarrowInformation(info), VANTIC_OK);

  dispatcher.PumpUntil(done);
  worker.join();
  EXPECT_EQ(result, VANTIC_OK);
  // The same call on the same record now works, which shows that the busy state ends with the
  // operation.
  EXPECT_EQ(CheckDeviceID(&other, &answer), VANTIC_OK);
}

TEST_F(AdapterTest, FailureMidwayLeavesTheChipHalfProgrammed) {
  setenv("VANTIC_FAULT", "fail_midway", 1);
  // The failure point is a percentage: 50 stops after 8192 of the 16384 bytes.
  setenv("VANTIC_FAIL_AT", "50", 1);
  RecordingWindow window;
  // The code covers the whole flash, so no fill byte is due anywhere. The 0xFF bytes expected in
  // the upper half can then come just from the erase that precedes programming.
  CodeCopy code(TestCode(part_->flashSize, 11));
  code.Attach(ctx_);
  ctx_.notifyWindow = window.Handle();
  EXPECT_EQ(UpdateTarget(&ctx_), VANTIC_E_PROGRAM_CODE);

  std::vector<uint8_t> flash = ReadBytes(StateDir() / "flash.bin");
  ASSERT_EQ(flash.size(), part_->flashSize);
  std::size_t half = part_->flashSize / 2;
  EXPECT_TRUE(std::equal(flash.begin(), flash.begin() + half, code.Bytes().begin()));
  EXPECT_TRUE(std::all_of(flash.begin() + half, flash.end(), [](uint8_t b) { return b == 0xFF; }));

  std::vector<Message> m = window.Messages();
  ASSERT_FALSE(m.empty());
  // The progress window must be hidden after a failure too, or it would stay open in the program.
  // Verifying must not be announced and the position may not pass the failure point.
  EXPECT_EQ(m.back(), (Message{VANTIC_MSG_PROGRESS_SHOW, VANTIC_SHOW_HIDE}));
  for (const Message& msg : m) {
    EXPECT_NE(msg, (Message{VANTIC_MSG_STATUS, VANTIC_STATUS_VERIFYING}));
    if (msg.message == VANTIC_MSG_PROGRESS_POS) {
      EXPECT_LE(msg.value, 50);
    }
  }
}

TEST_F(AdapterTest, CheckIdFollowsTheSimulatedChip) {
  int32_t answer = -1;
  ASSERT_EQ(CheckDeviceID(&ctx_, &answer), VANTIC_OK);
  // The call's result and its answer are separate: the result says whether the check could be
  // made, the answer what it found. These tests expect 0 for the selected part, 1 for a locked
  // chip and 2 for a different part.
  EXPECT_EQ(answer, 0);

  // Another part of the catalogue is connected.
  setenv("VANTIC_TARGET", "KDR3128A", 1);
  // Reset before the call so that the answer of the previous check cannot satisfy the expectation.
  answer = -1;
  ASSERT_EQ(CheckDeviceID(&ctx_, &answer), VANTIC_OK);
  EXPECT_EQ(answer, 2);
  int32_t value = 0;
  // CheckDeviceID reports a different part as a successful check, but operations on the chip's
  // contents refuse it with an error.
  EXPECT_EQ(ReadChecksum(&ctx_, &value), VANTIC_E_WRONG_TARGET);
  EXPECT_EQ(UpdateTarget(&ctx_), VANTIC_E_WRONG_TARGET);

  // The same part, given by id.
  setenv("VANTIC_TARGET", std::to_string(part_->partId).c_str(), 1);
  answer = -1;
  ASSERT_EQ(CheckDeviceID(&ctx_, &answer), VANTIC_OK);
  EXPECT_EQ(answer, 0);
}

// Programming the code-protection option locks the chip; the next job (which
// erases the chip first) unlocks it again.
TEST_F(AdapterTest, CodeProtectionOptionLocksTheChip) {
  CodeCopy code(TestCode(16, 1));
  code.Attach(ctx_);
  int lock = -1;
  // An entry of ctx_.options carries the index of its option in the part's own list, and index -1
  // ends the entries. `lock` is the position in ctx_.options, which is where the value has to be
  // set.
  for (int i = 0; i < VANTIC_MAX_OPTIONS && ctx_.options[i].index != -1; ++i) {
    if (std::strcmp(part_->options[ctx_.options[i].index].name, "LOCK") == 0)
      lock = i;
  }
  ASSERT_NE(lock, -1);
  ctx_.options[lock].value = 1;
  ASSERT_EQ(UpdateTarget(&ctx_), VANTIC_OK);
  int32_t answer = -1;
  ASSERT_EQ(CheckDeviceID(&ctx_, &answer), VANTIC_OK);
  EXPECT_EQ(answer, 1);

  ctx_.options[lock].value = 0;
  // This update has to succeed although the chip is locked at this point; a check for the lock
  // ahead of the erase would make the chip impossible to reprogram.
  ASSERT_EQ(UpdateTarget(&ctx_), VANTIC_OK);
  answer = -1;
  ASSERT_EQ(CheckDeviceID(&ctx_, &answer), VANTIC_OK);
  EXPECT_EQ(answer, 0);
}

// Each fault setting, and what each adapter call then answers. -1 in the
// answer column: CheckDeviceID's result is not 0, its answer is not looked at.
TEST_F(AdapterTest, FaultSettingsGiveTheirResults) {
  // Each row sets one variable and lists the expected result of every call. Faults of the target,
  // such as voltage or wrong_target, leave the offline column at 0, because storing a job needs
  // the adapter but not a chip. Adapter faults do reach that column, and no_adapter also fails the
  // info call, which old_adapter does not.
  const struct {
    const char* variable;
    const char* value;
    int32_t checkId;
    int32_t answer;
    int32_t readChecksum;
    int32_t update;
    int32_t offline;
    int32_t info;
  } cases[] = {
      {"VANTIC_FAULT", "none", 0, 0, 0, 0, 0, 0},
      // A value the library does not know is reported and ignored.
      {"VANTIC_FAULT", "bogus", 0, 0, 0, 0, 0, 0},
      {"VANTIC_FAULT", "no_adapter", VANTIC_E_NO_ADAPTER, -1, VANTIC_E_NO_ADAPTER,
       VANTIC_E_NO_ADAPTER, VANTIC_E_NO_ADAPTER, VANTIC_E_NO_ADAPTER},
      {"VANTIC_BACKEND", "none", VANTIC_E_NO_ADAPTER, -1, VANTIC_E_NO_ADAPTER, VANTIC_E_NO_ADAPTER,
       VANTIC_E_NO_ADAPTER, VANTIC_E_NO_ADAPTER},
      {"VANTIC_FAULT", "old_adapter", VANTIC_E_OLD_ADAPTER, -1, VANTIC_E_OLD_ADAPTER,
       VANTIC_E_OLD_ADAPTER, VANTIC_E_OLD_ADAPTER, 0},
      {"VANTIC_FAULT", "wrong_target", 0, 2, VANTIC_E_WRONG_TARGET, VANTIC_E_WRONG_TARGET, 0, 0},
      {"VANTIC_FAULT", "locked", 0, 1, 0, 0, 0, 0},
      {"VANTIC_FAULT", "voltage", VANTIC_E_VOLTAGE, -1, VANTIC_E_VOLTAGE, VANTIC_E_VOLTAGE, 0, 0},
      {"VANTIC_FAULT", "not_responding", VANTIC_E_NOT_RESPONDING, -1, VANTIC_E_NOT_RESPONDING,
       VANTIC_E_NOT_RESPONDING, 0, 0},
      {"VANTIC_FAULT", "fail_midway", 0, 0, 0, VANTIC_E_PROGRAM_CODE, VANTIC_E_PROGRAM_OFFLINE, 0},
      {"VANTIC_FAULT", "options_fail", 0, 0, 0, VANTIC_E_PROGRAM_OPTIONS, 0, 0},
      {"VANTIC_FAULT", "verify_fail", 0, 0, 0, VANTIC_E_CHECKSUM, 0, 0},
      {"VANTIC_OFFLINE", "0", 0, 0, 0, 0, VANTIC_E_OFFLINE_UNSUPPORTED, 0},
      {"VANTIC_CHECK_ID_ANSWER", "7", 0, 7, 0, 0, 0, 0},
  };
  CodeCopy code(TestCode(200, 2));
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.variable) + "=" + c.value);
    setenv(c.variable, c.value, 1);
    // The record is filled anew for each row, and the code is attached after that, in the same
    // order as in the other tests. The simulated chip is not reset between rows, so the table
    // compares result codes and not checksum values.
    SelectPart(ctx_, *part_);
    code.Attach(ctx_);
    int32_t answer = -1, value = 0;
    EXPECT_EQ(CheckDeviceID(&ctx_, &answer), c.checkId);
    if (c.checkId == 0) {
      EXPECT_EQ(answer, c.answer);
    }
    EXPECT_EQ(ReadChecksum(&ctx_, &value), c.readChecksum);
    EXPECT_EQ(UpdateTarget(&ctx_), c.update);
    EXPECT_EQ(OffLineMode(&ctx_), c.offline);
    uint8_t info[VANTIC_CARROW_INFO_SIZE] = {};
    EXPECT_EQ(GetCarrowInformation(info), c.info);
    // Without this a setting would leak into later rows: VANTIC_BACKEND=none, for instance, would
    // hide the VANTIC_FAULT rows that follow it.
    unsetenv(c.variable);
  }
}

// Any function can be told its result: a platform code (EACCES), a library
// code the program has no text for, or -1. Nothing else happens then.
TEST_F(AdapterTest, ForcedResultsReachTheCaller) {
  CodeCopy code(TestCode(200, 2));
  code.Attach(ctx_);
  // Save and load need a path. The file is not created beforehand, so its absence at the end
  // proves that the forced SaveVQP wrote nothing.
  std::snprintf(ctx_.projectPath, sizeof ctx_.projectPath, "%s", (dir_ / "p.vqp").c_str());
  for (const char* value : {"13", "0x2000000D", "-1"}) {
    SCOPED_TRACE(value);
    // Base 0 takes both notations: "13" gives 13 and "0x2000000D" gives 536870925. For "-1"
    // strtoul returns ULONG_MAX, so the value is set explicitly instead of relying on the
    // narrowing.
    int32_t expected = static_cast<int32_t>(std::strtoul(value, nullptr, 0));
    if (value[0] == '-')
      expected = -1;
    // Pairs the upper-case name that completes the VANTIC_RESULT_ variable with a call of that
    // function. std::function is used because the lambdas have different types and some capture
    // the fixture.
    const std::pair<const char*, std::function<int32_t()>> calls[] = {
        {"GETPARTNOLISTS",
         [] {
           PartRecord* list = nullptr;
           int32_t r = GetPartNoLists(&list);
           EXPECT_NE(list, nullptr);  // the list is given all the same
           return r;
         }},
        {"ISSUPPORTOFFLINEMODE",
         [] {
           int32_t supported = 0;
           return IsSupportOffLineMode(&supported);
         }},
        {"GETCARROWINFORMATION",
         [] {
           uint8_t info[VANTIC_CARROW_INFO_SIZE] = {};
           return GetCarrowInformation(info);
         }},
        {"GETISPCODEFROMDLL",
         [this] {
           uint8_t* data = nullptr;
           uint32_t size = 0;
           int32_t r = GetISPCodeFromDll(part_->partId, &data, &size);
           // free accepts null, so this holds whether or not a forced result comes with a block.
           std::free(data);
           return r;
         }},
        {"CHECKDEVICEID",
         [this] {
           int32_t answer = -1;
           return CheckDeviceID(&ctx_, &answer);
         }},
        {"READCHECKSUM",
         [this] {
           int32_t v = 0;
           return ReadChecksum(&ctx_, &v);
         }},
        {"UPDATETARGET", [this] { return UpdateTarget(&ctx_); }},
        {"OFFLINEMODE", [this] { return OffLineMode(&ctx_); }},
        {"SAVEVQP", [this] { return SaveVQP(&ctx_); }},
        {"LOADVQP", [this] { return LoadVQP(&ctx_, 0); }},
    };
    for (const auto& [name, call] : calls) {
      SCOPED_TRACE(name);
      std::string variable = std::string("VANTIC_RESULT_") + name;
      setenv(variable.c_str(), value, 1);
      EXPECT_EQ(call(), expected);
      // Removed straight after the call, so that one forced function cannot affect the next entry.
      unsetenv(variable.c_str());
    }
  }
  EXPECT_FALSE(std::filesystem::exists(StateDir() / "flash.bin"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "p.vqp"));
}

TEST_F(AdapterTest, SettingsFileBesideOrNamedIsRead) {
  // The file holds two settings that compete for ReadChecksum. The forced result wins over the
  // voltage fault there, while CheckDeviceID, which has no forced result, reports the fault.
  vantictest::WriteFile(dir_ / "vantic.ini",
                        "[vantic]\nfault = voltage\nresult.ReadChecksum = 0x2000000D\n");
  setenv("VANTIC_INI", (dir_ / "vantic.ini").c_str(), 1);
  int32_t answer = -1, value = 0;
  EXPECT_EQ(CheckDeviceID(&ctx_, &answer), VANTIC_E_VOLTAGE);
  EXPECT_EQ(ReadChecksum(&ctx_, &value), VANTIC_ERROR(0x0D));
  // The environment wins over the file.
  setenv("VANTIC_FAULT", "none", 1);
  EXPECT_EQ(CheckDeviceID(&ctx_, &answer), VANTIC_OK);
}

// The state folder cannot be made: the platform's code comes back as is.
TEST_F(AdapterTest, StateFolderErrorsAreReportedAsPlatformCodes) {
  vantictest::WriteFile(dir_ / "plain-file", "x");
  // The path runs through a regular file, so creating the folder fails with ENOTDIR.
  setenv("VANTIC_STATE_DIR", (dir_ / "plain-file" / "state").c_str(), 1);
  CodeCopy code(TestCode(10, 1));
  code.Attach(ctx_);
  EXPECT_EQ(UpdateTarget(&ctx_), ENOTDIR);
  EXPECT_EQ(OffLineMode(&ctx_), ENOTDIR);
}

TEST_F(AdapterTest, UnknownPartIsNotSupported) {
  // Just the id is changed and the rest of the record still describes KDR1016A, so the calls must
  // look the part up by its id.
  ctx_.partId = 12345;
  int32_t answer = -1, value = 0;
  EXPECT_EQ(CheckDeviceID(&ctx_, &answer), VANTIC_E_PART_NOT_SUPPORTED);
  EXPECT_EQ(ReadChecksum(&ctx_, &value), VANTIC_E_PART_NOT_SUPPORTED);
  EXPECT_EQ(UpdateTarget(&ctx_), VANTIC_E_PART_NOT_SUPPORTED);
  EXPECT_EQ(OffLineMode(&ctx_), VANTIC_E_PART_NOT_SUPPORTED);
}

TEST_F(AdapterTest, OffLineModeStoresTheJobAndItsSettings) {
  int32_t supported = 0;
  ASSERT_EQ(IsSupportOffLineMode(&supported), VANTIC_OK);
  EXPECT_EQ(supported, 1);
  setenv("VANTIC_OFFLINE", "0", 1);
  // Set to the opposite of the expected value, so the call has to write it. A missing offline mode
  // is an answer here and not an error.
  supported = 1;
  ASSERT_EQ(IsSupportOffLineMode(&supported), VANTIC_OK);
  EXPECT_EQ(supported, 0);
  unsetenv("VANTIC_OFFLINE");

  CodeCopy code(TestCode(500, 4));
  code.Attach(ctx_);
  ctx_.maxCounter = 1234;
  ctx_.serialEnabled = 1;
  // With 16384 bytes of flash this is address 16368, which leaves 16 bytes up to the end and is
  // accepted.
  ctx_.serialAddress = part_->flashSize - 16;
  // Bytes of 0xFF after the text count as unused: the stored job is expected to hold just "AB".
  std::memset(ctx_.serialString, 0xFF, sizeof ctx_.serialString);
  std::memcpy(ctx_.serialString, "AB", 2);
  ctx_.serialNumber = 0xABCDEF01;
  ASSERT_EQ(OffLineMode(&ctx_), VANTIC_OK);
  platform::PrivateProfile job = platform::PrivateProfile::Load(StateDir() / "offline.txt");
  EXPECT_EQ(job.GetInt("job", "max_counter", 0), 1234);
  EXPECT_EQ(job.GetString("job", "serial_string", "", 64), "AB");
  EXPECT_EQ(job.GetString("job", "serial_number", "", 64), "0xABCDEF01");
  std::vector<uint8_t> image = code.Bytes();
  image.resize(part_->flashSize, part_->defaultFill);
  EXPECT_EQ(ReadBytes(StateDir() / "offline.bin"), image);

  // A serial number that would not fit in the flash, or is not word-aligned.
  for (uint32_t address : {part_->flashSize - 12, part_->flashSize - 18, 0xFFFFFFF0u}) {
    ctx_.serialAddress = address;
    EXPECT_EQ(OffLineMode(&ctx_), VANTIC_E_PROGRAM_OFFLINE) << address;
  }
}

TEST_F(AdapterTest, AdapterInformationSaysItIsSimulated) {
  uint8_t info[VANTIC_CARROW_INFO_SIZE];
  // The non-zero pattern means that the library has to write the terminator of the text itself.
  std::memset(info, 0xEE, sizeof info);
  ASSERT_EQ(GetCarrowInformation(info), VANTIC_OK);
  std::u16string text;
  for (std::size_t i = 0; i + 1 < 260; i += 2) {
    // The first 260 bytes hold UTF-16 text with the low byte first, at most 130 units. A short
    // ASCII tag follows at offset 260.
    char16_t c = static_cast<char16_t>(info[i] | (info[i + 1] << 8));
    if (c == 0)
      break;
    text += c;
  }
  // rfind with position 0 can match just at the start, so this is a prefix test.
  EXPECT_EQ(text.rfind(u"Simulated", 0), 0u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(info + 260), 3), "SIM");
}

TEST_F(AdapterTest, DefaultIspCodeFitsTheSmallestIspMemory) {
  int withCode = 0;
  for (const PartRecord* r = Parts(); r->listed != -1; ++r) {
    SCOPED_TRACE(r->name);
    uint8_t* data = nullptr;
    uint32_t size = 12345;
    ASSERT_EQ(GetISPCodeFromDll(r->partId, &data, &size), VANTIC_OK);
    // A part without an ISP-memory option is still a success, with a null block and size 0. The
    // preset 12345 shows that the size is really written.
    if (r->ispOptionIndex == -1) {
      EXPECT_EQ(size, 0u);
      EXPECT_EQ(data, nullptr);
      continue;
    }
    ASSERT_NE(data, nullptr);
    ++withCode;
    // The smallest non-zero ISP-memory size, from the choices text.
    std::string choices =
        static_cast<const char*>(vqBlockAddress(r->options[r->ispOptionIndex].choices));
    unsigned long smallest = ULONG_MAX;
    // Reads the hexadecimal number after each comma; strtoul stops at the '|'. For
    // "0K,0|1K,400|2K,800" the values are 0, 0x400 and 0x800. The 0 stands for no ISP memory and
    // is skipped, so the code may take at most 1024 bytes.
    for (std::size_t comma = choices.find(','); comma != std::string::npos;
         comma = choices.find(',', comma + 1)) {
      unsigned long v = std::strtoul(choices.c_str() + comma + 1, nullptr, 16);
      if (v != 0)
        smallest = std::min(smallest, v);
    }
    EXPECT_GT(size, 0u);
    EXPECT_LE(size, smallest);
    EXPECT_EQ(size % 4, 0u);
    // The block belongs to the caller and is released with free.
    std::free(data);
  }
  EXPECT_GE(withCode, 8);

  // Both outputs start with junk values, so the failing call has to clear them. A caller that
  // ignored the result would otherwise use a wild pointer.
  uint8_t* data = reinterpret_cast<uint8_t*>(1);
  uint32_t size = 1;
  EXPECT_EQ(GetISPCodeFromDll(424242, &data, &size), VANTIC_E_PART_NOT_SUPPORTED);
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(size, 0u);
}

TEST_F(AdapterTest, LibraryFileCarriesItsVersion) {
  platform::VersionInfo info;
  // The path is joined to FQ_BINARY_DIR by literal concatenation, so that macro has to be a string
  // literal. The version is read from the built library file, not asked of the loaded code.
  ASSERT_EQ(platform::ReadVersionInfo(FQ_BINARY_DIR "/bin/libvantic.so", info), 0);
  EXPECT_EQ(info.numbers, (std::array<uint16_t, 4>{1, 0, 0, 0}));
  EXPECT_EQ(info.productVersion, "1.0.0.0 (simulated adapter)");
  EXPECT_FALSE(info.companyName.empty());
}

}  // namespace
}  // namespace vantic
