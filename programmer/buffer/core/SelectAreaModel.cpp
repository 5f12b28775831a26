/*
 * Tracks how the clear, fill and area choices affect one another. The constructor keeps the
 * opening fill settings a second time, SetClearBuffer falls back on them, and Accept builds the
 * answer without changing any state.
 */
#include "SelectAreaModel.h"

namespace fq::buffer {

SelectAreaModel::SelectAreaModel(const InsertAreaRequest& request)
    : codeOnly_(request.codeOnly),
      bufferEmpty_(request.bufferEmpty),
      defaultAddress_(request.defaultAddress),
      fillByte_(request.fillByte),
      startFillByte_(request.fillByte),
      fillUnused_(request.fillUnused),
      startFillUnused_(request.fillUnused) {
  if (!bufferEmpty_) {
    clearBuffer_ = true;
    fillValueEnabled_ = fillUnused_;
  } else {
    clearBuffer_ = false;
    fillValueEnabled_ = false;
  }
}

void SelectAreaModel::SetClearBuffer(bool checked) {
  clearBuffer_ = checked;
  if (checked) {
    fillUnusedEnabled_ = true;
    fillValueEnabled_ = true;
    return;
  }
  // An empty buffer holds nothing to merge with, so the fill choices stay as they are.
  if (bufferEmpty_)
    return;
  // Merging keeps the buffer's fill rules: back to what the dialog opened with.
  fillUnusedEnabled_ = false;
  fillValueEnabled_ = false;
  fillUnused_ = startFillUnused_;
  fillByte_ = startFillByte_;
}

void SelectAreaModel::SetFillUnused(bool checked) {
  fillUnused_ = checked;
  fillValueEnabled_ = checked;
}

InsertAreaChoice SelectAreaModel::Accept(std::uint32_t typedAddress) const {
  InsertAreaChoice choice;
  choice.clearBuffer = clearBuffer_;
  // A typed 0x200 comes back as 0x200 for the data area and as 0 for the code area.
  choice.address = dataArea_ ? typedAddress : 0;
  choice.fillByte = fillByte_;
  choice.fillUnused = fillUnused_;
  return choice;
}

}  // namespace fq::buffer
