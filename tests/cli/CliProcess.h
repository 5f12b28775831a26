// Runs the built flashquill-cli as a child process with extra environment
// settings and hands back its exit code and both output streams, plus a tiny
// JSON reader that checks the program's one JSON object is well formed.
#pragma once

#include "Files.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

// POSIX leaves this declaration to the program. It stays at global scope because inside fqtest it
// would name a different variable.
extern char** environ;

namespace fqtest {

// The defaults double as the failure result: exit code -1 with empty streams means the child could
// not be started or waited for.
struct CliResult {
  int exitCode = -1;
  std::string out;
  std::string err;

  // The last line of stdout, without its line feed.
  std::string LastLine() const {
    // All trailing line feeds go first, so "a\n{}\n\n" gives "{}" and not an empty line.
    std::string text = out;
    while (!text.empty() && text.back() == '\n')
      text.pop_back();
    const std::size_t at = text.rfind('\n');
    return at == std::string::npos ? text : text.substr(at + 1);
  }
};

// Starts the program with `arguments`; `environment` entries ("NAME=value")
// replace those of the test's own environment. The streams go to
// scratch/cli.stdout and scratch/cli.stderr, so a large output can never
// block the child. Gives the child's pid, or -1 when it could not start.
inline pid_t StartCliProcess(const std::vector<std::string>& arguments,
                             const std::vector<std::string>& environment,
                             const std::filesystem::path& scratch) {
  std::vector<std::string> env;
  // Names are compared up to the first "=". Inherited entries with a name the caller also sets are
  // dropped, as a duplicate would leave it open which value the child sees.
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const std::string name = text.substr(0, text.find('='));
    bool replaced = false;
    for (const std::string& own : environment)
      replaced = replaced || own.substr(0, own.find('=')) == name;
    if (!replaced)
      env.push_back(text);
  }
  env.insert(env.end(), environment.begin(), environment.end());

  std::vector<std::string> args = {FQ_CLI_PATH};
  args.insert(args.end(), arguments.begin(), arguments.end());
  // The pointers refer to the strings in args, so args must be complete before this loop and stay
  // unchanged until the spawn. The same holds for env and envp, and both lists must end in a null
  // pointer.
  std::vector<char*> argv;
  for (std::string& arg : args)
    argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& entry : env)
    envp.push_back(entry.data());
  envp.push_back(nullptr);

  const std::string outPath = (scratch / "cli.stdout").string();
  const std::string errPath = (scratch / "cli.stderr").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // With stdin on /dev/null, a child that reads input gets end of file at once instead of waiting
  // on the terminal.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // Truncation removes the output of an earlier run. As the file names are fixed, children running
  // at the same time need separate scratch directories.
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  pid_t pid = -1;
  // posix_spawn takes the program path as it is, without a PATH search, and returns an error
  // number, so pid counts only when the result is 0. Whoever gets the pid has to reap the child.
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return spawned == 0 ? pid : -1;
}

// Runs the program to its end; see StartCliProcess.
inline CliResult RunCliProcess(const std::vector<std::string>& arguments,
                               const std::vector<std::string>& environment,
                               const std::filesystem::path& scratch) {
  CliResult result;
  const pid_t pid = StartCliProcess(arguments, environment, scratch);
  if (pid < 0)
    return result;
  int status = 0;
  // A signal can interrupt the wait with EINTR, in which case it is repeated. Any other failure
  // leaves the exit code at -1.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR)
      return result;
  }
  // Death by a signal is reported the way shells do it, as 128 plus the signal number: SIGKILL,
  // number 9, gives 137.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  // The files are read after the child has ended, so its own output is complete.
  result.out = ReadFile(scratch / "cli.stdout");
  result.err = ReadFile(scratch / "cli.stderr");
  return result;
}

// A JSON reader for the tests: the document must be exactly one object;
// its top-level scalar members are kept as text (strings unescaped, numbers
// and literals as written), nested values only checked.
class JsonCheck {
 public:
  static std::optional<std::map<std::string, std::string>> TopLevel(const std::string& text) {
    JsonCheck reader(text);
    std::map<std::string, std::string> members;
    reader.Space();
    if (!reader.Object(&members))
      return std::nullopt;
    reader.Space();
    // Anything but white space after the object fails the document: for "{} x" the reader stops at
    // position 3 of 4.
    if (reader.at_ != text.size())
      return std::nullopt;
    return members;
  }

 private:
  explicit JsonCheck(const std::string& text) : text_(text) {}

  void Space() {
    while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_])))
      ++at_;
  }
  // Skips white space first, so it may stand before any token. On a mismatch the character stays
  // unread, which lets a caller try something else, as Array does with "]" before reading a value.
  bool Eat(char c) {
    Space();
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  // Three bytes suffice because the four hex digits of an escape reach at most 0xFFFF. For
  // example, 0x4E2D becomes E4 B8 AD.
  static void PutUtf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  // A null out means check only. Otherwise out is written at the closing quote, so a failed read
  // leaves it untouched.
  bool String(std::string* out) {
    if (!Eat('"'))
      return false;
    std::string value;
    while (at_ < text_.size()) {
      const char c = text_[at_++];
      if (c == '"') {
        if (out != nullptr)
          *out = value;
        return true;
      }
      // JSON wants control characters escaped. The cast keeps bytes from 0x80 up, as in UTF-8
      // text, from counting as negative and being refused here.
      if (static_cast<unsigned char>(c) < 0x20)
        return false;
      if (c != '\\') {
        value += c;
        continue;
      }
      if (at_ >= text_.size())
        return false;
      const char e = text_[at_++];
      switch (e) {
        case '"':
        case '\\':
        case '/':
          value += e;
          break;
        case 'n':
          value += '\n';
          break;
        case 'r':
          value += '\r';
          break;
        case 't':
          value += '\t';
          break;
        case 'b':
          value += '\b';
          break;
        case 'f':
          value += '\f';
          break;
        case 'u': {
          if (at_ + 4 > text_.size())
            return false;
          const std::string digits = text_.substr(at_, 4);
          // The digits are checked first because stoul would also take a sign, leading space or a
          // "0x" prefix, and would stop quietly at a bad character.
          for (char d : digits) {
            if (!std::isxdigit(static_cast<unsigned char>(d)))
              return false;
          }
          PutUtf8(value, static_cast<std::uint32_t>(std::stoul(digits, nullptr, 16)));
          at_ += 4;
          break;
        }
        default:
          return false;
      }
    }
    return false;
  }
  bool Scalar(std::string* out) {
    Space();
    const std::size_t start = at_;
    while (at_ < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[at_])) ||
                                  text_[at_] == '-' || text_[at_] == '+' || text_[at_] == '.'))
      ++at_;
    const std::string word = text_.substr(start, at_ - start);
    if (word.empty())
      return false;
    if (word != "true" && word != "false" && word != "null") {
      std::size_t used = 0;
      try {
        // stod reads as far as it can, so the length must match too: "12ab" uses 2 of 4 characters
        // and is refused. It throws when there is no number or it is out of range.
        std::stod(word, &used);
      } catch (...) {
        return false;
      }
      if (used != word.size())
        return false;
    }
    if (out != nullptr)
      *out = word;
    return true;
  }
  // The first character picks the reader. Nested objects and arrays leave out untouched, so as
  // top-level members they are stored with empty text.
  bool Value(std::string* out) {
    Space();
    if (at_ >= text_.size())
      return false;
    if (text_[at_] == '{')
      return Object(nullptr);
    if (text_[at_] == '[')
      return Array();
    if (text_[at_] == '"')
      return String(out);
    return Scalar(out);
  }
  bool Array() {
    if (!Eat('['))
      return false;
    if (Eat(']'))
      return true;
    // The empty array is handled above because each turn of this loop needs a value. That also
    // refuses "[1,]": after the comma, "]" starts no value.
    do {
      if (!Value(nullptr))
        return false;
    } while (Eat(','));
    return Eat(']');
  }
  bool Object(std::map<std::string, std::string>* members) {
    if (!Eat('{'))
      return false;
    if (Eat('}'))
      return true;
    do {
      std::string key;
      if (!String(&key) || !Eat(':'))
        return false;
      std::string value;
      if (!Value(&value))
        return false;
      if (members != nullptr) {
        // A repeated key fails the whole document instead of letting the later value win. Nested
        // objects pass no map and skip this check.
        if (members->count(key) != 0)
          return false;
        (*members)[key] = value;
      }
    } while (Eat(','));
    return Eat('}');
  }

  // A reference and not a copy, so the text must outlive the reader. TopLevel ensures this by
  // keeping the reader local to its call.
  const std::string& text_;
  std::size_t at_ = 0;
};

}  // namespace fqtest
