// The decisions of the Select Insert Area dialog without its window: which
// area, clearing and fill choices are shown, checked and enabled after each
// click, and the choice the dialog gives back on OK. The dialog mirrors this
// state into its controls.
#pragma once

#include <cstdint>

#include "ImageFiles.h"

namespace fq::buffer {

class SelectAreaModel {
 public:
  explicit SelectAreaModel(const InsertAreaRequest& request);

  void ChooseCodeArea() { dataArea_ = false; }
  void ChooseDataArea() { dataArea_ = true; }
  void SetClearBuffer(bool checked);
  void SetFillUnused(bool checked);
  void ChooseFillByte(std::uint8_t fill) { fillByte_ = fill; }

  // OK: the typed address counts only for the data area.
  InsertAreaChoice Accept(std::uint32_t typedAddress) const;

  bool codeOnly() const { return codeOnly_; }
  std::uint32_t defaultAddress() const { return defaultAddress_; }
  bool dataArea() const { return dataArea_; }
  bool addressEnabled() const { return dataArea_; }
  bool clearBuffer() const { return clearBuffer_; }
  bool fillUnused() const { return fillUnused_; }
  bool fillUnusedEnabled() const { return fillUnusedEnabled_; }
  std::uint8_t fillByte() const { return fillByte_; }
  bool fillValueEnabled() const { return fillValueEnabled_; }

 private:
  bool codeOnly_;
  bool bufferEmpty_;
  std::uint32_t defaultAddress_;
  bool dataArea_ = false;
  bool clearBuffer_ = false;
  std::uint8_t fillByte_;
  std::uint8_t startFillByte_;  // restored when clearing is switched off
  bool fillUnused_;
  bool startFillUnused_;
  bool fillUnusedEnabled_ = true;
  bool fillValueEnabled_ = false;
};

}  // namespace fq::buffer
