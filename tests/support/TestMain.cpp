// Shared main of the test executables. Widget tests get one QApplication on
// the offscreen platform, so no display is needed.
#include <gtest/gtest.h>

#include <cstdlib>

#ifdef FQ_TEST_GUI
#include <QApplication>
#endif

// Leaks that system libraries keep until exit are not ours to fix.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig\nleak:libdbus\nleak:libglib\nleak:libX11\nleak:libxcb\n";
}

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ::testing::InitGoogleTest(&argc, argv);
#ifdef FQ_TEST_GUI
  QApplication app(argc, argv);
#endif
  return RUN_ALL_TESTS();
}
