/*
 * Turns a byte count into interface text by scaling it down in steps of 1024 and choosing one
 * decimal or none after rounding, so 1536 becomes "1,5 КБ".
 */
#include "core/size_text.h"

#include "core/translate.h"

namespace zem {

QString SizeText(int64_t bytes) {
  if (bytes < 0) bytes = 0;
  if (bytes < 1024) return TTr::tr("%1 байт").arg(bytes);
  const QString units[] = {TTr::tr("КБ"), TTr::tr("МБ"), TTr::tr("ГБ"), TTr::tr("ТБ"), TTr::tr("ПБ")};
  int unit = 0;
  long double scale = 1024.0L;
  while (unit < 4 && static_cast<long double>(bytes) >= scale * 1024.0L) {
    scale *= 1024.0L;
    ++unit;
  }
  const long double value = static_cast<long double>(bytes) / scale;
  // Tenths below 100; rounding may carry a number up to the next unit.
  const auto tenths = static_cast<int64_t>(value * 10.0L + 0.5L);
  // Testing the rounded tenths, not the value, keeps 99,95 from showing as "100,0": it gives 1000
  // tenths and takes the whole-number form.
  if (tenths < 1000)
    return TTr::tr("%1,%2 %3", "size: whole part, tenths, unit").arg(tenths / 10).arg(tenths % 10).arg(units[unit]);
  const auto whole = static_cast<int64_t>(value + 0.5L);
  // 1048575 bytes round to 1024 КБ, shown as "1,0 МБ".
  if (whole >= 1024 && unit < 4) return TTr::tr("%1,%2 %3", "size: whole part, tenths, unit").arg(1).arg(0).arg(units[unit + 1]);
  return TTr::tr("%1 %2", "size: whole number, unit").arg(whole).arg(units[unit]);
}

}  // namespace zem
