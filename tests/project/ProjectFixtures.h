// Records and stand-ins shared by the project tests: a small catalogue, a
// window and prompts that record what the commands ask of them.
#pragma once

#include "ProjectHost.h"
#include "RecordFields.h"
#include "TargetState.h"
#include "vantic.h"
#include "vq_process.h"

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace fqtest {

// A choices text the library would own, named by a block handle.
class ChoicesBlock {
 public:
  // The handle is made from text_'s own storage, so the text must be in place first and must not
  // move or change while the handle is in use.
  explicit ChoicesBlock(std::string text) : text_(std::move(text)) {
    handle_ = vqBlockHandle(text_.data());
  }
  // Runs before text_ is destroyed, so the handle is given back while its text still exists.
  ~ChoicesBlock() { vqReleaseBlockHandle(handle_); }
  // A copy would release the same handle a second time. Deleting the copies also rules out moves,
  // which could relocate a short text.
  ChoicesBlock(const ChoicesBlock&) = delete;
  ChoicesBlock& operator=(const ChoicesBlock&) = delete;
  std::uint32_t handle() const { return handle_; }

 private:
  std::string text_;
  std::uint32_t handle_ = 0;
};

// Writes one option and marks the entry after it as the end of the list. Add options in rising
// positions: filling position 0 after position 1 would overwrite entry 1's present with -1 and
// hide it. The slot at position + 1 must exist as well. The entry keeps just the number of the
// choices handle, so the ChoicesBlock has to outlive its use.
inline OptionEntry& AddOption(PartRecord& part, int position, std::int32_t kind, const char* name,
                              std::int32_t key, std::int32_t defaultValue,
                              std::uint32_t choices = 0) {
  OptionEntry& entry = part.options[position];
  entry.present = 1;
  entry.kind = kind;
  std::strncpy(entry.name, name, sizeof entry.name);
  entry.key = key;
  entry.defaultValue = defaultValue;
  entry.choices = choices;
  part.options[position + 1].present = -1;
  return entry;
}

inline PartRecord MakePart(const char* name, std::int32_t partId, std::uint16_t seriesId,
                           std::uint32_t flashSize) {
  PartRecord part{};
  part.listed = 1;
  std::strncpy(part.name, name, sizeof part.name);
  part.partId = partId;
  part.seriesId = seriesId;
  part.flashSize = flashSize;
  part.defaultFill = 0xFF;
  // Zero would be the index of the first option, so the zeroed record needs -1 here.
  part.ispOptionIndex = -1;
  part.iapOptionIndex = -1;
  // A zeroed entry does not end the list; only -1 does, so even a part without options needs this
  // mark.
  part.options[0].present = -1;
  return part;
}

// Closes a catalogue array: listed is -1 here, where a real part has 1.
inline PartRecord EndRecord() {
  PartRecord end{};
  end.listed = -1;
  return end;
}

// The context a part selection leaves for `part`.
inline void SelectInContext(TargetContext& ctx, const PartRecord& part) {
  // Wipes the context, so tests must set their own fields after this call.
  ctx = TargetContext{};
  ctx.partId = part.partId;
  fq::adapter::CopyToRecordField(ctx.partName, fq::adapter::ReadRecordField(part.name));
  int slot = 0;
  for (int i = 0; i < VANTIC_MAX_OPTIONS && part.options[i].present != -1; ++i) {
    // Packs the present options without gaps and keeps each one's place in the part as the index.
    // With entries 0 and 2 present and entry 1 at 0, slot 1 gets index 2.
    if (part.options[i].present == 1)
      ctx.options[slot++] = {part.options[i].key, part.options[i].defaultValue, i};
  }
  // A full list has no room for the end mark and goes without it.
  if (slot < VANTIC_MAX_OPTIONS)
    ctx.options[slot].index = -1;
  ctx.ispState = 0xFF;
  ctx.fillByte = part.defaultFill;
  ctx.saveChipChecksum = part.chipChecksumSupport == 1 ? 1 : 0;
}

// Plays the window for the commands: it records what it is told and answers from fields a test
// sets beforehand. Both pointers may stay null, which switches off the context reset and the Busy
// flag.
class FakeWindow : public fq::project::ProjectWindow {
 public:
  // Every call in order, by name.
  std::vector<std::string> calls;
  TargetContext* ctx = nullptr;               // the context SelectProjectPart resets
  fq::adapter::TargetState* state = nullptr;  // whose Busy flag TakeBusy() takes

  std::vector<std::uint8_t> buffer;
  std::string checksumText = "0000";
  bool selectAccepts = true;
  const PartRecord* selectedPart = nullptr;
  std::vector<OptionValue> optionsShown;  // the context's options at ShowLoadedOptions
  std::vector<std::uint8_t> assigned;
  std::optional<fq::buffer::PageFacts> facts;
  std::optional<std::pair<bool, bool>> saveChipChecksum;
  std::optional<bool> offLineEnabled;
  std::vector<int> systemErrors;
  std::function<void()> onRunOffLine;
  int buffersSaved = 0;

  fq::buffer::ByteView BufferBytes() const override { return buffer; }
  std::string BufferChecksumText() const override { return checksumText; }
  bool SelectProjectPart(const PartRecord& part) override {
    calls.push_back("SelectProjectPart");
    // A refusal is still recorded in calls but leaves the context and selectedPart as they were.
    if (!selectAccepts)
      return false;
    // Keeps the address, not a copy, so the part must outlive the checks on it.
    selectedPart = &part;
    if (ctx != nullptr)
      SelectInContext(*ctx, part);
    return true;
  }
  void ShowLoadedOptions() override {
    calls.push_back("ShowLoadedOptions");
    if (ctx != nullptr)
      optionsShown.assign(std::begin(ctx->options), std::end(ctx->options));
  }
  void AssignBuffer(fq::buffer::ByteView code) override {
    calls.push_back("AssignBuffer");
    assigned.assign(code.begin(), code.end());
  }
  void ShowProjectFacts(const fq::buffer::PageFacts& shown) override {
    calls.push_back("ShowProjectFacts");
    facts = shown;
  }
  void ShowSaveChipChecksum(bool shown, bool checked) override {
    calls.push_back("ShowSaveChipChecksum");
    saveChipChecksum = {shown, checked};
  }
  void SetOffLineModeEnabled(bool enabled) override {
    calls.push_back("SetOffLineModeEnabled");
    offLineEnabled = enabled;
  }
  // Counted apart from calls, like the Busy pair below, so tests can compare calls with a short
  // exact list.
  void BufferSaved() override { ++buffersSaved; }
  void ShowSystemError(int code) override {
    calls.push_back("ShowSystemError");
    systemErrors.push_back(code);
  }
  // Succeeds when no state is attached; otherwise it refuses a second taker until ReleaseBusy()
  // clears the flag.
  bool TakeBusy() override {
    if (state != nullptr && state->Busy)
      return false;
    if (state != nullptr)
      state->Busy = true;
    return true;
  }
  void ReleaseBusy() override {
    if (state != nullptr)
      state->Busy = false;
  }
  void RunOffLineOperation() override {
    calls.push_back("RunOffLineOperation");
    if (onRunOffLine)
      onRunOffLine();
  }
};

// Plays the user. Left untouched, it cancels: the empty optionals and the false flag are the
// answers of someone who closes the dialog.
class FakePrompts : public fq::project::ProjectPrompts {
 public:
  std::optional<std::string> customerString;
  std::optional<fq::project::RequestFormFields> formFields;
  bool offLineAccepts = false;
  int customerAsked = 0;
  int formAsked = 0;
  int formsShown = 0;
  int offLineShown = 0;
  std::uint32_t maxStart = 0;
  std::string formToShown;
  std::function<void(TargetContext&)> onOffLine;

  std::optional<std::string> AskCustomerString() override {
    ++customerAsked;
    return customerString;
  }
  std::optional<fq::project::RequestFormFields> AskRequestFormFields() override {
    ++formAsked;
    return formFields;
  }
  void ShowRequestForm(const TargetContext& ctx, const PartRecord&) override {
    ++formsShown;
    formToShown = fq::adapter::ReadRecordField(ctx.formTo);
  }
  bool EditOffLineSettings(TargetContext& ctx, std::uint32_t max) override {
    ++offLineShown;
    maxStart = max;
    // The callback may change the context before the answer goes back, whichever answer that is.
    if (onOffLine)
      onOffLine(ctx);
    return offLineAccepts;
  }
};

}  // namespace fqtest
