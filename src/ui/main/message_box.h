// The program's message boxes on a desktop: the presenter of
// core/messages.h as a QMessageBox with Russian buttons. Escape and the
// close box give the safe answer (No, Cancel, or OK for a plain notice).
#pragma once

#include "core/messages.h"

namespace zem {

int PresentMessageBox(const TMessageRequest& request);

// The question of the window's flows: Yes and No; true for Yes.
bool AskYesNo(const QString& text);
// An error box with OK.
void ShowErrorBox(const QString& text);

}  // namespace zem
