/*
 * Keeps the list rows, the stack, pages_ and scrolls_ in one order, so a single index addresses a
 * page in each of them; AddPage is where they grow. The list's current row decides what is shown:
 * SetCurrent, Step and the shortcuts change the row, and the row's signal then switches the stack
 * and emits CurrentChanged. Whether a page is hidden or disabled is kept in its list item, and
 * Openable reads it back for Step and the shortcuts.
 */
#include "ui/editor/page_list.h"

#include <QHBoxLayout>
#include <QKeySequence>
#include <QListWidget>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QStyle>

namespace zem {
namespace {

// A scroll area that asks for its whole page, so the dialog opens with
// every page in full where the screen allows and scrolls only where it
// does not.
class TPageScroll : public QScrollArea {
 public:
  using QScrollArea::QScrollArea;
  // QScrollArea limits its own hint to a multiple of the font height, which would open a large
  // page already cut. Here a 400 by 300 page with a 1-pixel frame asks for 402 by 302.
  QSize sizeHint() const override {
    const int frame = 2 * frameWidth();
    return widget() ? widget()->sizeHint() + QSize(frame, frame) : QScrollArea::sizeHint();
  }
};

}  // namespace

TPageList::TPageList(QWidget* parent) : QWidget(parent) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  list_ = new QListWidget(this);
  list_->setObjectName(QStringLiteral("PageList"));
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
  const int icon = style()->pixelMetric(QStyle::PM_ListViewIconSize, nullptr, list_);
  list_->setIconSize(QSize(icon, icon));
  list_->setUniformItemSizes(true);
  list_->setSpacing(1);
  stack_ = new QStackedWidget(this);
  stack_->setObjectName(QStringLiteral("PageControl1"));
  layout->addWidget(list_);
  layout->addWidget(stack_, 1);
  // Connected before any page exists, so the first row chosen in AddPage already goes through
  // here. Row -1 means that nothing is current and has no page to show.
  connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
    if (row < 0) return;
    stack_->setCurrentIndex(row);
    emit CurrentChanged(row);
  });
}

void TPageList::AddPage(QWidget* page, const QString& caption, const QIcon& icon) {
  // Taken before pages_ grows, so it equals the row the page is about to get. The shortcut below
  // keeps this number, so pages must not be reordered or removed later.
  const int index = Count();
  QScrollArea* scroll = new TPageScroll(stack_);
  scroll->setObjectName(QStringLiteral("PageScroll%1").arg(index + 1));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidget(page);
  // The stack gets the page before the list gets its row, so a row that becomes current has
  // something to show.
  stack_->addWidget(scroll);
  pages_ << page;
  scrolls_ << scroll;
  QString text = caption;
  // A list item would draw the mnemonic mark as a plain character, so "&Расписание" is listed as
  // "Расписание"; the shortcut is made from the untouched caption.
  text.remove(QLatin1Char('&'));
  scroll->setAccessibleName(text);
  auto* item = new QListWidgetItem(icon, text, list_);
  item->setToolTip(text);
  if (caption.contains(QLatin1Char('&'))) {
    auto* shortcut = new QShortcut(QKeySequence::mnemonic(caption), this);
    connect(shortcut, &QShortcut::activated, this, [this, index] {
      // SetCurrent checks the range alone, so the test for a hidden or disabled page has to be
      // made here.
      if (Openable(index)) SetCurrent(index);
    });
  }
  FitListWidth();
  if (list_->currentRow() < 0) list_->setCurrentRow(0);
}

QWidget* TPageList::Page(int index) const { return pages_.value(index); }

int TPageList::Current() const { return list_->currentRow(); }

void TPageList::SetCurrent(int index) {
  if (index >= 0 && index < Count()) list_->setCurrentRow(index);
}

bool TPageList::Openable(int index) const { return IsPageVisible(index) && IsPageEnabled(index); }

// Tries each page once, starting beside the current one. The double remainder keeps the index from
// going negative: with 5 pages, row 0 and delta -1 it gives (-1 + 5) % 5 = 4. For a delta of 1 or
// -1 the last try is the current page itself; if no page can be opened, nothing changes. An empty
// list never reaches the division.
void TPageList::Step(int delta) {
  const int n = Count();
  for (int i = 1; i <= n; ++i) {
    const int next = ((Current() + delta * i) % n + n) % n;
    if (Openable(next)) {
      SetCurrent(next);
      return;
    }
  }
}

void TPageList::SetPageVisible(int index, bool visible) {
  if (index < 0 || index >= Count()) return;
  list_->setRowHidden(index, !visible);
  // The row is hidden first, so Step no longer counts this page as one it may land on.
  if (!visible && Current() == index) Step(1);
}

bool TPageList::IsPageVisible(int index) const {
  return index >= 0 && index < Count() && !list_->isRowHidden(index);
}

// An index out of range finds no item, and that return also guards the access to pages_. Unlike
// hiding, disabling the current page does not move to another one.
void TPageList::SetPageEnabled(int index, bool enabled) {
  QListWidgetItem* item = list_->item(index);
  if (!item) return;
  item->setFlags(enabled ? item->flags() | Qt::ItemIsEnabled : item->flags() & ~Qt::ItemIsEnabled);
  pages_[index]->setEnabled(enabled);
}

bool TPageList::IsPageEnabled(int index) const {
  const QListWidgetItem* item = list_->item(index);
  return item && (item->flags() & Qt::ItemIsEnabled);
}

// Scrolls only inside the page that holds w and does not make that page current. A widget under
// none of the pages is ignored.
void TPageList::Reveal(QWidget* w) {
  for (int i = 0; i < Count(); ++i)
    if (pages_[i]->isAncestorOf(w)) scrolls_[i]->ensureWidgetVisible(w);
}

// The list is as wide as its longest caption, so no caption is cut and the
// pages keep the rest.
void TPageList::FitListWidth() {
  // Room for a vertical scroll bar is kept even while none shows, so its appearance does not cover
  // the captions: a 140-pixel column, a 1-pixel frame and a 17-pixel bar give 140 + 2 + 17 = 159.
  list_->setFixedWidth(list_->sizeHintForColumn(0) + 2 * list_->frameWidth() +
                       list_->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
}

}  // namespace zem
