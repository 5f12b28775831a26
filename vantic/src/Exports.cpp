// The ten exported functions of vantic.h. Each reads the settings afresh,
// answers a result it has been told to give, and otherwise hands the call to
// the catalogue, the project files or the chosen adapter backend. No C++
// exception leaves the library: one that escapes a function becomes
// VANTIC_E_INTERNAL.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <string>

#include "Catalogue.h"
#include "GdbBackend.h"
#include "IspCode.h"
#include "ProjectFile.h"
#include "Settings.h"
#include "Simulator.h"
#include "VersionNote.h"
#include "vantic.h"

VQ_VERSION_NOTE(1, 0, 0, 0, "1.0.0.0 (simulated adapter)", "FlashQuill project");

namespace {

using vantic::Settings;

// A bad setting does not stop the call: the settings come back usable and the complaint only goes
// to stderr. The mutex and the remembered text are allocated once and never deleted, so a call
// made while the process is shutting down still finds them.
Settings CurrentSettings() {
  Settings s = vantic::ReadSettings();
  if (s.badSetting) {
    // Once per distinct complaint, so a wrong setting is seen but not repeated
    // on every call.
    static std::mutex* mutex = new std::mutex;
    static std::string* reported = new std::string;
    std::lock_guard<std::mutex> lock(*mutex);
    // Only the latest complaint is remembered, so A, A, B prints two lines while A, B, A prints
    // three.
    if (*reported != s.badSettingText) {
      *reported = s.badSettingText;
      std::fprintf(stderr, "libvantic: %s; using the default\n", s.badSettingText.c_str());
    }
  }
  return s;
}

// The result pointer is optional. Callers that leave it out carry on with whatever catalogue comes
// back; GetPartNoLists passes one because it reports the read result to its own caller.
vantic::Catalogue& CurrentCatalogue(const Settings& s, std::int32_t* result = nullptr) {
  std::int32_t r = 0;
  vantic::Catalogue& c = vantic::CatalogueFor(s.cataloguePath, r);
  if (result != nullptr)
    *result = r;
  return c;
}

// Runs the body of an export with freshly read settings and turns whatever it throws into a result
// code. The settings are read inside the try block, so a failure there is caught too. The name
// must be the exported one, since it is the key for forced results and appears in the error line.
template <typename Body>
std::int32_t Guarded(const char* function, Body body) {
  try {
    Settings s = CurrentSettings();
    // A forced result returns before the body runs, so the caller's output arguments are not
    // written and no null check takes place.
    if (auto forced = s.ForcedResult(function))
      return *forced;
    return body(s);
  } catch (const std::bad_alloc&) {
    // This handler has to stand before the one for std::exception, its base class; otherwise
    // running out of memory would be reported as VANTIC_E_INTERNAL.
    return ENOMEM;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "libvantic: %s: %s\n", function, e.what());
    return VANTIC_E_INTERNAL;
  } catch (...) {
    return VANTIC_E_INTERNAL;
  }
}

}  // namespace

extern "C" {

// This function does not go through Guarded, because a forced result would then return before the
// list is set.
int32_t GetPartNoLists(PartRecord** list) {
  if (list == nullptr)
    return VANTIC_E_INTERNAL;
  // The program does not look at the result, so the list is always set, even
  // when the catalogue cannot be read or a result is forced.
  try {
    Settings s = CurrentSettings();
    std::int32_t result = 0;
    *list = CurrentCatalogue(s, &result).Records();
    // A forced result replaces only the returned number; the list set above stays. Without one,
    // the result of reading the catalogue is returned.
    return s.ForcedResult("GetPartNoLists").value_or(result);
  } catch (...) {
    // The fallback list is built on the first failure and shared by later ones. Its single record
    // has listed = -1, a value the catalogue text refuses for real parts.
    static PartRecord* endOnly = [] {
      auto* r = new PartRecord{};
      r->listed = -1;
      return r;
    }();
    *list = endOnly;
    return VANTIC_E_INTERNAL;
  }
}

// The answer matches OffLineMode, which refuses the GDB backend whatever the offline setting says.
int32_t IsSupportOffLineMode(int32_t* supported) {
  return Guarded("IsSupportOffLineMode", [&](const Settings& s) -> std::int32_t {
    if (supported == nullptr)
      return VANTIC_E_INTERNAL;
    // Off-line jobs live in the simulated adapter only.
    *supported = s.backend != vantic::Backend::Gdb && s.offline ? 1 : 0;
    return VANTIC_OK;
  });
}

int32_t GetCarrowInformation(uint8_t* info) {
  return Guarded("GetCarrowInformation", [&](const Settings& s) -> std::int32_t {
    if (info == nullptr)
      return VANTIC_E_INTERNAL;
    if (s.backend == vantic::Backend::Gdb)
      return vantic::GdbCarrowInformation(s, info);
    return vantic::SimCarrowInformation(s, info);
  });
}

// Both outputs are cleared before the lookups, so an unknown part or a failed allocation leaves a
// null pointer and size 0. A part without ISP code gives the same outputs with VANTIC_OK, so
// callers must look at the size as well as the result.
int32_t GetISPCodeFromDll(int32_t partId, uint8_t** data, uint32_t* size) {
  return Guarded("GetISPCodeFromDll", [&](const Settings& s) -> std::int32_t {
    if (data == nullptr || size == nullptr)
      return VANTIC_E_INTERNAL;
    *data = nullptr;
    *size = 0;
    vantic::Catalogue& catalogue = CurrentCatalogue(s);
    const PartRecord* part = catalogue.Find(partId);
    const vantic::PartDescription* description = catalogue.FindDescription(partId);
    // Both views of the part are needed: the record gives the flash size and the ISP option's
    // index, the description gives the choice text and any fixed code size.
    if (part == nullptr || description == nullptr)
      return VANTIC_E_PART_NOT_SUPPORTED;
    std::vector<std::uint8_t> code = vantic::DefaultIspCode(*description, *part);
    if (code.empty())
      return VANTIC_OK;
    // The caller releases the block with free().
    auto* block = static_cast<std::uint8_t*>(std::malloc(code.size()));
    // malloc reports failure by returning null instead of throwing, so the bad_alloc handler in
    // Guarded does not cover it.
    if (block == nullptr)
      return ENOMEM;
    std::memcpy(block, code.data(), code.size());
    *data = block;
    *size = static_cast<std::uint32_t>(code.size());
    return VANTIC_OK;
  });
}

// The backends take the context and the answer by reference, so null pointers have to be refused
// before either is called.
int32_t CheckDeviceID(TargetContext* ctx, int32_t* answer) {
  return Guarded("CheckDeviceID", [&](const Settings& s) -> std::int32_t {
    if (ctx == nullptr || answer == nullptr)
      return VANTIC_E_INTERNAL;
    if (s.backend == vantic::Backend::Gdb)
      return vantic::GdbCheckDeviceId(s, CurrentCatalogue(s), *ctx, *answer);
    return vantic::SimCheckDeviceId(s, CurrentCatalogue(s), *ctx, *answer);
  });
}

int32_t ReadChecksum(TargetContext* ctx, int32_t* value) {
  return Guarded("ReadChecksum", [&](const Settings& s) -> std::int32_t {
    if (ctx == nullptr || value == nullptr)
      return VANTIC_E_INTERNAL;
    if (s.backend == vantic::Backend::Gdb)
      return vantic::GdbReadChecksum(s, CurrentCatalogue(s), *ctx, *value);
    return vantic::SimReadChecksum(s, CurrentCatalogue(s), *ctx, *value);
  });
}

int32_t UpdateTarget(TargetContext* ctx) {
  return Guarded("UpdateTarget", [&](const Settings& s) -> std::int32_t {
    if (ctx == nullptr)
      return VANTIC_E_INTERNAL;
    if (s.backend == vantic::Backend::Gdb)
      return vantic::GdbUpdateTarget(s, CurrentCatalogue(s), *ctx);
    return vantic::SimUpdateTarget(s, CurrentCatalogue(s), *ctx);
  });
}

int32_t OffLineMode(TargetContext* ctx) {
  return Guarded("OffLineMode", [&](const Settings& s) -> std::int32_t {
    if (ctx == nullptr)
      return VANTIC_E_INTERNAL;
    // The GDB backend is refused here before the catalogue is looked up.
    if (s.backend == vantic::Backend::Gdb)
      return VANTIC_E_OFFLINE_UNSUPPORTED;
    return vantic::SimOffLineMode(s, CurrentCatalogue(s), *ctx);
  });
}

// The settings are passed on because the customer ID written to the file comes from them. LoadVQP
// needs none, as it takes that ID from the file.
int32_t SaveVQP(TargetContext* ctx) {
  return Guarded("SaveVQP", [&](const Settings& s) -> std::int32_t {
    if (ctx == nullptr)
      return VANTIC_E_INTERNAL;
    return vantic::SaveProject(s, CurrentCatalogue(s), *ctx);
  });
}

// The mode is not checked here; LoadProject refuses values other than 0 and 1.
int32_t LoadVQP(TargetContext* ctx, int32_t mode) {
  return Guarded("LoadVQP", [&](const Settings& s) -> std::int32_t {
    if (ctx == nullptr)
      return VANTIC_E_INTERNAL;
    return vantic::LoadProject(CurrentCatalogue(s), *ctx, mode);
  });
}

}  // extern "C"
