// A size in bytes as the windows show it: bytes below a kilobyte, then the
// largest binary unit that keeps the number at or above 1, with one decimal
// below 100 ("563 байт", "68,4 КБ", "1,2 ГБ"). The words and the decimal
// mark come from the interface language.
#pragma once

#include <QString>
#include <cstdint>

namespace zem {

QString SizeText(int64_t bytes);

}  // namespace zem
