#include "tasks/task_file.h"

#include <QRegularExpression>
#include <exception>

#include "core/log.h"
#include "core/messages.h"
#include "core/moment.h"
#include "core/program_flags.h"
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

struct TSectionWriter {
  TIniFile& ini;
  const QString section;
  const R& r;
  const TStoredPasswords stored;
  const QString pass_stored;

  void Put(const char* key, const QString& value) { ini.WriteString(section, QLatin1String(key), value); }

  template <typename M>
  void Text(const char* key, M R::*pm) {
    Put(key, EncodeText(Str(r.*pm)));
  }
  template <typename M>
  void TextOr(const char* key, M R::*pm, M R::*) {
    Text(key, pm);
  }
  template <typename M>
  void Flag(const char* key, M R::*pm) {
    Put(key, FlagText(static_cast<bool>(r.*pm)));
  }
  template <typename M>
  void Int(const char* key, M R::*pm) {
    Put(key, QString::number(static_cast<int>(r.*pm)));
  }
  void Priority(const char* key, int R::*pm) { Put(key, QString::number(r.*pm)); }
  void Date(const char* key, TMoment R::*pm) { Put(key, DateToStr(r.*pm)); }
  void DateTime(const char* key, TMoment R::*pm) { Put(key, DateTimeToStr(r.*pm)); }
  void Time(const char* key, TMoment R::*pm) { Put(key, TimeToStr(r.*pm)); }
  template <size_t N>
  void FlagString(const char* key, std::array<bool, N> R::*pm) {
    QString s;
    for (const bool b : r.*pm) s += b ? QLatin1Char('1') : QLatin1Char('0');
    Put(key, s);
  }
  void Scrambled(const char* key, TScrambledField which) { Put(key, stored.Get(which)); }
  void Protected(const char* key, TText<255> R::*) { Put(key, pass_stored); }
};

struct TSectionReader {
  const TIniFile& ini;
  const QString section;
  R& r;
  const R& missing;
  TStoredPasswords stored;
  QString pass_stored;

  bool Has(const char* key) const { return ini.ValueExists(section, QLatin1String(key)); }
  // Every value, numbers and dates too, goes through the one long read.
  QString Raw(const char* key, const QString& def = QString()) const {
    return ini.ReadString(section, QLatin1String(key), def, kMaxTaskValueLength);
  }

  template <typename M>
  void Text(const char* key, M R::*pm) {
    r.*pm = Raw(key, Str(missing.*pm));
  }
  template <typename M>
  void TextOr(const char* key, M R::*pm, M R::*source) {
    r.*pm = Raw(key, Str(r.*source));
  }
  template <typename M>
  void Flag(const char* key, M R::*pm) {
    const bool def = static_cast<bool>(missing.*pm);
    bool ok = false;
    const int v = ParseIniInt(Raw(key), 0, &ok);
    r.*pm = ok ? v != 0 : def;
  }
  template <typename M>
  void Int(const char* key, M R::*pm) {
    r.*pm = ParseIniInt(Raw(key), static_cast<int>(missing.*pm));
  }
  void Priority(const char* key, int R::*pm) {
    const int v = ParseIniInt(Raw(key), missing.*pm);
    r.*pm = (v == 0 || v == 1 || v == 2 || v == 4 || v == 5) ? v : 3;
  }
  template <typename F>
  void Moment(const char* key, TMoment R::*pm, F parse) {
    TMoment m = 0;
    r.*pm = parse(Raw(key), &m) ? m : missing.*pm;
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
  void Protected(const char* key, TText<255> R::*pm) { pass_stored = Raw(key, missing.*pm); }
};

bool ParseSectionNumber(const QString& name, int* number) {
  static const QRegularExpression re(QStringLiteral("^[+-]?[0-9]+$"));
  if (!re.match(name).hasMatch()) return false;
  bool ok = false;
  *number = name.toInt(&ok, 10);
  return ok;
}

}  // namespace

platform::Status WriteTaskSection(const TArhRecord& record, TIniFile& ini) {
  QString pass_stored;
  platform::Status s = StoredFormOf(record.PassTxt, record.PassTxtKept, &pass_stored);
  if (!s.ok()) return s;
  TSectionWriter w{ini, QString::number(record.Number), record, ScramblePasswords(record), pass_stored};
  ForEachTaskKey(w);
  return platform::Status::Ok();
}

TArhRecord ReadTaskSection(const TIniFile& ini, const QString& section, int number, const TOptions& options) {
  TArhRecord missing;
  missing.PromtShare = options.PromtShare;
  missing.PSDefaultAction = options.PSDefaultAction;
  TArhRecord record = NewTaskRecord(options);
  record.Number = number;
  TSectionReader reader{ini, section, record, missing, {}, {}};
  ForEachTaskKey(reader);
  UnscramblePasswords(reader.stored, record);
  bool failed = false;
  record.PassTxt = UnprotectText(reader.pass_stored, &failed);
  if (failed) {
    // Kept as stored: the right key may come back (a home folder restored
    // without ~/.local/share), and a save must not erase a password it
    // could not read.
    record.PassTxtKept = reader.pass_stored;
    AddToLog(
        kLogWarning, number,
        QStringLiteral("Пароль FTP не удалось расшифровать (ключ %1 отсутствует или другой); он сохранён "
                       "без изменений: верните ключ или введите пароль снова")
            .arg(ProtectedTextKeyPath()));
  }
  return record;
}

TLoadResult LoadTasks(TArhList& list, const TOptions& options) {
  TProgramFlags& flags = ProgramFlags();
  const bool was_loading = flags.loading;
  flags.loading = true;
  list.SetTaskCounter(TArhList::kFirstTaskCounter);
  AddToLog(kLogInfo, 0, QStringLiteral("Чтение файла заданий"));
  bool ok = true;
  try {
    TIniFile ini;
    if (!ini.Open(list.TaskFilePath())) {
      AddToLog(kLogError, 0, ini.error());
      ok = false;
    }
    const QStringList sections = ok ? ini.Sections() : QStringList();
    for (const QString& name : sections) {
      int number = 0;
      if (!ParseSectionNumber(name, &number)) {
        ok = false;
        break;
      }
      TArhRecord* added = list.Add(ReadTaskSection(ini, name, number, options));
      list.NoteTaskNumber(number);
      list.ComputeNextRun(*added);
    }
  } catch (const std::exception& e) {
    AddToLog(kLogError, 0, QString::fromUtf8(e.what()));
    ok = false;
  }
  if (ok) {
    AddToLog(kLogInfo, 0, QStringLiteral("Чтение файла заданий успешно завершено"));
  } else {
    list.SetTaskCounter(0);
    AddToLog(kLogError, 0,
             QStringLiteral("Чтение файла заданий не выполнено возможно файл разрушен...Аварийный выход!!!"));
    TMessageRequest box;
    box.kind = TMsgKind::kError;
    box.text = QStringLiteral("Внимание! Файл с заданиями ArhTasks.bpd разрушен...");
    ShowMessage(box);
  }
  list.RefreshAll();
  flags.loading = was_loading;
  return ok ? TLoadResult::kLoaded : TLoadResult::kDestroyed;
}

}  // namespace zem
