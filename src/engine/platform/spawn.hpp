#pragma once
// Starting another program with an argument vector, never through a shell: each argument
// reaches the program exactly as given.
#include <string>
#include <vector>

namespace tw::platform {

// The running program's own file (/proc/self/exe); "" where the system has none.
std::string own_executable();
// Starts `program` with `args` (without argv[0]) and this process's environment; the child's
// process id, or -1 when it could not be started.
int spawn_program(const std::string& program, const std::vector<std::string>& args);
// Collects the exit status of children that have ended, so none stays a zombie.
void reap_children();

}  // namespace tw::platform
