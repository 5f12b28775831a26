/*
 * Moves a job between a TargetContext and a VQP file. Saving checks the context, copies it into a
 * Project, adds the key, time and customer ID, encodes it and replaces the file; the context is
 * updated last. Loading reads, decodes and checks against the catalogue before it writes to the
 * context. A full load takes two calls: mode 0 supplies the part id, and mode 1 requires the
 * context to hold it already. The code block of the last mode 1 load is shared by the whole
 * process and guarded by a mutex.
 */
#include "ProjectFile.h"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "FileIo.h"
#include "ReplaceFile.h"
#include "VqpFormat.h"
#include "vq_process.h"

namespace vantic {

namespace {

// The code block of the last mode 1 load and its handle.
struct LoadedCode {
  std::mutex mutex;
  std::unique_ptr<std::uint8_t[]> block;
  vq_handle handle = 0;
};

// The object is never deleted, so a code image handed out through a context is not freed by static
// destruction at exit.
LoadedCode& Loaded() {
  static LoadedCode* loaded = new LoadedCode;
  return *loaded;
}

// ctx.projectPath as a path; errno-style result when it holds none.
int ProjectPath(const TargetContext& ctx, std::string& path) {
  std::size_t length = strnlen(ctx.projectPath, sizeof ctx.projectPath);
  // No terminator within the field means the path may be cut short, so it is refused rather than
  // used.
  if (length == sizeof ctx.projectPath)
    return ENAMETOOLONG;
  if (length == 0)
    return ENOENT;
  path.assign(ctx.projectPath, length);
  return 0;
}

// The last byte is overwritten with a terminator, so a name that fills the whole field loses its
// final character.
template <std::size_t N>
void CopyTerminated(std::array<char, N>& to, const char (&from)[N]) {
  std::memcpy(to.data(), from, N);
  to[N - 1] = '\0';
}

// getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop goes on
// until all four bytes are filled.
int RandomKey(std::uint32_t& key) {
  std::size_t got = 0;
  auto* bytes = reinterpret_cast<std::uint8_t*>(&key);
  while (got < sizeof key) {
    ssize_t n = getrandom(bytes + got, sizeof key - got, 0);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      return errno;
    }
    got += static_cast<std::size_t>(n);
  }
  return 0;
}

void SaveTime(std::array<std::uint8_t, 6>& out) {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  // The year is stored as an offset from 2000 in one byte: tm_year 125 is 2025 and becomes 25.
  // Years outside 2000 to 2255 are clamped.
  out[0] = static_cast<std::uint8_t>(std::clamp(tm.tm_year + 1900 - 2000, 0, 255));
  out[1] = static_cast<std::uint8_t>(tm.tm_mon + 1);
  out[2] = static_cast<std::uint8_t>(tm.tm_mday);
  out[3] = static_cast<std::uint8_t>(tm.tm_hour);
  out[4] = static_cast<std::uint8_t>(tm.tm_min);
  // A leap second can give 60, which is stored as 59.
  out[5] = static_cast<std::uint8_t>(std::min(tm.tm_sec, 59));
}

// The part's option of this key among the entries in use, with its
// position; -1 when the part has none.
int OptionIndex(const PartRecord& part, std::int32_t key) {
  // An entry with present = -1 ends the list, while one with present = 0 is passed over and the
  // search goes on.
  for (int i = 0; i < VANTIC_MAX_OPTIONS && part.options[i].present != -1; ++i) {
    if (part.options[i].present == 1 && part.options[i].key == key)
      return i;
  }
  return -1;
}

// Whether a list option can hold `value`: one of its choices, or its default,
// which the slot keeps until a choice is made. The memory-size lists give
// their numbers in hexadecimal.
bool ListHolds(const PartRecord& part, const PartDescription& description, int index,
               std::int32_t value) {
  const OptionEntry& entry = part.options[index];
  if (value == entry.defaultValue)
    return true;
  if (static_cast<std::size_t>(index) >= description.options.size())
    return false;
  // The base decides what a choice means: in "1K,400" the number is 0x400 = 1024 for a memory-size
  // list, but decimal 400 for other lists.
  const int base = index == part.ispOptionIndex || index == part.iapOptionIndex ? 16 : 0;
  for (const Choice& choice : ParseChoices(description.options[index].choices, base)) {
    // The cast compares bit patterns, so a stored -1 matches a choice of 0xFFFFFFFF.
    if (choice.value == static_cast<std::uint32_t>(value))
      return true;
  }
  return false;
}

// A project of a part must set only options the part has, each once, and a
// list only to a value its panel can show: otherwise the chip would be given
// a value nobody chose (as after the catalogue changed since the save).
bool OptionsFitPart(const Project& p, const PartRecord& part, const PartDescription& description) {
  // Keys already met are collected here, so a second slot with the same key is refused. Checking
  // stops at the first slot whose index is -1.
  std::vector<std::int32_t> keys;
  for (const OptionValue& o : p.options) {
    if (o.index == -1)
      break;
    const int index = OptionIndex(part, o.key);
    if (index < 0 || std::find(keys.begin(), keys.end(), o.key) != keys.end())
      return false;
    keys.push_back(o.key);
    if (part.options[index].kind == OPTION_LIST && !ListHolds(part, description, index, o.value))
      return false;
  }
  return true;
}

}  // namespace

// Errors are found before the context is changed: positive errno values for path, random and file
// failures, VANTIC codes for the rest.
std::int32_t SaveProject(const Settings& settings, Catalogue& catalogue, TargetContext& ctx) {
  std::string path;
  if (int err = ProjectPath(ctx, path); err != 0)
    return err;
  const PartRecord* part = catalogue.Find(ctx.partId);
  if (part == nullptr)
    return VANTIC_E_PART_NOT_SUPPORTED;
  // A buffer never outgrows the flash; a record that says otherwise is not a
  // job this library can save and load back.
  if (ctx.codeSize > part->flashSize || ctx.codeSize > kVqpMaxCodeSize)
    return VANTIC_E_INTERNAL;
  const auto* code = static_cast<const std::uint8_t*>(vqBlockAddress(ctx.codeImage));
  if (ctx.codeSize > 0 && code == nullptr)
    return VANTIC_E_INTERNAL;

  Project p;
  p.partId = part->partId;
  std::memcpy(p.partName.data(), part->name, sizeof part->name);
  p.partName.back() = '\0';
  std::copy(std::begin(ctx.options), std::end(ctx.options), p.options.begin());
  // An index outside the option table becomes -1, the mark at which OptionsFitPart stops when the
  // file is loaded.
  for (OptionValue& o : p.options) {
    if (o.index < -1 || o.index >= VANTIC_MAX_OPTIONS)
      o.index = -1;
  }
  p.codeChecksum = ctx.codeChecksum;
  p.chipChecksum = ctx.chipChecksum;
  // Flags are stored as 0 or 1, whatever nonzero value the context holds.
  p.saveChipChecksum = ctx.saveChipChecksum != 0 ? 1 : 0;
  p.fillByte = ctx.fillByte;
  p.ispState = ctx.ispState;
  p.fillUnused = ctx.fillUnused;
  p.appVersion = ctx.appVersion;
  p.formatTag = ctx.formatTag;
  CopyTerminated(p.codeFileName, ctx.codeFileName);
  CopyTerminated(p.ispFileName, ctx.ispFileName);
  std::memcpy(p.customerString.data(), ctx.customerString, sizeof ctx.customerString);
  p.serialEnabled = ctx.serialEnabled != 0 ? 1 : 0;
  p.serialAutoIncrement = ctx.serialAutoIncrement != 0 ? 1 : 0;
  p.serialAddress = ctx.serialAddress;
  std::memcpy(p.serialString.data(), ctx.serialString, sizeof ctx.serialString);
  p.serialNumber = ctx.serialNumber;
  p.maxCounter = ctx.maxCounter;
  if (ctx.codeSize > 0)
    p.code.assign(code, code + ctx.codeSize);

  if (int err = RandomKey(p.randomKey); err != 0)
    return err;
  SaveTime(p.saveTime);
  // The key is computed from the random key and the code, so both must be in place before this
  // line.
  p.atpgKey = AtpgKey(p.randomKey, p.code);
  p.customerId = settings.customerId;

  std::vector<std::uint8_t> bytes = EncodeVqp(p);
  if (int err = platform::ReplaceFile(path, bytes); err != 0)
    return err;

  // The file is in place by now, so the context takes over exactly the values that were written.
  std::memcpy(ctx.saveTime, p.saveTime.data(), sizeof ctx.saveTime);
  ctx.randomKey = p.randomKey;
  ctx.atpgKey = p.atpgKey;
  ctx.customerId = p.customerId;
  return VANTIC_OK;
}

std::int32_t LoadProject(Catalogue& catalogue, TargetContext& ctx, std::int32_t mode) {
  if (mode != 0 && mode != 1)
    return VANTIC_E_INTERNAL;
  std::string path;
  if (int err = ProjectPath(ctx, path); err != 0)
    return err;
  std::vector<std::uint8_t> bytes;
  int err = ReadRegularFile(path, VqpMaxFileSize(), bytes);
  // A file that is too large or not a regular one cannot be a project and counts as a bad format.
  // Other errors, such as ENOENT or EISDIR, are passed on unchanged.
  if (err == EFBIG || err == EINVAL)
    return VANTIC_E_VQP_BAD_FORMAT;
  if (err != 0)
    return err;
  Project p;
  if (DecodeVqp(bytes, p) != VqpError::None)
    return VANTIC_E_VQP_BAD_FORMAT;
  const PartRecord* part = catalogue.Find(p.partId);
  if (part == nullptr)
    return VANTIC_E_PART_NOT_SUPPORTED;
  // The limit depends on the part, so it can only be checked once the catalogue has found it.
  if (p.code.size() > part->flashSize)
    return VANTIC_E_VQP_BAD_FORMAT;
  const PartDescription* description = catalogue.FindDescription(p.partId);
  if (description == nullptr || !OptionsFitPart(p, *part, *description))
    return VANTIC_E_VQP_BAD_FORMAT;

  if (mode == 0) {
    ctx.partId = p.partId;
    return VANTIC_OK;
  }
  // The job of one part must not land in the record of another.
  if (ctx.partId != p.partId)
    return VANTIC_E_PART_NOT_SUPPORTED;

  LoadedCode& loaded = Loaded();
  // The lock is held to the end of the load, so two loads cannot mix up the block and handle kept
  // in the shared object.
  std::lock_guard<std::mutex> lock(loaded.mutex);
  std::unique_ptr<std::uint8_t[]> block;
  vq_handle handle = 0;
  if (!p.code.empty()) {
    // The allocation comes before the first write to the context, so running out of memory here
    // leaves the context as it was.
    block = std::make_unique<std::uint8_t[]>(p.code.size());
    std::memcpy(block.get(), p.code.data(), p.code.size());
    handle = vqBlockHandle(block.get());
  }

  // The name is taken from the catalogue record, not from the file, so the context shows the name
  // the catalogue uses now.
  std::memcpy(ctx.partName, part->name, sizeof ctx.partName);
  ctx.partName[sizeof ctx.partName - 1] = '\0';
  std::copy(p.options.begin(), p.options.end(), std::begin(ctx.options));
  ctx.codeImage = handle;
  ctx.codeImage2 = 0;
  std::memcpy(ctx.codeFileName, p.codeFileName.data(), sizeof ctx.codeFileName);
  ctx.codeSize = static_cast<std::uint32_t>(p.code.size());
  ctx.codeChecksum = p.codeChecksum;
  ctx.chipChecksum = p.chipChecksum;
  std::memcpy(ctx.ispFileName, p.ispFileName.data(), sizeof ctx.ispFileName);
  ctx.customerId = p.customerId;
  std::memcpy(ctx.customerString, p.customerString.data(), sizeof ctx.customerString);
  ctx.formatTag = p.formatTag;
  ctx.ispState = p.ispState;
  ctx.appVersion = p.appVersion;
  std::memcpy(ctx.saveTime, p.saveTime.data(), sizeof ctx.saveTime);
  ctx.randomKey = p.randomKey;
  ctx.atpgKey = p.atpgKey;
  ctx.saveChipChecksum = p.saveChipChecksum;
  ctx.serialEnabled = p.serialEnabled;
  ctx.serialAutoIncrement = p.serialAutoIncrement;
  ctx.serialAddress = p.serialAddress;
  std::memcpy(ctx.serialString, p.serialString.data(), sizeof ctx.serialString);
  ctx.serialNumber = p.serialNumber;
  ctx.maxCounter = p.maxCounter;
  ctx.fillUnused = p.fillUnused;
  ctx.fillByte = p.fillByte;

  // The old handle is released while its memory still exists; the assignment below then frees that
  // block. Contexts filled by an earlier mode 1 load must not use their codeImage after this
  // point.
  if (loaded.handle != 0)
    vqReleaseBlockHandle(loaded.handle);
  loaded.block = std::move(block);
  // Code of size 0 leaves both the block and the handle empty, so the next load has nothing to
  // release.
  loaded.handle = handle;
  return VANTIC_OK;
}

}  // namespace vantic
