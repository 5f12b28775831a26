// flashquill-cli: FlashQuill's jobs from a command line, without a display.
#include "CliRun.h"
#include "VersionNote.h"

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

VQ_VERSION_NOTE(1, 0, 0, 0, "1.0.0.0", "velquor Technology Co., Ltd.");

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  return fq::cli::RunCli(arguments, stdout, stderr, isatty(fileno(stderr)) != 0, 1, 0);
}
