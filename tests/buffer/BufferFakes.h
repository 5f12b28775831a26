// Test doubles for the code buffer commands: a buffer holder that records
// what the page was shown, and a scripted insert-area choice.
#pragma once

#include <optional>
#include <vector>

#include "ImageFiles.h"

namespace fqtest {

class FakeBufferHost : public fq::CodeBufferHost {
 public:
  fq::ByteView BufferBytes() const override { return buffer; }
  void AssignBuffer(fq::ByteView bytes) override {
    buffer.assign(bytes.begin(), bytes.end());
    ++assigns;
  }
  void ShowFacts(const fq::PageFacts& shown) override { facts.push_back(shown); }
  void CodeLoaded() override { ++codeLoaded; }

  fq::ByteBlock buffer;
  std::vector<fq::PageFacts> facts;
  int assigns = 0;
  int codeLoaded = 0;
};

class ScriptedChooser : public fq::InsertAreaChooser {
 public:
  std::optional<fq::InsertAreaChoice> Choose(const fq::InsertAreaRequest& request) override {
    requests.push_back(request);
    return answer;
  }

  std::optional<fq::InsertAreaChoice> answer = fq::InsertAreaChoice{true, 0, 0xFF, false};
  std::vector<fq::InsertAreaRequest> requests;
};

}  // namespace fqtest
