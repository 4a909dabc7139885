/*
 * Turns task records into what the grid shows: cell texts, tooltips, picture indexes and colours,
 * plus the sort order and a tab-separated list. GridCellText is the common source: the sort
 * compares its results, the tooltip falls back on it and TaskListText joins them, so a new wording
 * in a cell also changes the order of the rows and the list. No state is kept between calls; the
 * caller passes now, so one pass over the list judges its tasks at the same moment.
 */
#include "appcore/grid_text.h"

#include "appcore/task_health.h"
#include "core/translate.h"
#include "engine/archive_naming.h"

namespace zem {
namespace {

// The texts of the folder-watch state of a kind 7 task.
constexpr char kWatchingText[] = QT_TRANSLATE_NOOP("Zembrel", "при изменении источника");
constexpr char kWatchFailedText[] =
    QT_TRANSLATE_NOOP("Zembrel", "Изменения не отслеживаются (возможно ошибка в директории)");

QString ProgressText(const TArhRecord& t) {
  if (!t.IsStarted) return QString();
  // A held run shows that it waits, not the share it had reached.
  if (t.PauseTask) return TTr::tr("пауза");
  // A status text hides the number. The first non-empty one wins, in the order FTP, mail, wait.
  for (const QString& s : {t.FtpStatusText.get(), t.MailStatusText.get(), t.WaitStatusText.get()})
    if (!s.isEmpty()) return s;
  const int done = t.PercentDone.load();
  if (t.UseInnerZip) return QString::number(done) + QLatin1Char('%');
  // An external archiver reports no progress: the run's seconds so far.
  const int seconds = done < 0 ? 0 : done;
  // 3725 seconds give 01:02:05: 3725 / 3600 = 1, 62 % 60 = 2, 3725 % 60 = 5. Hours do not wrap at
  // 24, so 90000 seconds show as 25:00:00.
  return QString::asprintf("%.2d:%.2d:%.2d", seconds / 3600, seconds / 60 % 60, seconds % 60);
}

// A planned moment is shown whatever the kind, even for an inactive task. The texts by kind stand
// in only for an active task without one.
QString NextRunText(const TArhRecord& t) {
  if (t.NextArh != 0) return DateTimeToStr(t.NextArh);
  if (!t.IsActive) return QString();
  switch (t.ArhPeriod_PeriodID) {
    case 4:
      return TTr::tr("при загрузке");
    case 5:
      return TTr::tr("при загрузке (один раз в %1 дн.)").arg(t.ArhPeriod_EveryDay);
    case 6:
      return TTr::tr("после задания %1").arg(t.ExecuteAfter);
    case 7:
      // The two texts are only marked for translation where they are defined; the lookup happens
      // here, at each call.
      return TTr::tr(t.WatchActive ? kWatchingText : kWatchFailedText);
    default:
      return QString();
  }
}

// "dd.MM.yyyy H:mm:ss" compares by time as "yyyy.mm.dd hh:nn:ss".
QString SortableDate(const QString& text) {
  TMoment m = 0;
  // An empty cell or words such as those for kinds 4 to 7 come back unchanged. In the sort, empty
  // cells therefore come first, then dates, whose digits precede letters.
  if (!TryStrToDateTime(text, &m)) return text;
  int y, mo, d, h, mi, s, ms;
  DecodeDate(m, &y, &mo, &d);
  DecodeTime(m, &h, &mi, &s, &ms);
  // "05.03.2024 9:07:00" becomes "2024.03.05 09:07:00". The padding matters: without it 9 o'clock
  // would sort after 10 o'clock.
  return QStringLiteral("%1.%2.%3 %4:%5:%6")
      .arg(y, 4, 10, QLatin1Char('0'))
      .arg(mo, 2, 10, QLatin1Char('0'))
      .arg(d, 2, 10, QLatin1Char('0'))
      .arg(h, 2, 10, QLatin1Char('0'))
      .arg(mi, 2, 10, QLatin1Char('0'))
      .arg(s, 2, 10, QLatin1Char('0'));
}

}  // namespace

QString GridHeaderText(int column) {
  switch (column) {
    case kColProgress:
      return QStringLiteral("   %");
    case kColNumber:
      return TTr::tr("Номер");
    case kColDescription:
      return TTr::tr("Описание");
    case kColSource:
      return TTr::tr("Источник");
    case kColArchive:
      return TTr::tr("Архив");
    case kColLastRun:
      return TTr::tr("Последнее выполнение");
    case kColNextRun:
      return TTr::tr("Следующее выполнение");
    case kColDepth:
      return TTr::tr("Глубина");
    case kColTargets:
      return TTr::tr("Доп. директории");
    default:
      return QString();
  }
}

// Only the archive column depends on now. Columns that show pictures instead of text end in the
// empty default.
QString GridCellText(const TArhRecord& t, int column, TMoment now) {
  switch (column) {
    case kColProgress:
      return ProgressText(t);
    case kColNumber:
      return QString::number(t.Number);
    case kColDescription:
      return t.Description;
    case kColSource:
      return t.FileSourceMask;
    case kColArchive:
      return MainArchivePath(t, QString(), now);
    case kColLastRun:
      // A failed run shows when it was tried; the success before it is in
      // the tooltip.
      if (LastRunFailed(t) && t.LastAttempt != 0) return DateTimeToStr(t.LastAttempt);
      // Zero stands for no success so far and must not be formatted as a date.
      return t.LastArh == 0 ? QString() : DateTimeToStr(t.LastArh);
    case kColNextRun:
      return NextRunText(t);
    case kColDepth:
      return QString::number(t.DeleteWhenArhivMoreThan);
    default:
      return QString();
  }
}

int StatusPicture(const TArhRecord& t, TMoment now) {
  if (t.IsEdited) return kPicEdited;
  if (t.IsStarted) {
    if (t.PauseTask) return kPicPaused;
    return t.UseInnerZip ? kPicRunning : kPicRunningExternal;
  }
  // Has to come before the IsActive test: a task switched off by its failure is inactive as well
  // and would otherwise show only that.
  if (LastRunFailed(t)) return kPicFailed;
  if (OverdueDays(t, now) > 0) return kPicOverdue;
  if (!t.IsActive) return kPicInactive;
  if (!t.ExecuteZip) return kPicProgramsOnly;
  if (t.ArchiveOrCopy != 0) return kPicCopyMode;
  return t.UseInnerZip ? kPicActive : kPicActiveExternal;
}

std::array<int, 4> FurtherTargetPictures(const TArhRecord& t) {
  auto target = [](const QString& folder) { return folder.isEmpty() ? kPicTargetUnset : kPicTargetSet; };
  return {target(t.Target2), target(t.Target3), target(t.Target4), t.CopyToFtp ? kPicFtp : kPicTargetUnset};
}

int SourcePicture(const TArhRecord& t) { return t.DeleteFileAfterZip ? kPicInactive : -1; }

int HeaderPicture(const TArhList& list, int column) {
  // The list may still hold a Col while Sort is off, so both are tested before a marker is shown.
  if (!list.Sort || list.Col != column) return -1;
  return list.SUP ? kPicSortDown : kPicSortUp;
}

QString GridCellToolTip(const TArhRecord& t, int column, TMoment now) {
  if (column == kColStatus || column == kColLastRun) {
    QStringList lines;
    if (LastRunFailed(t)) {
      lines << TTr::tr("Ошибка при выполнении %1: %2").arg(DateTimeToStr(t.LastAttempt), t.LastError);
      if (t.LastResult == kLastResultDeactivated) lines << TTr::tr("Задание дезактивировано");
      lines << (t.LastArh != 0 ? TTr::tr("Последнее успешное выполнение: %1").arg(DateTimeToStr(t.LastArh))
                               : TTr::tr("Успешных выполнений не было"));
    }
    // Asked apart from the failure above, as a task can be failed and overdue at once; the tooltip
    // then carries both reasons.
    const int days = OverdueDays(t, now);
    if (days > 0) lines << TTr::tr("Нет успешного архива более %1 дн.").arg(days);
    if (!lines.isEmpty()) return lines.join(QLatin1Char('\n'));
  }
  // Without trouble the status cell gets an empty tooltip, since its column has no text, and the
  // last-run cell repeats its date.
  return GridCellText(t, column, now);
}

TCellColour CellColour(const TArhRecord& t, int column) {
  if (column == kColProgress) return TCellColour::kBlue;
  if (column == kColLastRun) return LastRunFailed(t) ? TCellColour::kRed : TCellColour::kNormal;
  if (column != kColNextRun) return TCellColour::kNormal;
  // IsActive is not looked at here: an inactive task without a plan has an empty text, so its
  // colour does not show. Kind 7 falls through to red.
  if (t.NextArh == 0 && (t.ArhPeriod_PeriodID == 4 || t.ArhPeriod_PeriodID == 5)) return TCellColour::kBlue;
  if (t.NextArh == 0 && t.ArhPeriod_PeriodID == 6) return TCellColour::kGreen;
  return TCellColour::kRed;
}

bool CellBold(int column) { return column == kColProgress; }

int CompareGridCells(const TArhRecord& a, const TArhRecord& b, int column, bool reverse, TMoment now) {
  QString x = GridCellText(a, column, now);
  QString y = GridCellText(b, column, now);
  // As shown, dates begin with the day, so "01.02.2024" would come before "31.01.2024".
  if (column == kColLastRun || column == kColNextRun) {
    x = SortableDate(x);
    y = SortableDate(y);
  }
  // Byte by byte, as text: the number column sorts "10" before "9".
  const QByteArray bx = x.toUtf8(), by = y.toUtf8();
  int r = bx < by ? -1 : (by < bx ? 1 : 0);
  return reverse ? -r : r;
}

void SortTaskList(TArhList& list, TMoment now) {
  if (!list.Sort || list.Col < kColNumber || list.Col > kColDepth) return;
  const int col = list.Col;
  const bool reverse = list.SUP;
  // Equal cells compare as 0 in both directions, so the test stays strict, as a sort requires.
  // Reversing by negating this result instead would call equal rows smaller than each other.
  list.SortBy([&](const TArhRecord& a, const TArhRecord& b) {
    return CompareGridCells(a, b, col, reverse, now) < 0;
  });
}

QString TaskListText(const TArhList& list, TMoment now) {
  static const int kColumns[] = {kColNumber, kColDescription, kColArchive, kColLastRun, kColNextRun};
  QString out;
  // The tab is left out for kColNumber, not for the first position, so that column has to stay
  // first in kColumns.
  for (int c : kColumns) out += (c == kColNumber ? QString() : QStringLiteral("\t")) + GridHeaderText(c);
  out += QLatin1Char('\n');
  for (int i = 0; i < list.Count(); ++i) {
    const TArhRecord& t = *list.Item(i);
    QStringList cells;
    for (int c : kColumns) {
      QString cell = GridCellText(t, c, now);
      // One task per line: a tab or a line break inside a text would break
      // the columns.
      cell.replace(QLatin1Char('\t'), QLatin1Char(' '))
          .replace(QLatin1Char('\n'), QLatin1Char(' '))
          .remove(QLatin1Char('\r'));
      cells << cell;
    }
    out += cells.join(QLatin1Char('\t')) + QLatin1Char('\n');
  }
  // An empty list still yields the header line.
  return out;
}

}  // namespace zem
