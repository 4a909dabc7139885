/*
 * Turns a version 1.7 task file of fixed-size binary records into tasks of the current list and
 * saves them in the current task file. ShouldConvertOldTaskFile tells whether that is needed;
 * ConvertOldTaskFile then moves the old file to its backup name, reads it from there and builds
 * one task per record. TOldRecord decodes the fields by offset, CopyOldFields maps them to a
 * TArhRecord, and the source masks come from two separate text files matched by line position.
 * Failures met on the way travel as exceptions to one handler, which logs them, shows a box and
 * returns kFailed.
 */
#include "tasks/old_task_file.h"

#include <QRegularExpression>
#include <QStringList>
#include <QtEndian>
#include <cstring>
#include <stdexcept>

#include "core/ini_file.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/translate.h"
#include "tasks/password_scramble.h"
#include "tasks/task_file.h"

namespace zem {
namespace {

std::string InHome(const TArhList& list, const char* name) {
  return platform::JoinPath(list.HomeFolder().toStdString(), name);
}

// Carries a failure to the handler in ConvertOldTaskFile, where its text becomes the log line.
class TConversionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One 1.7 record: little-endian fields at fixed offsets; a "text N" is a
// length byte followed by N bytes.
class TOldRecord {
 public:
  // Keeps only the pointer and checks no bounds: the caller must supply a whole record and keep
  // the buffer alive while this object is in use.
  explicit TOldRecord(const char* data) : d_(reinterpret_cast<const unsigned char*>(data)) {}

  QString Text(int offset, int width) const { return DecodeFileText(Bytes(offset, width)); }
  QByteArray Bytes(int offset, int width) const {
    // A length byte beyond the width is damage; take no more than the field.
    const int len = std::min<int>(d_[offset], width);
    // The text starts one byte after the length. With width 100, a length byte of 30 gives 30
    // bytes and one of 200 gives 100; d_ is unsigned, so 200 does not turn negative.
    return QByteArray(reinterpret_cast<const char*>(d_ + offset + 1), len);
  }
  bool Flag(int offset) const { return d_[offset] != 0; }
  int Int(int offset) const { return qFromLittleEndian<qint32>(d_ + offset); }
  double Moment(int offset) const {
    const quint64 bits = qFromLittleEndian<quint64>(d_ + offset);
    double m;
    // The bytes are first put in host order as an integer, then copied bit for bit; reading the
    // integer through a double pointer would be undefined behaviour.
    std::memcpy(&m, &bits, sizeof m);
    return m;
  }
  template <size_t N>
  void Flags(int offset, std::array<bool, N>* out) const {
    // One byte per flag, and the array's size sets how many are read: DayOfWeek takes offsets 1252
    // to 1258.
    for (size_t i = 0; i < N; ++i) (*out)[i] = Flag(offset + static_cast<int>(i));
  }

 private:
  const unsigned char* d_;
};

// The offsets include alignment gaps. A text of width N takes N + 1 bytes, integers start at
// multiples of 4 and moments at multiples of 8: the text at 975 ends at 1230, so the next moment
// is at 1232, not 1231. Fields not assigned here keep the value r came with.
void CopyOldFields(const TOldRecord& o, TArhRecord& r, TStoredPasswords* stored) {
  r.SourceOld = o.Text(4, 255);
  r.FileSourceMask = o.Text(260, 100);
  r.FileSourceExcludeMask = o.Text(361, 100);
  r.ProcessSubfolders = o.Flag(462);
  r.Target = o.Text(463, 255);
  r.FileMsk_Prefix = o.Text(719, 255);
  r.FileMsk_ArhDateFormat = o.Text(975, 255);
  r.ArhPeriod_BeginTime = o.Moment(1232);
  r.ArhPeriod_PeriodID = o.Int(1240);
  r.ArhPeriod_EveryDay = o.Int(1244);
  r.ArhPeriod_EveryWeek = o.Int(1248);
  o.Flags(1252, &r.DayOfWeek);
  r.ArhPeriod_EveryMonth = o.Int(1260);
  o.Flags(1264, &r.DayOfMonth);
  o.Flags(1295, &r.MonthOfYear);
  r.ArhPeriod_OneDate = o.Moment(1312);
  r.ArhPeriod_IsRepeat = o.Flag(1320);
  r.ArhPeriod_EveryMin = o.Int(1324);
  r.ArhPeriod_PeriodLong = o.Int(1328);
  r.LastArh = o.Moment(1336);
  r.NextArh = o.Moment(1344);
  r.DeleteWhenArhivMoreThan = o.Int(1352);
  r.IsActive = o.Flag(1356);
  r.ArhStartDate = o.Moment(1360);
  r.isEnd = o.Flag(1368);
  r.ArhEndDate = o.Moment(1376);
  r.Description = o.Text(1384, 100);
  r.BeforeRun = o.Text(1485, 250);
  r.AfterRun = o.Text(1736, 250);
  r.ifNotArhImmidiately = o.Flag(1987);
  r.IsStarted = o.Flag(1988);
  r.IsEdited = o.Flag(1989);
  r.StopTask = o.Flag(1990);
  r.PauseTask = o.Flag(1991);
  r.PercentDone = o.Int(1992);
  r.Target2 = o.Text(1996, 255);
  r.Target3 = o.Text(2252, 255);
  r.Target4 = o.Text(2508, 255);
  r.Deep2 = o.Int(2764);
  r.Deep3 = o.Int(2768);
  r.Deep4 = o.Int(2772);
  // User name and passwords go to stored, still scrambled; they reach the record only through
  // UnscramblePasswords.
  stored->UserName = o.Text(2776, 40);
  stored->UserPassword = o.Text(2817, 40);
  r.WhatDeep1 = o.Int(2860);
  r.WhatDeep2 = o.Int(2864);
  r.WhatDeep3 = o.Int(2868);
  r.WhatDeep4 = o.Int(2872);
  r.FileMsk2_Prefix = o.Text(2876, 255);
  r.FileMsk2_ArhDateFormat = o.Text(3132, 255);
  r.FileMsk3_Prefix = o.Text(3388, 255);
  r.FileMsk3_ArhDateFormat = o.Text(3644, 255);
  r.FileMsk4_Prefix = o.Text(3900, 255);
  r.FileMsk4_ArhDateFormat = o.Text(4156, 255);
  r.BeforeRunDir = o.Text(4412, 250);
  r.AfterRunDir = o.Text(4663, 250);
  r.BeforeRunParam = o.Text(4914, 250);
  r.AfterRunParam = o.Text(5165, 250);
  r.BeforeRunWait = o.Int(5416);
  r.AfterRunWait = o.Int(5420);
  r.BeforeRunWindow = o.Int(5424);
  r.AfterRunWindow = o.Int(5428);
  r.ResetArchiveBitOnZip = o.Flag(5432);
  r.SkipIfArchiveBitNotSet = o.Flag(5433);
  r.IsError = o.Flag(5434);
  r.WasError = o.Flag(5436);
  r.Action = o.Int(5440);
  r.RepeatMin = o.Int(5444);
  r.IfArhiveExistDeleteOld = o.Flag(5448);
  r.IfArhiveExistAction = o.Int(5452);
  r.AutoStart = o.Flag(5456);
  r.CompressMetod = o.Int(5460);
  r.ExecuteZip = o.Flag(5464);
  r.UseInnerZip = o.Flag(5465);
  r.UseExtArh = o.Text(5466, 100);
  r.RunIfExists = o.Text(5567, 255);
  r.RunIfNotExists = o.Text(5823, 255);
  stored->Password = o.Text(6079, 100);
  r.BeforePromt = o.Text(6180, 255);
  r.RunIfExistsErrorPromt = o.Text(6436, 255);
  r.RunIfNotExistsErrorPromt = o.Text(6692, 255);
  r.ShowIfAuto = o.Flag(6948);
}

// The lines of a mask list file; false when the file is missing.
bool ReadLines(const std::string& path, QStringList* lines) {
  // A missing file leaves lines untouched and is only a warning for the caller, while a file that
  // exists but cannot be read ends the conversion.
  if (!platform::PathExists(path)) return false;
  std::string bytes;
  const platform::Status s = platform::ReadWholeFile(path, &bytes);
  if (!s.ok()) throw TConversionError(s.message());
  const QString text = DecodeFileText(QByteArray::fromStdString(bytes));
  // The pair comes first so that a Windows line end counts as one break; otherwise it would add an
  // empty line and shift the masks of the later tasks. Empty lines in the middle stay, as they
  // hold a task's place.
  static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
  *lines = text.split(breaks);
  // A final line break ends the last line; it does not start another.
  if (!lines->isEmpty() && lines->back().isEmpty()) lines->removeLast();
  return true;
}

void ShowBox(TMsgKind kind, const QString& text) {
  TMessageRequest box;
  box.kind = kind;
  box.text = text;
  ShowMessage(box);
}

}  // namespace

// An existing current task file rules the conversion out, so its tasks are not replaced by the old
// ones.
bool ShouldConvertOldTaskFile(const QString& home_folder) {
  const std::string home = home_folder.toStdString();
  return platform::PathExists(platform::JoinPath(home, kOldTaskFileName)) &&
         !platform::PathExists(platform::JoinPath(home, kTaskFileName));
}

// Expects an empty list, because a task's index in it also selects its line in the mask files.
TConvertResult ConvertOldTaskFile(TArhList& list, const TOptions& options) {
  ShowBox(TMsgKind::kInformation,
          TTr::tr("Внимание найден файл заданий версии 1.7.X будет произведена конвертация \n\r старый "
                  "файл будет сохранен с расширением .bak"));
  // NextTaskNumber raises the counter before returning it, so the converted tasks get 1001, 1002
  // and so on in file order.
  list.SetTaskCounter(TArhList::kFirstTaskCounter);
  const std::string dat = InHome(list, kOldTaskFileName);
  const std::string bak = InHome(list, kOldTaskBackupName);
  try {
    // A backup that cannot be removed makes the rename below fail, which is reported.
    if (platform::PathExists(bak)) (void)platform::RemoveFile(bak);
    // Done before any task is added; from here on the data is read under the backup name.
    platform::Status s = platform::RenamePath(dat, bak);
    if (!s.ok()) throw TConversionError(s.message());
    // The backup holds the old passwords, like the task file.
    (void)platform::MakePrivate(bak);
    std::string bytes;
    s = platform::ReadWholeFile(bak, &bytes);
    if (!s.ok()) throw TConversionError(s.message());
    AddToLog(kLogInfo, 0, TTr::tr("Начало конвертации  файла заданий V1.7"));

    QStringList include;
    QStringList exclude;
    if (!ReadLines(InHome(list, kOldIncludeListName), &include))
      AddToLog(kLogWarning, 0, TTr::tr("Файл включаемых файлов FM1 не найден. Будет создан пустой"));
    if (!ReadLines(InHome(list, kOldExcludeListName), &exclude))
      AddToLog(kLogWarning, 0, TTr::tr("Файл исключаемых файлов FM2 не найден. Будет создан пустой"));

    for (size_t offset = 0; offset < bytes.size(); offset += kOldTaskRecordSize) {
      // offset is below the size here, so the unsigned subtraction cannot wrap. An empty file
      // skips the loop and converts to no tasks.
      if (bytes.size() - offset < static_cast<size_t>(kOldTaskRecordSize))
        throw TConversionError(bak + ": the last record is incomplete");
      // Settings that CopyOldFields does not fill keep the values of a new task, such as AES-256
      // for ArhEncryption; others, such as Action, are overwritten by the old record.
      TArhRecord record = NewTaskRecord(options);
      TStoredPasswords stored;
      CopyOldFields(TOldRecord(bytes.data() + offset), record, &stored);
      record.Number = list.NextTaskNumber();
      UnscramblePasswords(stored, record);
      // The list holds its own record, so later changes must go through added, not record.
      TArhRecord* added = list.Add(record);
      const int k = list.IndexOf(added);
      while (include.size() < k + 1) include.append(QString());
      while (exclude.size() < k + 1) exclude.append(QString());
      // Replaces the mask of at most 100 bytes taken from the record. With three tasks and two
      // lines, the padding above gives the third task an empty mask.
      added->FileSourceMask = include[k];
      added->FileSourceExcludeMask = exclude[k];
    }

    // Reporting success over an unwritten task file would leave the next
    // start with no tasks at all; with the old file back in place the next
    // start converts again (after the disk has room, say).
    if (!list.SaveTasks()) {
      // Best effort: the failed save is what is reported.
      (void)platform::RenamePath(bak, dat);
      // Caught below like the other failures, so the caller gets kFailed.
      throw TConversionError(dat + ": the converted tasks could not be written; the old file is kept");
    }
    ShowBox(TMsgKind::kInformation,
            TTr::tr("Конвертация файла заданий успешно завершена запустите программу снова"));
    AddToLog(kLogInfo, 0, TTr::tr("Конвертация файла заданий успешно завершена"));
    return TConvertResult::kConverted;
  } catch (const std::exception& e) {
    AddToLog(kLogError, 0, QString::fromStdString(e.what()));
    AddToLog(kLogError, 0,
             TTr::tr("Чтение файла заданий не выполнено возможно файл разрушен...Аварийный выход!!!"));
    ShowBox(TMsgKind::kError,
            TTr::tr("Внимание! К сожалению конвертация невозможна :((...\n\r добавьте задания снова"));
    return TConvertResult::kFailed;
  }
}

}  // namespace zem
