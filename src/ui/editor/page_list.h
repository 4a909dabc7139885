// Pages listed on the left, the current one on the right, each in a scroll
// area so a small screen scrolls a page instead of cutting the dialog. A
// hidden page leaves the list; a disabled one stays in it, greyed.
#pragma once

#include <QIcon>
#include <QList>
#include <QWidget>

class QListWidget;
class QScrollArea;
class QStackedWidget;

namespace zem {

class TPageList : public QWidget {
  Q_OBJECT
 public:
  explicit TPageList(QWidget* parent = nullptr);

  // caption may carry a mnemonic ("&Расписание"): Alt and its letter open
  // the page.
  void AddPage(QWidget* page, const QString& caption, const QIcon& icon);
  int Count() const { return static_cast<int>(pages_.size()); }
  QWidget* Page(int index) const;
  int Current() const;
  void SetCurrent(int index);
  // The next (delta 1) or previous (-1) page the user can open, round the
  // end of the list.
  void Step(int delta);
  void SetPageVisible(int index, bool visible);
  bool IsPageVisible(int index) const;
  void SetPageEnabled(int index, bool enabled);
  bool IsPageEnabled(int index) const;
  // Scrolls w's page so w is in sight.
  void Reveal(QWidget* w);
  QListWidget* List() const { return list_; }

 signals:
  void CurrentChanged(int index);

 private:
  bool Openable(int index) const;
  void FitListWidth();

  QListWidget* list_;
  QStackedWidget* stack_;
  QList<QWidget*> pages_;
  QList<QScrollArea*> scrolls_;
};

}  // namespace zem
