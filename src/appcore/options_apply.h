// The options dialog's operations without any widget: the value mappings of
// its lists and number fields, the save (options in memory, Zembrel.ini in
// the dialog's key order, the start-up entry, the log settings), clearing the
// log, and the service page's install and remove with the state they leave.
#pragma once

#include <QString>
#include <string>

#include "appcore/outcome.h"
#include "core/options.h"

namespace zem {

class TIniFile;
class TZembrelApp;

// The compression list: items 0 to 7 are the methods 0, 1, 3, 4, 6, 7, 8, 9;
// a method outside that set shows as 6.
int CompressionItem(int method);
int CompressionMethodOfItem(int item);
// The busy-file default action list: items 0, 1, 2 are 10, 9, 3; any other
// action shows as item 0; no item (-1) keeps the current action.
int PSDefaultActionItem(int action);
int PSDefaultActionOfItem(int item, int current);
// The language list: item 0 "English" is 2057, item 1 "Русский" is 1049;
// anything but 1049 shows as English.
int LanguageItem(int language);
int LanguageOfItem(int item);
// A number field's text: an integer as the options file writes and reads it,
// else the fallback.
int OptionNumber(const QString& text, int fallback);
// The packer thread field runs from 0 (every processor) to the processors
// the program may use: the packer never takes more. A larger setting shows
// as that limit and is kept unless the field is changed, since another
// machine or a service with a wider affinity may use it.
int ZipThreadsLimit();
int ZipThreadsItem(int threads, int limit);
int ZipThreadsOfItem(int item, int loaded_item, int current);

// Copies the options the dialog edits from edited into *options (not the
// build flag, the grid's sort keys nor the window state).
void TakeDialogOptions(const TOptions& edited, TOptions* options);

// The save: the password and its confirmation must match; then the edited
// options go into memory (in force at once, the language at the next start),
// the log takes its new settings, and the file gets the keys in the dialog's
// order with the start-up entry for executable written or removed between
// MaxLog and TempPath. A failed start-up entry is logged as a warning.
// Fails with the text to show for a confirmation that differs (nothing
// changes) and for a write that failed (logged; the options are in force in
// memory and kept for the next write).
TOutcome SaveOptions(const TOptions& edited, const QString& password_confirmation, TOptions* options,
                     TIniFile* file, const std::string& executable);
// The same on the program's options and options file, for the running
// executable.
TOutcome SaveProgramOptions(TZembrelApp& app, const TOptions& edited, const QString& password_confirmation);

// Empties Zembrel.log and the log pane and logs "Лог файл очищен." as the
// new log's first line. A log that cannot be emptied stays as it was, and
// the failure is logged there and returned.
TOutcome ClearProgramLog();

// The service as the service page shows it.
enum class TServiceState {
  kUnavailable,  // no systemctl here: nothing can be installed
  kNotInstalled,
  kInstalled,          // RunOnStartUp is cleared and disabled meanwhile
  kMarkedForDeletion,  // removed but still running
  kRemoved,
};
// The state read anew: unavailable, installed or not installed.
TServiceState CurrentServiceState();

enum class TServiceMessage {
  kAlreadyInstalled,
  kInstallDone,
  kInstallFailed,
  kNotInstalled,
  kRemoveDone,
  kRemoveFailed,
};
struct TServiceOutcome {
  TServiceMessage message;
  TServiceState state;  // after the action
};

// The install button: the service for executable, run as the current user
// on the program home folder home. A failure's reason is logged.
TServiceOutcome InstallServiceAction(const std::string& executable, const QString& home);
// The remove button. A failure's reason is logged.
TServiceOutcome RemoveServiceAction();

}  // namespace zem
