/*
 * Checks the shared target state, the code copy lent to the library and the thread that runs a
 * library call. A CodeCopy makes a zero-filled block of the context's code size, publishes its
 * handle in the context and takes it back in its destructor. The worker test holds the job at a
 * future, so that the running state can be seen before the end is let through.
 */
#include "CodeCopy.h"
#include "TargetState.h"

#include "vq_process.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <future>
#include <thread>
#include <vector>

namespace fq::adapter {
namespace {

bool AllZero(const void* data, std::size_t size) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  for (std::size_t i = 0; i < size; ++i) {
    if (bytes[i] != 0) {
      return false;
    }
  }
  return true;
}

// Holds only while no earlier test in the same process has written to the shared instance.
TEST(TargetState, OneZeroedInstanceForTheWholeRun) {
  TargetState& state = Target();
  EXPECT_EQ(&state, &Target());
  EXPECT_TRUE(AllZero(&state.ctx, sizeof state.ctx));
  EXPECT_FALSE(state.Busy);
  EXPECT_EQ(state.PartList, nullptr);
  EXPECT_EQ(state.CurrentPart, nullptr);
  EXPECT_EQ(state.WorkerThread, nullptr);
}

TEST(CodeCopy, ZeroFillsCopiesTheShorterLengthAndReleasesItsHandle) {
  struct Case {
    std::uint32_t codeSize;
    std::vector<std::uint8_t> buffer;
    std::vector<std::uint8_t> expected;
  };
  // The context's size sets the length of the block. Size 8 with three bytes gives five trailing
  // zeros, size 2 with five bytes drops three, and an empty buffer gives zeros alone.
  const Case cases[] = {
      {8, {0x11, 0x22, 0x33}, {0x11, 0x22, 0x33, 0, 0, 0, 0, 0}},
      {2, {0x11, 0x22, 0x33, 0x44, 0x55}, {0x11, 0x22}},
      {4, {}, {0, 0, 0, 0}},
      {3, {0xFF, 0xFE, 0xFD}, {0xFF, 0xFE, 0xFD}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.codeSize);
    TargetContext ctx{};
    ctx.codeSize = c.codeSize;
    // A stale value, to show that the constructor clears the second handle field.
    ctx.codeImage2 = 0xDEADBEEF;
    std::uint32_t handle = 0;
    {
      CodeCopy copy(ctx, c.buffer);
      ASSERT_TRUE(copy.ok());
      handle = copy.handle();
      EXPECT_NE(handle, 0u);
      EXPECT_EQ(ctx.codeImage, handle);
      EXPECT_EQ(ctx.codeImage2, 0u);
      const auto* block = static_cast<const std::uint8_t*>(vqBlockAddress(ctx.codeImage));
      ASSERT_NE(block, nullptr);
      EXPECT_EQ(std::vector<std::uint8_t>(block, block + ctx.codeSize), c.expected);
      EXPECT_EQ(std::vector<std::uint8_t>(copy.bytes().begin(), copy.bytes().end()), c.expected);
    }
    EXPECT_EQ(ctx.codeImage, 0u);
    // The number kept from before must no longer resolve, or the library could still reach
    // released memory.
    EXPECT_EQ(vqBlockAddress(handle), nullptr);
  }
}

// With a code size of 0 the handle is still non-zero and resolves, while the visible byte range is
// empty.
TEST(CodeCopy, EmptyCodeStillGetsABlockOfItsOwn) {
  TargetContext ctx{};
  const std::vector<std::uint8_t> buffer = {1, 2, 3};
  CodeCopy copy(ctx, buffer);
  EXPECT_TRUE(copy.ok());
  EXPECT_NE(ctx.codeImage, 0u);
  EXPECT_NE(vqBlockAddress(ctx.codeImage), nullptr);
  EXPECT_TRUE(copy.bytes().empty());
}

// The end hook is what wakes a waiting front end, so it must come once and
// only when Finished() already says so.
TEST(AdapterWorker, ReportsRunningAndThenItsExitCodeAndWakesAtItsEnd) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::unique_ptr<AdapterWorker> worker;
  std::atomic<int> ends{0};
  std::atomic<bool> finishedAtEnd{false};
  worker = AdapterWorker::Start(
      [released] {
        released.wait();
        return VANTIC_E_NOT_RESPONDING;
      },
      [&] {
        // The hook reads worker by reference. That works because the job cannot end before release
        // is set, which happens after Start() has returned and worker is assigned.
        finishedAtEnd = worker->Finished();
        ++ends;
      });
  ASSERT_NE(worker, nullptr);
  EXPECT_FALSE(worker->Finished());
  EXPECT_EQ(ends.load(), 0);
  release.set_value();
  while (!worker->Finished()) {
    std::this_thread::yield();
  }
  EXPECT_EQ(worker->ExitCode(), VANTIC_E_NOT_RESPONDING);
  // Finished() turns true before the hook runs, so the loop may leave too early; Wait() must come
  // before the count is read.
  worker->Wait();
  EXPECT_EQ(ends.load(), 1);
  EXPECT_TRUE(finishedAtEnd.load());
}

}  // namespace
}  // namespace fq::adapter
