/*
 * Builds one group box per schedule setting and shows those that fit the kind given to SetKind, on
 * two stacks: one for the main group, one for the delay. SetValues and Values move all groups at
 * once, shown or not, so entries survive a change of kind. Apart from that, the widget watches the
 * field for the task to follow: when the focus leaves it, eventFilter schedules
 * CheckSelfReference, which compares the text with the number given to SetOwnNumber and warns if
 * the task names itself.
 */
#include "ui/editor/schedule_groups.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include "ui/editor/editor_widgets.h"

namespace zem {

// Creates the groups first, each in its own block, then puts them on the two stacks. The last two
// calls give the widget a defined kind and defined values before its owner sets real ones.
TScheduleGroups::TScheduleGroups(QWidget* parent) : QWidget(parent) {
  // "Расписание по дням"
  day_ = new QGroupBox(tr("Расписание по дням"), this);
  day_->setObjectName(QStringLiteral("GroupDay"));
  {
    auto* v = new QVBoxLayout(day_);
    auto* l = new QHBoxLayout;
    v->addLayout(l);
    v->addStretch(1);
    auto* before = new QLabel(tr("Каждый"), day_);
    what_day_ = new TArrowSpin(1, 10000, day_);
    what_day_->setObjectName(QStringLiteral("WhatDay"));
    what_day_->setToolTip(tr("Каждый указанный день начиная с даты начала задания"));
    before->setBuddy(what_day_);
    l->addWidget(before);
    l->addWidget(what_day_);
    l->addWidget(new QLabel(tr("день"), day_));
    l->addStretch(1);
  }
  // "Расписание по неделям"
  week_ = new QGroupBox(tr("Расписание по неделям"), this);
  week_->setObjectName(QStringLiteral("GroupWeek"));
  {
    auto* l = new QGridLayout(week_);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(tr("Каждую"), week_));
    what_week_ = new TArrowSpin(1, 10000, week_);
    what_week_->setObjectName(QStringLiteral("WhatWeek"));
    what_week_->setToolTip(tr("Каждую указанную неделю начиная с даты начала задания"));
    row->addWidget(what_week_);
    row->addWidget(new QLabel(tr("неделю по"), week_));
    row->addStretch(1);
    l->addLayout(row, 0, 0, 1, 4);
    const QStringList days = {tr("Пн."), tr("Вт."), tr("Ср."), tr("Чт."), tr("Пт."), tr("Сб."), tr("Вс.")};
    // Index 0 is Monday and 6 is Sunday, the same order as W in the values, while object names run
    // from W1 to W7. Four days fit in a row: Saturday, i = 5, lands in row 2, column 1.
    for (int i = 0; i < 7; ++i) {
      w_[i] = new QCheckBox(days[i], week_);
      w_[i]->setObjectName(QStringLiteral("W%1").arg(i + 1));
      l->addWidget(w_[i], 1 + i / 4, i % 4);
    }
    l->setRowStretch(3, 1);
  }
  // "Расписание по месяцам"
  month_ = new QGroupBox(tr("Расписание по месяцам"), this);
  month_->setObjectName(QStringLiteral("GroupMonth"));
  {
    auto* l = new QGridLayout(month_);
    auto* row = new QHBoxLayout;
    what_month_ = new TArrowSpin(1, 31, month_);
    what_month_->setObjectName(QStringLiteral("WhatMonth"));
    what_month_->setToolTip(tr("Выполнять задание данного числа каждого месяца"));
    row->addWidget(what_month_);
    row->addWidget(new QLabel(tr("числа месяцев"), month_));
    row->addStretch(1);
    l->addLayout(row, 0, 0, 1, 3);
    const QStringList months = {tr("Январь"),   tr("Февраль"), tr("Март"),   tr("Апрель"),
                                tr("Май"),      tr("Июнь"),    tr("Июль"),   tr("Август"),
                                tr("Сентябрь"), tr("Октябрь"), tr("Ноябрь"), tr("Декабрь")};
    // Index 0 is January, as in M. Three months fit in a row under the day field: August, i = 7,
    // lands in row 3, column 1.
    for (int i = 0; i < 12; ++i) {
      m_[i] = new QCheckBox(months[i], month_);
      m_[i]->setObjectName(QStringLiteral("M%1").arg(i + 1));
      l->addWidget(m_[i], 1 + i / 3, i % 3);
    }
    l->setRowStretch(5, 1);
  }
  // "Однократно"
  once_ = new QGroupBox(tr("Однократно"), this);
  once_->setObjectName(QStringLiteral("GroupOnce"));
  {
    auto* v = new QVBoxLayout(once_);
    auto* l = new QHBoxLayout;
    v->addLayout(l);
    v->addStretch(1);
    auto* label = new QLabel(tr("Выполнить"), once_);
    one_moment_ = NewDateEdit(QStringLiteral("OneMoment"), once_);
    one_moment_->setToolTip(tr("Выполнить задание однократно в данный день"));
    label->setBuddy(one_moment_);
    l->addWidget(label);
    l->addWidget(one_moment_);
    l->addStretch(1);
  }
  // "Начать с задержкой"
  delay_ = new QGroupBox(tr("Начать с задержкой"), this);
  delay_->setObjectName(QStringLiteral("GroupDelay"));
  {
    auto* v = new QVBoxLayout(delay_);
    auto* l = new QHBoxLayout;
    v->addLayout(l);
    v->addStretch(1);
    timeout_ = NewTimeEdit(QStringLiteral("ExecuteAfterTimeout"), delay_);
    l->addWidget(timeout_);
    l->addStretch(1);
  }
  // "Выполнить после"
  after_ = new QGroupBox(tr("Выполнить после"), this);
  after_->setObjectName(QStringLiteral("GroupAfter"));
  {
    auto* l = new QGridLayout(after_);
    auto* label = new QLabel(tr("Задания №"), after_);
    // Editable, so a number that is not in the list can be typed as well. The items come later
    // from SetTaskNumbers.
    execute_after_ = NewCombo(QStringLiteral("ExecuteAfter"), {}, after_, true);
    execute_after_->setMinimumContentsLength(8);
    // The line edit of an editable combo box uses the combo as its focus proxy, so focus events
    // can be watched on the combo itself.
    execute_after_->installEventFilter(this);
    label->setBuddy(execute_after_);
    l->addWidget(label, 0, 0);
    l->addWidget(execute_after_, 0, 1);
    execute_after_kind_ = NewCombo(QStringLiteral("ExecuteAfterKind"),
                                   {tr("При любом исходе выполнения"), tr("При успешном выполнении"),
                                    tr("При ошибке выполнения задания")},
                                   after_);
    l->addWidget(execute_after_kind_, 1, 0, 1, 2);
    l->setColumnStretch(2, 1);
    l->setRowStretch(2, 1);
  }
  // "При изменении в:"
  change_ = new QGroupBox(tr("При изменении в:"), this);
  change_->setObjectName(QStringLiteral("GroupChange"));
  {
    auto* l = new QGridLayout(change_);
    // names, texts and the fn array in the values share one order; a change to one must be made in
    // all three.
    const QStringList names = {QStringLiteral("fnFileName"),   QStringLiteral("fnDirName"),
                               QStringLiteral("fnAttributes"), QStringLiteral("fnSize"),
                               QStringLiteral("fnLastWrite"),  QStringLiteral("fnLastAccess"),
                               QStringLiteral("fnCreation"),   QStringLiteral("fnSecurity")};
    const QStringList texts = {tr("Имени файла"),      tr("Имени директории"),      tr("Атрибутах"),
                               tr("Размерах файлов"),  tr("Времени записи"),        tr("Времени доступа"),
                               tr("Времени создания"), tr("Атрибутах безопасности")};
    for (int i = 0; i < 8; ++i) {
      fn_[i] = new QCheckBox(texts[i], change_);
      fn_[i]->setObjectName(names[i]);
      // Filled down the columns, unlike the weekdays and months: i = 5, the access time, lands in
      // row 1, column 1.
      l->addWidget(fn_[i], i % 4, i / 4);
    }
    l->setRowStretch(4, 1);
  }

  // A kind shows at most one group besides the delay; each side is a stack,
  // so the widget keeps the size of its largest groups whatever the kind and
  // the dialog never jumps.
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* main_side = new QWidget(this);
  main_stack_ = new QStackedLayout(main_side);
  // An empty page for kinds without a main group; a stack has no state in which nothing is current
  // once it has pages.
  no_main_ = new QWidget(main_side);
  for (QWidget* w : {static_cast<QWidget*>(day_), static_cast<QWidget*>(week_), static_cast<QWidget*>(month_),
                     static_cast<QWidget*>(once_), static_cast<QWidget*>(after_),
                     static_cast<QWidget*>(change_), no_main_})
    main_stack_->addWidget(w);
  auto* delay_side = new QWidget(this);
  delay_stack_ = new QStackedLayout(delay_side);
  no_delay_ = new QWidget(delay_side);
  delay_stack_->addWidget(delay_);
  delay_stack_->addWidget(no_delay_);
  layout->addWidget(main_side, 3);
  layout->addWidget(delay_side, 2);
  SetKind(0);
  SetValues(TScheduleGroupValues());
}

// Takes the first group the layout asks for, in the order of the tests. The delay is decided
// separately, so it can stand beside a main group or alone. Only visibility changes; the fields
// keep their contents.
void TScheduleGroups::SetKind(int kind) {
  const TKindLayout l = KindLayoutFor(kind);
  QWidget* main = no_main_;
  if (l.day)
    main = day_;
  else if (l.week)
    main = week_;
  else if (l.month)
    main = month_;
  else if (l.once)
    main = once_;
  else if (l.after)
    main = after_;
  else if (l.change)
    main = change_;
  main_stack_->setCurrentWidget(main);
  delay_stack_->setCurrentWidget(l.delay ? static_cast<QWidget*>(delay_) : no_delay_);
}

// Replaces the offered numbers but keeps what the field says, even if that number is no longer
// offered.
void TScheduleGroups::SetTaskNumbers(const QList<int>& numbers) {
  const QString text = execute_after_->currentText();
  execute_after_->clear();
  for (int n : numbers) execute_after_->addItem(QString::number(n));
  // Clearing the combo empties its text and the first item added becomes current. With "7" in the
  // field and a new list of 3 and 5 it would now read "3"; this puts "7" back.
  execute_after_->setEditText(text);
}

// Fills every group whatever the kind. Spin boxes clamp to their range, so Values may return a
// different number from the one passed in.
void TScheduleGroups::SetValues(const TScheduleGroupValues& v) {
  what_day_->setValue(v.WhatDay);
  what_week_->setValue(v.WhatWeek);
  for (int i = 0; i < 7; ++i) w_[i]->setChecked(v.W[i]);
  what_month_->setValue(v.WhatMonth);
  for (int i = 0; i < 12; ++i) m_[i]->setChecked(v.M[i]);
  one_moment_->setDate(MomentDate(v.OneMoment));
  timeout_->setTime(MomentTime(v.ExecuteAfterTimeout));
  // Set as text, not by index, because the task may be missing from the list.
  execute_after_->setEditText(v.ExecuteAfter);
  execute_after_kind_->setCurrentIndex(v.ExecuteAfterKind);
  for (int i = 0; i < 8; ++i) fn_[i]->setChecked(v.fn[i]);
}

// The counterpart of SetValues: hidden groups are reported too, and the reader picks what the kind
// needs.
TScheduleGroupValues TScheduleGroups::Values() const {
  TScheduleGroupValues v;
  v.WhatDay = what_day_->value();
  v.WhatWeek = what_week_->value();
  for (int i = 0; i < 7; ++i) v.W[i] = w_[i]->isChecked();
  v.WhatMonth = what_month_->value();
  for (int i = 0; i < 12; ++i) v.M[i] = m_[i]->isChecked();
  v.OneMoment = DateMoment(one_moment_->date());
  v.ExecuteAfterTimeout = TimeMoment(timeout_->time());
  v.ExecuteAfter = execute_after_->currentText();
  // The index is -1 when nothing is selected, which also happens after SetValues gets a number
  // past the three items. It is then read as 0, any outcome.
  v.ExecuteAfterKind = std::max(0, execute_after_kind_->currentIndex());
  for (int i = 0; i < 8; ++i) v.fn[i] = fn_[i]->isChecked();
  return v;
}

// Only observes: the event goes on to the combo in every case. Losses of focus caused by the
// warning itself are ignored through checking_.
bool TScheduleGroups::eventFilter(QObject* watched, QEvent* event) {
  if (watched == execute_after_ && event->type() == QEvent::FocusOut && !checking_) {
    const auto reason = static_cast<QFocusEvent*>(event)->reason();
    // The list's own popup and a switch to another window do not leave it.
    if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
      QTimer::singleShot(0, this, &TScheduleGroups::CheckSelfReference);
  }
  return QWidget::eventFilter(watched, event);
}

// Warns and returns the user to the field, but leaves the text alone. The visibility test matters
// because the call arrives late: the dialog may have closed or the wizard moved to another panel
// by then.
void TScheduleGroups::CheckSelfReference() {
  if (checking_ || !isVisible() || !IsSelfReference(execute_after_->currentText(), own_number_)) return;
  // Stays set until the focus is back, so that the message taking the focus cannot start a second
  // check.
  checking_ = true;
  ShowPlainMessage(window(), tr("Выполнить после:Задание не может ссылаться на себя"));
  execute_after_->setFocus();
  checking_ = false;
}

}  // namespace zem
