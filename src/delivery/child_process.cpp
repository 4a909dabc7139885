/*
 * Runs an outside program with its three standard streams on pipes. One poll loop feeds the input,
 * collects both outputs and watches for cancel and the deadline, so neither side blocks on a full
 * pipe. A descriptor set to -1 has left the loop, which ends once all three are closed; only then
 * is the child reaped and its exit status read.
 */
#include "delivery/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

extern char** environ;

namespace zem {
namespace {

void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  // The -1 makes a second close harmless and tells the poll loop to leave this pipe out.
  fd = -1;
}

// write(2) to a pipe whose reader may be gone: SIGPIPE is blocked for this
// thread and a pending one swallowed, so a vanished child cannot end the
// program.
ssize_t WriteNoSigpipe(int fd, const char* data, size_t size) {
  sigset_t pipe_set, old_set;
  sigemptyset(&pipe_set);
  sigaddset(&pipe_set, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_set, &old_set);
  ssize_t n = write(fd, data, size);
  int saved = errno;
  if (n < 0 && saved == EPIPE) {
    // A zero wait takes the SIGPIPE this write raised before the old mask returns; left pending,
    // it would be delivered on unblocking.
    timespec zero{0, 0};
    sigtimedwait(&pipe_set, nullptr, &zero);
  }
  pthread_sigmask(SIG_SETMASK, &old_set, nullptr);
  // The caller tells a full pipe from a broken one by errno, which the signal calls may have
  // changed.
  errno = saved;
  return n;
}

}  // namespace

TChildResult RunChild(const std::vector<std::string>& argv, const std::string& input, int timeout_ms,
                      const std::function<bool()>& cancel) {
  TChildResult result;
  if (argv.empty() || argv[0].empty()) {
    result.err = "no program";
    return result;
  }
  int in_pipe[2] = {-1, -1}, out_pipe[2] = {-1, -1}, err_pipe[2] = {-1, -1};
  // Close-on-exec keeps the pipe ends out of other programs started meanwhile; a leaked write end
  // would hold back end-of-file. The dup2 copies below lose the flag, so the child keeps its 0, 1
  // and 2.
  if (pipe2(in_pipe, O_CLOEXEC) != 0 || pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0) {
    result.err = std::strerror(errno);
    for (int* p : {in_pipe, out_pipe, err_pipe}) {
      CloseFd(p[0]);
      CloseFd(p[1]);
    }
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in_pipe[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults, empty;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGTERM);
  sigaddset(&defaults, SIGINT);
  // An empty mask, since the child would otherwise inherit the signals blocked in the calling
  // thread.
  sigemptyset(&empty);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setsigmask(&attr, &empty);
  // Group 0 makes the child the leader of a new group whose id is its pid, which is what
  // kill(-pid) relies on.
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, argv[0].c_str(), &actions, &attr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  // The parent must drop the child's ends: while it held a write end itself, the reads below would
  // never see end-of-file.
  CloseFd(in_pipe[0]);
  CloseFd(out_pipe[1]);
  CloseFd(err_pipe[1]);
  // posix_spawnp returns the error number itself, so rc and not errno goes to strerror.
  if (rc != 0) {
    result.err = std::string(argv[0]) + ": " + std::strerror(rc);
    CloseFd(in_pipe[1]);
    CloseFd(out_pipe[0]);
    CloseFd(err_pipe[0]);
    return result;
  }
  result.started = true;

  // With a blocking pipe, a large input could stall the write while the child waits for its own
  // output to be read.
  fcntl(in_pipe[1], F_SETFL, O_NONBLOCK);
  size_t written = 0;
  if (input.empty()) CloseFd(in_pipe[1]);

  const auto start = std::chrono::steady_clock::now();
  bool ending = false;
  auto end_time = start;
  int status = 0;
  bool reaped = false;
  while (true) {
    pollfd fds[3];
    int n = 0;
    if (out_pipe[0] >= 0) fds[n++] = {out_pipe[0], POLLIN, 0};
    if (err_pipe[0] >= 0) fds[n++] = {err_pipe[0], POLLIN, 0};
    if (in_pipe[1] >= 0) fds[n++] = {in_pipe[1], POLLOUT, 0};
    if (n == 0) break;
    // The 100 ms limit lets cancel and the deadline be checked even when the child is silent.
    poll(fds, n, 100);
    for (int i = 0; i < n; ++i) {
      if (fds[i].revents == 0) continue;
      if (fds[i].fd == in_pipe[1]) {
        ssize_t w = WriteNoSigpipe(in_pipe[1], input.data() + written, input.size() - written);
        if (w > 0) written += static_cast<size_t>(w);
        // EAGAIN only means the pipe is full, so the rest waits for the next turn. Another error
        // or the last byte closes the pipe, which gives the child end-of-file.
        if ((w < 0 && errno != EAGAIN) || written >= input.size()) CloseFd(in_pipe[1]);
        continue;
      }
      char buf[4096];
      ssize_t r = read(fds[i].fd, buf, sizeof buf);
      if (r > 0) {
        (fds[i].fd == out_pipe[0] ? result.out : result.err).append(buf, static_cast<size_t>(r));
      } else if (r == 0 || errno != EINTR) {
        if (fds[i].fd == out_pipe[0]) CloseFd(out_pipe[0]);
        else CloseFd(err_pipe[0]);
      }
    }
    const auto now = std::chrono::steady_clock::now();
    // Ending has two stages. With timeout_ms 5000, the first turn at or after 5 s sends SIGTERM,
    // and the first turn at least 1 s later sends SIGKILL and closes the outputs. Output arriving
    // in between is still collected.
    if (!ending) {
      if (cancel && cancel()) {
        result.cancelled = true;
        ending = true;
      } else if (timeout_ms > 0 && now - start >= std::chrono::milliseconds(timeout_ms)) {
        result.timed_out = true;
        ending = true;
      }
      if (ending) {
        kill(-pid, SIGTERM);
        end_time = now;
        CloseFd(in_pipe[1]);
      }
    } else if (now - end_time >= std::chrono::seconds(1)) {
      kill(-pid, SIGKILL);
      // Outputs held open by a stray grandchild must not keep us here.
      CloseFd(out_pipe[0]);
      CloseFd(err_pipe[0]);
    }
  }
  CloseFd(in_pipe[1]);
  // Waits again after an interrupting signal, so the child does not remain a zombie.
  while (!reaped) {
    pid_t w = waitpid(pid, &status, 0);
    if (w == pid || (w < 0 && errno != EINTR)) reaped = true;
  }
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  return result;
}

void RunChildDetached(std::vector<std::string> argv, std::string input, int timeout_ms) {
  // The vector and the input are moved into the thread, which may outlive the caller.
  std::thread([argv = std::move(argv), input = std::move(input), timeout_ms] {
    RunChild(argv, input, timeout_ms);
  }).detach();
}

}  // namespace zem
