// A PostgreSQL server of the test's own: a fresh cluster (initdb) in a short
// scratch folder under /tmp, listening only on a Unix socket in that folder,
// with trust authentication for the user "fq". PostgreSQL refuses to run as
// root, so a test run as root (as CI runs) starts the tools as "nobody" on a
// folder that user owns. The server is stopped and the folder removed when
// the object goes, whatever the test's checks said.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace fqtest {

class PostgresServer {
 public:
  // The newest installed server's program folder; empty when none is.
  static std::filesystem::path BinDir() {
    std::vector<std::filesystem::path> found;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", ec)) {
      const std::filesystem::path bin = entry.path() / "bin";
      if (std::filesystem::exists(bin / "initdb") && std::filesystem::exists(bin / "pg_ctl"))
        found.push_back(bin);
    }
    // Folder names are major versions; compare them as numbers.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
      return std::stoi("0" + a.parent_path().filename().string()) <
             std::stoi("0" + b.parent_path().filename().string());
    });
    return found.empty() ? std::filesystem::path() : found.back();
  }

  // Makes and starts the cluster; Ok() tells whether it runs, Error() why not.
  PostgresServer() : bin_(BinDir()) {
    if (bin_.empty()) {
      error_ = "no PostgreSQL server under /usr/lib/postgresql";
      return;
    }
    char folder[] = "/tmp/fqpg-XXXXXX";  // short: a socket path has ~100 bytes
    if (mkdtemp(folder) == nullptr) {
      error_ = "mkdtemp failed";
      return;
    }
    dir_ = folder;
    if (geteuid() == 0) {
      const passwd* nobody = getpwnam("nobody");
      if (nobody == nullptr || chown(folder, nobody->pw_uid, nobody->pw_gid) != 0) {
        error_ = "cannot hand the scratch folder to nobody";
        return;
      }
      asUser_ = {"/usr/bin/setpriv", "--reuid=" + std::to_string(nobody->pw_uid),
                 "--regid=" + std::to_string(nobody->pw_gid), "--clear-groups", "--"};
    }
    if (!Tool({"initdb", "-D", Data(), "-U", "fq", "-A", "trust", "-E", "UTF8", "--locale=C",
               "--no-sync"}))
      return;
    Start();
  }

  ~PostgresServer() {
    if (started_)
      Tool({"pg_ctl", "-D", Data(), "-m", "immediate", "-w", "stop"});
    if (!dir_.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(dir_, ec);
    }
  }
  PostgresServer(const PostgresServer&) = delete;
  PostgresServer& operator=(const PostgresServer&) = delete;

  bool Ok() const { return started_ && error_.empty(); }
  const std::string& Error() const { return error_; }
  const std::filesystem::path& SocketDir() const { return dir_; }

  bool Start() {
    if (started_)
      return true;
    error_.clear();
    // No TCP at all; durability is not what the tests are about.
    const std::string options = "-c listen_addresses='' -k " + dir_.string() +
                                " -p 5432 -c fsync=off -c full_page_writes=off"
                                " -c synchronous_commit=off";
    started_ = Tool({"pg_ctl", "-D", Data(), "-l", (dir_ / "server.log").string(), "-w", "-t", "60",
                     "-o", options, "start"});
    return started_;
  }

  bool Stop() {
    if (!started_)
      return true;
    started_ = !Tool({"pg_ctl", "-D", Data(), "-m", "fast", "-w", "-t", "60", "stop"});
    return !started_;
  }

  // A key=value connection string for `database` as user fq.
  std::string Url(const std::string& database) const {
    return "host=" + dir_.string() + " port=5432 user=fq dbname=" + database;
  }

 private:
  std::string Data() const { return (dir_ / "data").string(); }

  // Runs one of the server's programs to its end as the server's user; false
  // with Error() set (the program's output included) when it failed.
  bool Tool(std::vector<std::string> arguments) {
    arguments[0] = (bin_ / arguments[0]).string();
    std::vector<std::string> args = asUser_;
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& arg : args)
      argv.push_back(arg.data());
    argv.push_back(nullptr);
    // The user's own PG* settings must not redirect the tools.
    std::vector<std::string> env = {"LC_ALL=C"};
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string text = *entry;
      if (text.rfind("PG", 0) != 0 && text.rfind("LC_ALL=", 0) != 0)
        env.push_back(text);
    }
    std::vector<char*> envp;
    for (std::string& entry : env)
      envp.push_back(entry.data());
    envp.push_back(nullptr);

    const std::string output = (dir_ / "tool.log").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, dir_.c_str());
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (spawned == 0) {
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }
    if (spawned == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0)
      return true;
    std::ifstream log(output);
    std::ostringstream text;
    text << log.rdbuf();
    error_ = arguments[0] + " failed: " + text.str();
    return false;
  }

  std::filesystem::path bin_;
  std::filesystem::path dir_;
  std::vector<std::string> asUser_;
  std::string error_;
  bool started_ = false;
};

}  // namespace fqtest
