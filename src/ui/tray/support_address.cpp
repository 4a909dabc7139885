/*
 * Picks the ini key by language and turns its trimmed text into a URL; blank text or an address Qt
 * cannot parse gives an empty one.
 */
#include "ui/tray/support_address.h"

#include "core/ini_file.h"
#include "core/options_io.h"

namespace zem {

QUrl SupportAddress(const TIniFile& options_file, int language) {
  const char* key = language == 1049 ? kSupportAddressRusKey : kSupportAddressEngKey;
  const QString text =
      options_file.ReadString(QString::fromLatin1(kOptionsSection), QString::fromLatin1(key), QString())
          .trimmed();
  if (text.isEmpty()) return {};
  const QUrl url = QUrl::fromUserInput(text);
  return url.isValid() ? url : QUrl();
}

}  // namespace zem
