// Shared set-up of the adapter library tests: every test starts from the
// library's defaults (no settings file, no VANTIC_ variables), a fresh state
// folder and instant programming, and talks to the library only through its
// C interface. With it: a window that records progress messages, a code
// copy as the program hands it over, and the progress protocol's check.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "Files.h"
#include "TempDir.h"
#include "vantic.h"
#include "vq_process.h"

extern char** environ;

namespace vantictest {

using fqtest::ReadBytes;
using fqtest::ReadFile;
using fqtest::WriteFile;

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

inline std::uint16_t ByteSum(const std::vector<std::uint8_t>& bytes) {
  std::uint32_t sum = 0;
  for (std::uint8_t b : bytes)
    sum += b;
  return static_cast<std::uint16_t>(sum);
}

struct Message {
  uint32_t message;
  intptr_t value;
  bool operator==(const Message&) const = default;
};

// A window that records the progress messages it is sent.
class RecordingWindow {
 public:
  RecordingWindow() : handle_(vqRegisterWindow(&Proc, this)) {}
  ~RecordingWindow() { vqUnregisterWindow(handle_); }
  RecordingWindow(const RecordingWindow&) = delete;
  RecordingWindow& operator=(const RecordingWindow&) = delete;

  uint32_t Handle() const { return handle_; }
  std::vector<Message> Messages() {
    std::lock_guard<std::mutex> lock(mutex_);
    return messages_;
  }
  // Also runs `action` on each message, on the window's thread.
  void OnMessage(std::function<void(const Message&)> action) { action_ = std::move(action); }

 private:
  static intptr_t Proc(void* self, uint32_t message, uintptr_t, intptr_t lparam) {
    auto* w = static_cast<RecordingWindow*>(self);
    {
      std::lock_guard<std::mutex> lock(w->mutex_);
      w->messages_.push_back({message, lparam});
    }
    if (w->action_)
      w->action_(Message{message, lparam});
    return 0;
  }
  uint32_t handle_;
  std::mutex mutex_;
  std::vector<Message> messages_;
  std::function<void(const Message&)> action_;
};

// A code copy as the program makes it for a worker operation.
class CodeCopy {
 public:
  explicit CodeCopy(std::vector<uint8_t> bytes)
      : bytes_(std::move(bytes)), handle_(vqBlockHandle(bytes_.data())) {}
  ~CodeCopy() { vqReleaseBlockHandle(handle_); }
  CodeCopy(const CodeCopy&) = delete;
  CodeCopy& operator=(const CodeCopy&) = delete;
  void Attach(TargetContext& ctx) const {
    ctx.codeImage = handle_;
    ctx.codeSize = static_cast<uint32_t>(bytes_.size());
  }
  const std::vector<uint8_t>& Bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  uint32_t handle_;
};

inline std::vector<uint8_t> TestCode(std::size_t size, uint8_t first) {
  std::vector<uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<uint8_t>(first + i * 7 + i / 251);
  return bytes;
}

// Checks the order: show, "Programming Code", rising positions ending at 100,
// "Verifying Code", rising positions ending at 100, hide.
inline void ExpectProgressProtocol(const std::vector<Message>& messages) {
  ASSERT_GE(messages.size(), 8u);
  EXPECT_EQ(messages.front(), (Message{VANTIC_MSG_PROGRESS_SHOW, VANTIC_SHOW_SHOW}));
  EXPECT_EQ(messages[1], (Message{VANTIC_MSG_STATUS, VANTIC_STATUS_PROGRAMMING}));
  EXPECT_EQ(messages.back(), (Message{VANTIC_MSG_PROGRESS_SHOW, VANTIC_SHOW_HIDE}));
  int stage = 1;
  intptr_t last = -1;
  bool reached100 = false;
  for (std::size_t i = 2; i + 1 < messages.size(); ++i) {
    const Message& m = messages[i];
    if (m.message == VANTIC_MSG_STATUS) {
      EXPECT_EQ(stage, 1);
      EXPECT_TRUE(reached100) << "verifying before programming reached 100";
      EXPECT_EQ(m.value, VANTIC_STATUS_VERIFYING);
      stage = 2;
      last = -1;
      reached100 = false;
      continue;
    }
    ASSERT_EQ(m.message, VANTIC_MSG_PROGRESS_POS) << "at message " << i;
    EXPECT_GT(m.value, last);
    EXPECT_LE(m.value, 100);
    last = m.value;
    reached100 = m.value == 100;
  }
  EXPECT_EQ(stage, 2);
  EXPECT_TRUE(reached100);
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
