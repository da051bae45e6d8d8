/*
 * Gives the test process a private network namespace and a private Xvfb display, and stops the
 * server again at the end. The constructor isolates the network first and then spawns Xvfb,
 * pointing DISPLAY and QT_QPA_PLATFORM at it, so it must run before any Qt application is created.
 * The destructor terminates and reaps the server only when one was started.
 */
#include "testing/e2e/session.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// The spawned server inherits the test's environment as it is before DISPLAY is set.
extern char** environ;

namespace e2e {

namespace {

bool WriteFile(const char* path, const std::string& text) {
  const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return written;
}

// Own abstract socket names: a network namespace, as root directly, as a
// user through a user namespace that maps the user onto itself.
void IsolateNetwork() {
  // As root a bare network namespace is enough; for other users this call fails and the
  // user-namespace route below is taken.
  if (::unshare(CLONE_NEWNET) == 0) return;
  // The ids are read before the unshare, because inside a new user namespace they read as the
  // overflow ids until the maps are written.
  const uid_t uid = ::getuid();
  const gid_t gid = ::getgid();
  if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) {
    std::fprintf(stderr, "e2e: no network namespace of our own; sharing the machine's\n");
    return;
  }
  // setgroups must be denied before an unprivileged process may write gid_map; each map line "id
  // id 1" maps that single id onto itself, and write failures are ignored.
  WriteFile("/proc/self/setgroups", "deny");
  WriteFile("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1");
  WriteFile("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1");
}

// Starts Xvfb, which writes the display number it chose to `fd`.
pid_t StartServer() {
  int pipeEnds[2];
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The write end reaches the server as descriptor 3, without close-on-exec.
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 3);
  std::string program = "Xvfb";
  std::string displayFd = "-displayfd";
  std::string three = "3";
  std::string screen = "-screen";
  std::string zero = "0";
  std::string size = "1280x1024x24";
  std::string noListen = "-nolisten";
  std::string tcp = "tcp";
  std::string noReset = "-noreset";
  char* argv[] = {program.data(), displayFd.data(), three.data(), screen.data(),  zero.data(),
                  size.data(),    noListen.data(),  tcp.data(),   noReset.data(), nullptr};
  pid_t pid = -1;
  const int spawned = ::posix_spawnp(&pid, "Xvfb", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeEnds[1]);
  if (spawned != 0) {
    ::close(pipeEnds[0]);
    std::fprintf(stderr, "e2e: cannot start Xvfb\n");
    return -1;
  }

  std::string number;
  pollfd wait{pipeEnds[0], POLLIN, 0};
  // Reads one byte at a time until the newline that ends the number; each byte waits at most 30 s,
  // and a poll timeout, a poll error or end of file stops the loop.
  while (number.empty() || number.back() != '\n') {
    if (::poll(&wait, 1, 30000) <= 0) break;
    char byte = 0;
    if (::read(pipeEnds[0], &byte, 1) != 1) break;
    number.push_back(byte);
  }
  ::close(pipeEnds[0]);
  if (number.empty() || number.back() != '\n') {
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    std::fprintf(stderr, "e2e: Xvfb did not report its display\n");
    return -1;
  }
  // For "1\n" from the server, DISPLAY becomes ":1".
  number.pop_back();
  ::setenv("DISPLAY", (":" + number).c_str(), 1);
  ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  return pid;
}

}  // namespace

Session::Session() {
  IsolateNetwork();
  server_ = StartServer();
}

Session::~Session() {
  if (server_ <= 0) return;
  ::kill(server_, SIGTERM);
  ::waitpid(server_, nullptr, 0);
}

}  // namespace e2e
