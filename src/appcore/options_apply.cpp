/*
 * Carries out the choices of the options dialog: translates between list items and stored values,
 * takes over and saves the edited options, clears the log, and installs or removes the service.
 * SaveOptions checks the password first, then changes the running options and only then writes the
 * file, so the new options are in force even if the write fails. The service actions test the
 * present state, act, log the outcome and return a message with the state found afterwards.
 */
#include "appcore/options_apply.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <algorithm>

#include "appcore/zembrel_app.h"
#include "core/ini_file.h"
#include "core/log.h"
#include "core/options_io.h"
#include "core/translate.h"
#include "platform/autostart.h"
#include "platform/processors.h"
#include "platform/service.h"

namespace zem {
namespace {

// The index is the list item, the value the stored method. The 8 in the two functions below is
// this table's length and has to change with it.
constexpr int kCompressionMethods[] = {0, 1, 3, 4, 6, 7, 8, 9};
constexpr int kPSDefaultActions[] = {10, 9, 3};

QString Text(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

int CompressionItem(int method) {
  for (int i = 0; i < 8; ++i)
    if (kCompressionMethods[i] == method) return i;
  // Item 4 holds method 6, the same fallback as in the other direction. An unlisted method such as
  // 2 is shown as item 4 and read back as 6.
  return 4;
}

int CompressionMethodOfItem(int item) { return item >= 0 && item < 8 ? kCompressionMethods[item] : 6; }

int PSDefaultActionItem(int action) {
  for (int i = 0; i < 3; ++i)
    if (kPSDefaultActions[i] == action) return i;
  return 0;
}

// An item outside the list, such as -1 for no selection, keeps the current action.
int PSDefaultActionOfItem(int item, int current) {
  return item >= 0 && item < 3 ? kPSDefaultActions[item] : current;
}

// Every language but 1049 shares item 0, which reads back as 2057, so the round trip does not
// preserve other numbers.
int LanguageItem(int language) { return language == 1049 ? 1 : 0; }

int LanguageOfItem(int item) { return item == 1 ? 1049 : 2057; }

int OptionNumber(const QString& text, int fallback) {
  bool ok = false;
  const int value = ParseIniInt(text, fallback, &ok);
  return ok ? value : fallback;
}

int ZipThreadsLimit() { return platform::UsableProcessorCount(); }

// The limit must not be negative, as std::clamp needs its bounds in order.
int ZipThreadsItem(int threads, int limit) { return std::clamp(threads, 0, limit); }

// With a limit of 8, a stored 16 is shown as item 8. If the item is left alone the 16 is kept;
// only a real change replaces it.
int ZipThreadsOfItem(int item, int loaded_item, int current) { return item == loaded_item ? current : item; }

void TakeDialogOptions(const TOptions& edited, TOptions* options) {
  const TOptions kept = *options;
  *options = edited;
  // The assignment above also took the edited copy's sort and window state, so the running
  // program's own values are put back.
  options->IsItEnglishBuild = kept.IsItEnglishBuild;
  options->Sort = kept.Sort;
  options->Col = kept.Col;
  options->SUP = kept.SUP;
  options->WindowState = kept.WindowState;
}

TOutcome SaveOptions(const TOptions& edited, const QString& password_confirmation, TOptions* options,
                     TIniFile* file, const std::string& executable) {
  // Tested before anything is touched: a mismatch leaves options, file and start-up entry as they
  // were.
  if (edited.PopUpPassword != password_confirmation)
    return TOutcome::Failed(TTr::tr("Ошибка при вводе подтверждения пароля !!!"));
  TakeDialogOptions(edited, options);
  // Set before the writing, so that errors logged below already follow the new log options.
  SetLogOptions(*options);

  bool entry_written = false;
  // Handed to WriteOptions as a callback. The flag is set before the attempt, so an entry that
  // fails is logged once and not tried again below.
  auto write_entry = [&] {
    entry_written = true;
    const platform::Status s = platform::SetAutostartEntry(options->RunOnStartUp, executable);
    if (!s.ok())
      AddToLog(kLogWarning, 0, TTr::tr("Ошибка записи элемента автозапуска: ") + Text(s.message()));
  };
  const platform::Status s = WriteOptions(file, *options, write_entry);
  // The start-up entry follows the option even when the file is not written.
  if (!entry_written) write_entry();
  // Only the file decides the result; a failed start-up entry leaves just a warning in the log.
  if (s.ok()) return TOutcome::Done();
  AddToLog(kLogError, 0, TTr::tr("Ошибка записи файла опций: ") + Text(s.message()));
  return TOutcome::Failed(TTr::tr("Опции не записаны в файл:\n%1").arg(Text(s.message())));
}

TOutcome SaveProgramOptions(TZembrelApp& app, const TOptions& edited, const QString& password_confirmation) {
  return SaveOptions(edited, password_confirmation, &app.Options(), &app.OptionsFile(),
                     QCoreApplication::applicationFilePath().toStdString());
}

TOutcome ClearProgramLog() {
  if (const platform::Status s = ClearLog(); !s.ok()) {
    const QString text = TTr::tr("Лог файл не очищен: %1").arg(QString::fromStdString(s.message()));
    AddToLog(kLogError, 0, text);
    return TOutcome::Failed(text);
  }
  // Logged after the clearing, which would otherwise wipe this line too.
  AddToLog(kLogWarning, 0, TTr::tr("Лог файл очищен."));
  return TOutcome::Done();
}

TServiceState CurrentServiceState() {
  // Asked first, so an installed service is reported as such even where no service manager is
  // available.
  if (platform::ServiceInstalled()) return TServiceState::kInstalled;
  if (!platform::ServiceManagerAvailable()) return TServiceState::kUnavailable;
  return TServiceState::kNotInstalled;
}

TServiceOutcome InstallServiceAction(const std::string& executable, const QString& home) {
  if (platform::ServiceInstalled()) return {TServiceMessage::kAlreadyInstalled, CurrentServiceState()};
  // systemd starts the service in /, so a relative home would point elsewhere.
  const platform::TServiceUnit unit{executable, platform::CurrentUserName(),
                                    QFileInfo(home).absoluteFilePath().toStdString()};
  std::string warning;
  // A system without systemctl gets an error status here and so takes the same failure path as a
  // failed installation.
  const platform::Status s = platform::ServiceManagerAvailable()
                                 ? platform::InstallService(unit, &warning)
                                 : platform::Status::Error(ENOENT, "systemctl not found");
  // A warning can accompany a success, so it is logged before the status is looked at.
  if (!warning.empty()) AddToLog(kLogWarning, 0, TTr::tr("Установка сервиса: ") + Text(warning));
  if (!s.ok()) {
    AddToLog(kLogError, 0, TTr::tr("Ошибка установки сервиса: ") + Text(s.message()));
    return {TServiceMessage::kInstallFailed, CurrentServiceState()};
  }
  AddToLog(kLogInfo, 0,
           TTr::tr("Сервис %1 установлен: %2")
               .arg(QLatin1String(platform::kServiceName), Text(platform::ServiceUnitPath())));
  return {TServiceMessage::kInstallDone, CurrentServiceState()};
}

TServiceOutcome RemoveServiceAction() {
  if (!platform::ServiceInstalled()) return {TServiceMessage::kNotInstalled, CurrentServiceState()};
  std::string warning;
  const platform::Status s = platform::RemoveService(&warning);
  if (!warning.empty()) AddToLog(kLogWarning, 0, TTr::tr("Удаление сервиса: ") + Text(warning));
  if (!s.ok()) {
    AddToLog(kLogError, 0, TTr::tr("Ошибка удаления сервиса: ") + Text(s.message()));
    return {TServiceMessage::kRemoveFailed, CurrentServiceState()};
  }
  AddToLog(kLogInfo, 0, TTr::tr("Сервис %1 удален").arg(QLatin1String(platform::kServiceName)));
  // systemd keeps a running unit loaded after its file is gone, until it stops.
  const TServiceState state = platform::ServiceInstalled() ? TServiceState::kInstalled
                              : platform::ServiceActive()  ? TServiceState::kMarkedForDeletion
                                                           : TServiceState::kRemoved;
  // The state is read afresh after the removal: a service still installed is reported as such, one
  // that only runs on as marked for deletion.
  return {TServiceMessage::kRemoveDone, state};
}

}  // namespace zem
