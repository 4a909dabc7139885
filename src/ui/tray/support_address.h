// The support page the "online support" commands open: a setting of the
// installation, one address per interface language, in section "Options"
// of Zembrel.ini: SupportAddressRus for the Russian interface (Language
// 1049), SupportAddressEng for any other. Empty (the default): there is no
// support page and the commands are not offered.
#pragma once

#include <QUrl>

namespace zem {

class TIniFile;

inline constexpr char kSupportAddressRusKey[] = "SupportAddressRus";
inline constexpr char kSupportAddressEngKey[] = "SupportAddressEng";

// The address for the language ("example.org/forum" reads as a web
// address), or an empty URL.
QUrl SupportAddress(const TIniFile& options_file, int language);

}  // namespace zem
