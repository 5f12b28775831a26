/*
 * Checks the replaceable table of library calls and the path of one call through it. A fake or a
 * scope puts its own table in force, and the table before it returns when that object is
 * destroyed. The last test joins the parts: a CodeCopy puts a block handle into the context, a
 * worker thread calls through Adapter(), and the fake records what the handle resolved to at that
 * moment.
 */
#include "Adapter.h"
#include "CodeCopy.h"
#include "FakeAdapter.h"
#include "TargetState.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace fq::adapter {
namespace {

TEST(AdapterApi, FakesAreReplacedAndRestoredInOrder) {
  const AdapterApi* linked = &LinkedAdapterApi();
  EXPECT_EQ(&Adapter(), linked);
  {
    FakeAdapter fake;
    EXPECT_EQ(&Adapter(), &fake.api());
    AdapterApi other = fake.api();
    other.UpdateTarget = [](TargetContext*) -> std::int32_t { return VANTIC_E_CHECKSUM; };
    {
      ScopedAdapterApi scope(other);
      TargetContext ctx{};
      EXPECT_EQ(Adapter().UpdateTarget(&ctx), VANTIC_E_CHECKSUM);
    }
    EXPECT_EQ(&Adapter(), &fake.api());
  }
  EXPECT_EQ(&Adapter(), linked);
  // Null selects the linked table, not an absent one, and the return value is the table that was
  // in force until then.
  EXPECT_EQ(SetAdapterApi(nullptr), linked);
  EXPECT_EQ(&Adapter(), linked);
}

TEST(AdapterApi, ResultClasses) {
  struct Case {
    std::int32_t result;
    bool libraryError;
    std::int32_t key;
  };
  // The sign does not tell the classes apart: 0x2001000B is positive as a signed number and still
  // a library error, with its low part 0x0B giving key 11.
  const Case cases[] = {
      {0, false, 0},
      {5, false, 5},
      {VANTIC_E_WRONG_TARGET, true, 11},
      {VANTIC_ERROR(13), true, 13},
      {static_cast<std::int32_t>(0x2001000Bu), true, 11},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsLibraryError(c.result), c.libraryError) << c.result;
    if (c.libraryError) {
      EXPECT_EQ(LibraryErrorKey(c.result), c.key) << c.result;
    }
  }
}

// The road of Update Target: a copy of the code for the library, the call on
// a worker thread, its result as exit code, the copy released afterwards.
TEST(FakeAdapter, UpdateTargetOnAWorkerSeesTheCodeCopy) {
  FakeAdapter fake;
  fake.SetResult(AdapterFunction::UpdateTarget, VANTIC_E_WRONG_TARGET);
  TargetContext ctx{};
  // Two bytes more than the buffer holds, so the copy must end in two zeros.
  ctx.codeSize = 6;
  const std::vector<std::uint8_t> buffer = {1, 2, 3, 4};
  std::uint32_t handle = 0;
  {
    CodeCopy copy(ctx, buffer);
    handle = copy.handle();
    std::unique_ptr<AdapterWorker> worker =
        AdapterWorker::Start([&ctx] { return Adapter().UpdateTarget(&ctx); });
    ASSERT_NE(worker, nullptr);
    // The worker uses ctx and the code block, so it must end before the scope releases the block.
    worker->Wait();
    EXPECT_TRUE(worker->Finished());
    EXPECT_EQ(worker->ExitCode(), VANTIC_E_WRONG_TARGET);
  }
  const std::vector<FakeAdapter::Call> calls = fake.Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_TRUE(calls[0].codeResolved);
  EXPECT_EQ(calls[0].code, (std::vector<std::uint8_t>{1, 2, 3, 4, 0, 0}));
  EXPECT_EQ(calls[0].ctx.codeImage, handle);
  EXPECT_EQ(ctx.codeImage, 0u);
}

}  // namespace
}  // namespace fq::adapter
