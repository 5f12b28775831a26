/*
 * Holds one atomic pointer to the active function table; it starts at the linked table and never
 * becomes null.
 */
#include "Adapter.h"

#include <atomic>

namespace fq::adapter {

namespace {

// Entries follow AdapterApi's member order; several share a signature, so the compiler would
// accept a swap.
constexpr AdapterApi kLinked = {
    &::GetPartNoLists,    &::IsSupportOffLineMode, &::GetCarrowInformation,
    &::GetISPCodeFromDll, &::CheckDeviceID,        &::ReadChecksum,
    &::UpdateTarget,      &::OffLineMode,          &::SaveVQP,
    &::LoadVQP,
};

std::atomic<const AdapterApi*> active{&kLinked};

}  // namespace

const AdapterApi& LinkedAdapterApi() {
  return kLinked;
}

const AdapterApi& Adapter() {
  return *active.load(std::memory_order_acquire);
}

const AdapterApi* SetAdapterApi(const AdapterApi* api) {
  return active.exchange(api != nullptr ? api : &kLinked, std::memory_order_acq_rel);
}

}  // namespace fq::adapter
