// Builds a part record with option definitions for the panel tests. Choice
// texts live in the builder and are handed to the record as block handles,
// the way the library hands them out; the builder must outlive the record's
// use and releases the handles at its end.
#pragma once

#include "vantic.h"
#include "vq_process.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace optionstest {

class PartBuilder {
 public:
  explicit PartBuilder(std::uint32_t flashSize = 4096) {
    part_.listed = 1;
    std::memcpy(part_.name, "KDR2048", 7);
    part_.partId = 31;
    part_.flashSize = flashSize;
    part_.defaultFill = 0xFF;
    part_.ispOptionIndex = -1;
    part_.iapOptionIndex = -1;
  }
  ~PartBuilder() {
    for (vq_handle handle : handles_)
      vqReleaseBlockHandle(handle);
  }
  PartBuilder(const PartBuilder&) = delete;
  PartBuilder& operator=(const PartBuilder&) = delete;

  PartBuilder& List(const std::string& name, const std::string& choices, int defaultValue,
                    int key) {
    OptionEntry& entry = Add(OPTION_LIST, name, "", defaultValue, key);
    texts_.push_back(choices);
    entry.choices = vqBlockHandle(texts_.back().data());
    handles_.push_back(entry.choices);
    return *this;
  }
  PartBuilder& Isp(const std::string& choices, int defaultValue = 0, int key = 1) {
    part_.ispOptionIndex = count_;
    return List("ISP-memory", choices, defaultValue, key);
  }
  PartBuilder& Iap(const std::string& choices, int defaultValue = 0, int key = 2) {
    part_.iapOptionIndex = count_;
    return List("IAP-memory", choices, defaultValue, key);
  }
  PartBuilder& Check(const std::string& name, int defaultValue, int key,
                     const std::string& label = "") {
    Add(OPTION_CHECK, name, label, defaultValue, key);
    return *this;
  }
  // A definition the part declares but does not offer (present 0).
  PartBuilder& Absent(int kind, const std::string& name, int key) {
    Add(kind, name, "", 0, key).present = 0;
    return *this;
  }

  const PartRecord& Build() {
    if (count_ < VANTIC_MAX_OPTIONS)
      part_.options[count_].present = -1;
    return part_;
  }

 private:
  OptionEntry& Add(int kind, const std::string& name, const std::string& label, int defaultValue,
                   int key) {
    OptionEntry& entry = part_.options[count_++];
    entry.present = 1;
    entry.kind = kind;
    std::memcpy(entry.name, name.data(), std::min(name.size(), sizeof entry.name));
    std::memcpy(entry.label, label.data(), std::min(label.size(), sizeof entry.label - 1));
    entry.defaultValue = defaultValue;
    entry.key = key;
    return entry;
  }

  PartRecord part_{};
  int count_ = 0;
  std::deque<std::string> texts_;
  std::vector<vq_handle> handles_;
};

}  // namespace optionstest
