// Shared set-up of the adapter library tests: every test starts from the
// library's defaults (no settings file, no VANTIC_ variables), a fresh state
// folder and instant programming, and talks to the library only through its
// C interface.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "TempDir.h"
#include "vantic.h"

extern char** environ;

namespace vantictest {

inline void ClearVanticEnvironment() {
  std::vector<std::string> names;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry = *e;
    if (entry.rfind("VANTIC_", 0) == 0)
      names.push_back(entry.substr(0, entry.find('=')));
  }
  for (const std::string& name : names)
    unsetenv(name.c_str());
}

inline std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

inline void WriteText(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

inline std::uint16_t ByteSum(const std::vector<std::uint8_t>& bytes) {
  std::uint32_t sum = 0;
  for (std::uint8_t b : bytes)
    sum += b;
  return static_cast<std::uint16_t>(sum);
}

class VanticTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearVanticEnvironment();
    setenv("VANTIC_INI", (dir_ / "no-such.ini").c_str(), 1);
    setenv("VANTIC_STATE_DIR", StateDir().c_str(), 1);
    setenv("VANTIC_SPEED", "0", 1);
  }
  void TearDown() override { ClearVanticEnvironment(); }

  std::filesystem::path StateDir() const { return dir_ / "state"; }

  static PartRecord* Parts() {
    PartRecord* list = nullptr;
    GetPartNoLists(&list);
    return list;
  }

  static const PartRecord* Part(const char* name) {
    for (PartRecord* r = Parts(); r != nullptr && r->listed != -1; ++r) {
      if (std::strcmp(r->name, name) == 0)
        return r;
    }
    return nullptr;
  }

  // What the program's part selection puts into the record.
  static void SelectPart(TargetContext& ctx, const PartRecord& part) {
    std::memset(&ctx, 0, sizeof ctx);
    ctx.partId = part.partId;
    std::memcpy(ctx.partName, part.name, sizeof ctx.partName);
    int slot = 0;
    for (int i = 0; i < VANTIC_MAX_OPTIONS && part.options[i].present != -1; ++i) {
      if (part.options[i].present != 1)
        continue;
      ctx.options[slot].key = part.options[i].key;
      ctx.options[slot].value = part.options[i].defaultValue;
      ctx.options[slot].index = i;
      ++slot;
    }
    if (slot < VANTIC_MAX_OPTIONS)
      ctx.options[slot].index = -1;
    ctx.ispState = 0xFF;
    ctx.fillByte = part.defaultFill;
    ctx.saveChipChecksum = part.chipChecksumSupport;
  }

  fqtest::TempDir dir_;
};

}  // namespace vantictest
