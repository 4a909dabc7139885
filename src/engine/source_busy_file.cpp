/*
 * Settles what happens to a source file that another program holds open for writing. SourceIsBusy
 * tests a file under the current open mode, and AskBusyFile turns the prompt's answer or the
 * task's default action into skip, retry or abort. Lasting answers are kept in TBusyFileState, and
 * EndOfSourceFile resets the open mode between files.
 */
#include "engine/source_busy_file.h"

#include <mutex>

#include "core/log.h"
#include "core/translate.h"
#include "engine/source_selection.h"
#include "platform/dir_list.h"
#include "tasks/arh_record.h"

namespace zem {
namespace {

std::mutex g_prompt_lock;

}  // namespace

bool SourceIsBusy(const QString& path, const TBusyFileState& state) {
  return state.deny_write && platform::IsOpenForWriting(LocalPath(path).toStdString());
}

TBusyAnswer AskBusyFile(TArhRecord& task, const QString& file, TBusyFileState& state,
                        const TBusyFilePrompt& prompt) {
  // Held while the prompt is open, so a second worker sharing this state sees a skip_all set by
  // the first instead of asking again.
  std::lock_guard<std::mutex> lock(g_prompt_lock);
  const int n = task.Number;
  if (state.skip_all) {
    AddToLog(kLogWarning, n, TTr::tr("Файл %1 открыт другим приложением. Файл пропущен.").arg(file));
    return TBusyAnswer::kSkip;
  }
  // Deny-write was already given up and the open still failed, so a retry would only repeat the
  // failure.
  if (!state.deny_write) {
    AddToLog(
        kLogError, n,
        TTr::tr(
            "Файл %1 открыт другим приложением эксклюзивно и вообще не может быть доступен. Будет пропущен.")
            .arg(file));
    return TBusyAnswer::kSkip;
  }
  AddToLog(kLogWarning, n, TTr::tr("Файл %1 открыт для записи другим приложением.").arg(file));
  int choice;
  if (task.PromtShare && prompt) {
    choice = prompt(task, file);
  } else {
    choice = task.PSDefaultAction;
    AddToLog(kLogWarning, n, TTr::tr("БУДЕТ ВЫПОЛНЕНО ДЕЙСТВИЕ ПО УМОЛЧАНИЮ "));
  }
  switch (choice) {
    case kBusyYes:
      // With deny_write clear, SourceIsBusy reports false on the retry. EndOfSourceFile sets it
      // again because pack_all is false.
      state.deny_write = false;
      state.pack_all = false;
      AddToLog(kLogWarning, n, TTr::tr("Файл будет запакован открытым"));
      return TBusyAnswer::kRetry;
    case kBusyYesToAll:
      state.deny_write = false;
      state.pack_all = true;
      AddToLog(kLogWarning, n, TTr::tr("Все такие файлы будут упакованы"));
      return TBusyAnswer::kRetry;
    case kBusyRetry:
      return TBusyAnswer::kRetry;
    case kBusyNo:
      AddToLog(kLogWarning, n, TTr::tr("Файл %1 пропущен.").arg(file));
      return TBusyAnswer::kSkip;
    case kBusyNoToAll:
      state.skip_all = true;
      AddToLog(kLogWarning, n, TTr::tr("Файл %1 пропущен. Все такие файлы будут пропущены").arg(file));
      return TBusyAnswer::kSkip;
    case kBusyAbort:
      task.StopTask = true;
      return TBusyAnswer::kAbort;
    // An unknown number skips this file and leaves the state alone, so the next busy file is asked
    // about again.
    default:
      return TBusyAnswer::kSkip;
  }
}

void EndOfSourceFile(TBusyFileState& state) {
  if (!state.pack_all) state.deny_write = true;
}

}  // namespace zem
