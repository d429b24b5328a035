/*
 * Starts programs with posix_spawn and keeps their process ids in one shared list, from which
 * reap_children() removes those that have ended.
 */
#include "engine/platform/spawn.hpp"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

extern char** environ;

namespace tw::platform {

namespace {
// No lock guards the list, so starting and reaping must not overlap on different threads.
std::vector<int>& children() {
  static std::vector<int> pids;
  return pids;
}
}  // namespace

std::string own_executable() {
  std::error_code ec;
  const std::filesystem::path self = "/proc/self/exe";
  if (!std::filesystem::exists(self, ec)) return "";
  return self.string();
}

int spawn_program(const std::string& program, const std::vector<std::string>& args) {
  if (program.empty()) return -1;
  std::vector<std::string> argv_text;
  argv_text.reserve(args.size() + 1);
  argv_text.push_back(program);
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  argv.reserve(argv_text.size() + 1);
  // These pointers lead into argv_text, which must stay unchanged until the spawn call returns.
  for (std::string& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
  children().push_back(int(pid));
  return int(pid);
}

void reap_children() {
  auto& pids = children();
  pids.erase(std::remove_if(pids.begin(), pids.end(),
                            [](int pid) {
                              int status = 0;
                              const pid_t r = ::waitpid(pid, &status, WNOHANG);
                              // waitpid gives 0 for a child still running, which stays listed; an
                              // error means there is nothing left to wait for.
                              return r == pid || r < 0;
                            }),
             pids.end());
}

}  // namespace tw::platform
