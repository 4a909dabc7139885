#include "tasks/task_file.h"

#include <QRegularExpression>
#include <cstdint>
#include <cstring>
#include <exception>

#include "core/log.h"
#include "core/messages.h"
#include "core/moment.h"
#include "core/translate.h"
#include "tasks/password_scramble.h"
#include "tasks/protected_text.h"
#include "tasks/task_keys.h"

namespace zem {
namespace {

using R = TArhRecord;

template <int N>
const QString& Str(const TText<N>& t) {
  return t.str();
}
const QString& Str(const QString& s) { return s; }

// An INI line holds one value: a line break would end it and let the rest of
// the text pose as further keys or sections, so breaks become blanks. The
// reader trims a value and strips one pair of enclosing quotes; a value that
// would lose something by that is written inside quotes, which the reader
// (and the Windows one) strips again.
QString EncodeText(QString v) {
  v.replace(QLatin1String("\r\n"), QLatin1String(" "));
  v.replace(QLatin1Char('\r'), QLatin1Char(' '));
  v.replace(QLatin1Char('\n'), QLatin1Char(' '));
  if (v.isEmpty()) return v;
  const QChar first = v.front();
  const QChar last = v.back();
  const bool loses_blanks = first.isSpace() || last.isSpace();
  const bool loses_quotes =
      v.length() >= 2 && (first == QLatin1Char('"') || first == QLatin1Char('\'')) && last == first;
  if (loses_blanks || loses_quotes) return QLatin1Char('"') + v + QLatin1Char('"');
  return v;
}

QString FlagText(bool b) { return b ? QStringLiteral("1") : QStringLiteral("0"); }

// Visits every stored key with its value as the file holds it; Put gets
// each key and its text. The FTP password goes as it stands (plain or its
// protected form), the three scrambled ones in their stored letters.
// The protected values as they go into the file.
struct TProtectedForms {
  QString ftp_password;
  QString key_passphrase;
  const QString& Of(TText<255> R::*pm) const { return pm == &R::PassTxt ? ftp_password : key_passphrase; }
  QString& Of(TText<255> R::*pm) { return pm == &R::PassTxt ? ftp_password : key_passphrase; }
};

template <typename TPut>
struct TSectionEncoder {
  const R& r;
  const TStoredPasswords& stored;
  const TProtectedForms& pass;
  TPut put;

  template <typename M>
  void Text(const char* key, M R::*pm) {
    put(key, EncodeText(Str(r.*pm)));
  }
  template <typename M>
  void TextOr(const char* key, M R::*pm, M R::*) {
    Text(key, pm);
  }
  template <typename M>
  void Flag(const char* key, M R::*pm) {
    put(key, FlagText(static_cast<bool>(r.*pm)));
  }
  template <typename M>
  void Int(const char* key, M R::*pm) {
    put(key, QString::number(static_cast<qint64>(r.*pm)));
  }
  void Priority(const char* key, int R::*pm) { put(key, QString::number(r.*pm)); }
  void Date(const char* key, TMoment R::*pm) { put(key, DateToStr(r.*pm)); }
  void DateTime(const char* key, TMoment R::*pm) { put(key, DateTimeToStr(r.*pm)); }
  void Time(const char* key, TMoment R::*pm) { put(key, TimeToStr(r.*pm)); }
  template <size_t N>
  void FlagString(const char* key, std::array<bool, N> R::*pm) {
    QString s;
    for (const bool b : r.*pm) s += b ? QLatin1Char('1') : QLatin1Char('0');
    put(key, s);
  }
  void Scrambled(const char* key, TScrambledField which) { put(key, stored.Get(which)); }
  void Protected(const char* key, TText<255> R::*pm) { put(key, pass.Of(pm)); }
};

template <typename TPut>
void EncodeSection(const R& r, const TStoredPasswords& stored, const TProtectedForms& pass, TPut put) {
  TSectionEncoder<TPut> e{r, stored, pass, std::move(put)};
  ForEachTaskKey(e);
}

// The accepted values of the integer keys that have a fixed range; a value
// outside it is kept (the code that acts on it has its own rule) but named
// in the log.
struct TKeyRange {
  const char* key;
  int low;
  int high;
};
constexpr TKeyRange kKeyRanges[] = {
    {"ArhPeriod_PeriodID", 0, 7},
    {"ArhPeriod_EveryMonth", 1, 31},
    {"CompressMetod", 0, 9},
    {"ArhEncryption", 0, 1},
    {"WhatDeep1", 0, 2},
    {"WhatDeep2", 0, 2},
    {"WhatDeep3", 0, 2},
    {"WhatDeep4", 0, 2},
    {"WhatDeepFTP", 0, 2},
    {"FTPProtocol", 0, 1},
    {"FTPSecurity", 0, 2},
    {"IfArhiveExistAction", 0, 2},
    {"Action", 0, 2},
    {"ExecuteAfterKind", 0, 2},
    {"SE_When", 0, 2},
    {"NS_When", 0, 2},
    {"ArchiveOrCopy", 0, 1},
    {"StopCPUPercent", 0, 100},
    {"ZipPriority", 0, 5},
    {"DeleteWhenArhivMoreThan", 0, INT32_MAX},
    {"Deep2", 0, INT32_MAX},
    {"Deep3", 0, INT32_MAX},
    {"Deep4", 0, INT32_MAX},
    {"DeepFTP", 0, INT32_MAX},
    {"AlarmAfterDays", 0, INT32_MAX},
    {"LastResult", 0, 3},
    {"LastDuration", 0, INT32_MAX},
};

const TKeyRange* RangeOf(const char* key) {
  for (const TKeyRange& k : kKeyRanges)
    if (std::strcmp(k.key, key) == 0) return &k;
  return nullptr;
}

struct TSectionReader {
  const TIniFile& ini;
  const QString section;
  R& r;
  const R& missing;
  TStoredPasswords stored;
  TProtectedForms pass_stored;
  // Values that could not be read or lie outside their range, in key
  // order; nullptr when nobody asks.
  QStringList* problems = nullptr;

  bool Has(const char* key) const { return ini.ValueExists(section, QLatin1String(key)); }
  QString Where(const char* key) const {
    return TTr::tr("Ключ %1 (строка %2)")
        .arg(QLatin1String(key))
        .arg(ini.KeyLine(section, QLatin1String(key)));
  }
  // Every value, numbers and dates too, goes through the one long read.
  QString Raw(const char* key, const QString& def = QString()) {
    QString v = ini.ReadString(section, QLatin1String(key), def);
    if (v.length() > kMaxTaskValueLength) {
      Cut(key, kMaxTaskValueLength);
      v.truncate(kMaxTaskValueLength);
    }
    return v;
  }
  // A value longer than its key takes loses its end: said, never quietly.
  void Cut(const char* key, int length) {
    if (problems)
      problems->append(Where(key) + TTr::tr(": значение длиннее %1 знаков, конец отброшен").arg(length));
  }
  // An empty value is no mistake: it means "the default", as for a key
  // that is missing.
  void Unreadable(const char* key, const QString& raw) {
    if (!problems || raw.trimmed().isEmpty()) return;
    problems->append(Where(key) +
                     TTr::tr(": значение «%1» не читается, взято значение по умолчанию").arg(raw));
  }
  void CheckRange(const char* key, int v) {
    const TKeyRange* range = RangeOf(key);
    if (!problems || !range || (v >= range->low && v <= range->high)) return;
    const QString allowed = range->high == INT32_MAX
                                ? TTr::tr("от %1").arg(range->low)
                                : QStringLiteral("%1..%2").arg(range->low).arg(range->high);
    problems->append(Where(key) + TTr::tr(": значение %1 вне допустимых пределов (%2)").arg(v).arg(allowed));
  }

  template <typename M>
  void Text(const char* key, M R::*pm) {
    const QString v = Raw(key, Str(missing.*pm));
    if constexpr (requires { M::kWidth; }) {
      if (v.length() > M::kWidth && v.length() <= kMaxTaskValueLength) Cut(key, M::kWidth);
    }
    r.*pm = v;
  }
  template <typename M>
  void TextOr(const char* key, M R::*pm, M R::*source) {
    const QString v = Raw(key, Str(r.*source));
    if constexpr (requires { M::kWidth; }) {
      if (v.length() > M::kWidth && v.length() <= kMaxTaskValueLength) Cut(key, M::kWidth);
    }
    r.*pm = v;
  }
  template <typename M>
  void Flag(const char* key, M R::*pm) {
    const bool def = static_cast<bool>(missing.*pm);
    bool ok = false;
    const QString raw = Raw(key);
    const int v = ParseIniInt(raw, 0, &ok);
    r.*pm = ok ? v != 0 : def;
    if (!ok) Unreadable(key, raw);
  }
  template <typename M>
  void Int(const char* key, M R::*pm) {
    bool ok = false;
    const QString raw = Raw(key);
    if constexpr (sizeof(M) > sizeof(int)) {
      // Sizes beyond 2 GiB: a plain decimal of 64 bits.
      const qint64 v = raw.trimmed().toLongLong(&ok);
      r.*pm = ok && v >= 0 ? v : missing.*pm;
      if (!ok) Unreadable(key, raw);
      return;
    }
    r.*pm = ParseIniInt(raw, static_cast<int>(missing.*pm), &ok);
    if (!ok)
      Unreadable(key, raw);
    else
      CheckRange(key, static_cast<int>(r.*pm));
  }
  void Priority(const char* key, int R::*pm) {
    bool ok = false;
    const QString raw = Raw(key);
    const int v = ParseIniInt(raw, missing.*pm, &ok);
    if (!ok)
      Unreadable(key, raw);
    else
      CheckRange(key, v);
    r.*pm = (v == 0 || v == 1 || v == 2 || v == 4 || v == 5) ? v : 3;
  }
  template <typename F>
  void Moment(const char* key, TMoment R::*pm, F parse) {
    TMoment m = 0;
    const QString raw = Raw(key);
    const bool ok = parse(raw, &m);
    r.*pm = ok ? m : missing.*pm;
    if (!ok) Unreadable(key, raw);
  }
  void Date(const char* key, TMoment R::*pm) { Moment(key, pm, TryStrToDate); }
  void DateTime(const char* key, TMoment R::*pm) { Moment(key, pm, TryStrToDateTime); }
  void Time(const char* key, TMoment R::*pm) { Moment(key, pm, TryStrToTime); }
  template <size_t N>
  void FlagString(const char* key, std::array<bool, N> R::*pm) {
    if (!Has(key)) {
      r.*pm = missing.*pm;
      return;
    }
    const QString s = Raw(key);
    for (size_t i = 0; i < N; ++i)
      (r.*pm)[i] = static_cast<qsizetype>(i) < s.length() && s[i] != QLatin1Char('0');
  }
  // Scrambled and protected values are kept whole until decoded: the stored
  // form is longer than the field.
  void Scrambled(const char* key, TScrambledField which) { stored.Get(which) = Raw(key); }
  void Protected(const char* key, TText<255> R::*pm) { pass_stored.Of(pm) = Raw(key, missing.*pm); }
};

// Reads a section's keys without decoding the passwords and without telling
// anyone about what it found.
TSectionReader ReadKeys(const TIniFile& ini, const QString& section, TArhRecord& record,
                        const TArhRecord& missing, QStringList* problems) {
  TSectionReader reader{ini, section, record, missing, {}, {}, problems};
  ForEachTaskKey(reader);
  return reader;
}

TArhRecord MissingValues(const TOptions& options) {
  TArhRecord missing;
  missing.PromtShare = options.PromtShare;
  missing.PSDefaultAction = options.PSDefaultAction;
  return missing;
}

bool ParseSectionNumber(const QString& name, int* number) {
  static const QRegularExpression re(QStringLiteral("^[+-]?[0-9]+$"));
  if (!re.match(name).hasMatch()) return false;
  bool ok = false;
  *number = name.toInt(&ok, 10);
  return ok;
}

}  // namespace

platform::Status WriteTaskSection(const TArhRecord& record, TIniFile& ini) {
  TProtectedForms pass_stored;
  platform::Status s = StoredFormOf(record.PassTxt, record.PassTxtKept, &pass_stored.ftp_password);
  if (!s.ok()) return s;
  s = StoredFormOf(record.FTPKeyPassphrase, record.FTPKeyPassphraseKept, &pass_stored.key_passphrase);
  if (!s.ok()) return s;
  const QString section = QString::number(record.Number);
  EncodeSection(record, ScramblePasswords(record), pass_stored, [&](const char* key, const QString& value) {
    ini.WriteString(section, QLatin1String(key), value);
  });
  return platform::Status::Ok();
}

TArhRecord ReadTaskSection(const TIniFile& ini, const QString& section, int number, const TOptions& options) {
  const TArhRecord missing = MissingValues(options);
  TArhRecord record = NewTaskRecord(options);
  record.Number = number;
  QStringList problems;
  const TSectionReader reader = ReadKeys(ini, section, record, missing, &problems);
  for (const QString& p : problems) AddToLog(kLogWarning, number, p);
  UnscramblePasswords(reader.stored, record);
  // A value that cannot be read is kept as stored: the right key may come
  // back (a home folder restored without ~/.local/share), and a save must
  // not erase a password it could not read.
  const auto unprotect = [&](const QString& stored, auto* value, QString* kept, const QString& warning) {
    bool failed = false;
    *value = UnprotectText(stored, &failed);
    if (!failed) return;
    *kept = stored;
    AddToLog(kLogWarning, number, warning.arg(ProtectedTextKeyPath()));
  };
  unprotect(reader.pass_stored.ftp_password, &record.PassTxt, &record.PassTxtKept,
            TTr::tr("Пароль FTP не удалось расшифровать (ключ %1 отсутствует или другой); он сохранён "
                    "без изменений: верните ключ или введите пароль снова"));
  unprotect(reader.pass_stored.key_passphrase, &record.FTPKeyPassphrase, &record.FTPKeyPassphraseKept,
            TTr::tr("Пароль ключа SFTP не удалось расшифровать (ключ %1 отсутствует или другой); он "
                    "сохранён без изменений: верните ключ или введите пароль снова"));
  return record;
}

namespace {

// A protected value as compared: its plain text, or the stored form of one
// that does not decrypt (as the record keeps it).
QString ComparableSecret(const QString& stored) {
  bool failed = false;
  const QString plain = UnprotectText(stored, &failed);
  return failed ? QStringLiteral("kept:") + stored : plain;
}
QString ComparableSecret(const QString& plain, const QString& kept) {
  return plain.isEmpty() && !kept.isEmpty() ? QStringLiteral("kept:") + kept : plain;
}

}  // namespace

QStringList KeysThatDiffer(const TIniFile& ini, const TArhRecord& record, const TOptions& options) {
  const QString section = QString::number(record.Number);
  TArhRecord read = NewTaskRecord(options);
  const TSectionReader reader = ReadKeys(ini, section, read, MissingValues(options), nullptr);
  const TProtectedForms file_pass{ComparableSecret(reader.pass_stored.ftp_password),
                                  ComparableSecret(reader.pass_stored.key_passphrase)};
  const TProtectedForms record_pass{ComparableSecret(record.PassTxt, record.PassTxtKept),
                                    ComparableSecret(record.FTPKeyPassphrase, record.FTPKeyPassphraseKept)};
  std::vector<std::pair<const char*, QString>> in_file;
  EncodeSection(read, reader.stored, file_pass,
                [&](const char* key, const QString& value) { in_file.emplace_back(key, value); });
  QStringList keys;
  size_t i = 0;
  EncodeSection(record, ScramblePasswords(record), record_pass, [&](const char* key, const QString& value) {
    if (in_file[i++].second != value) keys << QLatin1String(key);
  });
  if (!ini.SectionExists(section)) keys.prepend(QStringLiteral("[") + section + QLatin1Char(']'));
  return keys;
}

void LogTaskFileIssues(const TIniFile& ini, const QString& only_section) {
  for (const TIniIssue& issue : ini.Issues()) {
    if (!only_section.isNull() && issue.section.compare(only_section, Qt::CaseInsensitive) != 0) continue;
    int task = 0;
    if (!ParseSectionNumber(issue.section, &task)) task = 0;
    const QString where =
        issue.section.isEmpty()
            ? TTr::tr("Строка %1 файла заданий (до первого задания)").arg(issue.line)
            : TTr::tr("Строка %1 файла заданий (задание [%2])").arg(issue.line).arg(issue.section);
    switch (issue.kind) {
      case TIniIssue::TKind::kDuplicateKey:
        AddToLog(kLogWarning, task,
                 TTr::tr("Ключ %1 задан дважды (строки %2 и %3): действует первое значение")
                     .arg(issue.key)
                     .arg(issue.first_line)
                     .arg(issue.line));
        break;
      case TIniIssue::TKind::kDuplicateSection:
        AddToLog(kLogWarning, task,
                 TTr::tr("Задание [%1] встречается в файле заданий дважды (строки %2 и %3): его ключи "
                         "объединены, действует первое значение каждого")
                     .arg(issue.section)
                     .arg(issue.first_line)
                     .arg(issue.line));
        break;
      case TIniIssue::TKind::kStrayLine:
        AddToLog(kLogWarning, task,
                 where + TTr::tr(": «%1» не является строкой ключ=значение и пропущена").arg(issue.text));
        break;
      case TIniIssue::TKind::kBadSectionLine:
      case TIniIssue::TKind::kSectionTrailer:
        break;  // fails the load, see below
    }
  }
}

QString TaskFileDamage(const TIniFile& ini) {
  for (const TIniIssue& issue : ini.Issues())
    if (issue.kind == TIniIssue::TKind::kBadSectionLine)
      return TTr::tr("Строка %1 файла заданий: «%2» открывает раздел без закрывающей скобки \"]\"")
          .arg(issue.line)
          .arg(issue.text.trimmed());
  for (const TIniIssue& issue : ini.Issues())
    if (issue.kind == TIniIssue::TKind::kSectionTrailer)
      return TTr::tr("Строка %1 файла заданий: «%2» содержит после \"]\" еще текст")
          .arg(issue.line)
          .arg(issue.text.trimmed());
  for (const QString& name : ini.Sections()) {
    int number = 0;
    if (!ParseSectionNumber(name, &number))
      return TTr::tr("Строка %1 файла заданий: раздел [%2] не является номером задания")
          .arg(ini.SectionLine(name))
          .arg(name);
  }
  return QString();
}

TLoadResult LoadTasks(TArhList& list, const TOptions& options) {
  list.SetTaskCounter(TArhList::kFirstTaskCounter);
  AddToLog(kLogInfo, 0, TTr::tr("Чтение файла заданий"));
  bool ok = true;
  QString damage;
  try {
    TIniFile ini;
    if (!ini.Open(list.TaskFilePath())) {
      damage = ini.error();
      ok = false;
    }
    if (ok) {
      LogTaskFileIssues(ini);
      damage = TaskFileDamage(ini);
    }
    // The tasks before the damage are read, as the Windows program read
    // them before it stopped: they stay in the list until the end.
    const QStringList sections = ok ? ini.Sections() : QStringList();
    for (const QString& name : sections) {
      int number = 0;
      if (!ParseSectionNumber(name, &number)) {
        ok = false;
        break;
      }
      TArhRecord* added = list.Add(ReadTaskSection(ini, name, number, options));
      list.NoteTaskNumber(number);
      list.ComputeNextRun(*added, TPlanReason::kLoading);
    }
    if (!damage.isEmpty()) ok = false;
  } catch (const std::exception& e) {
    damage = QString::fromUtf8(e.what());
    ok = false;
  }
  if (ok) {
    AddToLog(kLogInfo, 0, TTr::tr("Чтение файла заданий успешно завершено"));
  } else {
    list.SetTaskCounter(0);
    if (!damage.isEmpty()) AddToLog(kLogError, 0, damage);
    AddToLog(kLogError, 0,
             TTr::tr("Чтение файла заданий не выполнено возможно файл разрушен...Аварийный выход!!!"));
    TMessageRequest box;
    box.kind = TMsgKind::kError;
    box.text = TTr::tr("Внимание! Файл с заданиями ArhTasks.bpd разрушен...");
    if (!damage.isEmpty()) box.text += QStringLiteral("\n\n") + damage;
    ShowMessage(box);
  }
  list.RefreshAll();
  return ok ? TLoadResult::kLoaded : TLoadResult::kDestroyed;
}

}  // namespace zem
