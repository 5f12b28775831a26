// Times full paints of the hex editor while paging through a 64 KiB and a
// 128 MiB buffer. Painting formats only the rows in view, so the time per
// paint should not depend on the buffer size: the ratio large/small is the
// figure to watch (goal: at most 1.2).
//
// The machine is shared, so the figures are the painting thread's CPU time;
// wall time is printed beside them.
//
// Usage: fq_bench_hexedit [paints per run]
#include "CHexEditBase.h"

#include <QApplication>
#include <QImage>
#include <QScrollBar>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

struct Times {
  double cpu = 0;
  double wall = 0;
};

double ThreadCpuMicros() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e6 + static_cast<double>(ts.tv_nsec) / 1e3;
}

std::vector<uint8_t> MakeBuffer(size_t size) {
  std::vector<uint8_t> bytes(size);
  uint32_t state = 0x12345678u;
  for (uint8_t& b : bytes) {
    state = state * 1664525u + 1013904223u;
    b = static_cast<uint8_t>(state >> 24);
  }
  return bytes;
}

// One run: `paints` full paints, each after a page step; every 16 pages the
// view jumps elsewhere so that the whole buffer is visited. Returns
// microseconds per paint.
Times TimePaints(fq::hexedit::CHexEditBase& edit, int paints) {
  QImage image(edit.viewport()->size(), QImage::Format_RGB32);
  QScrollBar* bar = edit.verticalScrollBar();
  const int maxTop = bar->maximum();
  const double cpuStart = ThreadCpuMicros();
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < paints; ++i) {
    if (i % 16 == 0) {
      const int64_t top = static_cast<int64_t>(maxTop) * (i / 16) / std::max(1, paints / 16);
      bar->setSliderPosition(static_cast<int>(top));
    } else {
      bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    }
    edit.viewport()->render(&image);
  }
  const auto elapsed = std::chrono::steady_clock::now() - start;
  Times t;
  t.cpu = (ThreadCpuMicros() - cpuStart) / paints;
  t.wall = std::chrono::duration<double, std::micro>(elapsed).count() / paints;
  return t;
}

double Measure(size_t size, int paints) {
  const std::vector<uint8_t> buffer = MakeBuffer(size);
  fq::hexedit::CHexEditBase edit;
  edit.SetRowLength(16);
  edit.SetAddressDigits(8);
  edit.ShowAddressColumn(true);
  edit.ShowCharColumn(true);
  edit.resize(800, 600);
  edit.show();
  edit.AssignData(buffer.data(), static_cast<uint32_t>(buffer.size()));
  for (int i = 0; i < 5; ++i) {
    QApplication::processEvents();
  }
  // A selection over everything makes every row draw its highlight as well.
  edit.SelectWhole();
  TimePaints(edit, std::max(1, paints / 10));
  Times best;
  for (int run = 0; run < 3; ++run) {
    const Times t = TimePaints(edit, paints);
    best.cpu = run == 0 ? t.cpu : std::min(best.cpu, t.cpu);
    best.wall = run == 0 ? t.wall : std::min(best.wall, t.wall);
  }
  std::printf(
      "%10zu bytes: %8.1f us CPU per paint (%8.1f us wall; best of 3 runs of %d paints, "
      "%d rows in view)\n",
      size, best.cpu, best.wall, paints, edit.verticalScrollBar()->pageStep());
  return best.cpu;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  const int paints = argc > 1 ? std::max(16, std::atoi(argv[1])) : 400;
  const double small = Measure(size_t{64} * 1024, paints);
  const double large = Measure(size_t{128} * 1024 * 1024, paints);
  std::printf("ratio 128 MiB / 64 KiB: %.3f (goal <= 1.2)\n", large / small);
  return 0;
}
