// An emulated nRF51 target for the tests of the adapter library and its front
// ends: QEMU's micro:bit machine, halted at start (a blank flash would lock
// the CPU up at once), with its GDB server on a Unix socket and UART0 written
// to a file, all in the test's scratch folder. The process is killed when the
// object goes, so a failing test never leaves it behind. Targets that use it
// call fq_emulated_target() (tests/support/CMakeLists.txt), which also gives
// them the test firmware.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace fqtest {

class QemuTarget {
 public:
  // The emulator found when the tests were built; empty when there was none.
  static std::string Program() { return FQ_TEST_QEMU; }

  explicit QemuTarget(const std::filesystem::path& folder, const std::string& name = "qemu")
      : socket_(folder / (name + ".sock")),
        serial_(folder / (name + "-uart.txt")),
        log_(folder / (name + ".log")) {
    std::vector<std::string> args = {Program(),
                                     "-M",
                                     "microbit",
                                     "-S",
                                     "-nographic",
                                     "-monitor",
                                     "none",
                                     "-serial",
                                     "file:" + serial_.string(),
                                     "-gdb",
                                     "unix:" + socket_.string() + ",server=on,wait=off"};
    std::vector<char*> argv;
    for (std::string& a : args)
      argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0)
      pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~QemuTarget() { Kill(); }
  QemuTarget(const QemuTarget&) = delete;
  QemuTarget& operator=(const QemuTarget&) = delete;

  // Waits until the GDB server listens (the kernel's list of Unix sockets
  // shows it with the listening flag).
  bool Ready(std::chrono::milliseconds wait = std::chrono::seconds(10)) const {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (pid_ > 0 && std::chrono::steady_clock::now() < deadline) {
      std::ifstream table("/proc/net/unix");
      std::string line;
      while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, refs, protocol, flags, type, state, inode, path;
        fields >> slot >> refs >> protocol >> flags >> type >> state >> inode >> path;
        if (path == socket_.string() && flags == "00010000")
          return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  std::string Address() const { return "unix:" + socket_.string(); }

  std::string Serial() const {
    std::ifstream in(serial_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  bool WaitForSerial(const std::string& text,
                     std::chrono::milliseconds wait = std::chrono::seconds(10)) const {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (std::chrono::steady_clock::now() < deadline) {
      if (Serial().find(text) != std::string::npos)
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  // What QEMU said on its own output, for failure messages.
  std::string Log() const {
    std::ifstream in(log_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  void Kill() {
    if (pid_ <= 0)
      return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  std::filesystem::path socket_;
  std::filesystem::path serial_;
  std::filesystem::path log_;
};

}  // namespace fqtest
