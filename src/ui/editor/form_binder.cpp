/*
 * Finds a control by objectName and picks the way to move its value: a radio group by button id, a
 * combo box by index when the value is an int, everything else through the control's user
 * property. Put and Get mirror each other, so a new kind of control needs a branch in both.
 */
#include "ui/editor/form_binder.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QMetaProperty>
#include <QWidget>
#include <QtGlobal>

#include "ui/editor/editor_widgets.h"

namespace zem {
namespace {

// The radio buttons of a group box, when it holds them.
QButtonGroup* RadioGroup(QWidget* w) {
  auto* box = qobject_cast<QGroupBox*>(w);
  return box ? box->findChild<QButtonGroup*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

// Any type but int sends a combo box on to its user property, the current text.
bool IsIndex(QMetaType type) { return type.id() == QMetaType::Int; }

}  // namespace

QWidget* TFormBinder::Control(const QString& name) const { return root_->findChild<QWidget*>(name); }

bool TFormBinder::Put(const QString& name, const QVariant& value) const {
  QWidget* w = Control(name);
  if (!w) return false;
  if (QButtonGroup* group = RadioGroup(w)) {
    // An id that no button carries leaves the group as it was and returns false.
    QAbstractButton* b = group->button(value.toInt());
    if (b) b->setChecked(true);
    return b != nullptr;
  }
  if (auto* combo = qobject_cast<QComboBox*>(w); combo && IsIndex(value.metaType())) {
    combo->setCurrentIndex(value.toInt());
    return true;
  }
  const QMetaProperty p = w->metaObject()->userProperty();
  if (!p.isValid()) return false;
  // Moments are days since 1899 with the time as the fraction.
  if (p.typeId() == QMetaType::QDate) return p.write(w, MomentDate(value.toDouble()));
  if (p.typeId() == QMetaType::QTime) return p.write(w, MomentTime(value.toDouble()));
  return p.write(w, value);
}

QVariant TFormBinder::Get(const QString& name, QMetaType type) const {
  QWidget* w = Control(name);
  if (!w) return {};
  // checkedId() is -1 while no button is checked; that reads as 0.
  if (QButtonGroup* group = RadioGroup(w)) return std::max(0, group->checkedId());
  if (auto* combo = qobject_cast<QComboBox*>(w); combo && IsIndex(type)) return combo->currentIndex();
  const QMetaProperty p = w->metaObject()->userProperty();
  if (!p.isValid()) return {};
  QVariant v = p.read(w);
  if (p.typeId() == QMetaType::QDate) return DateMoment(v.toDate());
  if (p.typeId() == QMetaType::QTime) return TimeMoment(v.toTime());
  // A failed conversion gives an invalid variant, so GetValue leaves the caller's field untouched.
  if (!v.convert(type)) return {};
  return v;
}

void TFormBinder::Note(const char* name, bool ok) const {
  if (!ok) qWarning("zembrel: the form has no control %s for its value", name);
}

}  // namespace zem
