/*
 * Puts one scripted object behind the adapter's C function table and keeps a log of what reaches
 * it. The constructor claims a global slot and then installs a table of static functions; each of
 * these finds the object through the slot, has Record log the call and look up the configured
 * result, and then fills its out values or runs a hook. The log and the results share one mutex,
 * while the out values and hooks are read without it and so must be set before calls begin. The
 * destructor undoes the two steps of the constructor in reverse.
 */
#include "FakeAdapter.h"

#include "vq_process.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

namespace fq::adapter {

namespace {
// The table holds plain function pointers that carry no object, so the entries find their fake
// here. Null means that none is in place.
std::atomic<FakeAdapter*> current{nullptr};

FakeAdapter& Current() {
  FakeAdapter* fake = current.load(std::memory_order_acquire);
  // An entry reached with no fake in place has nothing to answer from, so the process ends here
  // instead of going on with a null pointer.
  if (fake == nullptr) {
    std::abort();
  }
  return *fake;
}

// Selects the calls for which Record also looks up codeImage and copies the bytes behind it.
bool CarriesCode(AdapterFunction function) {
  return function == AdapterFunction::UpdateTarget || function == AdapterFunction::OffLineMode ||
         function == AdapterFunction::SaveVQP;
}
}  // namespace

// The plain C entry points of the fake table; each forwards to the fake in
// place.
struct FakeAdapterEntry {
  static std::int32_t GetPartNoLists(PartRecord** list) {
    FakeAdapter& fake = Current();
    const std::int32_t result = fake.Record(AdapterFunction::GetPartNoLists, nullptr, 0);
    *list = fake.partList_;
    return result;
  }
  static std::int32_t IsSupportOffLineMode(std::int32_t* supported) {
    FakeAdapter& fake = Current();
    const std::int32_t result = fake.Record(AdapterFunction::IsSupportOffLineMode, nullptr, 0);
    *supported = fake.offLineSupported_;
    return result;
  }
  static std::int32_t GetCarrowInformation(std::uint8_t* info) {
    FakeAdapter& fake = Current();
    const std::int32_t result = fake.Record(AdapterFunction::GetCarrowInformation, nullptr, 0);
    // Copies the whole array whatever the result code is, so the caller's buffer must hold
    // VANTIC_CARROW_INFO_SIZE bytes.
    std::memcpy(info, fake.carrowInfo_.data(), fake.carrowInfo_.size());
    return result;
  }
  static std::int32_t GetISPCodeFromDll(std::int32_t partId, std::uint8_t** data,
                                        std::uint32_t* size) {
    FakeAdapter& fake = Current();
    const std::int32_t result = fake.Record(AdapterFunction::GetISPCodeFromDll, nullptr, partId);
    *data = nullptr;
    *size = 0;
    // With an empty ispCode_ the caller keeps the null pointer and size 0 set just above, and no
    // block is allocated.
    if (!fake.ispCode_.empty()) {
      *data = static_cast<std::uint8_t*>(std::malloc(fake.ispCode_.size()));
      if (*data == nullptr) {
        throw std::bad_alloc();
      }
      std::memcpy(*data, fake.ispCode_.data(), fake.ispCode_.size());
      *size = static_cast<std::uint32_t>(fake.ispCode_.size());
    }
    return result;
  }
  static std::int32_t CheckDeviceID(TargetContext* ctx, std::int32_t* answer) {
    FakeAdapter& fake = Current();
    const std::int32_t result = fake.Record(AdapterFunction::CheckDeviceID, ctx, 0);
    *answer = fake.checkAnswer_;
    return result;
  }
  static std::int32_t ReadChecksum(TargetContext* ctx, std::int32_t* value) {
    FakeAdapter& fake = Current();
    const std::int32_t result = fake.Record(AdapterFunction::ReadChecksum, ctx, 0);
    *value = fake.checksumValue_;
    return result;
  }
  static std::int32_t UpdateTarget(TargetContext* ctx) {
    FakeAdapter& fake = Current();
    const std::int32_t result = fake.Record(AdapterFunction::UpdateTarget, ctx, 0);
    // Record has already released the mutex, so a hook may itself use Calls(), CallCount() or
    // SetResult() and finds its own call in the log. A configured result counts only while no hook
    // is set.
    return fake.onUpdateTarget_ ? fake.onUpdateTarget_(ctx) : result;
  }
  static std::int32_t OffLineMode(TargetContext* ctx) {
    FakeAdapter& fake = Current();
    const std::int32_t result = fake.Record(AdapterFunction::OffLineMode, ctx, 0);
    return fake.onOffLineMode_ ? fake.onOffLineMode_(ctx) : result;
  }
  static std::int32_t SaveVQP(TargetContext* ctx) {
    FakeAdapter& fake = Current();
    const std::int32_t result = fake.Record(AdapterFunction::SaveVQP, ctx, 0);
    return fake.onSaveVqp_ ? fake.onSaveVqp_(ctx) : result;
  }
  static std::int32_t LoadVQP(TargetContext* ctx, std::int32_t mode) {
    FakeAdapter& fake = Current();
    const std::int32_t result = fake.Record(AdapterFunction::LoadVQP, ctx, mode);
    return fake.onLoadVqp_ ? fake.onLoadVqp_(ctx, mode) : result;
  }
};

namespace {
// The initialisers are matched to the members of AdapterApi by position, so their order must
// follow that struct.
constexpr AdapterApi kFakeApi = {
    &FakeAdapterEntry::GetPartNoLists,
    &FakeAdapterEntry::IsSupportOffLineMode,
    &FakeAdapterEntry::GetCarrowInformation,
    &FakeAdapterEntry::GetISPCodeFromDll,
    &FakeAdapterEntry::CheckDeviceID,
    &FakeAdapterEntry::ReadChecksum,
    &FakeAdapterEntry::UpdateTarget,
    &FakeAdapterEntry::OffLineMode,
    &FakeAdapterEntry::SaveVQP,
    &FakeAdapterEntry::LoadVQP,
};
}  // namespace

FakeAdapter::FakeAdapter() {
  FakeAdapter* expected = nullptr;
  // The exchange succeeds only while the slot is null. A second fake therefore throws before it
  // touches the table, and as its destructor does not run, the first one stays in place.
  if (!current.compare_exchange_strong(expected, this)) {
    throw std::logic_error("a FakeAdapter is already in place");
  }
  previous_ = SetAdapterApi(&kFakeApi);
}

FakeAdapter::~FakeAdapter() {
  // The table goes back first, so that new calls stop arriving before the slot empties; the other
  // way round, a call in between would abort in Current(). Nothing here waits for a running entry,
  // so calls must have ended by now.
  SetAdapterApi(previous_);
  current.store(nullptr, std::memory_order_release);
}

void FakeAdapter::SetResult(AdapterFunction function, std::int32_t result) {
  std::lock_guard<std::mutex> lock(mutex_);
  results_[static_cast<std::size_t>(function)] = result;
}

std::vector<FakeAdapter::Call> FakeAdapter::Calls() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // Hands out a copy made under the lock, so a test can walk it while another thread adds calls.
  return calls_;
}

int FakeAdapter::CallCount(AdapterFunction function) const {
  std::lock_guard<std::mutex> lock(mutex_);
  int count = 0;
  for (const Call& call : calls_) {
    count += call.function == function ? 1 : 0;
  }
  return count;
}

const AdapterApi& FakeAdapter::api() const {
  return kFakeApi;
}

std::int32_t FakeAdapter::Record(AdapterFunction function, TargetContext* ctx,
                                 std::int32_t argument) {
  Call call;
  call.function = function;
  call.argument = argument;
  call.ctxAddress = ctx;
  if (ctx != nullptr) {
    // Copies the fields as they stand now, so later changes to the caller's context do not show in
    // the log.
    call.ctx = *ctx;
    if (CarriesCode(function)) {
      // The bytes are copied because the block may change or go away after the call. It must hold
      // at least codeSize bytes; if the lookup gives null, codeResolved stays false and code stays
      // empty.
      const auto* code = static_cast<const std::uint8_t*>(vqBlockAddress(ctx->codeImage));
      call.codeResolved = code != nullptr;
      if (code != nullptr) {
        call.code.assign(code, code + ctx->codeSize);
      }
    }
  }
  // The lock is taken only now, as the copying above works on local data; it covers the two
  // members shared between threads.
  std::lock_guard<std::mutex> lock(mutex_);
  calls_.push_back(std::move(call));
  return results_[static_cast<std::size_t>(function)];
}

}  // namespace fq::adapter
