// The command line as a whole: arguments in, text or JSON out, exit code
// back. main() only hands it the process's arguments and streams.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace fq::cli {

// Runs one command. `out` receives the result (text lines or one JSON
// object), `err` the message lines and progress; `errIsTerminal` chooses a
// progress bar over progress lines. Saved projects carry the program version
// `major`.`minor`. Returns the exit code.
int RunCli(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err,
           bool errIsTerminal, unsigned major, unsigned minor);

}  // namespace fq::cli
