/*
 * Hands each message request to the installed presenter, or turns it into a log line when there is
 * none.
 */
#include "core/messages.h"

#include "core/log.h"

namespace zem {
namespace {
std::function<int(const TMessageRequest&)>& Presenter() {
  // Built on first use, so a presenter can be set even while other files' globals are still being
  // initialised.
  static std::function<int(const TMessageRequest&)> presenter;
  return presenter;
}
}  // namespace

void SetMessagePresenter(std::function<int(const TMessageRequest&)> presenter) {
  Presenter() = std::move(presenter);
}

int ShowMessage(const TMessageRequest& request) {
  if (Presenter()) return Presenter()(request);
  int severity = kLogInfo;
  if (request.kind == TMsgKind::kError) severity = kLogError;
  if (request.kind == TMsgKind::kWarning) severity = kLogWarning;
  AddToLog(severity, request.task, request.text);
  return request.default_answer;
}

}  // namespace zem
