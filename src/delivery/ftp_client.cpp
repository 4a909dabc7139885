/*
 * Drives an FTP, FTPS or SFTP session through a libcurl easy handle. Operations describe their
 * work as a Request, usually built on the folder path kept in cwd_, and hand it to Perform, which
 * sets the options anew, runs the transfer and turns a failure into EFtpError. During the transfer
 * libcurl calls back into the object on the same thread; replies, upload progress and SSH host
 * keys leave results in members that Perform and Store read to word the error. Connect comes
 * first, since it checks the host name and empties cwd_. Uploads go through Put, which protects an
 * existing remote copy, and Store, which sends the bytes and compares sizes.
 */
#include "delivery/ftp_client.h"

#include <curl/curl.h>
#include <libssh2.h>

#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QTimeZone>
#include <chrono>
#include <cstdio>
#include <thread>

#include "core/log.h"
#include "core/translate.h"
#include "delivery/curl_global.h"
#include "delivery/delivery_settings.h"
#include "platform/platform.h"
#include "tasks/arh_record.h"

namespace zem {

// One transfer as Perform sees it. The pointers are borrowed and must stay valid until Perform
// returns. filetime and remote_size are written only on success, so callers preset them to -1 for
// "not known".
struct TZembrelNMFTP::Request {
  std::string url;
  bool nobody = false;
  bool names_only = false;       // NLST
  const char* custom = nullptr;  // e.g. "MLSD"
  std::vector<std::string> post_commands;
  std::vector<std::string> pre_commands;  // SFTP single commands
  std::string* body = nullptr;  // listing data
  FILE* upload = nullptr;
  int64_t upload_size = 0;
  bool want_filetime = false;
  int64_t* filetime = nullptr;
  int64_t* remote_size = nullptr;
};

namespace {

CURL* H(void* p) { return static_cast<CURL*>(p); }

// Milliseconds of a monotonic clock: setting the system time during an upload can neither cause
// nor hide a stall.
int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// libcurl hands over a listing in pieces, so each is appended. Returning any count other than the
// one received would make libcurl fail the transfer.
size_t WriteToString(char* ptr, size_t size, size_t nmemb, void* userdata) {
  static_cast<std::string*>(userdata)->append(ptr, size * nmemb);
  return size * nmemb;
}

size_t ReadFromFile(char* buffer, size_t size, size_t nitems, void* userdata) {
  FILE* f = static_cast<FILE*>(userdata);
  size_t n = std::fread(buffer, 1, size * nitems, f);
  // A return of 0 means end of file to libcurl, so a read error has to abort explicitly or a
  // half-read file would pass as its end.
  if (n == 0 && std::ferror(f)) return CURL_READFUNC_ABORT;
  return n;
}

size_t ReplyCallback(char* buffer, size_t size, size_t nitems, void* userdata) {
  static_cast<TZembrelNMFTP*>(userdata)->OnReply(buffer, size * nitems);
  return size * nitems;
}

// libcurl passes download total, downloaded, upload total and uploaded; only the last is used. A
// result other than 0 aborts the transfer.
int ProgressCallback(void* clientp, curl_off_t, curl_off_t, curl_off_t, curl_off_t ulnow) {
  return static_cast<TZembrelNMFTP*>(clientp)->OnProgress(ulnow);
}

// The key type libcurl passes is ignored, because OnHostKey works out the finer kind from the key
// blob itself.
int HostKeyCallback(void* clientp, int, const char* key, size_t keylen) {
  return static_cast<TZembrelNMFTP*>(clientp)->OnHostKey(key, keylen);
}

// The known_hosts key kind of an SSH key blob (its leading type name).
int KnownHostKeyKind(const QByteArray& blob) {
  if (blob.size() < 4) return 0;
  const auto* b = reinterpret_cast<const unsigned char*>(blob.constData());
  // The blob starts with a big-endian 32-bit length and the type name: 00 00 00 0B is followed by
  // the 11 characters "ssh-ed25519".
  const uint32_t n = (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
  // The length comes from the server, so it is held against the bytes that are there. The size
  // check above keeps the subtraction from going below zero.
  if (n > static_cast<uint32_t>(blob.size() - 4)) return 0;
  const QByteArray type = blob.mid(4, static_cast<qsizetype>(n));
  if (type == "ssh-rsa") return LIBSSH2_KNOWNHOST_KEY_SSHRSA;
  if (type == "ssh-dss") return LIBSSH2_KNOWNHOST_KEY_SSHDSS;
  if (type == "ecdsa-sha2-nistp256") return LIBSSH2_KNOWNHOST_KEY_ECDSA_256;
  if (type == "ecdsa-sha2-nistp384") return LIBSSH2_KNOWNHOST_KEY_ECDSA_384;
  if (type == "ecdsa-sha2-nistp521") return LIBSSH2_KNOWNHOST_KEY_ECDSA_521;
  if (type == "ssh-ed25519") return LIBSSH2_KNOWNHOST_KEY_ED25519;
  return LIBSSH2_KNOWNHOST_KEY_UNKNOWN;
}

// "SHA256:..." and "..." with or without the base64 padding name the same key.
QString BareSshFingerprint(QString f) {
  f = f.trimmed();
  // Skips the 7 characters of "SHA256:", in whatever case they were typed; the base64 text after
  // it stays case-sensitive.
  if (f.startsWith(QLatin1String("SHA256:"), Qt::CaseInsensitive)) f = f.mid(7);
  while (f.endsWith(QLatin1Char('='))) f.chop(1);
  return f;
}

QString KnownHostsPath(const QString& configured) {
  if (!configured.isEmpty()) return configured;
  // HOME wins over Qt's idea of the home folder, and is decoded as a local 8-bit path.
  const QByteArray home = qgetenv("HOME");
  return (home.isEmpty() ? QDir::homePath() : QString::fromLocal8Bit(home)) + QStringLiteral("/.ssh/known_hosts");
}

// Quoted for libcurl's SFTP commands, which read "..." with \ and \" escapes.
std::string QuoteSftp(const QString& path) {
  std::string out = "\"";
  for (const char c : path.toUtf8()) {
    // Working on UTF-8 bytes is enough, since no byte of a multi-byte character equals a quote or
    // a backslash. The name a"b becomes "a\"b" with its outer quotes.
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// Errors in which the server had no say: its last reply would mislead.
bool IsTransportError(CURLcode code) {
  // For these codes Perform reports libcurl's own text and leaves last_reply_ out, even if an
  // earlier step of the same request had been refused.
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_ABORTED_BY_CALLBACK:
    case CURLE_READ_ERROR:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_URL_MALFORMAT:
      return true;
    default:
      return false;
  }
}

TMoment MomentFromUtc(const QDateTime& utc) {
  // A date that could not be parsed becomes moment 0, which is also what an item without a time
  // holds after list parsing.
  if (!utc.isValid()) return 0;
  return MomentFromTimePoint(
      std::chrono::system_clock::time_point(std::chrono::milliseconds(utc.toMSecsSinceEpoch())));
}

// MLSD "modify" facts are UTC: YYYYMMDDHHMMSS[.sss].
TMoment ParseMlsdTime(const QString& v) {
  QDateTime t = QDateTime::fromString(v.left(14), QStringLiteral("yyyyMMddHHmmss"));
  // Keeps the digits and only declares them to be UTC. Without this they would be read as local
  // time and the moment would shift by the zone's offset.
  t.setTimeZone(QTimeZone::utc());
  return MomentFromUtc(t);
}

// Gives 1 to 12, or 0 for an unknown word; month 0 makes an invalid date, which MomentFromUtc
// turns into 0.
int MonthFromAbbrev(const QString& m) {
  static const char* kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                  "jul", "aug", "sep", "oct", "nov", "dec"};
  for (int i = 0; i < 12; ++i)
    if (m.compare(QLatin1String(kMonths[i]), Qt::CaseInsensitive) == 0) return i + 1;
  return 0;
}

}  // namespace

TZembrelNMFTP::TZembrelNMFTP(TArhRecord* task) : task_(task) {
  // The process-wide set-up has to be done before the first handle is created. A handle that
  // cannot be created is not reported here but by the first Perform.
  EnsureCurlGlobal();
  curl_ = curl_easy_init();
}

TZembrelNMFTP::~TZembrelNMFTP() {
  if (curl_) curl_easy_cleanup(H(curl_));
}

void TZembrelNMFTP::OnReply(const char* data, size_t size) {
  // The data is not zero-terminated, hence the explicit size. "550 No such file" is remembered as
  // a refusal, while "550-No such file" and "226 Done" leave last_reply_ as it was.
  reply_buffer_.assign(data, size);
  while (!reply_buffer_.empty() && (reply_buffer_.back() == '\n' || reply_buffer_.back() == '\r'))
    reply_buffer_.pop_back();
  // A final reply line is "NNN text" ("NNN-" lines continue). The last
  // refusal is kept, so a later QUIT or ABOR reply cannot hide it.
  if (reply_buffer_.size() >= 3 && (reply_buffer_[0] == '4' || reply_buffer_[0] == '5') &&
      isdigit(static_cast<unsigned char>(reply_buffer_[1])) &&
      isdigit(static_cast<unsigned char>(reply_buffer_[2])) &&
      (reply_buffer_.size() == 3 || reply_buffer_[3] == ' '))
    last_reply_ = reply_buffer_;
}

int TZembrelNMFTP::OnProgress(int64_t ulnow) {
  // Only Store sets uploading_, and it clears the flag before its clean-up requests. A stop flag
  // that is still set therefore cannot abort the deletion of the partial file.
  if (!uploading_) return 0;
  const int64_t now_ms = SteadyMs();
  // Store presets last_progress_bytes_ to -1, so the first call counts as progress even at 0 bytes
  // and the status text appears at once.
  if (ulnow != last_progress_bytes_) {
    last_progress_bytes_ = ulnow;
    last_progress_ms_ = now_ms;
    last_work_count = ulnow;
    bytes_sent = upload_base_ + ulnow;
    if (task_) {
      // The percentage covers the whole job, not this file: with 3000 bytes sent before, 1000 of
      // this file and a total of 10000 it is 40. An unset total shows 100.
      const int64_t percent = total_bytes > 0 ? bytes_sent * 100 / total_bytes : 100;
      task_->FtpStatusText = QStringLiteral("Upload: %1%").arg(percent);
    }
  }
  if (task_) {
    bool paused = false;
    // Sleeping inside the callback holds up libcurl itself, so nothing is sent during a pause. The
    // flags are looked at every 500 ms, and a stop ends the pause too.
    while (task_->PauseTask && !task_->StopTask) {
      paused = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    // Restarts the stall clock so that the pause is not counted. now_ms was taken before the
    // pause, so the difference below is not positive and this call cannot report a stall.
    if (paused) last_progress_ms_ = SteadyMs();
    if (task_->StopTask) {
      // Tells Store that the abort was wanted; libcurl's own code only says that a callback ended
      // the transfer.
      stopped_ = true;
      return 1;
    }
  }
  // Our own low-speed limit: libcurl's would also count the time spent
  // paused. Only the data phase counts; the final reply has its own time-out.
  const int stall_s = DeliverySettings().stall_timeout_s;
  // The comparison with upload_size_ switches the check off once the last byte is handed over. The
  // 1000LL makes the product 64-bit. With 60 s, the upload is ended after more than 60000 ms
  // without a new byte.
  if (stall_s > 0 && ulnow < upload_size_ && now_ms - last_progress_ms_ > stall_s * 1000LL) {
    stalled_ = true;
    return 1;
  }
  return 0;
}

// Callers run this before they build a request, so a bad name is refused with nothing sent.
void TZembrelNMFTP::CheckName(const QString& name) {
  // A line end in a name would end the command and start another one.
  for (QChar c : name)
    if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar(0))
      throw EFtpError(QStringLiteral("Invalid character in remote name \"%1\"")
                          .arg(QString(name).remove(QLatin1Char('\r')).remove(QLatin1Char('\n'))));
}

std::string TZembrelNMFTP::FolderUrl(const QStringList& path) const {
  QString host = Host.trimmed();
  // An IPv6 address needs brackets, or its colons would run into the port: "::1" with port 21
  // becomes "[::1]:21".
  if (host.contains(QLatin1Char(':')) && !host.startsWith(QLatin1Char('[')))
    host = QLatin1Char('[') + host + QLatin1Char(']');
  // Security 2 speaks TLS from the first byte (ftps). Security 1 keeps the plain scheme here and
  // is raised to TLS by an option in Perform.
  const char* scheme = Sftp() ? "sftp://" : Security == 2 ? "ftps://" : "ftp://";
  std::string url = scheme + host.toStdString() + ":" + std::to_string(Port) + "/";
  // "~/" is the account's home folder in libcurl's SFTP paths.
  if (Sftp() && !at_root_) url += "~/";
  // Components are escaped one by one, so a character such as "#" or a blank inside a name stays
  // part of it: "a b" becomes "a%20b/". The closing slash makes libcurl treat the URL as a folder.
  for (const QString& c : path) {
    const QByteArray utf8 = c.toUtf8();
    // The escaped text belongs to libcurl and goes back through curl_free. A null result, as on
    // lack of memory, adds nothing to the URL.
    char* e = curl_easy_escape(H(curl_), utf8.constData(), static_cast<int>(utf8.size()));
    url += e ? e : "";
    curl_free(e);
    url += "/";
  }
  return url;
}

std::string TZembrelNMFTP::ItemUrl(const QString& name) const {
  // The folder URL already ends in a slash and none is added after the name, so libcurl addresses
  // a single file and not a listing.
  std::string url = FolderUrl(cwd_);
  const QByteArray utf8 = name.toUtf8();
  char* e = curl_easy_escape(H(curl_), utf8.constData(), static_cast<int>(utf8.size()));
  url += e ? e : "";
  curl_free(e);
  return url;
}

// Runs one request and returns only if it succeeded; any failure leaves as EFtpError. Since the
// handle is reset first, an option needed by a request has to be set here and cannot be left over
// from an earlier one. response_code may be null and is filled in on failure too.
void TZembrelNMFTP::Perform(const Request& r, long* response_code) {
  if (!curl_) throw EFtpError(QStringLiteral("Cannot create the FTP client"));
  const TDeliverySettings settings = DeliverySettings();
  CURL* h = H(curl_);
  // Reset keeps the live connection, so the session stays logged in.
  curl_easy_reset(h);
  // Stays empty when libcurl has no detail to give, which is why the messages below test error[0]
  // before using it.
  char error[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(h, CURLOPT_URL, r.url.c_str());
  const QByteArray user = Username.toUtf8(), password = Password.toUtf8();
  curl_easy_setopt(h, CURLOPT_USERNAME, user.constData());
  curl_easy_setopt(h, CURLOPT_PASSWORD, password.constData());
  // Keeps libcurl from using signals for its time-outs, which would not work reliably with
  // transfers on worker threads.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, static_cast<long>(settings.connect_timeout_s));
  curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, static_cast<long>(settings.response_timeout_s));
  // Applies to active mode, where the server connects back for the data. The option takes
  // milliseconds, so 30 s becomes 30000.
  curl_easy_setopt(h, CURLOPT_ACCEPTTIMEOUT_MS, static_cast<long>(settings.connect_timeout_s) * 1000L);
  // Fewer than 1 byte per second over the stall time ends a listing or a command. Uploads are left
  // out because OnProgress watches them and allows for pauses.
  if (!r.upload && settings.stall_timeout_s > 0) {
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(settings.stall_timeout_s));
  }
  const QByteArray key_file = KeyFile.toUtf8(), key_pass = KeyPassphrase.toUtf8();
  if (Sftp()) {
    // With a key file only the key is offered; a refused key does not fall back to the password.
    if (KeyFile.isEmpty()) {
      curl_easy_setopt(h, CURLOPT_SSH_AUTH_TYPES, static_cast<long>(CURLSSH_AUTH_PASSWORD | CURLSSH_AUTH_KEYBOARD));
    } else {
      curl_easy_setopt(h, CURLOPT_SSH_AUTH_TYPES, static_cast<long>(CURLSSH_AUTH_PUBLICKEY));
      curl_easy_setopt(h, CURLOPT_SSH_PRIVATE_KEYFILE, key_file.constData());
      // Empty: the public half is derived from the private key.
      curl_easy_setopt(h, CURLOPT_SSH_PUBLIC_KEYFILE, "");
      curl_easy_setopt(h, CURLOPT_KEYPASSWD, key_pass.constData());
    }
    curl_easy_setopt(h, CURLOPT_SSH_HOSTKEYFUNCTION, HostKeyCallback);
    curl_easy_setopt(h, CURLOPT_SSH_HOSTKEYDATA, this);
  } else {
    // "-" selects active mode with the machine's default address. Without the option libcurl uses
    // passive mode.
    if (!Passive) curl_easy_setopt(h, CURLOPT_FTPPORT, "-");
    // Demands TLS for both control and data connections; the request fails if the server does not
    // offer it, rather than going on in plain text.
    if (Security == 1) curl_easy_setopt(h, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    if (Security == 1 || Security == 2) {
      // Created once and kept across requests, because RefusalText and PeerFingerprint read from
      // it after the transfer is over.
      if (!verifier_) verifier_ = std::make_unique<TTlsVerifier>(Tls);
      verifier_->Apply(h);
    }
  }
  const QByteArray proxy = ProxyHost.toUtf8();
  if (!ProxyHost.isEmpty()) {
    curl_easy_setopt(h, CURLOPT_PROXY, proxy.constData());
    curl_easy_setopt(h, CURLOPT_PROXYPORT, static_cast<long>(ProxyPort));
    // Tunnel the control and data connections: an HTTP proxy cannot upload
    // over FTP otherwise.
    curl_easy_setopt(h, CURLOPT_HTTPPROXYTUNNEL, 1L);
  } else {
    // The empty string switches proxies off; leaving the option unset would let libcurl take one
    // from the environment variables.
    curl_easy_setopt(h, CURLOPT_PROXY, "");
  }
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, ReplyCallback);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, ProgressCallback);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, this);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, WriteToString);
  // Takes in data that the request has no use for, so WriteToString has a valid target in either
  // case.
  std::string sink;
  curl_easy_setopt(h, CURLOPT_WRITEDATA, r.body ? r.body : &sink);
  if (r.nobody) curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
  if (r.names_only) curl_easy_setopt(h, CURLOPT_DIRLISTONLY, 1L);
  if (r.custom) curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, r.custom);
  if (r.want_filetime) curl_easy_setopt(h, CURLOPT_FILETIME, 1L);
  curl_slist* post = nullptr;
  // libcurl copies the command text into the list but only borrows the list, so both lists are
  // freed after the transfer and not before.
  for (const std::string& c : r.post_commands) post = curl_slist_append(post, c.c_str());
  // These commands run after libcurl has changed into the folder of the URL, so FTP commands can
  // carry a bare name.
  if (post) curl_easy_setopt(h, CURLOPT_POSTQUOTE, post);
  curl_slist* pre = nullptr;
  for (const std::string& c : r.pre_commands) pre = curl_slist_append(pre, c.c_str());
  // SFTP commands run before the transfer and know no current folder, so they carry the path that
  // SftpPath builds.
  if (pre) curl_easy_setopt(h, CURLOPT_QUOTE, pre);
  if (r.upload) {
    curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(h, CURLOPT_READFUNCTION, ReadFromFile);
    curl_easy_setopt(h, CURLOPT_READDATA, r.upload);
    curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(r.upload_size));
    if (settings.max_send_speed > 0)
      curl_easy_setopt(h, CURLOPT_MAX_SEND_SPEED_LARGE, static_cast<curl_off_t>(settings.max_send_speed));
    // After an upload over TLS libcurl keeps the data connection's TLS 1.3
    // session in place of the control connection's, and servers that demand
    // the control's session on every data connection (vsftpd's default)
    // refuse the next one: the next command gets a connection of its own.
    if (!Sftp() && Security != 0) curl_easy_setopt(h, CURLOPT_FORBID_REUSE, 1L);
  }
  // ListDetails and the message below read this after a failure; a refusal left from an earlier
  // request would be taken for the answer to this one.
  last_reply_.clear();
  const CURLcode code = curl_easy_perform(h);
  curl_slist_free_all(post);
  curl_slist_free_all(pre);
  if (response_code) curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, response_code);
  if (code == CURLE_OK) {
    if (r.filetime) {
      // libcurl also reports -1 when the server gave no time; FileTime relies on that.
      curl_off_t t = -1;
      curl_easy_getinfo(h, CURLINFO_FILETIME_T, &t);
      *r.filetime = t;
    }
    if (r.remote_size) {
      curl_off_t s = -1;
      curl_easy_getinfo(h, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &s);
      *r.remote_size = s;
    }
    return;
  }
  QString message;
  peer_refused_ = false;
  // The most telling cause comes first: a refused host key or certificate, then the server's own
  // refusal, then libcurl's detail, then its general text. For the reply "550 No such file" the
  // message is "No such file", without the code. kMatch and kUnchecked are left out because then
  // the host key was not the cause.
  if (Sftp() && code == CURLE_PEER_FAILED_VERIFICATION && host_key_ != THostKey::kMatch &&
      host_key_ != THostKey::kUnchecked) {
    peer_refused_ = true;
    message = HostKeyRefusal();
  } else if (!Sftp() && verifier_ && TTlsVerifier::IsPeerRefusal(code)) {
    peer_refused_ = true;
    message = verifier_->RefusalText(error[0] ? QString::fromUtf8(error).trimmed()
                                              : QString::fromUtf8(curl_easy_strerror(code)));
  } else if (!IsTransportError(code) && last_reply_.size() > 4 && (last_reply_[0] == '4' || last_reply_[0] == '5'))
    message = QString::fromUtf8(last_reply_.substr(4)).trimmed();
  else if (error[0])
    message = QString::fromUtf8(error).trimmed();
  else
    message = QString::fromUtf8(curl_easy_strerror(code));
  throw EFtpError(message);
}

void TZembrelNMFTP::Connect() {
  QString host = Host.trimmed();
  // These characters would end or split the host part of the URL: "host/dir" would turn into a
  // host and a folder.
  static const QRegularExpression kBadHost(QStringLiteral("[\\s/\\\\@?#%]"));
  if (host.isEmpty() || host.contains(kBadHost))
    throw EFtpError(QStringLiteral("Invalid host name \"%1\"").arg(host));
  cwd_.clear();
  Request r;
  r.url = FolderUrl({});
  // Without a body the request only logs in and reaches the start folder. It fails for a wrong
  // password or an unaccepted certificate before any file work begins.
  r.nobody = true;
  Perform(r);
  connected_ = true;
}

void TZembrelNMFTP::Disconnect() {
  if (curl_) curl_easy_cleanup(H(curl_));  // sends QUIT on a live connection
  // A fresh handle lets the same object connect again. mlsd_ and rename_refused_, learnt from the
  // server, are not cleared here.
  curl_ = curl_easy_init();
  connected_ = false;
  cwd_.clear();
}

QStringList TZembrelNMFTP::ListNames() {
  std::string body;
  Request r;
  r.url = FolderUrl(cwd_);
  r.names_only = true;
  r.body = &body;
  Perform(r);
  QStringList names;
  for (QString line : QString::fromUtf8(body).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    line.remove(QLatin1Char('\r'));
    // Some servers answer NLST with paths.
    const qsizetype slash = line.lastIndexOf(QLatin1Char('/'));
    // "/pub/a.zip" becomes "a.zip", so Exists can compare bare names.
    if (slash >= 0) line = line.mid(slash + 1);
    if (!line.isEmpty() && line != QLatin1String(".") && line != QLatin1String("..")) names << line;
  }
  return names;
}

// Prefers MLSD, whose times are exact and in UTC, and falls back to LIST. mlsd_ holds what is
// known: 0 means go without, 1 means it has worked, and any other value means it is still to be
// tried. SFTP goes straight to the listing.
std::vector<TFtpItem> TZembrelNMFTP::ListDetails() {
  std::vector<TFtpItem> items;
  bool fell_back = false;
  if (mlsd_ != 0 && !Sftp()) {
    std::string body;
    Request r;
    r.url = FolderUrl(cwd_);
    r.custom = "MLSD";
    r.body = &body;
    try {
      Perform(r);
      mlsd_ = 1;
      for (QString line : QString::fromUtf8(body).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        line.remove(QLatin1Char('\r'));
        // The first blank ends the facts, and later ones belong to the name:
        // "type=file;modify=20240102030405; a b.zip" gives the name "a b.zip".
        const qsizetype space = line.indexOf(QLatin1Char(' '));
        if (space < 0) continue;
        TFtpItem item;
        item.name = line.mid(space + 1);
        QString type;
        for (const QString& fact : line.left(space).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
          // Cut at the first "=" only, since a link's value contains another one, as in
          // "type=OS.unix=slink:/data".
          const qsizetype eq = fact.indexOf(QLatin1Char('='));
          if (eq < 0) continue;
          const QString key = fact.left(eq).toLower();
          const QString value = fact.mid(eq + 1);
          if (key == QLatin1String("type"))
            type = value.toLower();
          else if (key == QLatin1String("modify"))
            item.modified = ParseMlsdTime(value);
        }
        // The folder itself and its parent are not entries of the listing.
        if (type == QLatin1String("cdir") || type == QLatin1String("pdir")) continue;
        // The value is in lower case by now. A symbolic link is counted as a folder, whatever it
        // points to.
        item.is_folder = type == QLatin1String("dir") || type.startsWith(QLatin1String("os.unix=slink"));
        items.push_back(item);
      }
      return items;
    } catch (const EFtpError&) {
      // 500/502/504: the server does not know MLSD; a 550 may be an account
      // that may not use it. LIST decides (and fails itself for a folder
      // that is not there). Once MLSD worked, a refusal is real.
      if (mlsd_ == 1 || last_reply_.empty() || last_reply_[0] != '5') throw;
      // Only noted for now; mlsd_ stays undecided until LIST has shown that the folder itself can
      // be read.
      fell_back = true;
    }
  }
  std::string body;
  Request r;
  r.url = FolderUrl(cwd_);
  r.body = &body;
  Perform(r);
  // Only a listing that worked settles that the server goes without MLSD.
  if (fell_back) mlsd_ = 0;
  items = ParseList(body);
  // LIST gives minutes or only a day, in a zone the server does not name, so each file's time is
  // asked for separately. That costs one request per file; if it fails, the time from the listing
  // stays.
  for (TFtpItem& item : items) {
    if (item.is_folder) continue;
    bool ok = false;
    const TMoment t = FileTime(item.name, &ok);
    if (ok) item.modified = t;
  }
  return items;
}

// Does not throw when the request fails: ok stays false and the result is 0, so one file without a
// time does not spoil a whole listing.
TMoment TZembrelNMFTP::FileTime(const QString& name, bool* ok) {
  *ok = false;
  int64_t t = -1;
  Request r;
  r.url = ItemUrl(name);
  r.nobody = true;
  r.want_filetime = true;
  r.filetime = &t;
  try {
    Perform(r);
  } catch (const EFtpError&) {
    return 0;
  }
  if (t < 0) return 0;
  *ok = true;
  return MomentFromTimePoint(std::chrono::system_clock::from_time_t(static_cast<time_t>(t)));
}

// Unix "ls -l" lines and the DOS form of LIST.
std::vector<TFtpItem> TZembrelNMFTP::ParseList(const std::string& text) {
  std::vector<TFtpItem> items;
  // Captures type, month, day, time or year, and name: "-rw-r--r-- 1 u g 1234 Jan 5 12:30 a.zip"
  // gives "-", "Jan", "5", "12:30" and "a.zip". Only one blank is taken before the name, so
  // further leading blanks stay part of it.
  static const QRegularExpression kUnix(
      QStringLiteral("^([\\-dlbcps])\\S*\\s+\\d+\\s+\\S+\\s+\\S+\\s+\\d+\\s+(\\w{3})\\s+(\\d{1,2})\\s+(\\d{1,"
                     "2}:\\d{2}|\\d{4})\\s(.+)$"));
  static const QRegularExpression kDos(QStringLiteral(
      "^(\\d{2})-(\\d{2})-(\\d{2,4})\\s+(\\d{1,2}):(\\d{2})([AaPp][Mm])?\\s+(<DIR>|\\d+)\\s+(.+)$"));
  const QDate today = QDate::currentDate();
  for (QString line : QString::fromUtf8(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    line.remove(QLatin1Char('\r'));
    TFtpItem item;
    QDateTime when;
    if (auto m = kUnix.match(line); m.hasMatch()) {
      item.is_folder = m.captured(1) == QLatin1String("d");
      item.name = m.captured(5);
      if (m.captured(1) == QLatin1String("l")) {
        // A link is listed as "cur -> rel/1"; only "cur" is its name. Here a link does not count
        // as a folder.
        const qsizetype arrow = item.name.indexOf(QLatin1String(" -> "));
        if (arrow >= 0) item.name = item.name.left(arrow);
      }
      const int month = MonthFromAbbrev(m.captured(2));
      const int day = m.captured(3).toInt();
      const QString yt = m.captured(4);
      if (yt.contains(QLatin1Char(':'))) {
        // Recent items carry no year: this year, or last year if that would
        // lie in the future.
        QDate d(today.year(), month, day);
        // The spare day allows for a server whose zone is ahead. On 2 January 2024 "Dec 30" would
        // be 30 December 2024, so it becomes 2023, while "Jan 3" stays in 2024.
        if (d > today.addDays(1)) d = d.addYears(-1);
        when = QDateTime(d, QTime::fromString(yt, QStringLiteral("H:mm")), QTimeZone::utc());
      } else {
        when = QDateTime(QDate(yt.toInt(), month, day), QTime(0, 0), QTimeZone::utc());
      }
    } else if (auto d = kDos.match(line); d.hasMatch()) {
      int year = d.captured(3).toInt();
      // Two-digit years turn at 70: 69 is 2069 and 70 is 1970.
      if (year < 100) year += year < 70 ? 2000 : 1900;
      int hour = d.captured(4).toInt();
      const QString ampm = d.captured(6).toLower();
      // 3 PM becomes 15, 12 PM stays 12 and 12 AM becomes 0. Without a suffix the hour is taken as
      // 24-hour time.
      if (ampm == QLatin1String("pm") && hour < 12) hour += 12;
      if (ampm == QLatin1String("am") && hour == 12) hour = 0;
      when = QDateTime(QDate(year, d.captured(1).toInt(), d.captured(2).toInt()),
                       QTime(hour, d.captured(5).toInt()), QTimeZone::utc());
      item.is_folder = d.captured(7) == QLatin1String("<DIR>");
      item.name = d.captured(8);
    } else {
      // Lines in neither form, such as the "total 12" heading, are passed over without an error.
      continue;
    }
    if (item.name == QLatin1String(".") || item.name == QLatin1String("..")) continue;
    item.modified = MomentFromUtc(when);
    items.push_back(item);
  }
  return items;
}

std::string TZembrelNMFTP::SftpPath(const QString& name) const {
  QStringList parts = cwd_;
  parts << name;
  // With cwd_ holding "a" and "b", the name "c" gives "a/b/c" in quotes, or "/a/b/c" when at_root_
  // is set. This has to agree with the start folder that FolderUrl chooses.
  return QuoteSftp((at_root_ ? QStringLiteral("/") : QString()) + parts.join(QLatin1Char('/')));
}

// Runs a command on one name, or a rename on two. For FTP, two names select the RNFR and RNTO pair
// and ftp_verb is not used; for SFTP the names follow sftp_verb in the order given.
void TZembrelNMFTP::ItemCommand(const char* ftp_verb, const char* sftp_verb, const QStringList& names) {
  // All names are checked before the request is put together, so a rename with a bad second name
  // does not send its first half.
  for (const QString& n : names) CheckName(n);
  Request r;
  r.url = FolderUrl(cwd_);
  r.nobody = true;
  if (Sftp()) {
    std::string c = sftp_verb;
    for (const QString& n : names) c += " " + SftpPath(n);
    r.pre_commands.push_back(c);
  } else if (names.size() == 2) {  // rename
    r.post_commands = {("RNFR " + names[0]).toStdString(), ("RNTO " + names[1]).toStdString()};
  } else {
    r.post_commands.push_back(std::string(ftp_verb) + " " + names[0].toStdString());
  }
  Perform(r);
}

// What the server showed last, whether accepted or not. It is empty until a host key has been seen
// or a verifier exists.
QString TZembrelNMFTP::PeerFingerprint() const {
  if (Sftp()) return host_key_fingerprint_;
  return verifier_ ? verifier_->seen_fingerprint() : QString();
}

// Decides during the SSH handshake whether the session may go on. The answer to libcurl is only
// yes or no; host_key_ keeps the reason for HostKeyRefusal.
int TZembrelNMFTP::OnHostKey(const char* key, size_t size) {
  const QByteArray blob(key, static_cast<qsizetype>(size));
  // Worked out before any check, so that a refusal can name the key and PeerFingerprint can return
  // it.
  host_key_fingerprint_ =
      QStringLiteral("SHA256:") +
      QString::fromLatin1(QCryptographicHash::hash(blob, QCryptographicHash::Sha256)
                              .toBase64(QByteArray::Base64Encoding | QByteArray::OmitTrailingEquals));
  // A pinned fingerprint decides alone: known_hosts is not consulted, even if it holds this key.
  if (!HostKeySha256.trimmed().isEmpty()) {
    host_key_ = BareSshFingerprint(HostKeySha256) == BareSshFingerprint(host_key_fingerprint_) ? THostKey::kMatch
                                                                                               : THostKey::kNotPinned;
    return host_key_ == THostKey::kMatch ? CURLKHMATCH_OK : CURLKHMATCH_MISMATCH;
  }
  // This result stands if the session, the collection or the file cannot be had, and it refuses
  // the key.
  host_key_ = THostKey::kNoKnownHosts;
  // This session never connects; libssh2 just needs one to own a known-hosts collection.
  LIBSSH2_SESSION* session = libssh2_session_init();
  if (!session) return CURLKHMATCH_MISMATCH;
  LIBSSH2_KNOWNHOSTS* hosts = libssh2_knownhost_init(session);
  const QByteArray file = KnownHostsPath(KnownHostsFile).toLocal8Bit();
  // The call returns the number of entries read, or a negative error. An empty file gives 0 and
  // goes on to the check, which finds nothing and ends in kUnknown.
  if (hosts && libssh2_knownhost_readfile(hosts, file.constData(), LIBSSH2_KNOWNHOST_FILE_OPENSSH) >= 0) {
    libssh2_knownhost* found = nullptr;
    const QByteArray host = Host.trimmed().toUtf8();
    // The port takes part in the lookup, and the key kind is added to the type mask. A match
    // accepts the key, a different recorded key gives kChanged, and anything else, a failed check
    // included, counts as unknown.
    const int r = libssh2_knownhost_checkp(
        hosts, host.constData(), Port, key, size,
        LIBSSH2_KNOWNHOST_TYPE_PLAIN | LIBSSH2_KNOWNHOST_KEYENC_RAW | KnownHostKeyKind(blob), &found);
    host_key_ = r == LIBSSH2_KNOWNHOST_CHECK_MATCH      ? THostKey::kMatch
                : r == LIBSSH2_KNOWNHOST_CHECK_MISMATCH ? THostKey::kChanged
                                                        : THostKey::kUnknown;
  }
  // The collection was made from the session and has to be freed before it.
  if (hosts) libssh2_knownhost_free(hosts);
  libssh2_session_free(session);
  return host_key_ == THostKey::kMatch ? CURLKHMATCH_OK : CURLKHMATCH_MISMATCH;
}

QString TZembrelNMFTP::HostKeyRefusal() const {
  const QString file = KnownHostsPath(KnownHostsFile);
  switch (host_key_) {
    case THostKey::kChanged:
      return QStringLiteral(
                 "The server's host key has changed since it was recorded in %1: it is now %2. Unless the "
                 "server was set up anew, someone may be in between")
          .arg(file, host_key_fingerprint_);
    case THostKey::kNotPinned:
      return QStringLiteral("The server's host key is not the pinned one: it is %1").arg(host_key_fingerprint_);
    // Covers both a key missing from known_hosts and a file that could not be read.
    default:
      return QStringLiteral("The server's host key is unknown (not in %1): it is %2")
          .arg(file, host_key_fingerprint_);
  }
}

void TZembrelNMFTP::MakeDir(const QString& name) { ItemCommand("MKD", "mkdir", {name}); }

// cwd_ is replaced only after the server has accepted the new path, so a failed change leaves the
// object in its old folder.
void TZembrelNMFTP::ChangeDir(const QString& name) {
  if (name == QLatin1String("..")) {
    ChangeDirUp();
    return;
  }
  CheckName(name);
  QStringList next = cwd_;
  next << name;
  Request r;
  r.url = FolderUrl(next);
  // SFTP has no CWD: listing the folder is what shows it is there.
  std::string body;
  if (Sftp()) {
    r.names_only = true;
    r.body = &body;
  } else {
    r.nobody = true;
  }
  Perform(r);
  cwd_ = next;
}

void TZembrelNMFTP::ChangeDirUp() {
  // Going up from a named folder drops its last component here, without asking the server. Only
  // when no name is left to drop is ".." appended, and cwd_ then changes after the request has
  // succeeded.
  if (!cwd_.isEmpty() && cwd_.last() != QLatin1String("..")) {
    cwd_.removeLast();
    return;
  }
  QStringList next = cwd_;
  next << QStringLiteral("..");
  Request r;
  r.url = FolderUrl(next);
  r.nobody = true;
  Perform(r);
  cwd_ = next;
}

void TZembrelNMFTP::RemoveDir(const QString& name) { ItemCommand("RMD", "rmdir", {name}); }

void TZembrelNMFTP::Delete(const QString& name) { ItemCommand("DELE", "rm", {name}); }

// Compares exact names, case included, against a listing of the current folder.
bool TZembrelNMFTP::Exists(const QString& name) {
  try {
    return ListNames().contains(name);
  } catch (const EFtpError&) {
    return true;  // not known: treated as there, which keeps the safe path
  }
}

// Normally stores under a temporary name and renames. If the rename is refused, the old copy is
// deleted and the rename tried again; if that fails too, the file is sent a second time under its
// final name. For "a.zip" the temporary name is "a.zip.~tm".
void TZembrelNMFTP::Put(const QString& local_path, const QString& name) {
  CheckName(name);
  const int64_t base = bytes_sent;
  const QString temp = name + QStringLiteral(".~tm");
  // A complete copy stays on the server at every moment: an old copy under
  // the final name is replaced only while the new one is complete under
  // the temporary name.
  auto replace_directly = [&] {
    // Store has already counted the temporary copy. Going back to the starting value keeps the
    // second upload from counting the file twice in the percentage.
    bytes_sent = base;
    try {
      Store(local_path, name);
    } catch (const EFtpError& e) {
      throw EFtpError(e.Message() + QStringLiteral("; the complete copy stays on the server as \"%1\"").arg(temp));
    }
    try {
      // The final copy is complete by now, so a temporary file that cannot be deleted does not
      // make the upload fail.
      Delete(temp);
    } catch (const EFtpError&) {
    }
  };
  if (rename_refused_) {
    // With no old copy under the final name there is nothing to protect, and one upload is enough.
    if (!Exists(name)) {
      Store(local_path, name);
      return;
    }
    Store(local_path, temp);
    replace_directly();
    return;
  }
  Store(local_path, temp);
  try {
    Rename(temp, name);
    return;
  } catch (const EFtpError& refused) {
    // Servers that refuse to rename over an existing file (SFTP's rename
    // among them): the old copy goes now that the new one is complete.
    if (Exists(name)) {
      // Between these two commands the complete copy exists under the temporary name only. If the
      // second one fails, the code below sends the file again and the temporary copy stays until
      // that is done.
      try {
        Delete(name);
        Rename(temp, name);
        return;
      } catch (const EFtpError&) {
      }
    }
    // An account that may store but not rename (common on hosting): the
    // data goes again under its final name, for this and every later file
    // of the session.
    rename_refused_ = true;
    // Logged once for the object: later calls see rename_refused_ at the top and do not try a
    // rename. Without a task the entry goes under number 0.
    AddToLog(kLogWarning, task_ ? task_->Number : 0,
             TTr::tr("Сервер FTP не разрешает переименование (%1): файлы записываются сразу под "
                     "окончательными именами")
                 .arg(refused.Message()));
  }
  replace_directly();
}

void TZembrelNMFTP::Rename(const QString& from, const QString& to) { ItemCommand("RNFR", "rename", {from, to}); }

// Sends one local file and returns only if the server is not known to hold a different number of
// bytes. The progress members must be set before Perform, because OnProgress reads them from its
// first call.
void TZembrelNMFTP::Store(const QString& local_path, const QString& remote) {
  FILE* f = std::fopen(local_path.toUtf8().constData(), "rb");
  if (!f) throw EFtpError(QStringLiteral("Cannot open file \"%1\"").arg(local_path));
  const int64_t size = platform::FileSize(local_path.toStdString());
  Request r;
  r.url = ItemUrl(remote);
  r.upload = f;
  r.upload_size = size;
  uploading_ = true;
  // bytes_sent runs on across files; the value at the start is the base to which this file's bytes
  // are added.
  upload_base_ = bytes_sent;
  upload_size_ = size;
  last_progress_bytes_ = -1;
  last_progress_ms_ = SteadyMs();
  stalled_ = stopped_ = false;
  try {
    Perform(r);
  } catch (const EFtpError& e) {
    uploading_ = false;
    std::fclose(f);
    // A stop and a stall both reach libcurl as a callback abort, so the flags supply the real
    // reason, with the stop first.
    const QString why = stopped_   ? QStringLiteral("Operation aborted")
                        : stalled_ ? QStringLiteral("Transfer stalled: no data moved for %1 s")
                                         .arg(DeliverySettings().stall_timeout_s)
                                   : e.Message();
    // The partial file is removed, except after a stall, when a further command to a server that
    // has stopped taking data could itself wait for its time-out.
    if (!stalled_) {
      try {
        Delete(remote);
      } catch (const EFtpError&) {
      }
    }
    throw EFtpError(why);
  }
  uploading_ = false;
  std::fclose(f);
  // Set from the file size, since the last progress call may have come before the final bytes were
  // counted.
  bytes_sent = upload_base_ + size;
  last_work_count = size;

  int64_t remote_size = -1;
  Request s;
  s.url = ItemUrl(remote);
  // Asking for the file without its body yields just its size, with no download.
  s.nobody = true;
  s.remote_size = &remote_size;
  try {
    Perform(s);
  } catch (const EFtpError&) {
    remote_size = -1;  // no SIZE command: the transfer's own end has to do
  }
  // A size of -1 means the server did not tell, and the upload is accepted. With 500 of 1000 bytes
  // there, the short file is deleted and the call fails; a failed delete does not hide that error.
  if (remote_size >= 0 && remote_size != size) {
    try {
      Delete(remote);
    } catch (const EFtpError&) {
    }
    throw EFtpError(QStringLiteral("Upload of \"%1\" incomplete: %2 of %3 bytes on the server")
                        .arg(remote)
                        .arg(remote_size)
                        .arg(size));
  }
}

}  // namespace zem
