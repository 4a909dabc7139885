// Message boxes as the program asks them. With a window a box is shown;
// headless (no display, or a service without one) the question becomes a log
// line and the default answer is taken.
#pragma once

#include <QString>
#include <functional>

namespace zem {

enum class TMsgKind { kInformation, kWarning, kError, kQuestion };
enum TMsgButton { kMsgOk = 1, kMsgYes = 2, kMsgNo = 4, kMsgCancel = 8 };

struct TMessageRequest {
  TMsgKind kind = TMsgKind::kInformation;
  QString text;
  int buttons = kMsgOk;        // a combination of TMsgButton
  int default_answer = kMsgOk;  // taken without a display
  int task = 0;                 // task number for the headless log line, or 0
};

// Shows the box (or logs it) and returns the answer. Main thread only.
int ShowMessage(const TMessageRequest& request);

// The window layer installs a real box here; without one, ShowMessage logs
// the text (errors as errors, warnings as warnings, the rest as info) and
// returns the default answer.
void SetMessagePresenter(std::function<int(const TMessageRequest&)> presenter);

}  // namespace zem
