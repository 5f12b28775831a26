// The option panel's ISP memory list, as the job hands it to the ISP flow,
// for tests that run the flow without a job.
#pragma once

#include "IspInsertion.h"
#include "OptionPanelModel.h"

#include <cstdint>
#include <optional>

namespace fqtest {

class PanelMemories : public fq::isp::IspMemories {
 public:
  explicit PanelMemories(fq::parts::OptionPanelModel& model) : model_(model) {}
  const PartRecord* IspPart() const override { return model_.part(); }
  bool IspMemoryOffered() const override { return model_.InsertIspEnabled(); }
  std::optional<std::uint32_t> LargestIspMemory() const override {
    return model_.LargestIspMemory();
  }
  std::optional<std::uint32_t> SelectedIspMemory() const override {
    return model_.SelectedIspMemory();
  }
  bool SelectIspMemoryFor(std::uint32_t codeSize) override {
    return model_.SelectIspMemoryFor(codeSize);
  }

 private:
  fq::parts::OptionPanelModel& model_;
};

}  // namespace fqtest
