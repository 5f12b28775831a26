#include "Adapter.h"
#include "CodeCopy.h"
#include "FakeAdapter.h"
#include "TargetState.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using fq::AdapterFunction;

// Calls one library function through the active table with harmless
// arguments and returns its result.
std::int32_t CallThroughTable(AdapterFunction function, TargetContext& ctx) {
  const fq::AdapterApi& api = fq::Adapter();
  switch (function) {
    case AdapterFunction::GetPartNoLists: {
      PartRecord* list = nullptr;
      return api.GetPartNoLists(&list);
    }
    case AdapterFunction::IsSupportOffLineMode: {
      std::int32_t supported = 0;
      return api.IsSupportOffLineMode(&supported);
    }
    case AdapterFunction::GetCarrowInformation: {
      std::uint8_t info[VANTIC_CARROW_INFO_SIZE] = {};
      return api.GetCarrowInformation(info);
    }
    case AdapterFunction::GetISPCodeFromDll: {
      std::uint8_t* data = nullptr;
      std::uint32_t size = 0;
      const std::int32_t result = api.GetISPCodeFromDll(ctx.partId, &data, &size);
      std::free(data);
      return result;
    }
    case AdapterFunction::CheckDeviceID: {
      std::int32_t answer = -1;
      return api.CheckDeviceID(&ctx, &answer);
    }
    case AdapterFunction::ReadChecksum: {
      std::int32_t value = 0;
      return api.ReadChecksum(&ctx, &value);
    }
    case AdapterFunction::UpdateTarget:
      return api.UpdateTarget(&ctx);
    case AdapterFunction::OffLineMode:
      return api.OffLineMode(&ctx);
    case AdapterFunction::SaveVQP:
      return api.SaveVQP(&ctx);
    case AdapterFunction::LoadVQP:
      return api.LoadVQP(&ctx, 1);
  }
  return 0;
}

TEST(FakeAdapter, EveryFunctionAnswersAnyConfiguredResult) {
  const std::int32_t results[] = {
      VANTIC_OK,        VANTIC_NO_MESSAGE, 5,         VANTIC_E_NO_ADAPTER, VANTIC_E_WRONG_TARGET,
      VANTIC_ERROR(13), 0x7FFFFFFF,        INT32_MIN,
  };
  TargetContext ctx{};
  for (int f = 0; f < fq::kAdapterFunctionCount; ++f) {
    const auto function = static_cast<AdapterFunction>(f);
    for (std::int32_t result : results) {
      fq::FakeAdapter fake;
      fake.SetResult(function, result);
      EXPECT_EQ(CallThroughTable(function, ctx), result) << "function " << f;
      ASSERT_EQ(fake.CallCount(function), 1) << "function " << f;
    }
  }
}

TEST(FakeAdapter, OutValuesAndCallsAreRecorded) {
  fq::FakeAdapter fake;
  fake.checkAnswer = 2;
  fake.checksumValue = 0x1234ABCD;
  fake.ispCode = {0xDE, 0xAD, 0xBE, 0xEF};
  TargetContext ctx{};
  ctx.partId = 77;

  std::int32_t answer = -1;
  EXPECT_EQ(fq::Adapter().CheckDeviceID(&ctx, &answer), 0);
  EXPECT_EQ(answer, 2);
  std::int32_t value = 0;
  EXPECT_EQ(fq::Adapter().ReadChecksum(&ctx, &value), 0);
  EXPECT_EQ(value, 0x1234ABCD);
  std::uint8_t* data = nullptr;
  std::uint32_t size = 0;
  EXPECT_EQ(fq::Adapter().GetISPCodeFromDll(ctx.partId, &data, &size), 0);
  ASSERT_EQ(size, 4u);
  EXPECT_EQ(std::vector<std::uint8_t>(data, data + size), fake.ispCode);
  std::free(data);

  const std::vector<fq::FakeAdapter::Call> calls = fake.Calls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].function, AdapterFunction::CheckDeviceID);
  EXPECT_EQ(calls[0].ctxAddress, &ctx);
  EXPECT_EQ(calls[0].ctx.partId, 77);
  EXPECT_EQ(calls[2].function, AdapterFunction::GetISPCodeFromDll);
  EXPECT_EQ(calls[2].argument, 77);
}

TEST(AdapterApi, FakesAreReplacedAndRestoredInOrder) {
  const fq::AdapterApi* linked = &fq::LinkedAdapterApi();
  EXPECT_EQ(&fq::Adapter(), linked);
  {
    fq::FakeAdapter fake;
    EXPECT_EQ(&fq::Adapter(), &fake.api());
    fq::AdapterApi other = fake.api();
    other.UpdateTarget = [](TargetContext*) -> std::int32_t { return VANTIC_E_CHECKSUM; };
    {
      fq::ScopedAdapterApi scope(other);
      TargetContext ctx{};
      EXPECT_EQ(fq::Adapter().UpdateTarget(&ctx), VANTIC_E_CHECKSUM);
    }
    EXPECT_EQ(&fq::Adapter(), &fake.api());
  }
  EXPECT_EQ(&fq::Adapter(), linked);
  EXPECT_EQ(fq::SetAdapterApi(nullptr), linked);
  EXPECT_EQ(&fq::Adapter(), linked);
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
    EXPECT_EQ(fq::IsLibraryError(c.result), c.libraryError) << c.result;
    if (c.libraryError) {
      EXPECT_EQ(fq::LibraryErrorKey(c.result), c.key) << c.result;
    }
  }
}

// The road of Update Target: a copy of the code for the library, the call on
// a worker thread, its result as exit code, the copy released afterwards.
TEST(FakeAdapter, UpdateTargetOnAWorkerSeesTheCodeCopy) {
  fq::FakeAdapter fake;
  fake.SetResult(AdapterFunction::UpdateTarget, VANTIC_E_WRONG_TARGET);
  TargetContext ctx{};
  ctx.codeSize = 6;
  const std::vector<std::uint8_t> buffer = {1, 2, 3, 4};
  std::uint32_t handle = 0;
  {
    fq::CodeCopy copy(ctx, buffer);
    handle = copy.handle();
    std::unique_ptr<fq::AdapterWorker> worker =
        fq::AdapterWorker::Start([&ctx] { return fq::Adapter().UpdateTarget(&ctx); });
    ASSERT_NE(worker, nullptr);
    worker->Wait();
    EXPECT_TRUE(worker->Finished());
    EXPECT_EQ(worker->ExitCode(), VANTIC_E_WRONG_TARGET);
  }
  const std::vector<fq::FakeAdapter::Call> calls = fake.Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_TRUE(calls[0].codeResolved);
  EXPECT_EQ(calls[0].code, (std::vector<std::uint8_t>{1, 2, 3, 4, 0, 0}));
  EXPECT_EQ(calls[0].ctx.codeImage, handle);
  EXPECT_EQ(ctx.codeImage, 0u);
}

}  // namespace
