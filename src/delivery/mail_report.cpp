#include "delivery/mail_report.h"

#include <curl/curl.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QThread>
#include <memory>
#include <mutex>
#include <thread>

#include "core/ini_file.h"
#include "core/log.h"
#include "core/options.h"
#include "core/translate.h"
#include "delivery/curl_global.h"
#include "delivery/delivery_settings.h"
#include "delivery/mail_message.h"
#include "delivery/net_message.h"
#include "delivery/smtp_send.h"
#include "delivery/tls_check.h"
#include "platform/platform.h"
#include "tasks/arh_record.h"

namespace zem {
namespace {

// Where a report's progress goes: the status text the grid shows, and
// whether the user has stopped the task meanwhile. Called on the thread that
// sends.
struct TMailProgress {
  // Either function may be empty, so each is tested before it is called.
  std::function<void(const QString&)> status;
  std::function<bool()> stopped;
};

// The SMTP client of one report.
class TZembrelSMTP {
 public:
  // A null progress is allowed and means no status, no stop test and no log line on connecting.
  // The global set-up must come before the handle is made; a handle that could not be made is
  // reported by Send.
  explicit TZembrelSMTP(const TMailProgress* progress) : progress_(progress) {
    EnsureCurlGlobal();
    curl_ = curl_easy_init();
  }
  ~TZembrelSMTP() {
    if (curl_) curl_easy_cleanup(curl_);
  }
  TZembrelSMTP(const TZembrelSMTP&) = delete;
  TZembrelSMTP& operator=(const TZembrelSMTP&) = delete;

  QString Host;
  int Port = 25;
  QString Username;  // empty: no login
  QString Password;
  int Security = kSmtpStartTlsWhenOffered;
  TTlsPeerCheck Tls;

  // Connects, protects the connection as Security asks, logs in when a user
  // is set (a refused login falls back to sending without one), sends and
  // disconnects. Throws EMailError.
  void Send(const TMailMessage& message);
  // The fingerprint of a certificate refused in the last Send, else empty.
  QString refused_fingerprint;

  int task_number = 0;

  // Callbacks.
  void OnDebug(curl_infotype type, const char* data, size_t size);
  void OnReply(const char* data, size_t size);
  int OnProgress(int64_t ulnow);
  size_t OnRead(char* buffer, size_t size);

 private:
  // One connection. tls: CURLUSESSL_* for STARTTLS (ignored on a port with
  // TLS from the start).
  CURLcode Attempt(const TMailMessage& message, bool login, long tls, char* error);
  QString Reason(CURLcode code, const char* error) const;

  const TMailProgress* progress_;
  CURL* curl_;
  std::unique_ptr<TMimeSource> source_;
  bool connected_logged_ = false;
  bool read_failed_ = false;
  QString read_error_;
  std::string last_reply_;
  int64_t last_kb_ = -1;
  std::unique_ptr<TTlsVerifier> verifier_;
};

size_t ReadCb(char* buffer, size_t size, size_t nitems, void* userdata) {
  return static_cast<TZembrelSMTP*>(userdata)->OnRead(buffer, size * nitems);
}
int DebugCb(CURL*, curl_infotype type, char* data, size_t size, void* userdata) {
  static_cast<TZembrelSMTP*>(userdata)->OnDebug(type, data, size);
  return 0;
}
int ProgressCb(void* clientp, curl_off_t, curl_off_t, curl_off_t, curl_off_t ulnow) {
  return static_cast<TZembrelSMTP*>(clientp)->OnProgress(ulnow);
}

void TZembrelSMTP::OnDebug(curl_infotype type, const char* data, size_t size) {
  // Only the start of the envelope is looked at: it means the connection
  // and the login are done. Nothing sent is kept (the login is in there).
  if (type == CURLINFO_HEADER_IN) {
    OnReply(data, size);
    return;
  }
  if (type != CURLINFO_HEADER_OUT || connected_logged_ || !progress_) return;
  if (size >= 10 && strncasecmp(data, "MAIL FROM:", 10) == 0) {
    connected_logged_ = true;
    AddToLog(kLogInfo, task_number, TTr::tr("Успешное подключение SMTP"));
  }
}

void TZembrelSMTP::OnReply(const char* data, size_t size) {
  // Of a reply with several lines only the closing one counts, which has a blank after the code:
  // "550-Sorry" is passed over, "550 No such user" is kept.
  std::string line(data, size);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  // The last refusal is kept: the reply to the closing QUIT must not hide it.
  if (line.size() >= 3 && (line[0] == '4' || line[0] == '5') && (line.size() == 3 || line[3] == ' '))
    last_reply_ = line;
}

int TZembrelSMTP::OnProgress(int64_t ulnow) {
  if (!progress_) return 0;
  const int64_t kb = ulnow / 1024;
  // The status changes only with the whole kilobyte, not on each call: 2047 bytes show 1Kb, 2048
  // show 2Kb.
  if (ulnow > 0 && kb != last_kb_) {
    last_kb_ = kb;
    if (progress_->status) progress_->status(QStringLiteral("SMTP Send: %1Kb").arg(kb));
  }
  // A non-zero result makes libcurl break off with CURLE_ABORTED_BY_CALLBACK. The test does not
  // depend on bytes having moved, so a stop also works while the server is slow to answer.
  return progress_->stopped && progress_->stopped() ? 1 : 0;
}

size_t TZembrelSMTP::OnRead(char* buffer, size_t size) {
  // The exception must not pass through libcurl's C code, so its text is stored here and Send
  // throws it again after the transfer.
  try {
    return source_->Read(buffer, size);
  } catch (const EMailError& e) {
    read_failed_ = true;
    read_error_ = e.Message();
    return CURL_READFUNC_ABORT;
  }
}

CURLcode TZembrelSMTP::Attempt(const TMailMessage& message, bool login, long tls, char* error) {
  const TDeliverySettings settings = DeliverySettings();
  CURL* h = curl_;
  curl_easy_reset(h);
  source_ = std::make_unique<TMimeSource>(message);
  error[0] = 0;
  QString host = Host.trimmed();
  if (host.contains(QLatin1Char(':')) && !host.startsWith(QLatin1Char('[')))
    host = QLatin1Char('[') + host + QLatin1Char(']');
  const bool implicit_tls = Security == kSmtpTlsFromStart;
  const std::string url =
      (implicit_tls ? "smtps://" : "smtp://") + host.toStdString() + ":" + std::to_string(Port);
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  if (!implicit_tls) curl_easy_setopt(h, CURLOPT_USE_SSL, tls);
  verifier_ = std::make_unique<TTlsVerifier>(Tls);
  verifier_->Apply(h);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, static_cast<long>(settings.connect_timeout_s));
  curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, static_cast<long>(settings.response_timeout_s));
  if (settings.stall_timeout_s > 0) {
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(settings.stall_timeout_s));
  }
  curl_easy_setopt(h, CURLOPT_PROXY, "");
  // The envelope must say who we are; the greeting name is libcurl's.
  const QByteArray from = "<" + MailAddressOf(message.from_address).toUtf8() + ">";
  curl_easy_setopt(h, CURLOPT_MAIL_FROM, from.constData());
  curl_slist* rcpt = nullptr;
  for (const QString& r : message.recipients)
    rcpt = curl_slist_append(rcpt, ("<" + MailAddressOf(r).toUtf8() + ">").constData());
  curl_easy_setopt(h, CURLOPT_MAIL_RCPT, rcpt);
  const QByteArray user = Username.toUtf8(), password = Password.toUtf8();
  if (login) {
    curl_easy_setopt(h, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(h, CURLOPT_PASSWORD, password.constData());
    curl_easy_setopt(h, CURLOPT_LOGIN_OPTIONS, "AUTH=LOGIN");
  }
  curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(h, CURLOPT_READFUNCTION, ReadCb);
  curl_easy_setopt(h, CURLOPT_READDATA, this);
  curl_easy_setopt(h, CURLOPT_VERBOSE, 1L);
  curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, DebugCb);
  curl_easy_setopt(h, CURLOPT_DEBUGDATA, this);
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, ProgressCb);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, this);
  last_reply_.clear();
  read_failed_ = false;
  const CURLcode code = curl_easy_perform(h);
  curl_slist_free_all(rcpt);
  return code;
}

QString TZembrelSMTP::Reason(CURLcode code, const char* error) const {
  if (read_failed_) return read_error_;
  if (code == CURLE_ABORTED_BY_CALLBACK) return QStringLiteral("Operation aborted");
  const QString curl_text =
      error[0] ? QString::fromUtf8(error).trimmed() : QString::fromUtf8(curl_easy_strerror(code));
  if (TTlsVerifier::IsPeerRefusal(code) && verifier_) return verifier_->RefusalText(curl_text);
  // libcurl reports a refused MAIL or RCPT as a send error; the server's
  // reply says more.
  const bool transport = code == CURLE_COULDNT_CONNECT || code == CURLE_COULDNT_RESOLVE_HOST ||
                         code == CURLE_OPERATION_TIMEDOUT || code == CURLE_GOT_NOTHING;
  if (!transport && last_reply_.size() > 4 && (last_reply_[0] == '4' || last_reply_[0] == '5'))
    return QString::fromUtf8(last_reply_.substr(4)).trimmed();
  return curl_text;
}

void TZembrelSMTP::Send(const TMailMessage& message) {
  if (!curl_) throw EMailError(QStringLiteral("Cannot create the SMTP client"));
  if (message.recipients.isEmpty()) throw EMailError(QStringLiteral("No recipient"));
  refused_fingerprint.clear();
  char error[CURL_ERROR_SIZE];
  bool login = !Username.isEmpty();
  long tls = CURLUSESSL_NONE;
  if (Security == kSmtpStartTlsRequired) tls = CURLUSESSL_ALL;
  // When offered: a login needs the protection, so it is asked for; a
  // server without STARTTLS then gets the message without a login.
  if (Security == kSmtpStartTlsWhenOffered) tls = login ? CURLUSESSL_ALL : CURLUSESSL_TRY;
  CURLcode code = Attempt(message, login, tls, error);
  bool plain_without_login = false;
  if (code == CURLE_USE_SSL_FAILED && Security == kSmtpStartTlsWhenOffered && login) {
    plain_without_login = true;
    login = false;
    code = Attempt(message, false, CURLUSESSL_NONE, error);
  }
  QString login_refusal;
  if (login && code == CURLE_LOGIN_DENIED) {
    // The reply with its code: "535 ..." tells a wrong password from a
    // mechanism the server does not take.
    login_refusal = last_reply_.empty() ? Reason(code, error) : QString::fromUtf8(last_reply_).trimmed();
    code = Attempt(message, false, tls, error);
  }
  if (code == CURLE_OK) return;
  if (TTlsVerifier::IsPeerRefusal(code) && verifier_) refused_fingerprint = verifier_->seen_fingerprint();
  QString reason = Reason(code, error);
  if (!login_refusal.isEmpty())
    reason = TTr::tr("вход отклонён: %1; без входа: %2").arg(login_refusal, reason);
  if (plain_without_login)
    reason += TTr::tr(" (сервер не предлагает STARTTLS, а пароль по открытому соединению не передаётся; "
                      "SMTPSecurity=3 разрешает это)");
  throw EMailError(reason);
}

QString Quoted(const QString& s) { return QStringLiteral(" \"") + s + QStringLiteral("\""); }

}  // namespace

bool ReportWanted(int when, bool failed) {
  // 2 reports both outcomes, 1 only a failure, 0 only a success; other values give no report.
  if (when == 2) return true;
  return failed ? when == 1 : when == 0;
}

QString ExpandReportTokens(const QString& text, const TArhRecord& task, const QString& archive_path,
                           const QString& temp_path) {
  const std::pair<QLatin1String, QString> tokens[] = {
      {QLatin1String("[ZipName]"), archive_path},
      {QLatin1String("[Source]"), temp_path},
      {QLatin1String("[TmpPath]"), QString()},
      {QLatin1String("[Num]"), QString::number(task.Number)},
      {QLatin1String("[Description]"), task.Description.str()},
      {QLatin1String("[Prefix]"), task.FileMsk_Prefix.str()},
  };
  QString out;
  out.reserve(text.size());
  // One pass from left to right: inserted values are not searched again, so a Description holding
  // "[Num]" appears as it is. With Number 7, "Task [num]" becomes "Task 7"; "[TmpPath]" vanishes
  // and an unknown "[x]" is copied unchanged.
  for (qsizetype i = 0; i < text.size();) {
    bool replaced = false;
    if (text[i] == QLatin1Char('[')) {
      for (const auto& [token, value] : tokens) {
        if (QStringView(text).mid(i, token.size()).compare(token, Qt::CaseInsensitive) == 0) {
          out += value;
          i += token.size();
          replaced = true;
          break;
        }
      }
    }
    if (!replaced) out += text[i++];
  }
  return out;
}

namespace {

bool SendReportWith(const QString& archive_path, const TArhRecord& task, bool failed, const TOptions& options,
                    const QString& message, QString* error_text, const TMailProgress& progress) {
  error_text->clear();
  TZembrelSMTP smtp(&progress);
  smtp.task_number = task.Number;
  smtp.Host = options.SMTPHost;
  bool ok = false;
  const int port = options.SMTPPort.trimmed().toInt(&ok);
  if (!ok || port < 0 || port > 65535) return false;  // logged without a reason
  smtp.Port = port;
  smtp.Username = options.SMTPUser;
  smtp.Password = options.SMTPPassword;
  smtp.Security = options.SMTPSecurity;
  smtp.Tls = {options.SMTPCAFile, options.SMTPCertSHA256};
  try {
    TMailMessage mail;
    mail.mailer = QStringLiteral("Zembrel");
    mail.from_address = options.SMTPUserAddress;
    mail.from_name = options.SMTPUserName;
    mail.subject = ExpandReportTokens(task.SendSubj, task, archive_path, options.TempPath);
    mail.recipients = SplitRecipients(task.SendAddress);
    QString body;
    const std::string bdy = platform::JoinPath(platform::HomeFolder(), std::to_string(task.Number) + ".bdy");
    std::string bytes;
    if (platform::PathExists(bdy) && platform::ReadWholeFile(bdy, &bytes).ok())
      body = DecodeFileText(QByteArray::fromStdString(bytes));
    body = message + QStringLiteral("\r\n") + body;
    mail.body = ExpandReportTokens(body, task, archive_path, options.TempPath);
    if (task.SendLog)
      mail.attachments << QString::fromStdString(platform::JoinPath(platform::HomeFolder(), "Zembrel.log"));
    if (task.SendZip && !failed && task.ArchiveOrCopy != 1) mail.attachments << archive_path;
    if (progress.status) progress.status(QStringLiteral("SMTP send: ..."));
    smtp.Send(mail);
    return true;
  } catch (const std::exception& e) {
    *error_text = QString::fromUtf8(e.what()).remove(QLatin1String("\r\n"));
    return false;
  }
}

// A report sent on a helper thread while the main thread keeps serving its
// events (the window stays alive for the minutes a slow server may take).
// The helper works on copies; what it shows goes to the live task only while
// the booking still waits for it.
struct TMailJob {
  TArhRecord task;
  TOptions options;
  QString archive_path;
  QString message;
  bool failed = false;
  bool sent = false;
  QString error;
  std::mutex mutex;
  TArhRecord* live = nullptr;  // guarded by mutex; null once nobody waits
  QEventLoop* loop = nullptr;  // guarded by mutex
  bool done = false;           // guarded by mutex
};

bool SendReportOnHelper(const QString& archive_path, TArhRecord& task, bool failed, const TOptions& options,
                        const QString& message, QString* error_text) {
  // Shared with the helper's lambda, so the job outlives this call when the helper is detached.
  auto job = std::make_shared<TMailJob>();
  job->task = task;
  job->options = options;
  job->archive_path = archive_path;
  job->message = message;
  job->failed = failed;
  job->live = &task;
  QEventLoop loop;
  job->loop = &loop;
  std::thread helper([job] {
    TMailProgress progress;
    progress.status = [job](const QString& text) {
      // Held while the task is written, so the waiting side cannot clear live and let the task go
      // in the middle of it.
      std::lock_guard<std::mutex> lock(job->mutex);
      if (job->live) job->live->MailStatusText = text;
    };
    progress.stopped = [job] {
      std::lock_guard<std::mutex> lock(job->mutex);
      // With live cleared the answer is no, so a report that nobody waits for is not stopped.
      return job->live && job->live->StopTask;
    };
    QString error;
    bool sent = false;
    // An exception leaving a std::thread would end the whole program.
    try {
      sent = SendReportWith(job->archive_path, job->task, job->failed, job->options, job->message, &error,
                            progress);
    } catch (...) {
      sent = false;
    }
    std::lock_guard<std::mutex> lock(job->mutex);
    job->sent = sent;
    job->error = error;
    job->done = true;
    // Queued, so a quit sent before loop.exec() starts waits for it and is not lost. The lock held
    // here keeps the loop alive, as the waiting side needs it to clear the pointer before the loop
    // is destroyed.
    if (job->loop) QMetaObject::invokeMethod(job->loop, "quit", Qt::QueuedConnection);
  });
  bool done = false;
  {
    std::lock_guard<std::mutex> lock(job->mutex);
    done = job->done;
  }
  if (!done) loop.exec();
  {
    std::lock_guard<std::mutex> lock(job->mutex);
    // From here on the helper can no longer reach the loop on this stack. done is read again
    // because the loop may also end without the helper's quit.
    job->loop = nullptr;
    done = job->done;
    if (!done) job->live = nullptr;
  }
  if (!done) {
    // The program is ending (its event loops were told to quit): the report
    // goes on alone and ends with the process.
    helper.detach();
    *error_text = QStringLiteral("Operation aborted");
    return false;
  }
  // done is set, so this waits only for the helper's last steps; afterwards the results can be
  // read without the lock.
  helper.join();
  *error_text = job->error;
  return job->sent;
}

}  // namespace

bool SendReport(const QString& archive_path, TArhRecord& task, bool failed, const TOptions& options,
                const QString& message, QString* error_text) {
  TMailProgress progress;
  // Called on this same thread, so the task is used directly, without the lock of the helper path.
  progress.status = [&task](const QString& text) { task.MailStatusText = text; };
  progress.stopped = [&task] { return static_cast<bool>(task.StopTask); };
  return SendReportWith(archive_path, task, failed, options, message, error_text, progress);
}

void NotifyRunEnd(bool failed, const QString& result_line, const QString& archive_path, TArhRecord& task,
                  const TOptions& options) {
  const QString message = QStringLiteral("ZEMBREL NOTIFICATION:") + result_line;
  if (task.SendEMail && ReportWanted(task.SE_When, failed)) {
    const QString address = Quoted(task.SendAddress);
    AddToLog(kLogInfo, task.Number, TTr::tr("Начало отсылки E-mail на адрес: ") + address);
    try {
      QString error;
      // On the main thread the window must not freeze for the minutes a
      // slow server may take: the report goes to a helper thread and this
      // thread serves its events until it is done.
      const bool on_main_thread =
          QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
      const bool sent = on_main_thread
                            ? SendReportOnHelper(archive_path, task, failed, options, message, &error)
                            : SendReport(archive_path, task, failed, options, message, &error);
      if (sent)
        AddToLog(kLogInfo, task.Number, TTr::tr("Успешное завершение отсылки E-mail на: ") + address);
      else
        AddToLog(kLogError, task.Number,
                 TTr::tr("Ошибка отсылки E-mail на: ") + address + QStringLiteral(" [") + error +
                     QStringLiteral("]"));
    } catch (...) {
      // Caught here so that a failure of the mail does not keep the net message below from being
      // sent; that one has its own switch and its own condition.
      AddToLog(kLogError, task.Number, TTr::tr("Ошибка отсылки E-mail на: ") + address);
    }
  }
  if (task.SendNet && ReportWanted(task.NS_When, failed)) NetSendMessage(task.NetSend_user, failed, message);
}

bool SendSmtpMail(const TSmtpServerAddress& server, const TMailMessage& message, QString* error_text,
                  QString* refused_fingerprint) {
  TZembrelSMTP smtp(nullptr);
  smtp.Host = server.host;
  smtp.Port = server.port;
  smtp.Username = server.user;
  smtp.Password = server.password;
  smtp.Security = server.security;
  smtp.Tls = server.tls;
  try {
    smtp.Send(message);
    return true;
  } catch (const std::exception& e) {
    *error_text = QString::fromUtf8(e.what());
    if (refused_fingerprint) *refused_fingerprint = smtp.refused_fingerprint;
    return false;
  }
}

}  // namespace zem
