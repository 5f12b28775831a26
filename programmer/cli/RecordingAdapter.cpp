/*
 * Puts a table of forwarding functions in front of the active adapter table and notes what the
 * calls returned. While a ScopedRecordingAdapter lives, a call enters through kRecordingApi, goes
 * on to the table held in g_inner, and its result is stored in one process-wide AdapterResults.
 * GetPartNoLists, IsSupportOffLineMode and GetCarrowInformation are forwarded without a record.
 * Results outlast the scope until Reset or a newer call replaces them.
 */
#include "RecordingAdapter.h"

namespace fq::cli {
namespace {

std::atomic<const adapter::AdapterApi*> g_inner{nullptr};

// Falls back to the linked table when no inner table is set, so a forwarder always has a target.
const adapter::AdapterApi& Inner() {
  const adapter::AdapterApi* inner = g_inner.load();
  return inner != nullptr ? *inner : adapter::LinkedAdapterApi();
}

std::int32_t GetPartNoLists(PartRecord** list) {
  return Inner().GetPartNoLists(list);
}

std::int32_t IsSupportOffLineMode(std::int32_t* supported) {
  return Inner().IsSupportOffLineMode(supported);
}

std::int32_t GetCarrowInformation(std::uint8_t* info) {
  return Inner().GetCarrowInformation(info);
}

std::int32_t GetISPCodeFromDll(std::int32_t partId, std::uint8_t** data, std::uint32_t* size) {
  const std::int32_t result = Inner().GetISPCodeFromDll(partId, data, size);
  LastAdapterResults().ispCode.Record(result);
  return result;
}

std::int32_t CheckDeviceID(TargetContext* ctx, std::int32_t* answer) {
  const std::int32_t result = Inner().CheckDeviceID(ctx, answer);
  LastAdapterResults().checkDeviceId.Record(result);
  // The answer is read after the call whatever the result was, so callers must pass a valid
  // pointer.
  LastAdapterResults().checkIdAnswer.Record(*answer);
  return result;
}

std::int32_t ReadChecksum(TargetContext* ctx, std::int32_t* value) {
  const std::int32_t result = Inner().ReadChecksum(ctx, value);
  LastAdapterResults().readChecksum.Record(result);
  LastAdapterResults().checksumValue.Record(*value);
  return result;
}

std::int32_t UpdateTarget(TargetContext* ctx) {
  const std::int32_t result = Inner().UpdateTarget(ctx);
  LastAdapterResults().updateTarget.Record(result);
  return result;
}

std::int32_t OffLineMode(TargetContext* ctx) {
  const std::int32_t result = Inner().OffLineMode(ctx);
  LastAdapterResults().offLineMode.Record(result);
  return result;
}

std::int32_t SaveVQP(TargetContext* ctx) {
  const std::int32_t result = Inner().SaveVQP(ctx);
  LastAdapterResults().saveVqp.Record(result);
  return result;
}

std::int32_t LoadVQP(TargetContext* ctx, std::int32_t mode) {
  const std::int32_t result = Inner().LoadVQP(ctx, mode);
  LastAdapterResults().loadVqp.Record(result);
  return result;
}

// Entries are matched by position and must follow the field order of AdapterApi.
const adapter::AdapterApi kRecordingApi = {
    GetPartNoLists, IsSupportOffLineMode, GetCarrowInformation, GetISPCodeFromDll, CheckDeviceID,
    ReadChecksum,   UpdateTarget,         OffLineMode,          SaveVQP,           LoadVQP};

}  // namespace

void AdapterResults::Reset() {
  for (CallResult* call : {&updateTarget, &offLineMode, &checkDeviceId, &checkIdAnswer,
                           &readChecksum, &checksumValue, &ispCode, &saveVqp, &loadVqp})
    call->Reset();
}

AdapterResults& LastAdapterResults() {
  static AdapterResults results;
  return results;
}

ScopedRecordingAdapter::ScopedRecordingAdapter() {
  // The target is stored before the recording table goes live, so the first forwarded call already
  // finds it.
  g_inner.store(&adapter::Adapter());
  previous_ = adapter::SetAdapterApi(&kRecordingApi);
}

ScopedRecordingAdapter::~ScopedRecordingAdapter() {
  // Reverse order of the constructor: the old table is back before the target is cleared.
  adapter::SetAdapterApi(previous_);
  g_inner.store(nullptr);
}

}  // namespace fq::cli
