// What one adapter command that reached the adapter (or failed on its way
// there) ended with, handed to the front end once per run so it can keep a
// record and show a one-line verdict. A command refused before it ran
// (another command holds Busy, the erase question answered No, the Off-Line
// Mode dialog cancelled, Off-Line Mode not offered) has no outcome.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fq::job {

enum class RunCommand { Program, CheckId, ReadChecksum, OffLine };

// The command's name as flashquill-cli spells it and the history keeps it.
constexpr std::string_view RunCommandName(RunCommand command) {
  switch (command) {
    case RunCommand::Program:
      return "program";
    case RunCommand::CheckId:
      return "check-id";
    case RunCommand::ReadChecksum:
      return "read-checksum";
    case RunCommand::OffLine:
      return "offline";
  }
  return "";
}

struct RunOutcome {
  RunCommand command = RunCommand::Program;
  bool passed = false;
  // The library's result where it answered; Check ID's answer (0 pass,
  // 1 locked, 2 wrong ID) when the call itself succeeded; else the system
  // error that kept the command from reaching the library.
  std::int64_t resultCode = 0;
  // The text of the box the user was shown; empty when none was.
  std::string resultText;
  // The chip's checksum when the run tells it: the value read, or the
  // image's own after it was programmed and verified.
  std::optional<std::uint16_t> chipChecksum;
  std::int64_t durationMs = 0;  // the library call alone, not the box after it
  std::uint32_t codeSize = 0;   // bytes of code in the job at the run
};

}  // namespace fq::job
