#include "delivery/ftp_upload.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <algorithm>

#include "core/log.h"
#include "core/moment.h"
#include "core/translate.h"
#include "delivery/delivery_settings.h"
#include "delivery/ftp_client.h"
#include "tasks/arh_record.h"
#include "tasks/protected_text.h"

namespace zem {
namespace {

// "\" and "/" both separate folders in remote names.
QStringList SplitRemote(const QString& path) {
  // Empty parts disappear, so "/a\b//c" gives a, b, c. A leading slash therefore has no effect,
  // and the path starts at the current folder.
  QString p = path;
  p.replace(QLatin1Char('\\'), QLatin1Char('/'));
  return p.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

// Enters path below the current folder, making what is missing. A failed
// listing counts as "not there" and a failed MKD is ignored: the CWD that
// follows decides.
void WalkFolders(TZembrelNMFTP& ftp, const QStringList& components) {
  for (const QString& c : components) {
    QStringList names;
    try {
      names = ftp.ListNames();
    } catch (const EFtpError&) {
    }
    if (!names.contains(c)) {
      try {
        ftp.MakeDir(c);
      } catch (const EFtpError&) {
      }
    }
    ftp.ChangeDir(c);
  }
}

// Adds up what SendFolder will send, with the same filter and the same skipping of linked folders.
// If the two differed, the percentage would not end at 100.
int64_t TreeSize(const QString& folder) {
  int64_t total = 0;
  const QFileInfoList entries = QDir(folder).entryInfoList(
      QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
  for (const QFileInfo& e : entries) {
    if (e.isSymLink() && e.isDir()) continue;
    if (e.isDir())
      total += TreeSize(e.filePath());
    else if (e.isFile())
      total += e.size();
  }
  return total;
}

void SendFile(TZembrelNMFTP& ftp, TArhRecord& task, const QString& local, const QString& name) {
  // Set before the send, while LastProcessedFile follows only after success: when Put throws, the
  // two names show which file failed and which was the last to arrive.
  task.NextFileToProcess = local;
  ftp.Put(local, name);
  task.LastProcessedFile = local;
}

// A folder tree: the remote folder is made and entered, files sent, folders
// recursed, and the walk comes back up. A link to a folder is not followed
// and special files are left out; the first failed file ends the tree.
void SendFolder(TZembrelNMFTP& ftp, TArhRecord& task, const QString& local, const QString& name) {
  WalkFolders(ftp, {name});
  const QFileInfoList entries = QDir(local).entryInfoList(
      QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
  for (const QFileInfo& e : entries) {
    if (e.isSymLink() && e.isDir()) continue;
    if (e.isDir())
      SendFolder(ftp, task, e.filePath(), e.fileName());
    else if (e.isFile())
      SendFile(ftp, task, e.filePath(), e.fileName());
  }
  // Back to the parent, where the caller goes on with the next entry.
  ftp.ChangeDirUp();
}

// False with the reason in *why when a file could not be sent (the server's
// reply to a refused STOR, a stall); a stop by the user needs no reason.
bool Transfer(TZembrelNMFTP& ftp, TArhRecord& task, const QString& archive_path, const QString& remote_name,
              QString* why) {
  // The counters start again for this archive. total_bytes is set further down but before the
  // first send, because the progress text divides by it.
  ftp.bytes_sent = 0;
  ftp.last_work_count = 0;
  task.FtpStatusText = QStringLiteral("Upload: 0%");
  try {
    QStringList parts = SplitRemote(remote_name);
    if (parts.isEmpty()) throw EFtpError(QStringLiteral("Empty remote name"));
    // For "2024/01/a.zip" the folders 2024 and 01 are entered or made, and "a.zip" is the name to
    // store.
    const QString name = parts.takeLast();
    WalkFolders(ftp, parts);
    const QFileInfo info(archive_path);
    if (info.isDir()) {
      ftp.total_bytes = TreeSize(archive_path);
      SendFolder(ftp, task, archive_path, name);
    } else {
      ftp.total_bytes = info.size();
      SendFile(ftp, task, archive_path, name);
    }
    return true;
  } catch (const EFtpError& e) {
    if (!task.StopTask) *why = e.Message();
    return false;
  }
}

struct TCandidate {
  QString name;
  TMoment time;
};

// Removes a file or a whole folder tree from the current folder. The name is looked up in a new
// listing to learn its type; a name no longer there counts as done.
void DeleteItem(TZembrelNMFTP& ftp, const QString& name) {
  std::vector<TFtpItem> items = ftp.ListDetails();
  auto it = std::find_if(items.begin(), items.end(), [&](const TFtpItem& i) { return i.name == name; });
  if (it == items.end()) return;
  if (!it->is_folder) {
    ftp.Delete(name);
    return;
  }
  ftp.ChangeDir(name);
  try {
    for (const TFtpItem& inner : ftp.ListDetails()) DeleteItem(ftp, inner.name);
  } catch (...) {
    // Restores the current folder before the error goes on, because Rotate catches it and
    // continues with the next candidate. This step cannot fail: it only drops the name that
    // ChangeDir added.
    ftp.ChangeDirUp();
    throw;
  }
  ftp.ChangeDirUp();
  // RMD names the folder from its parent, so it has to come after the step up, and after the
  // contents are gone.
  ftp.RemoveDir(name);
}

TMoment MonthsBack(TMoment now, int months) {
  int y, m, d, hh, mm, ss, ms;
  DecodeDate(now, &y, &m, &d);
  DecodeTime(now, &hh, &mm, &ss, &ms);
  // Counts months from year 0, so that going back over a new year needs no special case: January
  // 2024 less 2 is 24288 - 2 = 24286, which is November 2023. The day is cut to the length of the
  // month: 31 March 2024 less 1 month gives 29 February.
  int total = y * 12 + (m - 1) - months;
  y = total / 12;
  m = total % 12 + 1;
  d = std::min(d, DaysInMonth(y, m));
  return EncodeDateTime(y, m, d, hh, mm, ss, ms);
}

// Deletes old copies in the current folder. unit 0 keeps a number of copies, 1 a number of days, 2
// a number of months; another value deletes nothing, and neither does a depth of 0 or less. Only
// items of the wanted kind, file or folder, whose name fits the mask are considered.
void Rotate(TZembrelNMFTP& ftp, TArhRecord& task, const std::vector<TFtpItem>& listing,
            const QString& uploaded_name, const QString& mask, int depth, int unit, bool folders) {
  if (depth <= 0) return;
  std::vector<TCandidate> candidates;
  for (const TFtpItem& item : listing) {
    if (item.name == uploaded_name) {
      // The new copy counts toward the number kept. Days and months are a
      // limit in time, which the new copy does not move.
      if (unit == 0) --depth;
      continue;
    }
    if (item.is_folder != folders || item.name == QLatin1String(".") || item.name == QLatin1String(".."))
      continue;
    if (!FtpMaskMatch(mask, item.name)) continue;
    candidates.push_back({item.name, item.modified});
  }
  // Newest first; equal times (same-second uploads) fall back to the name,
  // whose date part sorts the same way.
  std::sort(candidates.begin(), candidates.end(), [](const TCandidate& a, const TCandidate& b) {
    if (a.time != b.time) return a.time > b.time;
    return a.name > b.name;
  });
  const TMoment now = NowMoment();
  TMoment limit = 0;
  if (unit == 1)
    limit = now - depth;
  else if (unit == 2)
    limit = MonthsBack(now, depth);
  for (size_t i = 0; i < candidates.size(); ++i) {
    const TCandidate& c = candidates[i];
    bool drop = false;
    // With a depth of 3 and the new copy in the listing, depth is now 2: candidates 0 and 1 stay,
    // the rest go, and three copies remain. With a depth of 1 the new copy alone is left.
    if (unit == 0)
      drop = static_cast<int>(i) >= std::max(depth, 0);
    else if (unit == 1 || unit == 2)
      drop = c.time < limit;
    if (!drop) continue;
    const QString when = QStringLiteral("(") + DateTimeToStr(c.time) + QStringLiteral(")");
    try {
      // A copy that cannot be deleted is logged, and the loop goes on with the others.
      DeleteItem(ftp, c.name);
      AddToLog(kLogWarning, task.Number, TTr::tr("Файл удален ") + c.name + when);
    } catch (const EFtpError&) {
      AddToLog(kLogError, task.Number, TTr::tr("Файл не может быть удален ") + c.name + when);
    }
  }
}

// Accepts 0 to 65535, with blanks around the number allowed. Empty text is an error, and *port is
// written only on success.
bool ParsePort(const QString& text, int* port, QString* error) {
  bool ok = false;
  const int v = text.trimmed().toInt(&ok);
  if (!ok || v < 0 || v > 65535) {
    *error = QStringLiteral("'%1' is not a valid integer value").arg(text);
    return false;
  }
  *port = v;
  return true;
}

// Tests c against a set such as [a-c] or [!a-c] and moves *i past the closing bracket. c must
// already be in lower case, as the set's own characters are lowered here. A set without a closing
// bracket runs to the end of the mask.
bool MatchSet(const QString& mask, int* i, QChar c) {
  // *i points just after '['.
  int j = *i;
  bool negate = false;
  if (j < mask.size() && mask[j] == QLatin1Char('!')) {
    negate = true;
    ++j;
  }
  bool found = false;
  // Lets a "]" in first place count as an ordinary character, as in "[]a]".
  bool first = true;
  while (j < mask.size() && (first || mask[j] != QLatin1Char(']'))) {
    first = false;
    QChar lo = mask[j].toLower();
    QChar hi = lo;
    // A "-" makes a range only with a character on both sides; in "[a-]" it stands for itself.
    if (j + 2 < mask.size() && mask[j + 1] == QLatin1Char('-') && mask[j + 2] != QLatin1Char(']')) {
      hi = mask[j + 2].toLower();
      j += 2;
    }
    if (c >= lo && c <= hi) found = true;
    ++j;
  }
  *i = j < mask.size() ? j + 1 : j;
  // For "[!a-c]" and "b", found and negate are both true, so the result is false.
  return found != negate;
}

// Compares the mask from mi with the name from ni, without regard to case. Characters are taken
// one by one; a "*" hands the rest of the mask to a recursive call.
bool MatchFrom(const QString& mask, int mi, const QString& name, int ni) {
  while (mi < mask.size()) {
    const QChar m = mask[mi];
    if (m == QLatin1Char('*')) {
      while (mi < mask.size() && mask[mi] == QLatin1Char('*')) ++mi;
      if (mi == mask.size()) return true;
      // Tries the rest of the mask at each later position, including the end of the name, since
      // "*" may stand for nothing. For "a*.zip" and "a1.zip" the rest ".zip" fails at position 1
      // and fits at 2.
      for (int k = ni; k <= name.size(); ++k)
        if (MatchFrom(mask, mi, name, k)) return true;
      return false;
    }
    if (ni >= name.size()) return false;
    const QChar c = name[ni].toLower();
    if (m == QLatin1Char('?')) {
      ++mi;
    } else if (m == QLatin1Char('[')) {
      int j = mi + 1;
      if (!MatchSet(mask, &j, c)) return false;
      mi = j;
    } else {
      if (m.toLower() != c) return false;
      ++mi;
    }
    ++ni;
  }
  // The whole name has to be used up: "a?" fits "ab" but not "abc".
  return ni == name.size();
}

}  // namespace

void SetUpFtpClient(TZembrelNMFTP& ftp, const TArhRecord& task) {
  if (task.UseProxy) {
    ftp.ProxyHost = task.ProxyServer;
    QString error;
    if (!ParsePort(task.ProxyPort, &ftp.ProxyPort, &error)) throw EFtpError(error);
  }
  ftp.Host = task.HostTxt;
  ftp.Protocol = task.FTPProtocol == 1 ? 1 : 0;
  ftp.Security = ftp.Protocol == 0 ? task.FTPSecurity : 0;
  ftp.Tls.pinned_sha256 = task.FTPCertSHA256;
  ftp.Tls.ca_file = task.FTPCAFile;
  ftp.KeyFile = task.FTPKeyFile.str().trimmed();
  ftp.KeyPassphrase = task.FTPKeyPassphrase;
  ftp.HostKeySha256 = task.FTPHostKeySHA256;
  ftp.KnownHostsFile = DeliverySettings().known_hosts_file;
  QString error;
  // SFTP and FTP over implicit TLS have ports of their own.
  if (task.PortTxt.str().trimmed().isEmpty() && (ftp.Protocol == 1 || ftp.Security == 2))
    ftp.Port = ftp.Protocol == 1 ? 22 : 990;
  else if (!ParsePort(task.PortTxt, &ftp.Port, &error))
    throw EFtpError(error);
  if (!ftp.KeyFile.isEmpty() && task.FTPKeyPassphrase.isEmpty() && !task.FTPKeyPassphraseKept.isEmpty())
    throw EFtpError(TTr::tr("Пароль ключа SFTP не удалось расшифровать: ключ %1 отсутствует или другой")
                        .arg(ProtectedTextKeyPath()));
  ftp.Username = task.UserTxt;
  // A password that did not decrypt is no empty password: logging in
  // without it would only earn a refusal, or an anonymous session.
  if (task.PassTxt.isEmpty() && !task.PassTxtKept.isEmpty())
    throw EFtpError(TTr::tr("Пароль FTP не удалось расшифровать: ключ %1 отсутствует или другой")
                        .arg(ProtectedTextKeyPath()));
  ftp.Password = task.PassTxt;
  ftp.Passive = task.FTPPassive;
  // Over SFTP a folder is below the account's home unless it says "/".
  const QString dir = task.DirTxt;
  if (ftp.Protocol == 1 && (dir.startsWith(QLatin1Char('/')) || dir.startsWith(QLatin1Char('\\'))))
    ftp.StartAtRoot();
}

bool FtpMaskMatch(const QString& mask, const QString& name) { return MatchFrom(mask, 0, name, 0); }

bool UploadFile(const QString& archive_path, TArhRecord& task, const QString& extension,
                const QString& date_text, QString* error_text) {
  error_text->clear();
  TZembrelNMFTP ftp(&task);
  bool result = false;
  try {
    SetUpFtpClient(ftp, task);
    const QString dir = task.DirTxt;
    ftp.Connect();
    AddToLog(kLogInfo, task.Number, TTr::tr("Успешное подключение"));
    if (!dir.isEmpty()) {
      WalkFolders(ftp, SplitRemote(dir));
      AddToLog(kLogInfo, task.Number, TTr::tr("Успешная смена директории") + QStringLiteral(": ") + dir);
    }
    task.FtpStatusText = QStringLiteral("Upload: ...");
    const QString prefix = task.FileMsk5_Prefix;
    const QString remote_name = prefix + date_text + extension;
    QString send_error;
    result = Transfer(ftp, task, archive_path, remote_name, &send_error);
    // Only the rotation needs the listing: without one, an account that may
    // not list cannot fail a complete upload.
    if (task.DeepFTP <= 0) {
      if (!result) *error_text = send_error.remove(QLatin1String("\r\n"));
      if (ftp.Connected()) ftp.Disconnect();
      return result;
    }
    const std::vector<TFtpItem> listing = ftp.ListDetails();
    const QStringList parts = SplitRemote(remote_name);
    const QString uploaded_name = parts.isEmpty() ? QString() : parts.last();
    const bool dated_folders = date_text.contains(QLatin1Char('\\')) || date_text.contains(QLatin1Char('/'));
    // The mask looks in the folder the archive went to, so only the name
    // part of a prefix with folders belongs in it.
    const QStringList prefix_parts = SplitRemote(prefix);
    const bool prefix_ends_in_folder =
        prefix.endsWith(QLatin1Char('/')) || prefix.endsWith(QLatin1Char('\\'));
    const QString prefix_name =
        prefix_parts.isEmpty() || prefix_ends_in_folder ? QString() : prefix_parts.last();
    const QString mask =
        dated_folders ? QStringLiteral("*") + extension : prefix_name + QStringLiteral("*") + extension;
    Rotate(ftp, task, listing, uploaded_name, mask, task.DeepFTP, task.WhatDeepFTP, task.ArchiveOrCopy == 1);
    if (!result) *error_text = send_error.remove(QLatin1String("\r\n"));
  } catch (const EFtpError& e) {
    QString message = e.Message();
    message.remove(QLatin1String("\r\n"));
    *error_text = message;
    result = false;
  } catch (const std::exception& e) {
    *error_text = QString::fromUtf8(e.what()).remove(QLatin1String("\r\n"));
    result = false;
  }
  if (ftp.Connected()) ftp.Disconnect();
  return result;
}

bool UploadToFtpStep(const QString& archive_path, TArhRecord& task, const QString& extension,
                     const QString& date_text, QString* run_error) {
  const QString host = QStringLiteral(" \"") + task.HostTxt.str() + QStringLiteral("\"");
  AddToLog(kLogInfo, task.Number, TTr::tr("Начало копирования файла на FTP сервер: ") + host);
  QString error;
  bool ok = false;
  // UploadFile handles exceptions derived from std::exception inside its own block; what still
  // gets out ends here, so the caller receives false and a text instead of an exception.
  try {
    ok = UploadFile(archive_path, task, extension, date_text, &error);
  } catch (...) {
    const QString text = TTr::tr("Ошибка копирования файла на FTP сервер: ") + host;
    AddToLog(kLogError, task.Number, text);
    *run_error = text;
    return false;
  }
  if (ok) {
    AddToLog(kLogInfo, task.Number, TTr::tr("Успешное завершение копирования файла на FTP сервер: ") + host);
    return true;
  }
  const QString text = TTr::tr("Ошибка копирования файла на FTP сервер: ") + host + QStringLiteral(" [") +
                       error + QStringLiteral("]");
  AddToLog(kLogError, task.Number, text);
  *run_error = text;
  return false;
}

}  // namespace zem

namespace zem {

TFtpCheckOutcome CheckFtpConnection(const TArhRecord& task) {
  TFtpCheckOutcome out;
  TZembrelNMFTP ftp(nullptr);
  try {
    SetUpFtpClient(ftp, task);
    ftp.Connect();
    for (const QString& c : SplitRemote(task.DirTxt)) ftp.ChangeDir(c);
    out.ok = true;
  } catch (const std::exception& e) {
    out.text = QString::fromUtf8(e.what()).remove(QLatin1String("\r\n"));
  }
  out.fingerprint = ftp.PeerFingerprint();
  out.untrusted = ftp.peer_refused();
  if (out.ok)
    out.text = out.fingerprint.isEmpty()
                   ? TTr::tr("Соединение установлено")
                   : TTr::tr("Соединение установлено. Отпечаток сервера: %1").arg(out.fingerprint);
  if (ftp.Connected()) ftp.Disconnect();
  return out;
}

}  // namespace zem
