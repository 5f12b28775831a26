// The program's binding to the adapter library. Every call into the library
// goes through the active AdapterApi table, so tests can put a fake library
// in its place without touching the callers.
#pragma once

#include "vantic.h"

#include <cstdint>

namespace fq::adapter {

// The ten library functions, with the arguments and results of vantic.h.
struct AdapterApi {
  std::int32_t (*GetPartNoLists)(PartRecord** list);
  std::int32_t (*IsSupportOffLineMode)(std::int32_t* supported);
  std::int32_t (*GetCarrowInformation)(std::uint8_t* info);
  std::int32_t (*GetISPCodeFromDll)(std::int32_t partId, std::uint8_t** data, std::uint32_t* size);
  std::int32_t (*CheckDeviceID)(TargetContext* ctx, std::int32_t* answer);
  std::int32_t (*ReadChecksum)(TargetContext* ctx, std::int32_t* value);
  std::int32_t (*UpdateTarget)(TargetContext* ctx);
  std::int32_t (*OffLineMode)(TargetContext* ctx);
  std::int32_t (*SaveVQP)(TargetContext* ctx);
  std::int32_t (*LoadVQP)(TargetContext* ctx, std::int32_t mode);
};

// The table of the library the program is linked with; bound at load time.
const AdapterApi& LinkedAdapterApi();

// The active table: the linked library unless a replacement is in place.
// Safe to call from the worker thread.
const AdapterApi& Adapter();

// Puts `api` in place of the active table (nullptr restores the linked
// library) and returns the table that was active. `api` must stay alive while
// it is in place. Swap tables only while no library call runs.
const AdapterApi* SetAdapterApi(const AdapterApi* api);

// Puts a table in place for its own lifetime and then restores the previous
// one. Scopes must end in the reverse order of their start.
class ScopedAdapterApi {
 public:
  explicit ScopedAdapterApi(const AdapterApi& api) : previous_(SetAdapterApi(&api)) {}
  ~ScopedAdapterApi() { SetAdapterApi(previous_); }
  ScopedAdapterApi(const ScopedAdapterApi&) = delete;
  ScopedAdapterApi& operator=(const ScopedAdapterApi&) = delete;

 private:
  const AdapterApi* previous_;
};

// True for results that carry a library error (low 16 bits: its text key).
// VANTIC_NO_MESSAGE (-1) has the bit set too; callers of SaveVQP and LoadVQP
// test for it first.
constexpr bool IsLibraryError(std::int32_t result) {
  return (static_cast<std::uint32_t>(result) & VANTIC_ERROR_BIT) != 0;
}
constexpr std::int32_t LibraryErrorKey(std::int32_t result) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(result) & 0xFFFFu);
}

}  // namespace fq::adapter
