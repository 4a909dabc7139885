// What the desktop lends the application core. Headless every member stays
// empty and the core falls back to its own form: the task's default answer
// for a busy file, the terminal's bell, the log for a notice and for a
// message box, and "hidden" for the window.
#pragma once

#include <QString>
#include <functional>

#include "core/messages.h"
#include "core/moment.h"
#include "engine/source_busy_file.h"

namespace zem {

struct TDesktopHooks {
  // Called on a worker thread under the prompt's own lock; the hook shows the
  // question on the main thread (a blocking queued call) and returns a
  // TBusyChoice.
  TBusyFilePrompt busy_file_prompt;
  // Called on a worker thread at the end of a run; the hook hands the sound
  // to the main thread.
  std::function<void()> beep;
  // Called on the main thread: the pop-up notice before a planned run at
  // run_at; caption is the moment the notice was given.
  std::function<void(TMoment run_at, const QString& caption, const QString& text, int task)> show_notice;
  // Called on the main thread: the message box, returning a TMsgButton.
  std::function<int(const TMessageRequest&)> message_presenter;
  // Called on the main thread: whether the main window is shown.
  std::function<bool()> window_visible;
};

}  // namespace zem
