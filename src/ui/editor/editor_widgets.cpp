/*
 * Supplies the editor's shared widgets, the conversions between stored moments and Qt dates, its
 * message boxes, and passes over a finished window. TPathEdit joins a line edit with a button that
 * opens the dialogs of editor_desktop. ShowLineBreaks and NameControlsForScreenReaders work on the
 * children present when they are called, so they belong after the controls are built.
 */
#include "ui/editor/editor_widgets.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>

#include "ui/editor/editor_desktop.h"

namespace zem {

// The name goes to the inner edit, not to this widget, so a lookup by name finds the QLineEdit
// itself. The focus proxy passes focus on to that edit.
TPathEdit::TPathEdit(const QString& name, TKind kind, QWidget* parent)
    : QWidget(parent), kind_(kind), edit_(new QLineEdit(this)), button_(new QToolButton(this)) {
  edit_->setObjectName(name);
  button_->setObjectName(name + QStringLiteral("Button"));
  button_->setText(QStringLiteral("…"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  layout->addWidget(edit_, 1);
  layout->addWidget(button_);
  setFocusProxy(edit_);
  connect(button_, &QToolButton::clicked, this, &TPathEdit::Browse);
}

// An ellipsis button only runs its action and leaves the text to it. A file dialog starts in the
// folder of the current path, "/home/a/run.sh" giving "/home/a"; a folder dialog starts at the
// path itself. Cancelling returns an empty text and keeps the old one.
void TPathEdit::Browse() {
  if (kind_ == TKind::kEllipsis) {
    if (action_) action_();
    return;
  }
  const QString current = edit_->text().trimmed();
  QString chosen;
  if (kind_ == TKind::kFolder) {
    chosen = AskFolder(window(), caption_, current);
  } else {
    const QString start = current.isEmpty() ? QString() : QFileInfo(current).absolutePath();
    chosen = AskFileName(window(), caption_, start, filter_);
  }
  if (!chosen.isEmpty()) edit_->setText(chosen);
}

TArrowSpin::TArrowSpin(int min, int max, QWidget* parent) : QSpinBox(parent) {
  setRange(min, max);
  // The number can be stepped but not typed.
  lineEdit()->setReadOnly(true);
}

QSpinBox* NewSpin(const QString& name, int min, int max, QWidget* parent, int step) {
  auto* s = new QSpinBox(parent);
  s->setObjectName(name);
  s->setRange(min, max);
  s->setSingleStep(step);
  return s;
}

QDate MomentDate(TMoment m) {
  int y = 0, mo = 0, d = 0;
  DecodeDate(m, &y, &mo, &d);
  return QDate(y, mo, d);
}

// Milliseconds are dropped: 10:15:30.900 becomes 10:15:30, so a moment does not survive the way
// there and back exactly.
QTime MomentTime(TMoment m) {
  int h = 0, mi = 0, s = 0, ms = 0;
  DecodeTime(m, &h, &mi, &s, &ms);
  return QTime(h, mi, s);
}

// Carries the day only; the time of day comes separately from TimeMoment.
TMoment DateMoment(const QDate& d) { return EncodeDate(d.year(), d.month(), d.day()); }
TMoment TimeMoment(const QTime& t) { return EncodeTime(t.hour(), t.minute(), t.second()); }

QDateEdit* NewDateEdit(const QString& name, QWidget* parent) {
  auto* e = new QDateEdit(parent);
  e->setObjectName(name);
  e->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
  e->setCalendarPopup(true);
  e->setMinimumDate(QDate(1900, 1, 1));
  return e;
}

QTimeEdit* NewTimeEdit(const QString& name, QWidget* parent) {
  auto* e = new QTimeEdit(parent);
  e->setObjectName(name);
  e->setDisplayFormat(QStringLiteral("H:mm:ss"));
  return e;
}

QComboBox* NewCombo(const QString& name, const QStringList& items, QWidget* parent, bool editable) {
  auto* c = new QComboBox(parent);
  c->setObjectName(name);
  c->setEditable(editable);
  // Text typed and confirmed with Enter stays in the field without becoming a list item.
  if (editable) c->setInsertPolicy(QComboBox::NoInsert);
  c->addItems(items);
  return c;
}

void ShowCheckError(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::Critical, QCoreApplication::applicationName(), text, QMessageBox::Ok, parent);
  box.setObjectName(QStringLiteral("CheckError"));
  box.exec();
}

void ShowPlainMessage(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, QCoreApplication::applicationName(), text, QMessageBox::Ok, parent);
  box.setObjectName(QStringLiteral("PlainMessage"));
  box.exec();
}

// Climbs from the widget towards pages_owner, which is not examined itself, and takes the nearest
// page number. isValid is needed because a missing property would convert to 0, which is a real
// page. A null widget or one outside the pages gives -1.
int PageOf(const QWidget* w, const QWidget* pages_owner) {
  for (const QWidget* p = w; p && p != pages_owner; p = p->parentWidget()) {
    const QVariant page = p->property("zem_page");
    if (page.isValid()) return page.toInt();
  }
  return -1;
}

void ShowLineBreaks(QWidget* root) {
  const auto fix = [](QString s) { return s.replace(QLatin1String("\r\n"), QLatin1String("\n")); };
  QList<QWidget*> widgets = root->findChildren<QWidget*>();
  // findChildren returns descendants only, so the root is added by hand.
  widgets << root;
  for (QWidget* w : widgets) {
    if (w->toolTip().contains(QLatin1Char('\r'))) w->setToolTip(fix(w->toolTip()));
    if (auto* l = qobject_cast<QLabel*>(w); l && l->text().contains(QLatin1Char('\r')))
      l->setText(fix(l->text()));
    if (auto* b = qobject_cast<QAbstractButton*>(w); b && b->text().contains(QLatin1Char('\r')))
      b->setText(fix(b->text()));
  }
}

// Labels are gathered first, so a field finds its label wherever either stands in the tree.
// "Существует &файл" names its edit "Существует файл".
void NameControlsForScreenReaders(QWidget* root) {
  QHash<const QWidget*, QString> labels;
  for (const QLabel* l : root->findChildren<QLabel*>())
    if (l->buddy()) labels.insert(l->buddy(), QString(l->text()).remove(QLatin1Char('&')).trimmed());
  for (QWidget* w : root->findChildren<QWidget*>()) {
    // Passes over what Tab cannot reach, wrappers such as TPathEdit whose inner edit gets the
    // name, and children that are windows of their own.
    if (!(w->focusPolicy() & Qt::TabFocus) || w->focusProxy() || w->window() != root->window()) continue;
    if (!w->accessibleName().isEmpty()) continue;
    // A button says its own text; a field's shown text is its value, not
    // its name.
    if (auto* b = qobject_cast<QAbstractButton*>(w); b && !b->text().trimmed().isEmpty()) continue;
    QString name = labels.value(w);
    // Without a label, the first line of the tooltip serves as the name; with neither, the control
    // stays unnamed.
    if (name.isEmpty()) name = w->toolTip().section(QLatin1Char('\n'), 0, 0).trimmed();
    if (!name.isEmpty()) w->setAccessibleName(name);
  }
}

}  // namespace zem
