/*
 * Lists the dial-up entries on a worker thread through RunInBackground and hands them to done.
 */
#include "appcore/background_call.h"

#include <QStringList>

#include "delivery/dial_up.h"

namespace zem {

void ReadDialEntriesInBackground(QObject* receiver, std::function<void(QStringList)> done) {
  RunInBackground<QStringList>(
      receiver, [] { return TmsRas().Entries(); }, std::move(done));
}

}  // namespace zem
