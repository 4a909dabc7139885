/*
 * Builds one page in two forms: the constructor's flag picks the page key, the captions and object
 * names, and whether the dial-up part exists at all. Without that part its pointers stay null, and
 * the methods that use it test for this. The stored connection and the list of connections may
 * come in either order: SetStoredConnection remembers the choice, ConnectionsArrived fills the
 * list, and the entry is selected again whenever either comes once the list is there.
 */
#include "ui/editor/program_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "ui/editor/editor_widgets.h"
#include "ui/main/openers.h"

namespace zem {

using namespace editor_page;

TProgramPage::TProgramPage(bool before, QWidget* parent)
    : TEditorPage(before ? kPageBefore : kPageAfter, parent) {
  QWidget* page = this;
  auto* v = new QVBoxLayout(page);
  QGroupBox* box = Group(before ? tr("Выполнить до...") : tr("Выполнить после..."), page,
                         before ? "GroupBefore" : "GroupAfterRun");
  auto* g = new QGridLayout(box);
  // Most object names are built from this prefix, such as BeforeRun or AfterRunWait. Those that do
  // not fit the pattern, such as RunBeforWaiting and WhatRAW, are spelled out below, so changing
  // the prefix does not change them.
  const char* prefix = before ? "Before" : "After";
  run_ = new TPathEdit(QString::fromLatin1(prefix) + QStringLiteral("Run"), TPathEdit::TKind::kFile, box);
  run_->edit()->setToolTip(before ? tr("Выполнить до архивации") : tr("Выполнить после архивации"));
  run_->edit()->setMaxLength(250);
  run_->SetFilter(ProgramFilter());
  edit_ = new QPushButton(tr("И&зменить"), box);
  edit_->setObjectName(before ? QStringLiteral("BPrev") : QStringLiteral("APrev"));
  edit_->setToolTip(tr("Изменить .Bat или .Cmd файл в текстовом редакторе"));
  param_ = Edit(box, "", tr("Параметры для внешнего приложения \r\nвозможные макросы смотрите в Хелпе"));
  param_->setObjectName(QString::fromLatin1(prefix) + QStringLiteral("RunParam"));
  param_->setMaxLength(250);
  dir_ =
      new TPathEdit(QString::fromLatin1(prefix) + QStringLiteral("RunDir"), TPathEdit::TKind::kFolder, box);
  dir_->SetDialogCaption(tr("Рабочая директория"));
  dir_->edit()->setToolTip(tr("Рабочая директория при старте внешного приложения"));
  dir_->edit()->setMaxLength(250);
  // The order matters, because the constructor later selects index 1, SHOWNORMAL, by position.
  // SHOW and SHOWNA end in a blank that belongs to the item text, so a search by exact text must
  // include it.
  QStringList windows = {QStringLiteral("HIDE"),           QStringLiteral("SHOWNORMAL"),
                         QStringLiteral("NORMAL"),         QStringLiteral("SHOWMINIMIZED"),
                         QStringLiteral("SHOWMAXIMIZED"),  QStringLiteral("MAXIMIZE"),
                         QStringLiteral("SHOWNOACTIVATE"), QStringLiteral("SHOW "),
                         QStringLiteral("MINIMIZE"),       QStringLiteral("SHOWMINNOACTIVE"),
                         QStringLiteral("SHOWNA "),        QStringLiteral("RESTORE"),
                         QStringLiteral("SHOWDEFAULT")};
  // The empty entry goes last, at index 13, so the thirteen before it have the same positions on
  // both pages.
  if (!before) windows << QString();
  window_ = NewCombo(QString::fromLatin1(prefix) + QStringLiteral("RunWindow"), windows, box);
  window_->setToolTip(tr("В каком окне запустить (получается не для всех приложений)"));
  const QStringList units = {tr("секунд"), tr("минут")};
  // The two pairs are easily confused. By their labels, wait_ limits how long the program's end is
  // awaited, with 0 for no limit, and waiting_ is the timeout before or after archiving. Each is
  // read with its own unit: 2 with the second unit is 120 seconds.
  wait_ = NewSpin(QString::fromLatin1(prefix) + QStringLiteral("RunWait"), 0, 64000, box);
  wait_unit_ =
      NewCombo(before ? QStringLiteral("WhatBeforeRunWait") : QStringLiteral("WhatAfterRunWait"), units, box);
  waiting_ =
      NewSpin(before ? QStringLiteral("RunBeforWaiting") : QStringLiteral("RunAfterWaiting"), 0, 64000, box);
  waiting_unit_ = NewCombo(before ? QStringLiteral("WhatRBW") : QStringLiteral("WhatRAW"), units, box);
  const QString wait_tip =
      tr("Максимальное время ожидания выполнения задания\r\nесли время истекло архивация продолжится");
  wait_->setToolTip(wait_tip);
  waiting_->setToolTip(wait_tip);
  if (before) {
    wait_unit_->setToolTip(tr(
        "Единица измерения времи ожидания выполнения задания\r\nесли время истекло архивация продолжится"));
  }
  g->addWidget(Label(tr("Выпо&лнить"), run_->edit(), box), 0, 0);
  g->addWidget(run_, 0, 1, 1, 2);
  g->addWidget(edit_, 0, 3);
  g->addWidget(Label(tr("П&араметры"), param_, box), 1, 0);
  g->addWidget(param_, 1, 1, 1, 3);
  g->addWidget(Label(tr("Рабо&чая директория"), dir_->edit(), box), 2, 0);
  g->addWidget(dir_, 2, 1, 1, 3);
  g->addWidget(Label(tr("Запустить в ок&не"), window_, box), 3, 0);
  g->addWidget(window_, 3, 1);
  auto* wait_label = Label(tr("Ждать завершения не более (если 0 - бесконечно)"), wait_, box);
  g->addWidget(wait_label, 4, 0, 1, 2);
  auto* wait_row = new QHBoxLayout;
  wait_row->addWidget(wait_);
  wait_row->addWidget(wait_unit_);
  g->addLayout(wait_row, 4, 2, 1, 2);
  g->addWidget(
      Label(before ? tr("Тай&маут перед архивацией") : tr("Тай&маут после архивации"), waiting_, box), 5, 0,
      1, 2);
  auto* waiting_row = new QHBoxLayout;
  waiting_row->addWidget(waiting_);
  waiting_row->addWidget(waiting_unit_);
  g->addLayout(waiting_row, 5, 2, 1, 2);
  g->setColumnStretch(1, 1);
  v->addWidget(box);

  // From here on a null check_dial_ or ras_dial_ marks the page as the one after the task.
  if (before) {
    check_dial_ = Check(page, "CheckDial", tr("Перед выполнением соединитьс&я"));
    v->addWidget(check_dial_);
    panel_dial_ = Group(QString(), page, "PanelDial");
    auto* dl = new QVBoxLayout(panel_dial_);
    ras_dial_ = NewCombo(QStringLiteral("RASDial"), {}, panel_dial_);
    // The list is still empty when the page is laid out, so the width is asked for as 30
    // characters instead of coming from the entries.
    ras_dial_->setMinimumContentsLength(30);
    ras_dial_->setAccessibleName(tr("Соединение"));
    ras_hang_up_ = Check(panel_dial_, "RasHangUp", tr("Разорвать соединение после выполнения задания"));
    dl->addWidget(ras_dial_);
    dl->addWidget(ras_hang_up_);
    v->addWidget(panel_dial_);
  }
  v->addStretch(1);

  // textChanged, unlike textEdited, also comes when code sets the text, so the button follows a
  // path that was loaded and not typed.
  connect(run_->edit(), &QLineEdit::textChanged, this, &TProgramPage::ProgramFileRule);
  connect(edit_, &QPushButton::clicked, this, [this] { Openers().notepad(run_->text(), this); });
  if (check_dial_) {
    connect(check_dial_, &QCheckBox::toggled, this, &TProgramPage::DialRule);
    // Listing the connections can take half a minute; the dialog does not
    // wait for it.
    ras_dial_->setEnabled(false);
  }
  // What a new dialog shows before a record fills it.
  window_->setCurrentIndex(1);
  wait_unit_->setCurrentIndex(0);
  waiting_unit_->setCurrentIndex(0);
}

// The base class runs first, and the connection is then written over whatever it left in RASDial:
// the entry's text, or an empty string if nothing is selected. The placeholder is not a selection,
// so before the list is read the result is empty even while a stored name is in sight;
// ConnectionsRead tells that case apart.
void TProgramPage::GetValues(TTaskFormValues& v) const {
  TEditorPage::GetValues(v);
  if (ras_dial_) v.RASDial = ras_dial_->currentIndex() >= 0 ? ras_dial_->currentText() : QString();
}

void TProgramPage::ApplyRules() {
  ProgramFileRule();
  if (check_dial_) DialRule();
}

// Both values are kept even when the list is already there, because the selection is made from
// them. Before that, the stored name is only shown as a placeholder, and only if dialling is
// switched on. Afterwards the call with an empty list adds nothing and just selects anew, which
// lets another record be loaded into the same page.
void TProgramPage::SetStoredConnection(bool check_dial, const QString& name) {
  if (!ras_dial_) return;
  check_dial_loaded_ = check_dial;
  dial_name_loaded_ = name;
  if (!dial_read_)
    ras_dial_->setPlaceholderText(check_dial ? name : QString());
  else
    ConnectionsArrived(QStringList());
}

// Only the first call adds entries; later ones ignore the argument and repeat the selection. An
// empty first list still counts as read, so the combo opens with nothing in it.
void TProgramPage::ConnectionsArrived(const QStringList& entries) {
  if (!ras_dial_) return;
  if (!dial_read_) {
    dial_read_ = true;
    ras_dial_->addItems(entries);
  }
  // Read back from the combo and not from entries, which is empty when SetStoredConnection calls
  // this.
  QStringList items;
  for (int i = 0; i < ras_dial_->count(); ++i) items << ras_dial_->itemText(i);
  ras_dial_->setPlaceholderText(QString());
  ras_dial_->setCurrentIndex(DialEntryToSelect(items, check_dial_loaded_, dial_name_loaded_));
  // Lifts only the combo's own block from the constructor. While DialRule keeps the panel greyed,
  // the combo stays greyed with it.
  ras_dial_->setEnabled(true);
  // Repeats dial_read_ as a dynamic property, which can be read through a plain QObject pointer.
  ras_dial_->setProperty("read", true);
}

void TProgramPage::ProgramFileRule() { edit_->setEnabled(IsEditableScript(run_->text())); }

void TProgramPage::DialRule() { panel_dial_->setEnabled(check_dial_->isChecked()); }

}  // namespace zem
