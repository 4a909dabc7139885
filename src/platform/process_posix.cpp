/*
 * Splits command lines, runs child programs through posix_spawnp and maps task priorities to Linux
 * thread scheduling. Start sets up the pipes, spawns the program and gives our pipe ends to a
 * shared TState, whose drain thread moves the data while the owner calls Wait or Stop. HasExited
 * only observes the end and leaves the zombie in place; Reap then collects the status and joins
 * the drain thread, so status and output are final after it. A TProcess destroyed before that
 * passes its state to a background reaper. RunToEnd drives the whole sequence as one blocking
 * call.
 */
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/process.h"

extern char** environ;

namespace zem::platform {

// ---- Command lines ---------------------------------------------------------

Status SplitCommandLine(const std::string& line, std::vector<TCommandArg>* args) {
  args->clear();
  TCommandArg cur;
  // Kept apart from cur.text being empty, so that a "" b yields three arguments, the second one
  // empty with quoted set.
  bool in_word = false;
  size_t i = 0;
  const size_t n = line.size();
  // A carriage return separates too, so a line ending in \r\n leaves no \r on its last argument.
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (i < n) {
    const char c = line[i];
    if (blank(c)) {
      if (in_word) args->push_back(std::move(cur));
      // The text was moved out, but quoted would carry over to the next word without a fresh
      // object.
      cur = TCommandArg();
      in_word = false;
      ++i;
      continue;
    }
    // Quoted and bare pieces collect in the same cur until a blank comes: a'b c'"d" is the one
    // argument ab cd.
    in_word = true;
    if (c == '\'') {
      // Messages count positions from 1: in a 'b the quote has index 2 and is reported at position
      // 3.
      const size_t close = line.find('\'', i + 1);
      if (close == std::string::npos) {
        args->clear();
        return Status::Error(EINVAL, "unclosed ' at position " + std::to_string(i + 1) + " in: " + line);
      }
      cur.text.append(line, i + 1, close - i - 1);
      cur.quoted = true;
      i = close + 1;
    } else if (c == '"') {
      const size_t open = i++;
      bool closed = false;
      while (i < n) {
        const char d = line[i];
        if (d == '"') {
          closed = true;
          ++i;
          break;
        }
        if (d == '\\' && i + 1 < n &&
            (line[i + 1] == '"' || line[i + 1] == '\\' || line[i + 1] == '$' || line[i + 1] == '`')) {
          cur.text += line[i + 1];
          i += 2;
          continue;
        }
        cur.text += d;
        ++i;
      }
      if (!closed) {
        args->clear();
        return Status::Error(EINVAL, "unclosed \" at position " + std::to_string(open + 1) + " in: " + line);
      }
      cur.quoted = true;
    } else if (c == '\\' && i + 1 < n) {
      cur.text += line[i + 1];
      i += 2;
    } else {
      cur.text += c;
      ++i;
    }
  }
  if (in_word) args->push_back(std::move(cur));
  return Status::Ok();
}

// Drops the quoted flags of the richer form. On an error parts comes back empty, so args ends
// empty too, and only the status tells that from a blank line.
Status SplitCommandLine(const std::string& line, std::vector<std::string>* args) {
  std::vector<TCommandArg> parts;
  Status s = SplitCommandLine(line, &parts);
  args->clear();
  for (auto& p : parts) args->push_back(std::move(p.text));
  return s;
}

// ---- Processes -------------------------------------------------------------

namespace {

// Leaves -1 behind, so a repeated call does nothing and several cleanup paths may name the same
// descriptor.
void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// A write into a pipe whose reader is gone must not end the program.
ssize_t WriteNoSigpipe(int fd, const char* data, size_t size) {
  sigset_t pipe_set, old_set;
  sigemptyset(&pipe_set);
  sigaddset(&pipe_set, SIGPIPE);
  // Blocked for this thread only: a failed write then leaves SIGPIPE pending, and sigtimedwait
  // with a zero timeout takes it away. Without that step it would strike as soon as the old mask
  // returns.
  pthread_sigmask(SIG_BLOCK, &pipe_set, &old_set);
  const ssize_t n = write(fd, data, size);
  // The calls that follow may change errno, and Drain decides by it whether to keep the pipe.
  const int saved = errno;
  if (n < 0 && saved == EPIPE) {
    timespec zero{0, 0};
    sigtimedwait(&pipe_set, nullptr, &zero);
  }
  pthread_sigmask(SIG_SETMASK, &old_set, nullptr);
  errno = saved;
  return n;
}

// Answers -1 where pidfds are not available; HasExited then falls back to short sleeps.
int PidfdOpen(pid_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  errno = ENOSYS;
  return -1;
#endif
}

}  // namespace

// What has to outlive the TProcess object, so that the drain thread and the orphan reaper can go
// on with it. Only out, err and exited are protected between threads; Wait and Stop on one object
// must not run in two threads at once.
struct TProcess::TState {
  pid_t pid = -1;
  int pidfd = -1;
  bool reaped = false;
  bool lost = false;  // reaped elsewhere
  int status = 0;
  int in_fd = -1, out_fd = -1, err_fd = -1;
  std::string input;
  std::thread drain;
  // Tells Drain to take what is left and end; set by Reap, or by the orphan reaper when it shuts
  // down.
  std::atomic<bool> exited{false};
  mutable std::mutex m;
  std::string out, err;  // guarded by m

  // The drain thread must be joined by now: it uses these descriptors, and destroying a joinable
  // std::thread terminates the process.
  ~TState() {
    CloseFd(pidfd);
    CloseFd(in_fd);
    CloseFd(out_fd);
    CloseFd(err_fd);
  }

  // Drain thread: feeds standard input and collects both outputs, so a
  // program never blocks on a full pipe. Once the program has exited it
  // takes what is left in the pipes and ends, even if a stray grandchild
  // still holds them open.
  void Drain() {
    size_t written = 0;
    // With a blocking write, a program that stops reading until its output is taken would wait for
    // us while we wait for it.
    if (in_fd >= 0) fcntl(in_fd, F_SETFL, O_NONBLOCK);
    char buf[8192];
    while (in_fd >= 0 || out_fd >= 0 || err_fd >= 0) {
      // Sampled before the poll: a round that starts after the exit and finds nothing proves the
      // program's output is used up. Sampled afterwards, bytes written between poll and exit could
      // be lost.
      const bool last_round = exited.load();
      pollfd fds[3];
      int n = 0;
      if (out_fd >= 0) fds[n++] = {out_fd, POLLIN, 0};
      if (err_fd >= 0) fds[n++] = {err_fd, POLLIN, 0};
      if (in_fd >= 0) fds[n++] = {in_fd, POLLOUT, 0};
      // The 50 ms bound how long a newly set exited goes unnoticed while the pipes are quiet.
      if (poll(fds, static_cast<nfds_t>(n), last_round ? 0 : 50) < 0 && errno != EINTR) break;
      bool got = false;
      for (int i = 0; i < n; ++i) {
        // POLLHUP and POLLERR pass as well: the read or write below then meets end-of-file or an
        // error and closes the descriptor.
        if (fds[i].revents == 0) continue;
        if (fds[i].fd == in_fd) {
          const ssize_t w = WriteNoSigpipe(in_fd, input.data() + written, input.size() - written);
          if (w > 0) written += static_cast<size_t>(w);
          // Closing gives the program its end of input. An error such as EPIPE, from a program
          // that no longer reads, drops the rest of the input.
          if ((w < 0 && errno != EAGAIN && errno != EINTR) || written >= input.size()) CloseFd(in_fd);
          continue;
        }
        const ssize_t r = read(fds[i].fd, buf, sizeof buf);
        if (r > 0) {
          got = true;
          std::lock_guard<std::mutex> lock(m);
          (fds[i].fd == out_fd ? out : err).append(buf, static_cast<size_t>(r));
        } else if (r == 0 || (errno != EINTR && errno != EAGAIN)) {
          if (fds[i].fd == out_fd)
            CloseFd(out_fd);
          else
            CloseFd(err_fd);
        }
      }
      // A round reads at most 8192 bytes per pipe, so the last rounds repeat: 20000 bytes left in
      // one pipe take three rounds, and a fourth without data ends the loop.
      if (last_round && !got) break;
    }
    CloseFd(in_fd);
    CloseFd(out_fd);
    CloseFd(err_fd);
  }

  // True once the program has ended (not yet reaped: its pid, and so its
  // process group, stay reserved until Reap).
  bool HasExited(int timeout_ms) {
    if (reaped) return true;
    siginfo_t info{};
    auto check = [&] {
      // With WNOHANG, waitid succeeds even when the program still runs, and si_pid then stays 0;
      // hence the clearing here and the comparison below.
      info.si_pid = 0;
      if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
        // Reaped by someone else's handler: it has ended, its status is lost.
        if (errno == ECHILD) lost = true;
        return errno == ECHILD;
      }
      return info.si_pid == pid;
    };
    if (check()) return true;
    if (timeout_ms == 0) return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    // A timeout_ms of 2500 is spent in slices of about 1000, 1000 and 500 ms; a negative one never
    // looks at the deadline and repeats full slices. The pidfd turns readable at the exit and cuts
    // a slice short; without it a sleep lasts at most 20 ms.
    while (true) {
      int slice = 1000;
      if (timeout_ms > 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                .count();
        if (left <= 0) return check();
        slice = static_cast<int>(std::min<long long>(left, 1000));
      }
      if (pidfd >= 0) {
        pollfd p{pidfd, POLLIN, 0};
        poll(&p, 1, slice);
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(slice, 20)));
      }
      if (check()) return true;
    }
  }

  // Called once HasExited is true, since waitpid would block otherwise. exited must be set before
  // the join, or Drain could run on for as long as a grandchild holds a pipe open. A second call
  // returns at once.
  void Reap() {
    if (reaped) return;
    int st = lost ? 0xff00 : 0;  // exit status 255: unknown
    while (!lost && waitpid(pid, &st, 0) < 0) {
      if (errno != EINTR) {
        st = 0xff00;
        break;
      }
    }
    status = st;
    reaped = true;
    exited = true;
    if (drain.joinable()) drain.join();
  }
};

namespace {

// Programs whose owner stopped waiting for them (a before-program left
// running past its wait) are reaped here, by one thread that the end of the
// program stops and joins. What still runs then is left to init.
class TOrphanReaper {
 public:
  static TOrphanReaper& Instance() {
    static TOrphanReaper reaper;
    return reaper;
  }

  // The thread starts with the first orphan; the lock keeps two adopting threads from both
  // starting it.
  void Adopt(std::shared_ptr<TProcess::TState> state) {
    std::lock_guard<std::mutex> lock(m_);
    orphans_.push_back(std::move(state));
    if (!thread_.joinable()) thread_ = std::thread([this] { Loop(); });
  }

  ~TOrphanReaper() {
    {
      std::lock_guard<std::mutex> lock(m_);
      stop_ = true;
    }
    cv_.notify_all();
    // Joined without holding m_, which Loop needs to see stop_ and leave.
    if (thread_.joinable()) thread_.join();
    // Still running: stop collecting their output so the drains end.
    for (auto& s : orphans_) {
      s->exited = true;
      if (s->drain.joinable()) s->drain.join();
    }
  }

 private:
  TOrphanReaper() = default;

  void Loop() {
    std::unique_lock<std::mutex> lock(m_);
    while (!stop_) {
      // i advances only when nothing was erased, because erase moves the next orphan into the same
      // slot.
      for (size_t i = 0; i < orphans_.size();) {
        if (orphans_[i]->HasExited(0)) {
          orphans_[i]->Reap();
          orphans_.erase(orphans_.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
          ++i;
        }
      }
      // Gives up m_ while sleeping, so Adopt can get in. Orphans are looked at about every 200 ms,
      // and stop_ ends the wait early.
      cv_.wait_for(lock, std::chrono::milliseconds(200), [this] { return stop_; });
    }
  }

  std::mutex m_;
  std::condition_variable cv_;
  bool stop_ = false;                                       // guarded by m_
  std::vector<std::shared_ptr<TProcess::TState>> orphans_;  // guarded by m_
  std::thread thread_;
};

}  // namespace

TProcess::TProcess() = default;

TProcess::~TProcess() {
  if (!state_ || state_->pid <= 0) return;
  if (state_->reaped) return;
  // Still running: whoever started it chose not to wait; reap it later.
  TOrphanReaper::Instance().Adopt(state_);
}

Status TProcess::Start(const std::vector<std::string>& argv, const TProcessOptions& options) {
  // state_ is set only after a successful spawn, so a failed Start may be repeated on the same
  // object, a successful one not.
  if (state_) return Status::Error(EBUSY, "process already started");
  if (argv.empty() || argv[0].empty()) return Status::Error(ENOENT, "no program named");
  auto s = std::make_shared<TState>();
  int in_pipe[2] = {-1, -1}, out_pipe[2] = {-1, -1}, err_pipe[2] = {-1, -1};
  auto close_all = [&] {
    for (int* p : {in_pipe, out_pipe, err_pipe}) {
      CloseFd(p[0]);
      CloseFd(p[1]);
    }
  };
  const bool capture = options.output == TChildOutput::kCapture;
  // O_CLOEXEC keeps the pipes out of programs that other threads spawn meanwhile; the copies made
  // by dup2 for 0, 1 and 2 do not carry the flag.
  if ((!options.input.empty() && pipe2(in_pipe, O_CLOEXEC) != 0) ||
      (capture && (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0))) {
    const int err = errno;
    close_all();
    return Status::FromErrno(argv[0] + ": pipe", err);
  }
  posix_spawn_file_actions_t actions;
  // The child carries the actions out in the order they are added, so the pipe ends are copied to
  // 0, 1 and 2 before everything from 3 up is closed.
  posix_spawn_file_actions_init(&actions);
  if (in_pipe[0] >= 0)
    posix_spawn_file_actions_adddup2(&actions, in_pipe[0], 0);
  else
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (capture) {
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
  } else if (options.output == TChildOutput::kDiscard) {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  }
  // No descriptor of ours (task file, log, sockets) may reach the program.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  // The exec follows all actions, so a relative argv[0] with a slash in it is resolved from the
  // working folder.
  if (!options.working_folder.empty())
    posix_spawn_file_actions_addchdir_np(&actions, options.working_folder.c_str());

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults, empty;
  sigemptyset(&defaults);
  // Ignored signals and the signal mask survive an exec. Resetting both lets the SIGTERM of Stop
  // work even when it is ignored or blocked here.
  for (int sig : {SIGPIPE, SIGTERM, SIGINT, SIGHUP, SIGIO, SIGCHLD}) sigaddset(&defaults, sig);
  sigemptyset(&empty);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setsigmask(&attr, &empty);
  // Group 0 stands for a new group whose id is the child's own pid, which is why Stop can signal
  // -pid.
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<std::string> env_store;
  std::vector<char*> env;
  if (!options.environment.empty()) {
    // An inherited entry is left out when its name is given again, so the program never sees both:
    // with LANG=C in options, our own LANG is dropped.
    for (char** e = environ; e && *e; ++e) {
      const std::string entry = *e;
      const std::string name = entry.substr(0, entry.find('='));
      bool replaced = false;
      for (const std::string& o : options.environment)
        if (o.substr(0, o.find('=')) == name) replaced = true;
      if (!replaced) env_store.push_back(entry);
    }
    for (const std::string& o : options.environment) env_store.push_back(o);
    // Pointers are taken only once env_store is complete, since a growing vector moves its
    // strings.
    for (std::string& e : env_store) env.push_back(e.data());
    env.push_back(nullptr);
  }
  pid_t pid = -1;
  const int rc =
      posix_spawnp(&pid, argv[0].c_str(), &actions, &attr, args.data(), env.empty() ? environ : env.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  // The child has its own copies. If we kept the write ends open, Drain would never read an
  // end-of-file.
  CloseFd(in_pipe[0]);
  CloseFd(out_pipe[1]);
  CloseFd(err_pipe[1]);
  // posix_spawnp returns the error number itself and need not set errno.
  if (rc != 0) {
    close_all();
    std::string what = argv[0];
    if (!options.working_folder.empty() && access(options.working_folder.c_str(), X_OK) != 0)
      what += " (working folder " + options.working_folder + ")";
    return Status::FromErrno(what, rc);
  }
  s->pid = pid;
  s->pidfd = PidfdOpen(pid);
  s->in_fd = in_pipe[1];
  s->out_fd = out_pipe[0];
  s->err_fd = err_pipe[0];
  s->input = options.input;
  if (s->in_fd >= 0 || s->out_fd >= 0) {
    TState* raw = s.get();
    s->drain = std::thread([raw] { raw->Drain(); });
  }
  state_ = std::move(s);
  return Status::Ok();
}

bool TProcess::started() const { return state_ && state_->pid > 0; }
pid_t TProcess::pid() const { return state_ ? state_->pid : -1; }

// A program that was never started counts as ended, so waiting loops finish.
bool TProcess::Wait(int timeout_ms) {
  if (!started()) return true;
  if (!state_->HasExited(timeout_ms)) return false;
  state_->Reap();
  return true;
}

bool TProcess::Finished() { return Wait(0); }

int TProcess::exit_code() const {
  if (!state_ || !state_->reaped || !WIFEXITED(state_->status)) return -1;
  return WEXITSTATUS(state_->status);
}

int TProcess::term_signal() const {
  if (!state_ || !state_->reaped || !WIFSIGNALED(state_->status)) return 0;
  return WTERMSIG(state_->status);
}

void TProcess::Stop(int grace_ms) {
  if (!started() || state_->reaped) return;
  // The leader is not reaped before the group has had its signals, so the
  // group's id cannot have been handed to anyone else meanwhile.
  kill(-state_->pid, SIGTERM);
  // The answer is not needed: helpers may outlive the leader, so SIGKILL follows either way. The
  // leader's end cuts the grace period short for its helpers too.
  state_->HasExited(grace_ms > 0 ? grace_ms : 0);
  kill(-state_->pid, SIGKILL);
  state_->HasExited(-1);
  state_->Reap();
}

std::string TProcess::output() const {
  if (!state_) return {};
  std::lock_guard<std::mutex> lock(state_->m);
  return state_->out;
}

std::string TProcess::error_output() const {
  if (!state_) return {};
  std::lock_guard<std::mutex> lock(state_->m);
  return state_->err;
}

TRunOutcome RunToEnd(const std::vector<std::string>& argv, const TProcessOptions& options, int timeout_ms,
                     const std::function<bool()>& cancel) {
  TRunOutcome r;
  TProcess p;
  TProcessOptions o = options;
  // Captured instead of discarded, so the outcome can carry the text; with kInherit out and err
  // stay empty.
  if (o.output == TChildOutput::kDiscard) o.output = TChildOutput::kCapture;
  const Status s = p.Start(argv, o);
  if (!s.ok()) {
    r.err = s.message();
    return r;
  }
  r.started = true;
  const auto start = std::chrono::steady_clock::now();
  // cancel and the time limit are looked at between waits of 100 ms, so a timeout_ms of 250 takes
  // effect at about 300 ms. cancel is asked first and wins when both apply.
  while (!p.Wait(100)) {
    if (cancel && cancel()) {
      r.cancelled = true;
      p.Stop(1000);
      break;
    }
    if (timeout_ms > 0 && std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(timeout_ms)) {
      r.timed_out = true;
      p.Stop(1000);
      break;
    }
  }
  // After Stop this is -1 if a signal ended the program, but its own status if it answered SIGTERM
  // by exiting.
  r.exit_code = p.exit_code();
  r.out = p.output();
  r.err = p.error_output();
  return r;
}

// ---- Priorities ------------------------------------------------------------

int NiceForPriority(int zipPriority) {
  switch (zipPriority) {
    case 0:
      return 19;
    case 1:
      return 15;
    case 2:
      return 10;
    case 4:
      return -5;
    case 5:
      return -10;
    // Normal priority, 3, lands here along with the values out of range.
    default:
      return 0;
  }
}

void SetCurrentThreadBatch() {
  struct sched_param param {};
  // Linux accepts no other static priority for SCHED_BATCH.
  param.sched_priority = 0;
  (void)pthread_setschedparam(pthread_self(), SCHED_BATCH, &param);
}

void SetCurrentThreadPriority(int zipPriority) {
  // On Linux a nice value belongs to the thread (its tid), not the process.
  const id_t tid = static_cast<id_t>(syscall(SYS_gettid));
  const int nice = NiceForPriority(zipPriority);
  // Only a refused raise is followed by a second try: priority 5 asks for -10, then for 0.
  if (setpriority(PRIO_PROCESS, tid, nice) != 0 && nice < 0) setpriority(PRIO_PROCESS, tid, 0);
}

}  // namespace zem::platform
