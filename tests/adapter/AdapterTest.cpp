#include "Adapter.h"
#include "CodeCopy.h"
#include "FakeAdapter.h"
#include "TargetState.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using fq::adapter::AdapterFunction;

TEST(AdapterApi, FakesAreReplacedAndRestoredInOrder) {
  const fq::adapter::AdapterApi* linked = &fq::adapter::LinkedAdapterApi();
  EXPECT_EQ(&fq::adapter::Adapter(), linked);
  {
    fq::adapter::FakeAdapter fake;
    EXPECT_EQ(&fq::adapter::Adapter(), &fake.api());
    fq::adapter::AdapterApi other = fake.api();
    other.UpdateTarget = [](TargetContext*) -> std::int32_t { return VANTIC_E_CHECKSUM; };
    {
      fq::adapter::ScopedAdapterApi scope(other);
      TargetContext ctx{};
      EXPECT_EQ(fq::adapter::Adapter().UpdateTarget(&ctx), VANTIC_E_CHECKSUM);
    }
    EXPECT_EQ(&fq::adapter::Adapter(), &fake.api());
  }
  EXPECT_EQ(&fq::adapter::Adapter(), linked);
  EXPECT_EQ(fq::adapter::SetAdapterApi(nullptr), linked);
  EXPECT_EQ(&fq::adapter::Adapter(), linked);
}

TEST(AdapterApi, ResultClasses) {
  struct Case {
    std::int32_t result;
    bool libraryError;
    std::int32_t key;
  };
  const Case cases[] = {
      {0, false, 0},
      {5, false, 5},
      {VANTIC_E_WRONG_TARGET, true, 11},
      {VANTIC_ERROR(13), true, 13},
      {static_cast<std::int32_t>(0x2001000Bu), true, 11},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fq::adapter::IsLibraryError(c.result), c.libraryError) << c.result;
    if (c.libraryError) {
      EXPECT_EQ(fq::adapter::LibraryErrorKey(c.result), c.key) << c.result;
    }
  }
}

// The road of Update Target: a copy of the code for the library, the call on
// a worker thread, its result as exit code, the copy released afterwards.
TEST(FakeAdapter, UpdateTargetOnAWorkerSeesTheCodeCopy) {
  fq::adapter::FakeAdapter fake;
  fake.SetResult(fq::adapter::AdapterFunction::UpdateTarget, VANTIC_E_WRONG_TARGET);
  TargetContext ctx{};
  ctx.codeSize = 6;
  const std::vector<std::uint8_t> buffer = {1, 2, 3, 4};
  std::uint32_t handle = 0;
  {
    fq::adapter::CodeCopy copy(ctx, buffer);
    handle = copy.handle();
    std::unique_ptr<fq::adapter::AdapterWorker> worker = fq::adapter::AdapterWorker::Start(
        [&ctx] { return fq::adapter::Adapter().UpdateTarget(&ctx); });
    ASSERT_NE(worker, nullptr);
    worker->Wait();
    EXPECT_TRUE(worker->Finished());
    EXPECT_EQ(worker->ExitCode(), VANTIC_E_WRONG_TARGET);
  }
  const std::vector<fq::adapter::FakeAdapter::Call> calls = fake.Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_TRUE(calls[0].codeResolved);
  EXPECT_EQ(calls[0].code, (std::vector<std::uint8_t>{1, 2, 3, 4, 0, 0}));
  EXPECT_EQ(calls[0].ctx.codeImage, handle);
  EXPECT_EQ(ctx.codeImage, 0u);
}

}  // namespace
