// The FTP client of the upload step, over libcurl: log in, walk and make
// folders, list with item types and times, send files, delete. One object is
// one session; libcurl keeps the control connection between the calls.
//
// Remote paths are tracked here, relative to the login folder, and handed to
// libcurl as URL paths, so libcurl does the CWDs. Single commands (MKD, RMD,
// DELE, RNFR/RNTO) go after the CWD into the current folder. User name and
// password go through libcurl's own options, never into a URL.
//
// The same client speaks FTP over TLS (explicit or implicit) and SFTP. Over
// SFTP the paths start at the account's home folder (or at "/" after
// StartAtRoot), and the single commands take whole paths.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/moment.h"
#include "delivery/tls_check.h"

namespace zem {

struct TArhRecord;

// A failed FTP operation. The message is the server's reply text (without
// its code) when the server refused, else libcurl's description.
class EFtpError : public std::runtime_error {
 public:
  explicit EFtpError(const QString& message) : std::runtime_error(message.toStdString()) {}
  QString Message() const { return QString::fromStdString(what()); }
};

struct TFtpItem {
  QString name;
  bool is_folder = false;
  TMoment modified = 0;  // local time; 0 when the server gave none
};

class TZembrelNMFTP {
 public:
  // task, when given, receives progress texts and is asked for pause and
  // stop while a file is sent.
  explicit TZembrelNMFTP(TArhRecord* task = nullptr);
  ~TZembrelNMFTP();
  TZembrelNMFTP(const TZembrelNMFTP&) = delete;
  TZembrelNMFTP& operator=(const TZembrelNMFTP&) = delete;

  QString Host;
  int Port = 21;
  QString Username;
  QString Password;
  bool Passive = false;
  QString ProxyHost;  // empty = no proxy
  int ProxyPort = 0;
  int Protocol = 0;  // 0 FTP, 1 SFTP
  int Security = 0;  // FTP: 0 none, 1 explicit TLS, 2 implicit TLS
  TTlsPeerCheck Tls;  // FTP over TLS: who the server must be
  QString KeyFile;    // SFTP: private key file; empty: the password
  QString KeyPassphrase;
  QString HostKeySha256;  // SFTP: pinned host key; empty: known_hosts
  // SFTP: the known_hosts file; empty: ~/.ssh/known_hosts of $HOME.
  QString KnownHostsFile;

  // The fingerprint of the server's certificate (FTP over TLS) or host key
  // (SFTP) from the last connection, "" before one.
  QString PeerFingerprint() const;
  // Whether the last failure was a certificate or host key refused.
  bool peer_refused() const { return peer_refused_; }
  // SFTP: the paths begin at "/" instead of the home folder. Call before
  // Connect.
  void StartAtRoot() { at_root_ = true; }

  // Connects and logs in; the current folder is the login folder.
  void Connect();
  bool Connected() const { return connected_; }
  void Disconnect();

  // Names in the current folder (NLST).
  QStringList ListNames();
  // Items of the current folder with type and time: MLSD where the server
  // has it, else LIST with MDTM for the files.
  std::vector<TFtpItem> ListDetails();
  void MakeDir(const QString& name);
  // Enters a subfolder ("..": up one level); throws when it cannot.
  void ChangeDir(const QString& name);
  void ChangeDirUp();
  void RemoveDir(const QString& name);
  void Delete(const QString& name);
  // Sends local_path as name in the current folder, binary. The data goes to
  // a temporary name first and takes the final name only when complete and
  // of the local size, so a broken upload never replaces a good file. A
  // server that refuses the rename gets the data under the final name
  // directly (the temporary copy deleted, one warning logged), for the rest
  // of the session too.
  void Put(const QString& local_path, const QString& name);
  // Path of the current folder below the login folder, "/"-separated.
  QString CurrentDir() const { return cwd_.join(QLatin1Char('/')); }

  // Progress of the sends (what the status text shows).
  int64_t bytes_sent = 0;       // over every file of this session's sends
  int64_t last_work_count = 0;  // bytes of the current file
  int64_t total_bytes = 0;      // of everything to send

  // Internal: called by libcurl's callbacks.
  int OnProgress(int64_t ulnow);
  void OnReply(const char* data, size_t size);
  int OnHostKey(const char* key, size_t size);

 private:
  struct Request;
  void Perform(const Request& r, long* response_code = nullptr);
  std::string FolderUrl(const QStringList& path) const;
  std::string ItemUrl(const QString& name) const;
  bool Sftp() const { return Protocol == 1; }
  // SFTP: the path of an item of the current folder as the server takes it
  // in a command, quoted.
  std::string SftpPath(const QString& name) const;
  // FTP: a command into the current folder; SFTP: verb with the whole
  // paths of names.
  void ItemCommand(const char* ftp_verb, const char* sftp_verb, const QStringList& names);
  void Rename(const QString& from, const QString& to);
  bool Exists(const QString& name);
  QString HostKeyRefusal() const;
  // One STOR of local_path as remote, checked against the local size; a
  // failed or short copy is deleted again.
  void Store(const QString& local_path, const QString& remote);
  static void CheckName(const QString& name);
  std::vector<TFtpItem> ParseList(const std::string& text);
  TMoment FileTime(const QString& name, bool* ok);

  TArhRecord* task_;
  void* curl_ = nullptr;
  bool connected_ = false;
  int mlsd_ = -1;  // -1 unknown, 0 not offered, 1 works
  QStringList cwd_;
  std::string last_reply_;
  std::string reply_buffer_;
  // Upload state for OnProgress.
  bool uploading_ = false;
  int64_t upload_base_ = 0;
  int64_t upload_size_ = 0;
  int64_t last_progress_bytes_ = -1;
  int64_t last_progress_ms_ = 0;
  bool stalled_ = false;
  bool stopped_ = false;
  bool rename_refused_ = false;  // the server refused RNFR/RNTO in this session
  bool at_root_ = false;
  bool peer_refused_ = false;
  std::unique_ptr<TTlsVerifier> verifier_;
  QString host_key_fingerprint_;
  enum class THostKey { kUnchecked, kMatch, kUnknown, kChanged, kNotPinned, kNoKnownHosts } host_key_ =
      THostKey::kUnchecked;
};

}  // namespace zem
