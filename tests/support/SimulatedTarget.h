// The library's simulated adapter for one test: its target's state in a
// scratch folder and its speed set, the variables put back afterwards.
#pragma once

#include "ScopedEnv.h"
#include "TempDir.h"

#include <filesystem>

namespace fqtest {

class SimulatedTarget {
 public:
  // `speed`: the simulated programming speed ("0": no delay); `fault`: the
  // fault the target shows, nullptr for the library's default.
  explicit SimulatedTarget(const char* speed = "0", const char* fault = nullptr)
      : stateDir_("VANTIC_STATE_DIR", dir_.path().c_str()),
        speed_("VANTIC_SPEED", speed),
        fault_("VANTIC_FAULT", fault) {}
  SimulatedTarget(const SimulatedTarget&) = delete;
  SimulatedTarget& operator=(const SimulatedTarget&) = delete;

  // Where the target keeps its flash ("flash.bin") and settings.
  const std::filesystem::path& stateDir() const { return dir_.path(); }

 private:
  TempDir dir_;
  ScopedEnv stateDir_;
  ScopedEnv speed_;
  ScopedEnv fault_;
};

}  // namespace fqtest
