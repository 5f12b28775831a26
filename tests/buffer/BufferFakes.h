// Test doubles for the code buffer commands: a buffer holder that records
// what the page was shown, and a scripted insert-area choice.
#pragma once

#include <optional>
#include <vector>

#include "ImageFiles.h"

namespace fqtest {

class FakeBufferHost : public fq::buffer::CodeBufferHost {
 public:
  fq::buffer::ByteView BufferBytes() const override { return buffer; }
  void AssignBuffer(fq::buffer::ByteView bytes) override {
    buffer.assign(bytes.begin(), bytes.end());
    ++assigns;
  }
  void ShowFacts(const fq::buffer::PageFacts& shown) override { facts.push_back(shown); }
  void CodeLoaded() override { ++codeLoaded; }
  void BufferSaved() override { ++saved; }

  fq::buffer::ByteBlock buffer;
  std::vector<fq::buffer::PageFacts> facts;
  int assigns = 0;
  int codeLoaded = 0;
  int saved = 0;
};

class ScriptedChooser : public fq::buffer::InsertAreaChooser {
 public:
  std::optional<fq::buffer::InsertAreaChoice> Choose(
      const fq::buffer::InsertAreaRequest& request) override {
    requests.push_back(request);
    return answer;
  }

  std::optional<fq::buffer::InsertAreaChoice> answer =
      fq::buffer::InsertAreaChoice{true, 0, 0xFF, false};
  std::vector<fq::buffer::InsertAreaRequest> requests;
};

}  // namespace fqtest
