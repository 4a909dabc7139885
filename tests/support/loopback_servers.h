// Real servers on 127.0.0.1 for tests: the Python scripts of
// tests/support/servers run by /usr/bin/python3 on a port the OS picks,
// started and stopped by this fixture (by their own process, nothing else).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zem::platform {
class TProcess;
}

namespace zem::test {

class TTempDir;

// Path of a script in tests/support/servers.
std::string ServerScript(const std::string& name);

// A port on 127.0.0.1 that nothing listens on (bound, then released).
int ClosedPort();
// Whether something on 127.0.0.1 takes a connection on port.
bool PortAccepts(int port);
// A port on 127.0.0.1 that takes connections (the kernel completes them)
// but never answers: a client waits there for as long as its time-outs
// allow. Closed with the object.
class TSilentListener {
 public:
  TSilentListener();
  ~TSilentListener();
  TSilentListener(const TSilentListener&) = delete;
  TSilentListener& operator=(const TSilentListener&) = delete;
  int port() const { return port_; }  // 0 when no socket could be made

 private:
  int fd_ = -1;
  int port_ = 0;
};

// A whole file's bytes; empty when it cannot be read.
std::string ReadText(const std::string& path);

// How starting a server's program ended.
enum class TServerLaunch {
  kReady,
  kNotRun,  // the program could not be run at all
  kEnded,   // it ended before it was ready (it may have lost its port)
  kHung,    // it runs but was not ready in time
};
// Runs argv as a server's process with its output captured and polls ready
// until it answers true, the process ends or timeout_ms pass. On any
// failure *error says why, with the program's output and log() (its own
// log file, when it has one), and no process is left.
TServerLaunch LaunchServer(std::unique_ptr<platform::TProcess>* process, const std::vector<std::string>& argv,
                           const std::vector<std::string>& environment, int timeout_ms,
                           const std::function<bool()>& ready, const std::function<std::string()>& log,
                           std::string* error);
// Stops a server's process (and reaps it), if there is one.
void EndServer(std::unique_ptr<platform::TProcess>* process);

class TLoopbackServer {
 public:
  TLoopbackServer();
  ~TLoopbackServer();  // stops the server
  TLoopbackServer(const TLoopbackServer&) = delete;
  TLoopbackServer& operator=(const TLoopbackServer&) = delete;

  // Runs the script with args and waits (up to 20 s) for its "PORT <n>"
  // line. False with the reason (and the script's error output) otherwise.
  bool Start(const std::string& script, const std::vector<std::string>& args, std::string* error);
  void Stop();
  int port() const { return port_; }
  int pid() const;

 private:
  std::unique_ptr<platform::TProcess> process_;
  int port_ = 0;
};

struct TFtpServerOptions {
  std::string user = "zuser";
  std::string password = "zpass";
  bool mlsd = true;     // false: the server knows only LIST and MDTM
  bool silent = false;  // accepts connections and never answers
  // pyftpdlib's permission letters of the user ("elradfmwMT" when empty):
  // without "f" it may store but not rename, without "w" not store.
  std::string perm;
  bool refuse_mlsd = false;        // MLSD answered with 550
  bool refuse_list = false;        // MLSD and LIST answered with 550
  bool refuse_final_stor = false;  // STOR refused unless the name ends in ".~tm"
};

// An FTP server (pyftpdlib) serving root to one user.
class TFtpServer : public TLoopbackServer {
 public:
  bool Start(const std::string& root, const TFtpServerOptions& options, std::string* error);
};

// An SMTP server (aiosmtpd) that stores each message as N.eml in maildir.
struct TReceivedMail {
  std::string data;                     // the message as received
  std::vector<std::string> recipients;  // envelope recipients
  std::string from;                     // envelope sender
};

class TSmtpServer : public TLoopbackServer {
 public:
  // auth "user:password" offers AUTH LOGIN; empty offers no AUTH.
  bool Start(const std::string& maildir, const std::string& auth, bool auth_required, std::string* error);
  // The messages received so far, in order.
  std::vector<TReceivedMail> Messages() const;

 private:
  std::string maildir_;
};

// A Samba smbd on 127.0.0.1 at a free port that receives pop-up messages
// (the protocol of "smbclient -M"): SMB1 and NetBIOS on, DOS code page
// CP1251, everything it writes (configuration, state, log, messages) in a
// temporary folder of its own. Needs root and Debian's samba; smbd runs as a
// plain process and is stopped with its whole process group.
class TSambaServer {
 public:
  TSambaServer();
  ~TSambaServer();  // stops the server
  TSambaServer(const TSambaServer&) = delete;
  TSambaServer& operator=(const TSambaServer&) = delete;

  // Where smbd is, or "" when it is not installed.
  static std::string Program();
  // Starts smbd and waits (up to 10 s) until it accepts connections. False
  // with the reason (and the end of smbd's log) otherwise.
  bool Start(std::string* error);
  void Stop();
  int port() const { return port_; }
  int pid() const;
  // Texts of the messages received so far, as smbd stores them: converted
  // from the DOS code page to UTF-8, each "\r\n" of the wire made "\n".
  // Oldest first.
  std::vector<std::string> Messages() const;
  // The addressees of the messages received so far, as smbd read them off
  // the wire (from its log), oldest first.
  std::vector<std::string> Recipients() const;
  // Processes of this server still running: its process group, and
  // anything whose command line names its configuration. Empty once
  // stopped.
  std::vector<int> RunningProcesses() const;
  // smbd's log, for failure messages.
  std::string Log() const;

 private:
  std::unique_ptr<TTempDir> dir_;
  std::unique_ptr<platform::TProcess> process_;
  int port_ = 0;
  int group_ = 0;  // process group of the last smbd, kept for the leak check
};

}  // namespace zem::test
