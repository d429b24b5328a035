#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/platform/spawn.hpp"

namespace tw::platform {
namespace {

namespace fs = std::filesystem;

// Arguments reach the program as they are: a shell would split this name at the blank, run
// the part after ";" and expand "$HOME".
TEST(Spawn, ArgumentsReachTheProgramWithoutAShell) {
  const fs::path dir = fs::temp_directory_path() / ("tansy_spawn_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string odd = "a b;touch hacked $HOME";
  const int pid = spawn_program("/usr/bin/touch", {(dir / odd).string()});
  ASSERT_GT(pid, 0);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::vector<std::string> made;
  for (const auto& e : fs::directory_iterator(dir)) made.push_back(e.path().filename().string());
  EXPECT_EQ(made, std::vector<std::string>{odd});
  EXPECT_FALSE(fs::exists("hacked"));
  fs::remove_all(dir);
}

TEST(Spawn, AMissingProgramIsNotStarted) {
  EXPECT_EQ(spawn_program("", {}), -1);
  EXPECT_EQ(spawn_program("/no/such/program", {"x"}), -1);
  EXPECT_EQ(own_executable(), "/proc/self/exe");
  reap_children();
}

}  // namespace
}  // namespace tw::platform
