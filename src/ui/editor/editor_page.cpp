/*
 * Moves form values to and from a page's controls and provides the helpers that build them. Each
 * transfer walks the whole field table with a binder looking under this page only, so the object
 * names given by the helpers are what ties a control to its field.
 */
#include "ui/editor/editor_page.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include "ui/editor/form_binder.h"

namespace zem {

// The name counts from 1 and the property from 0: index 0 gives "TabSheet1" with zem_page 0.
// PageOf reads the property.
TEditorPage::TEditorPage(int index, QWidget* parent) : QWidget(parent), index_(index) {
  setObjectName(QStringLiteral("TabSheet%1").arg(index + 1));
  setProperty("zem_page", index);
}

void TEditorPage::SetValues(const TTaskFormValues& v) {
  // The table covers all pages, so fields without a control on this one must be passed over.
  const TFormBinder binder(this, TFormBinder::TMissing::kSkip);
  TFillControls<TTaskFormValues> fill{binder, v};
  ForEachTaskFormField(fill);
}

void TEditorPage::GetValues(TTaskFormValues& v) const {
  const TFormBinder binder(this, TFormBinder::TMissing::kSkip);
  TReadControls<TTaskFormValues> read{binder, v};
  ForEachTaskFormField(read);
}

namespace editor_page {

QCheckBox* Check(QWidget* parent, const char* name, const QString& text, const QString& tip) {
  auto* c = new QCheckBox(text, parent);
  c->setObjectName(QString::fromLatin1(name));
  if (!tip.isEmpty()) c->setToolTip(tip);
  return c;
}

QLineEdit* Edit(QWidget* parent, const char* name, const QString& tip, bool masked) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  if (!tip.isEmpty()) e->setToolTip(tip);
  if (masked) e->setEchoMode(QLineEdit::Password);
  return e;
}

QLabel* Label(const QString& text, QWidget* buddy, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  if (buddy) l->setBuddy(buddy);
  return l;
}

QGroupBox* Group(const QString& title, QWidget* parent, const char* name) {
  auto* g = new QGroupBox(title, parent);
  if (name) g->setObjectName(QString::fromLatin1(name));
  return g;
}

// "Action" with three items names the box Action, the group ActionButtons and the buttons Action0
// to Action2. The ids equal the item indexes, so checkedId() is the chosen index, or -1 for none.
QButtonGroup* Radios(QGroupBox* box, const char* name, const QStringList& items, QBoxLayout* layout) {
  box->setObjectName(QString::fromLatin1(name));
  auto* group = new QButtonGroup(box);
  group->setObjectName(QString::fromLatin1(name) + QStringLiteral("Buttons"));
  for (int i = 0; i < items.size(); ++i) {
    auto* r = new QRadioButton(items[i], box);
    r->setObjectName(QString::fromLatin1(name) + QString::number(i));
    group->addButton(r, i);
    layout->addWidget(r);
  }
  return group;
}

QString ProgramFilter() {
  // A translation must keep the bars and patterns in place, since the text is split at them later.
  return QCoreApplication::translate("zem::TFormTask", "Все файлы (*.*)|*.*|*.exe;*.bat|*.exe;*.bat");
}

}  // namespace editor_page
}  // namespace zem
