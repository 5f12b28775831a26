// Project files from disk through the library's C interface. A refused file
// must leave the whole job record, and the code block it names, exactly as
// they were; an accepted one must give the job the file holds, within the
// ranges the record documents. A well-formed file for a part of the
// catalogue is accepted exactly when its option slots name options the part
// has, each once, and give each list option one of its choices or its
// default.
//
// Input: one control byte, then the file.
//   bit 0  LoadVQP mode (0 or 1)
//   bit 1  repair the header sizes and the CRC-32 first, so the field checks
//          behind them are reached
//   bit 2  mode 1 only: select the part that a mode 0 load of the same file
//          names, as the program does between its two stages
#include "VqpFormat.h"
#include "VqpRepair.h"
#include "vantic.h"
#include "vq_process.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

extern char** environ;

namespace {

using vqpfuzz::kRepairBit;
using vqpfuzz::Repair;

constexpr std::uint8_t kModeBit = 1;
constexpr std::uint8_t kFollowStageZeroBit = 4;

std::string g_folder;
std::string g_project;
// The program's own copy of its code buffer, named by codeImage before a load.
std::array<std::uint8_t, 512> g_programCode;
vq_handle g_programHandle = 0;

void RemoveFolder() {
  std::error_code ec;
  std::filesystem::remove_all(g_folder, ec);
}

void ClearVanticEnvironment() {
  std::vector<std::string> names;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry = *e;
    if (entry.rfind("VANTIC_", 0) == 0)
      names.push_back(entry.substr(0, entry.find('=')));
  }
  for (const std::string& name : names)
    unsetenv(name.c_str());
}

void WriteFile(const std::string& path, std::span<const std::uint8_t> bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0)
    std::abort();
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0)
      std::abort();
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
}

const PartRecord* FindPart(std::int32_t partId) {
  PartRecord* list = nullptr;
  GetPartNoLists(&list);
  for (PartRecord* r = list; r != nullptr && r->listed != -1; ++r) {
    if (r->partId == partId)
      return r;
  }
  return nullptr;
}

// What part selection leaves in the record, plus a job in progress: every
// byte that a load might wrongly touch holds something recognisable.
TargetContext Selected(std::int32_t partId) {
  TargetContext ctx;
  std::memset(&ctx, 0x5A, sizeof ctx);
  ctx.partId = partId;
  std::memset(ctx.projectPath, 0, sizeof ctx.projectPath);
  std::snprintf(ctx.projectPath, sizeof ctx.projectPath, "%s", g_project.c_str());
  for (int i = 0; i < VANTIC_MAX_OPTIONS; ++i)
    ctx.options[i] = OptionValue{i + 1, i * 3, i < 5 ? i : -1};
  ctx.codeImage = g_programHandle;
  ctx.codeImage2 = 0;
  ctx.codeSize = static_cast<std::uint32_t>(g_programCode.size());
  ctx.notifyWindow = 0;
  return ctx;
}

template <std::size_t N>
bool Terminated(const char (&text)[N]) {
  return std::memchr(text, 0, N) != nullptr;
}

bool ProgramCodeIntact() {
  if (vqBlockAddress(g_programHandle) != g_programCode.data())
    return false;
  for (std::size_t i = 0; i < g_programCode.size(); ++i) {
    if (g_programCode[i] != static_cast<std::uint8_t>(i * 7 + 3))
      return false;
  }
  return true;
}

// A refused load: the record and the block it names are as they were.
void CheckUnchanged(const TargetContext& before, const TargetContext& after,
                    const std::vector<std::uint8_t>& blockBefore) {
  if (std::memcmp(&before, &after, sizeof before) != 0)
    std::abort();
  if (!ProgramCodeIntact())
    std::abort();
  const auto* block = static_cast<const std::uint8_t*>(vqBlockAddress(after.codeImage));
  if (blockBefore.empty() != (block == nullptr))
    std::abort();
  if (block != nullptr && std::memcmp(block, blockBefore.data(), blockBefore.size()) != 0)
    std::abort();
}

std::vector<std::uint8_t> BlockBytes(const TargetContext& ctx) {
  const auto* block = static_cast<const std::uint8_t*>(vqBlockAddress(ctx.codeImage));
  if (block == nullptr)
    return {};
  return std::vector<std::uint8_t>(block, block + ctx.codeSize);
}

// The numbers of a choice text "text,number|text,number", read plainly: a
// field without a comma, or with a number strtoul refuses, gives 0.
std::vector<std::uint32_t> ChoiceValues(const char* text, int base) {
  std::vector<std::uint32_t> values;
  const std::string all = text != nullptr ? text : "";
  std::size_t start = 0;
  while (start < all.size()) {
    std::size_t end = all.find('|', start);
    if (end == std::string::npos)
      end = all.size();
    const std::string field = all.substr(start, end - start);
    start = end + 1;
    if (field.empty())
      continue;
    const std::size_t comma = field.find(',');
    unsigned long value = 0;
    if (comma != std::string::npos) {
      errno = 0;
      value = std::strtoul(field.c_str() + comma + 1, nullptr, base);
      if (errno != 0)
        value = 0;
    }
    values.push_back(static_cast<std::uint32_t>(value));
  }
  return values;
}

// Whether the file's option slots fit the part: known keys, each once, list
// values among the choices (hexadecimal for the ISP and IAP memories) or at
// the default.
bool OptionsFit(const vantic::Project& file, const PartRecord& part) {
  std::vector<std::int32_t> seen;
  for (const OptionValue& o : file.options) {
    if (o.index == -1)
      break;
    int at = -1;
    for (int i = 0; i < VANTIC_MAX_OPTIONS && part.options[i].present != -1; ++i) {
      if (part.options[i].present == 1 && part.options[i].key == o.key) {
        at = i;
        break;
      }
    }
    for (std::int32_t key : seen) {
      if (key == o.key)
        return false;
    }
    seen.push_back(o.key);
    if (at < 0)
      return false;
    const OptionEntry& entry = part.options[at];
    if (entry.kind != OPTION_LIST || o.value == entry.defaultValue)
      continue;
    const int base = at == part.ispOptionIndex || at == part.iapOptionIndex ? 16 : 0;
    bool listed = false;
    for (std::uint32_t value :
         ChoiceValues(static_cast<const char*>(vqBlockAddress(entry.choices)), base))
      listed = listed || value == static_cast<std::uint32_t>(o.value);
    if (!listed)
      return false;
  }
  return true;
}

// Whether a load of the file in `mode` into a record of part `selected` must
// succeed: the file is intact, its part is in the catalogue, the code fits
// the flash, the options fit the part, and (mode 1) it is the selected part.
bool Loadable(bool wellFormed, const vantic::Project& file, std::int32_t mode,
              std::int32_t selected) {
  if (!wellFormed)
    return false;
  const PartRecord* part = FindPart(file.partId);
  return part != nullptr && file.code.size() <= part->flashSize && OptionsFit(file, *part) &&
         (mode == 0 || file.partId == selected);
}

bool IsResult(std::int32_t result) {
  return result == VANTIC_OK || result == VANTIC_E_VQP_BAD_FORMAT ||
         result == VANTIC_E_PART_NOT_SUPPORTED;
}

// An accepted mode 1 load holds the file's job, within the documented ranges.
void CheckLoaded(const TargetContext& before, const TargetContext& ctx,
                 const vantic::Project& file) {
  const PartRecord* part = FindPart(ctx.partId);
  if (part == nullptr || ctx.partId != before.partId || ctx.partId != file.partId)
    std::abort();
  if (!Terminated(ctx.partName) || std::strcmp(ctx.partName, part->name) != 0)
    std::abort();
  for (const OptionValue& o : ctx.options) {
    if (o.index < -1 || o.index >= VANTIC_MAX_OPTIONS)
      std::abort();
  }
  if (std::memcmp(ctx.options, file.options.data(), sizeof ctx.options) != 0)
    std::abort();
  if (ctx.codeSize > part->flashSize || ctx.codeSize != file.code.size() || ctx.codeImage2 != 0)
    std::abort();
  const auto* block = static_cast<const std::uint8_t*>(vqBlockAddress(ctx.codeImage));
  if ((ctx.codeSize == 0) != (ctx.codeImage == 0) || (ctx.codeSize != 0 && block == nullptr))
    std::abort();
  if (ctx.codeSize != 0 && std::memcmp(block, file.code.data(), ctx.codeSize) != 0)
    std::abort();
  if (!Terminated(ctx.codeFileName) || !Terminated(ctx.ispFileName))
    std::abort();
  if (ctx.saveChipChecksum > 1 || ctx.serialEnabled > 1 || ctx.serialAutoIncrement > 1)
    std::abort();
  if (ctx.codeChecksum != file.codeChecksum || ctx.fillByte != file.fillByte ||
      ctx.saveChipChecksum != file.saveChipChecksum ||
      std::strcmp(ctx.codeFileName, file.codeFileName.data()) != 0)
    std::abort();
  if (std::memcmp(ctx.projectPath, before.projectPath, sizeof ctx.projectPath) != 0)
    std::abort();
  if (!ProgramCodeIntact())
    std::abort();
}

// A mode 0 load sets partId, to a part of the catalogue, and nothing else.
void CheckStageZero(const TargetContext& before, const TargetContext& ctx) {
  if (FindPart(ctx.partId) == nullptr)
    std::abort();
  TargetContext expected = before;
  expected.partId = ctx.partId;
  if (std::memcmp(&expected, &ctx, sizeof ctx) != 0)
    std::abort();
}

// A later refused load keeps the block of the accepted one readable and
// unchanged: the library owns it until its next successful load.
void CheckRefusalAfterLoad(TargetContext& ctx, const std::vector<std::uint8_t>& file) {
  std::vector<std::uint8_t> damaged(file.begin(), file.end() - 1);
  WriteFile(g_project, damaged);
  const TargetContext before = ctx;
  const std::vector<std::uint8_t> block = BlockBytes(ctx);
  if (LoadVQP(&ctx, 1) != VANTIC_E_VQP_BAD_FORMAT)
    std::abort();
  CheckUnchanged(before, ctx, block);
}

// ---- Samples ----------------------------------------------------------------

void SaveSample(const std::string& folder, const std::string& name, std::uint8_t control,
                std::span<const std::uint8_t> file) {
  std::vector<std::uint8_t> bytes;
  bytes.push_back(control);
  bytes.insert(bytes.end(), file.begin(), file.end());
  WriteFile(folder + "/" + name, bytes);
}

std::vector<std::uint8_t> ReadAll(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr)
    std::abort();
  int c;
  while ((c = std::fgetc(f)) != EOF)
    bytes.push_back(static_cast<std::uint8_t>(c));
  std::fclose(f);
  return bytes;
}

void WriteCorpus(const std::string& folder) {
  PartRecord* list = nullptr;
  GetPartNoLists(&list);
  int count = 0;
  for (PartRecord* part = list; part != nullptr && part->listed != -1; ++part, ++count) {
    // Variant by part: no code, a little code, up to 8 KiB; off-line settings
    // and customer strings on every other part.
    std::vector<std::uint8_t> code((count % 3 == 0) ? 0 : (count % 3 == 1 ? 64 : 8192));
    for (std::size_t i = 0; i < code.size(); ++i)
      code[i] = static_cast<std::uint8_t>(i * 31 + count);
    TargetContext ctx;
    std::memset(&ctx, 0, sizeof ctx);
    ctx.partId = part->partId;
    std::memcpy(ctx.partName, part->name, sizeof ctx.partName);
    int slot = 0;
    for (int i = 0; i < VANTIC_MAX_OPTIONS && part->options[i].present != -1; ++i) {
      const OptionEntry& entry = part->options[i];
      if (entry.present != 1)
        continue;
      // A value other than the default that the part offers: the last
      // choice of a list, the other state of a check box.
      std::int32_t value = 1 - entry.defaultValue;
      if (entry.kind == OPTION_LIST) {
        const int base = i == part->ispOptionIndex || i == part->iapOptionIndex ? 16 : 0;
        const std::vector<std::uint32_t> choices =
            ChoiceValues(static_cast<const char*>(vqBlockAddress(entry.choices)), base);
        value = choices.empty() ? entry.defaultValue : static_cast<std::int32_t>(choices.back());
      }
      ctx.options[slot] = OptionValue{entry.key, value, i};
      ++slot;
    }
    if (slot < VANTIC_MAX_OPTIONS)
      ctx.options[slot].index = -1;
    std::snprintf(ctx.projectPath, sizeof ctx.projectPath, "%s", g_project.c_str());
    std::snprintf(ctx.codeFileName, sizeof ctx.codeFileName, "motor_%d.hex", count);
    ctx.codeImage = code.empty() ? 0 : vqBlockHandle(code.data());
    ctx.codeSize = static_cast<std::uint32_t>(code.size());
    ctx.codeChecksum = static_cast<std::uint16_t>(0x1234 + count);
    ctx.chipChecksum = static_cast<std::uint16_t>(0x4321 + count);
    ctx.formatTag = 31;
    ctx.ispState = count % 2 == 0 ? 0xFF : 0;
    if (ctx.ispState == 0)
      std::snprintf(ctx.ispFileName, sizeof ctx.ispFileName, "Default ISP");
    ctx.appVersion = 0x0100;
    ctx.saveChipChecksum = part->chipChecksumSupport;
    ctx.fillByte = part->defaultFill;
    ctx.fillUnused = count % 2;
    if (count % 2 == 1) {
      std::memcpy(ctx.customerString, "CUSTOMER-0123456", 16);
      ctx.serialEnabled = 1;
      ctx.serialAutoIncrement = 1;
      ctx.serialAddress = part->flashSize - 16;
      std::memset(ctx.serialString, 0xFF, sizeof ctx.serialString);
      std::memcpy(ctx.serialString, "SN-", 3);
      ctx.serialNumber = 1000u + static_cast<std::uint32_t>(count);
      ctx.maxCounter = 65534;
    }
    const std::int32_t saved = SaveVQP(&ctx);
    vqReleaseBlockHandle(ctx.codeImage);
    if (saved != VANTIC_OK) {
      std::fprintf(stderr, "SaveVQP for %s: 0x%08X\n", part->name, static_cast<unsigned>(saved));
      std::exit(1);
    }
    const std::vector<std::uint8_t> file = ReadAll(g_project);
    const std::string name = part->name;
    SaveSample(folder, name + "-stage0", 0, file);
    SaveSample(folder, name + "-stage1", kModeBit | kFollowStageZeroBit, file);
    SaveSample(folder, name + "-stage1-other-part", kModeBit, file);
    // The same job with one list value that is not a choice, as a file
    // edited by hand or saved before the catalogue changed gives.
    for (int i = 0; i < slot; ++i) {
      if (part->options[ctx.options[i].index].kind != OPTION_LIST)
        continue;
      ctx.options[i].value = 2457;
      ctx.codeImage = 0;
      ctx.codeSize = 0;
      if (SaveVQP(&ctx) == VANTIC_OK)
        SaveSample(folder, name + "-not-a-choice", kModeBit | kFollowStageZeroBit,
                   ReadAll(g_project));
      break;
    }
    // Damaged copies: cut short (header, job, code), and one byte changed
    // with and without the CRC made to agree again.
    const std::size_t cuts[] = {7, 15, 400, file.size() - 5, file.size() - 1};
    for (std::size_t cut : cuts) {
      if (cut < file.size())
        SaveSample(folder, name + "-cut" + std::to_string(cut), kModeBit | kFollowStageZeroBit,
                   std::span(file).first(cut));
    }
    std::vector<std::uint8_t> flipped = file;
    const std::size_t at = 16 + static_cast<std::size_t>(count * 97) % 860;
    flipped[at] ^= 0x81;
    SaveSample(folder, name + "-flip", kModeBit | kFollowStageZeroBit, flipped);
    SaveSample(folder, name + "-flip-repaired", kModeBit | kRepairBit | kFollowStageZeroBit,
               flipped);
  }
  std::printf("wrote samples for %d parts to %s\n", count, folder.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char folder[] = "/dev/shm/fuzz-vqp-XXXXXX";
  if (::mkdtemp(folder) == nullptr) {
    std::perror("mkdtemp");
    std::exit(1);
  }
  g_folder = folder;
  g_project = g_folder + "/job.vqp";
  std::atexit(RemoveFolder);

  // The library's defaults only: no settings file, state kept in the folder.
  const char* samples = std::getenv("FQ_FUZZ_CORPUS");
  const std::string corpusFolder = samples != nullptr ? samples : "";
  ClearVanticEnvironment();
  setenv("VANTIC_INI", (g_folder + "/no-such.ini").c_str(), 1);
  setenv("VANTIC_STATE_DIR", (g_folder + "/state").c_str(), 1);
  setenv("VANTIC_SPEED", "0", 1);

  for (std::size_t i = 0; i < g_programCode.size(); ++i)
    g_programCode[i] = static_cast<std::uint8_t>(i * 7 + 3);
  g_programHandle = vqBlockHandle(g_programCode.data());

  if (FindPart(71) == nullptr) {
    std::fprintf(stderr, "the part catalogue did not load\n");
    std::exit(1);
  }
  if (!corpusFolder.empty()) {
    WriteCorpus(corpusFolder);
    std::exit(0);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0)
    return 0;
  const std::uint8_t control = data[0];
  std::vector<std::uint8_t> file(data + 1, data + size);
  if (control & kRepairBit)
    Repair(file);
  WriteFile(g_project, file);

  vantic::Project decoded;
  const bool wellFormed = vantic::DecodeVqp(file, decoded) == vantic::VqpError::None;

  if ((control & kModeBit) == 0) {
    TargetContext ctx = Selected(71);
    const TargetContext before = ctx;
    const std::vector<std::uint8_t> block = BlockBytes(ctx);
    const std::int32_t result = LoadVQP(&ctx, 0);
    if (!IsResult(result) || (result == VANTIC_OK) != Loadable(wellFormed, decoded, 0, 71))
      std::abort();
    if (result == VANTIC_OK) {
      if (!wellFormed || ctx.partId != decoded.partId)
        std::abort();
      CheckStageZero(before, ctx);
    } else {
      CheckUnchanged(before, ctx, block);
    }
    return 0;
  }

  TargetContext ctx = Selected(71);
  if (control & kFollowStageZeroBit) {
    TargetContext stageZero = ctx;
    if (LoadVQP(&stageZero, 0) == VANTIC_OK)
      ctx = Selected(stageZero.partId);
  }
  const TargetContext before = ctx;
  const std::vector<std::uint8_t> block = BlockBytes(ctx);
  const std::int32_t result = LoadVQP(&ctx, 1);
  if (!IsResult(result) || (result == VANTIC_OK) != Loadable(wellFormed, decoded, 1, before.partId))
    std::abort();
  if (result != VANTIC_OK) {
    CheckUnchanged(before, ctx, block);
    return 0;
  }
  if (!wellFormed)
    std::abort();
  CheckLoaded(before, ctx, decoded);
  CheckRefusalAfterLoad(ctx, file);
  return 0;
}
