// The window's tests on the simulated adapter of the real library: a scratch
// folder, the library's state in it, recorded messages and the dispatcher
// that carries the worker's messages to the window.
#pragma once

#include "MessageService.h"
#include "QtMessageDispatcher.h"
#include "SimulatedTarget.h"
#include "TargetState.h"
#include "TempDir.h"

#include <gtest/gtest.h>

namespace fq::shell {

struct SimulatedLibraryFixture : testing::Test {
  fqtest::TempDir dir;
  fqtest::SimulatedTarget target;
  platform::RecordingMessageService messages;
  platform::ScopedMessageService messageScope{&messages};
  platform::QtMessageDispatcher dispatcher;
  adapter::TargetState state;
};

}  // namespace fq::shell
