// Lowers the process's file size limit for one test, so that a write beyond
// it fails (EFBIG) the way a write to a full disk fails (ENOSPC). SIGXFSZ is
// ignored meanwhile, so the write fails instead of ending the process.
#pragma once

#include <signal.h>
#include <sys/resource.h>

namespace fqtest {

class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &savedAction_);
    if (getrlimit(RLIMIT_FSIZE, &saved_) != 0)
      return;
    struct rlimit lowered = saved_;
    lowered.rlim_cur = bytes;
    active_ = setrlimit(RLIMIT_FSIZE, &lowered) == 0;
  }
  ~FileSizeLimit() {
    if (active_)
      setrlimit(RLIMIT_FSIZE, &saved_);
    sigaction(SIGXFSZ, &savedAction_, nullptr);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  bool active() const { return active_; }

 private:
  struct rlimit saved_ {};
  struct sigaction savedAction_ {};
  bool active_ = false;
};

}  // namespace fqtest
