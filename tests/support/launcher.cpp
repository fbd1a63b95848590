/*
 * Helpers for running the built launcher as a child process. makeTestBundle copies it into a
 * bundle layout, and FakeZenity installs a recording zenity script and parses the calls it logged.
 * startLauncher forks and execs the launcher with an environment derived from this process's own,
 * and waitExit and eventually poll every 20 ms until a deadline.
 */
#include "support/launcher.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
extern char** environ;

std::string makeTestBundle(const std::string& parent, const std::string& name, bool withApp) {
  std::string bundle = parent + "/" + name;
  fs::create_directories(bundle + "/Contents/MacOS");
  // overwrite_existing lets a bundle be laid out again at the same place.
  fs::copy_file(VUX_EXECUTABLE, bundle + "/Contents/MacOS/VorkantaVux",
                fs::copy_options::overwrite_existing);
  if (withApp) {
    fs::create_directories(bundle + "/Contents/Resources");
    fs::copy(std::string(VUX_SOURCE_DIR) + "/app", bundle + "/Contents/Resources/app",
             fs::copy_options::recursive);
  }
  return bundle;
}

FakeZenity::FakeZenity(const std::string& d) : dir(d), binDir(d + "/bin") {
  fs::create_directories(binDir);
  fs::copy_file(std::string(VUX_TEST_SUPPORT_DIR) + "/fake-zenity", binDir + "/zenity",
                fs::copy_options::overwrite_existing);
}

std::vector<std::vector<std::string>> FakeZenity::calls() const {
  std::string log = slurp(dir + "/calls.log");
  std::vector<std::vector<std::string>> out;
  // slurp yields "<missing>" when the log cannot be opened, which here means no call has been
  // recorded yet.
  if (log == "<missing>") return out;
  std::stringstream records(log);
  std::string record;
  // Records are separated by 0x1e and fields by 0x1f, and the first field of each record is
  // dropped. For example, "z\x1f--info\x1f--text=hi\x1e" gives {"--info", "--text=hi"}.
  while (std::getline(records, record, '\x1e')) {
    std::vector<std::string> args;
    std::stringstream fields(record);
    std::string field;
    bool first = true;
    while (std::getline(fields, field, '\x1f')) {
      if (!first) args.push_back(field);
      first = false;
    }
    // A trailing empty argument leaves no field behind getline.
    if (!record.empty() && record.back() == '\x1f') args.push_back("");
    out.push_back(args);
  }
  return out;
}

void FakeZenity::answer(const std::string& file, const std::string& content) const {
  putFile(dir + "/" + file, content);
}

pid_t startLauncher(const std::string& exe, const std::vector<std::string>& args,
                    const LaunchEnv& env, const std::string& logFile) {
  // Copies the current environment into a map so that later settings replace earlier ones by name.
  // Entries without '=' are dropped.
  std::map<std::string, std::string> vars;
  for (char** e = environ; *e; ++e) {
    std::string kv = *e;
    size_t eq = kv.find('=');
    if (eq != std::string::npos) vars[kv.substr(0, eq)] = kv.substr(eq + 1);
  }
  vars["HOME"] = env.home;
  // Relocation is skipped unless the test turns skipRelocate off, and in that case an inherited
  // value is removed as well.
  if (env.skipRelocate) vars["VUX_SKIP_RELOCATE"] = "1";
  else vars.erase("VUX_SKIP_RELOCATE");
  if (env.zenity) {
    vars["FAKE_ZENITY_DIR"] = env.zenity->dir;
    // The recording zenity's bin folder goes first on PATH, so it shadows any real zenity.
    vars["PATH"] = env.zenity->binDir + ":" + vars["PATH"];
  }
  for (const auto& [k, v] : env.extra) {
    // extra is applied last, so it can override HOME or PATH too; a nullopt value removes the
    // name.
    if (v) vars[k] = *v;
    else vars.erase(k);
  }
  std::vector<std::string> envStrings;
  // The strings are built before fork, so the child only reads data that is already prepared.
  for (const auto& [k, v] : vars) envStrings.push_back(k + "=" + v);

  pid_t pid = ::fork();
  if (pid == 0) {
    // In the child, stdout and stderr go to logFile, appended, or to /dev/null. If open fails, the
    // child keeps the test's own output.
    int fd = ::open(logFile.empty() ? "/dev/null" : logFile.c_str(),
                    O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd >= 0) {
      ::dup2(fd, 1);
      ::dup2(fd, 2);
    }
    // argv[0] is the executable path itself.
    std::vector<char*> argv{const_cast<char*>(exe.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& s : envStrings) envp.push_back(s.data());
    envp.push_back(nullptr);
    ::execve(exe.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  // In the parent this is the child's pid, or -1 when fork failed.
  return pid;
}

// Returns the exit code, 128 plus the signal for a signalled child (SIGKILL gives 137), and -1
// otherwise. On timeout the child is killed and then reaped, so no zombie is left.
int waitExit(pid_t pid, double seconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    int status = 0;
    pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) {
      if (WIFEXITED(status)) return WEXITSTATUS(status);
      if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
      return -1;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

bool eventually(double seconds, const std::function<bool()>& done) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // One last check after the deadline, so a condition that became true during the final sleep
  // still counts.
  return done();
}
