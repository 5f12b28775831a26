/*
 * Runs each adapter command of the runner against a fake library and a recording message service,
 * so no device or window is needed. A test sets the fake's results and the window callbacks first,
 * calls one command, and then compares the recorded calls, messages and busy changes. The state is
 * shared between the fixture and the runner, so a test can both preset it and look at what a
 * command leaves behind. A true return means that the command ran, not that it succeeded: a
 * failing library result also returns true and shows up only as a message.
 */
#include "FakeAdapter.h"
#include "MessageService.h"
#include "OperationRunner.h"
#include "TextTable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

namespace fq::job {
namespace {

using fq::adapter::AdapterFunction;
using platform::MessageIcon;

// The runner is built on the state and the scope on the address of messages, so both must be
// declared ahead of their users. Members are built in declaration order and destroyed in reverse.
struct RunnerFixture : testing::Test {
  platform::RecordingMessageService messages;
  platform::ScopedMessageService scope{&messages};
  fq::adapter::FakeAdapter adapter;
  fq::adapter::TargetState state;
  OperationRunner runner{state};
  std::vector<bool> busyChanges;
  // Atomic, so the callback may count from whichever thread it is called on.
  std::atomic<int> workerEnds{0};
  std::vector<std::uint8_t> buffer;
  PartRecord part{};

  RunnerFixture() {
    std::strcpy(part.name, "KDR1001");
    state.CurrentPart = &part;
    runner.window_.appName = "flashquill";
    runner.window_.notifyWindow = 77;
    // The span is made when the runner asks for it, so a test can fill the buffer after the
    // fixture is built and still have its bytes used.
    runner.window_.codeBuffer = [this] { return std::span<const std::uint8_t>(buffer); };
    runner.window_.busyChanged = [this](bool busy) { busyChanges.push_back(busy); };
    runner.window_.workerEnded = [this] { ++workerEnds; };
  }
};

TEST_F(RunnerFixture, UpdateTargetHandsTheLibraryACopyAndReportsSuccess) {
  buffer = {0x11, 0x22, 0x33};
  // Deliberately larger than the three bytes in the buffer: the library must get five bytes, the
  // missing two filled with zeros, as 11 22 33 00 00.
  state.ctx.codeSize = 5;
  ASSERT_TRUE(runner.RunWorkerOperation(OperationRunner::Operation::UpdateTarget));

  const auto calls = adapter.Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].function, fq::adapter::AdapterFunction::UpdateTarget);
  EXPECT_EQ(calls[0].ctxAddress, &state.ctx);
  EXPECT_EQ(calls[0].ctx.notifyWindow, 77u);
  EXPECT_EQ(calls[0].ctx.codeImage2, 0u);
  EXPECT_TRUE(calls[0].codeResolved);
  EXPECT_EQ(calls[0].code, (std::vector<std::uint8_t>{0x11, 0x22, 0x33, 0, 0}));

  ASSERT_EQ(messages.shown_.size(), 1u);
  EXPECT_EQ(messages.shown_[0].text, "Update Target ok !");
  EXPECT_EQ(messages.shown_[0].caption, "flashquill");
  EXPECT_EQ(messages.shown_[0].icon, MessageIcon::Information);
  // One change to busy and one back, in that order; a second pair or a missing false would fail
  // the comparison.
  EXPECT_EQ(busyChanges, (std::vector<bool>{true, false}));
  EXPECT_EQ(workerEnds.load(), 1);
  EXPECT_FALSE(state.Busy);
  // Once the command has returned, the context holds no address of the copy and the state no
  // worker.
  EXPECT_EQ(state.ctx.codeImage, 0u);
  EXPECT_EQ(state.WorkerThread, nullptr);
}

TEST_F(RunnerFixture, EmptyBufferPassesAZeroLengthCopy) {
  // Neither the buffer nor codeSize is set here. The size stays 0, yet the image must still
  // resolve, to no bytes.
  ASSERT_TRUE(runner.RunWorkerOperation(OperationRunner::Operation::UpdateTarget));
  const auto calls = adapter.Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].ctx.codeSize, 0u);
  EXPECT_TRUE(calls[0].codeResolved);
  EXPECT_TRUE(calls[0].code.empty());
}

// The texts of every result are ResultMessages' to decide; the runner must
// hand a failure over with the selected part's name and the window's caption.
TEST_F(RunnerFixture, AFailureIsReportedWithThePartsName) {
  // Set before the command, because the fake answers the call with it. This result carries no
  // icon, unlike the success message.
  adapter.SetResult(fq::adapter::AdapterFunction::UpdateTarget, 0x2000000B);
  ASSERT_TRUE(runner.RunWorkerOperation(OperationRunner::Operation::UpdateTarget));
  ASSERT_EQ(messages.shown_.size(), 1u);
  EXPECT_EQ(messages.shown_[0].text, "Target is not \"KDR1001\" !");
  EXPECT_EQ(messages.shown_[0].caption, "flashquill");
  EXPECT_EQ(messages.shown_[0].icon, MessageIcon::None);
  EXPECT_FALSE(state.Busy);
}

TEST_F(RunnerFixture, OffLineModeRunsTheOtherLibraryCallAndReportsItsOwnSuccess) {
  ASSERT_TRUE(runner.RunWorkerOperation(fq::job::OperationRunner::Operation::OffLineMode));
  EXPECT_EQ(adapter.CallCount(fq::adapter::AdapterFunction::OffLineMode), 1);
  // The zero count shows that the operation replaces the Update Target call instead of adding to
  // it.
  EXPECT_EQ(adapter.CallCount(fq::adapter::AdapterFunction::UpdateTarget), 0);
  ASSERT_EQ(messages.shown_.size(), 1u);
  EXPECT_EQ(messages.shown_[0].text, "Off-Line Mode ok !");
  EXPECT_EQ(messages.shown_[0].icon, MessageIcon::Information);
}

TEST_F(RunnerFixture, TheWindowWaitsWhileTheWorkerRunsAndIsBusy) {
  bool sawBusy = false;
  int started = 0;
  runner.window_.workerStarted = [&] { ++started; };
  // Busy is sampled while the worker is in the window's hands, before the runner clears it. The
  // loop then returns only when the worker has finished.
  runner.window_.waitForWorker = [&](const fq::adapter::AdapterWorker& worker) {
    sawBusy = state.Busy;
    while (!worker.Finished()) {
      std::this_thread::yield();
    }
  };
  ASSERT_TRUE(runner.RunWorkerOperation(OperationRunner::Operation::UpdateTarget));
  EXPECT_TRUE(sawBusy);
  EXPECT_EQ(started, 1);
}

TEST_F(RunnerFixture, EveryAdapterCommandRefusesWhileBusy) {
  // Set by hand to stand for a command in progress. A refused command must leave the flag as it
  // found it, since clearing it would let the next command overlap the running one.
  state.Busy = true;
  EXPECT_FALSE(runner.RunWorkerOperation(OperationRunner::Operation::UpdateTarget));
  EXPECT_FALSE(runner.CheckId());
  EXPECT_FALSE(runner.ReadChipChecksum());
  EXPECT_TRUE(adapter.Calls().empty());
  EXPECT_TRUE(messages.shown_.empty());
  EXPECT_TRUE(busyChanges.empty());
  EXPECT_TRUE(state.Busy);
}

TEST_F(RunnerFixture, CheckIdAnswersAndFailures) {
  struct Case {
    std::int32_t result;
    std::int32_t answer;
    const char* text;
    const char* caption;
  };
  // The answer counts only when the call itself gave 0. In the last case the answer is 0, which
  // alone would read as PASS, but the failed call wins and brings the window's caption instead of
  // Check ID. Answer 7 stands for those without a text of their own.
  const Case cases[] = {
      {0, 0, "KDR1001 : PASS !", "Check ID"},
      {0, 1, "KDR1001 : IC is Locked!", "Check ID"},
      {0, 2, "KDR1001 : ID fail !", "Check ID"},
      {0, 7, "KDR1001 : Unexpected Error !", "Check ID"},
      {VANTIC_E_NO_ADAPTER, 0, "Carrow is not found !", "flashquill"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.text);
    // The fixture lives through the whole loop, so the earlier message must go or the count of one
    // below fails.
    messages.shown_.clear();
    adapter.SetResult(fq::adapter::AdapterFunction::CheckDeviceID, test.result);
    adapter.checkAnswer_ = test.answer;
    ASSERT_TRUE(runner.CheckId());
    ASSERT_EQ(messages.shown_.size(), 1u);
    EXPECT_EQ(messages.shown_[0].text, test.text);
    EXPECT_EQ(messages.shown_[0].caption, test.caption);
    EXPECT_FALSE(state.Busy);
  }
}

TEST_F(RunnerFixture, ReadChipChecksumShowsTheValueOrTheError) {
  // Only the low sixteen bits are shown: 0x5A5AA becomes 0xA5AA.
  adapter.checksumValue_ = 0x5A5AA;
  ASSERT_TRUE(runner.ReadChipChecksum());
  ASSERT_EQ(messages.shown_.size(), 1u);
  EXPECT_EQ(messages.shown_[0].text, "Chip Checksum : 0xA5AA");

  // The list is not cleared, so the error is the second message, at index 1.
  adapter.SetResult(fq::adapter::AdapterFunction::ReadChecksum, VANTIC_E_NOT_RESPONDING);
  ASSERT_TRUE(runner.ReadChipChecksum());
  ASSERT_EQ(messages.shown_.size(), 2u);
  EXPECT_EQ(messages.shown_[1].text, "The device is not responding !");
}

// A GDB server may take seconds: the window can have Check ID and Read Chip
// Checksum run on the worker, waited for like Update Target, with the same
// messages as on the calling thread.
TEST_F(RunnerFixture, ProbesRunWhereTheWindowWantsThem) {
  struct Probe {
    const char* name;
    bool (OperationRunner::*command)();
    const char* text;
  };
  const Probe probes[] = {
      {"Check ID", &OperationRunner::CheckId, "KDR1001 : PASS !"},
      {"Read Chip Checksum", &OperationRunner::ReadChipChecksum, "Chip Checksum : 0x1234"},
  };
  adapter.checkAnswer_ = 0;
  adapter.checksumValue_ = 0x1234;
  fq::adapter::AdapterApi api = adapter.api();
  // The wrappers below capture nothing, so whatever they share with the test has to be static. The
  // id is atomic because the worker may write it while this thread reads it later.
  static std::atomic<std::thread::id> caller;
  static const fq::adapter::AdapterApi* fake = nullptr;
  // Points at the fake's own table and not at the changed copy; through the copy each wrapper
  // would call itself without end.
  fake = &adapter.api();
  api.CheckDeviceID = [](TargetContext* ctx, std::int32_t* answer) {
    caller = std::this_thread::get_id();
    return fake->CheckDeviceID(ctx, answer);
  };
  api.ReadChecksum = [](TargetContext* ctx, std::int32_t* value) {
    caller = std::this_thread::get_id();
    return fake->ReadChecksum(ctx, value);
  };
  // Hides the fixture's member of the same name, which keeps the message service in place; both
  // stay in effect.
  fq::adapter::ScopedAdapterApi scope(api);
  for (const bool onWorker : {false, true}) {
    for (const Probe& probe : probes) {
      SCOPED_TRACE(std::string(probe.name) + (onWorker ? " on the worker" : " here"));
      messages.shown_.clear();
      busyChanges.clear();
      int asked = 0;
      int started = 0;
      int waited = 0;
      runner.window_.probesOnWorker = [&] {
        ++asked;
        return onWorker;
      };
      runner.window_.workerStarted = [&] { ++started; };
      runner.window_.waitForWorker = [&](const fq::adapter::AdapterWorker& worker) {
        EXPECT_TRUE(state.Busy);
        ++waited;
        while (!worker.Finished())
          std::this_thread::yield();
      };
      // A default id matches no running thread, so an id left by the previous probe cannot make
      // the calling-thread case pass.
      caller = std::thread::id();
      ASSERT_TRUE((runner.*probe.command)());
      EXPECT_EQ(asked, 1);
      // On the worker the ids must differ, and here they must be equal, so one comparison covers
      // both rounds.
      EXPECT_EQ(caller.load() != std::this_thread::get_id(), onWorker);
      EXPECT_EQ(started, onWorker ? 1 : 0);
      EXPECT_EQ(waited, onWorker ? 1 : 0);
      ASSERT_EQ(messages.shown_.size(), 1u);
      EXPECT_EQ(messages.shown_[0].text, probe.text);
      EXPECT_EQ(busyChanges, (std::vector<bool>{true, false}));
      EXPECT_EQ(state.WorkerThread, nullptr);
      EXPECT_FALSE(state.Busy);
    }
  }
}

}  // namespace
}  // namespace fq::job
