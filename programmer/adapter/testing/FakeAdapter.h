// A stand-in for the adapter library in tests: answers each function with a
// configured result and out values, and records every call together with
// the context and code it was given.
#pragma once

#include "Adapter.h"

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace fq::adapter {

enum class AdapterFunction {
  GetPartNoLists,
  IsSupportOffLineMode,
  GetCarrowInformation,
  GetISPCodeFromDll,
  CheckDeviceID,
  ReadChecksum,
  UpdateTarget,
  OffLineMode,
  SaveVQP,
  LoadVQP,
};
inline constexpr int kAdapterFunctionCount = 10;

// Puts itself in place of the linked library for its lifetime; only one can
// be in place at a time. Set results and out values before the calls; the
// calls may come from the worker thread.
class FakeAdapter {
 public:
  struct Call {
    AdapterFunction function;
    // partId for GetISPCodeFromDll, mode for LoadVQP, else 0.
    std::int32_t argument = 0;
    // The context passed, and a copy of it as it was at the call.
    const TargetContext* ctxAddress = nullptr;
    TargetContext ctx{};
    // UpdateTarget, OffLineMode and SaveVQP: whether codeImage named a live
    // block, and its first codeSize bytes.
    bool codeResolved = false;
    std::vector<std::uint8_t> code;
  };

  FakeAdapter();
  ~FakeAdapter();
  FakeAdapter(const FakeAdapter&) = delete;
  FakeAdapter& operator=(const FakeAdapter&) = delete;

  // The result code a function returns; 0 until set.
  void SetResult(AdapterFunction function, std::int32_t result);

  // Out values handed back by the functions.
  PartRecord* partList_ = nullptr;
  std::int32_t offLineSupported_ = 0;
  std::array<std::uint8_t, VANTIC_CARROW_INFO_SIZE> carrowInfo_{};
  // Handed out as a malloc'ed copy for the caller to free; empty: none.
  std::vector<std::uint8_t> ispCode_;
  std::int32_t checkAnswer_ = 0;
  std::int32_t checksumValue_ = 0;

  // When set, runs inside the call (after it was recorded) and its return
  // value becomes the result, e.g. to send progress or fill the context.
  std::function<std::int32_t(TargetContext*)> onUpdateTarget_;
  std::function<std::int32_t(TargetContext*)> onOffLineMode_;
  std::function<std::int32_t(TargetContext*)> onSaveVqp_;
  std::function<std::int32_t(TargetContext*, std::int32_t)> onLoadVqp_;

  std::vector<Call> Calls() const;
  int CallCount(AdapterFunction function) const;

  const AdapterApi& api() const;

 private:
  friend struct FakeAdapterEntry;
  std::int32_t Record(AdapterFunction function, TargetContext* ctx, std::int32_t argument);

  mutable std::mutex mutex_;
  std::array<std::int32_t, kAdapterFunctionCount> results_{};
  std::vector<Call> calls_;
  const AdapterApi* previous_ = nullptr;
};

}  // namespace fq::adapter
