// Answers the Select Insert Area choice with the code area, as the user's OK
// on the dialog's defaults would, and keeps each request for the test.
#pragma once

#include "ImageFiles.h"

#include <optional>
#include <vector>

namespace fq::shell {

struct CodeAreaChooser : buffer::InsertAreaChooser {
  std::vector<buffer::InsertAreaRequest> requests;
  bool clearBuffer = false;  // Clear Buffer ticked
  std::optional<buffer::InsertAreaChoice> Choose(
      const buffer::InsertAreaRequest& request) override {
    requests.push_back(request);
    buffer::InsertAreaChoice choice;
    choice.clearBuffer = clearBuffer;
    choice.fillByte = request.fillByte;
    choice.fillUnused = request.fillUnused;
    return choice;
  }
};

}  // namespace fq::shell
