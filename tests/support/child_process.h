// Runs a program as a child process with an argument vector (no shell, so any byte of a path is safe),
// in a given folder and environment, and waits for it: its exit status and everything it printed.
#pragma once
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

struct ChildResult {
  int exitCode = -1;   // the exit status; -1 when it could not start or was killed by a signal
  std::string output;  // stdout and stderr together, in the order written
};

// `env` adds or replaces variables of this process's environment ("NAME" -> value); a variable mapped to
// std::nullopt is removed. An empty `folder` keeps the current one.
inline ChildResult RunChild(const std::vector<std::string>& args,
                            const std::map<std::string, std::optional<std::string>>& env = {},
                            const std::filesystem::path& folder = {}) {
  ChildResult result;
  std::vector<std::string> vars;
  for (char** e = environ; *e; ++e) {
    const std::string var = *e;
    if (!env.count(var.substr(0, var.find('=')))) vars.push_back(var);
  }
  for (const auto& [name, value] : env)
    if (value) vars.push_back(name + "=" + *value);
  // Everything the child needs is made before the fork: after it only exec-safe calls are made.
  std::vector<char*> argv, envp;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  for (const std::string& v : vars) envp.push_back(const_cast<char*>(v.c_str()));
  argv.push_back(nullptr);
  envp.push_back(nullptr);
  const std::string dir = folder.string();

  int out[2];
  if (args.empty() || pipe(out) != 0) return result;
  const pid_t pid = fork();
  if (pid == 0) {
    close(out[0]);
    dup2(out[1], STDOUT_FILENO);
    dup2(out[1], STDERR_FILENO);
    close(out[1]);
    if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(127);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  close(out[1]);
  if (pid < 0) {
    close(out[0]);
    return result;
  }
  char buf[4096];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) != 0;) {
    if (n > 0) result.output.append(buf, size_t(n));
    else if (errno != EINTR) break;
  }
  close(out[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  return result;
}
