/*
 * Lays out the schedule form and keeps its dependent controls in step with the choices made in it.
 * The kind combo drives the rest: KindRule takes its index, gets from KindLayoutFor which parts
 * apply, hands the index to the TScheduleGroups widget and then runs the end date and repeat
 * rules. SetValues and GetValues pass the values of that widget themselves and leave the others to
 * the base class. KindRule does nothing while loading_ is set, so ApplyRules has to run after a
 * load for the page to match the loaded kind.
 */
#include "ui/editor/schedule_page.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "ui/editor/editor_widgets.h"
#include "ui/editor/schedule_groups.h"

namespace zem {

using namespace editor_page;

TSchedulePage::TSchedulePage(QWidget* parent) : TEditorPage(kPageSchedule, parent) {
  QWidget* page = this;
  auto* v = new QVBoxLayout(page);
  // The position of an item is the kind number itself: KindRule passes the index unchanged to
  // KindLayoutFor and SetKind. Index 0 is the daily kind and 7 the one that reacts to changed
  // folders, so moving or inserting an item shifts the meaning of those after it.
  kind_ = NewCombo(QStringLiteral("ComboBox1"),
                   {tr("Ежедневно"), tr("Еженедельно"), tr("Ежемесячно"), tr("Однократно"),
                    tr("При загрузке"), tr("При загрузке (один раз X дней)"),
                    tr("После выполнения задания № X"), tr("При изменении содержимого исходных папок")},
                   page);
  kind_->setToolTip(tr("Выбор вида расписания"));
  begin_time_ = NewTimeEdit(QStringLiteral("BeginTime"), page);
  begin_time_->setToolTip(tr("Время начала выполнения задания "));
  start_date_ = NewDateEdit(QStringLiteral("StartDate"), page);
  start_date_->setToolTip(tr("Начинать выполнять задание с даты "));
  is_end_ = Check(page, "IsEnd", tr("Выполнять &задание до"), tr("Срок действия задания до указанной даты"));
  end_date_ = NewDateEdit(QStringLiteral("EndDate"), page);
  end_date_->setToolTip(tr("Срок действия задания до указанной даты"));
  auto* top = new QHBoxLayout;
  top->addWidget(kind_);
  top->addSpacing(12);
  top->addWidget(Label(tr("&Начинать в"), begin_time_, page));
  top->addWidget(begin_time_);
  top->addStretch(1);
  v->addLayout(top);
  auto* dates = new QHBoxLayout;
  dates->addWidget(Label(tr("Начать с дат&ы"), start_date_, page));
  dates->addWidget(start_date_);
  dates->addSpacing(12);
  dates->addWidget(is_end_);
  dates->addWidget(end_date_);
  dates->addStretch(1);
  v->addLayout(dates);

  groups_ = new TScheduleGroups(page);
  v->addWidget(groups_);

  auto* middle = new QHBoxLayout;
  auto* repeat_box = new QVBoxLayout;
  check_repeat_ = Check(page, "CheckRepeat", tr("Повтор&ять"), tr("Повторять задание "));
  repeat_box->addWidget(check_repeat_);
  repeat_group_ = Group(QString(), page, "GroupRepeat");
  auto* rl = new QGridLayout(repeat_group_);
  every_count_ = NewSpin(QStringLiteral("EveryCount"), 0, 30000, repeat_group_);
  combo_time_ = NewCombo(QStringLiteral("ComboTime"), {tr("минут"), tr("часов")}, repeat_group_);
  hour_long_ = new TArrowSpin(0, 10000, repeat_group_);
  hour_long_->setObjectName(QStringLiteral("HourLong"));
  hour_long_->setToolTip(tr("В течении какого времени повторять "));
  min_long_ = new TArrowSpin(0, 59, repeat_group_);
  min_long_->setObjectName(QStringLiteral("MinLong"));
  min_long_->setToolTip(hour_long_->toolTip());
  rl->addWidget(Label(tr("Каждые:"), every_count_, repeat_group_), 0, 0);
  rl->addWidget(every_count_, 0, 1);
  rl->addWidget(combo_time_, 0, 2, 1, 2);
  rl->addWidget(Label(tr("В течение:"), hour_long_, repeat_group_), 1, 0);
  rl->addWidget(hour_long_, 1, 1);
  rl->addWidget(new QLabel(tr("Часов"), repeat_group_), 1, 2);
  rl->addWidget(min_long_, 1, 3);
  rl->addWidget(new QLabel(tr("Минут"), repeat_group_), 1, 4);
  repeat_box->addWidget(repeat_group_);
  repeat_box->addStretch(1);
  middle->addLayout(repeat_box);

  auto* error_box = Group(tr("Если при выполнении обнаружена ошибка"), page);
  error_box->setToolTip(tr("Способ реакции если произошла ошибка при архивации"));
  auto* el = new QVBoxLayout(error_box);
  // The third item carries the minutes spin in the gap of its text.
  const QStringList repeat_parts =
      tr("Повторить через                  минут").split(QRegularExpression(QStringLiteral("\\s{2,}")));
  // The text is cut at a run of two or more blanks, so the single blank inside the first half
  // survives: value(0) is "Повторить через" and value(1) is "минут". A translation has to keep the
  // wide gap. Without it value(1) is an empty string and the label after the spin stays blank.
  if_error_ = Radios(error_box, "IfError",
                     {tr("Дезактивировать"), tr("Отложить по расписанию"), repeat_parts.value(0)}, el);
  QAbstractButton* third = if_error_->button(2);
  // The button leaves the vertical layout so that it can share a row with the spin. Its place in
  // the button group is not touched, so it keeps id 2, which ErrorActionRule tests.
  el->removeWidget(third);
  auto* third_row = new QHBoxLayout;
  third_row->addWidget(third);
  repeat_min_ = NewSpin(QStringLiteral("RepeatMin"), 1, 32000, error_box);
  third_row->addWidget(repeat_min_);
  third_row->addWidget(new QLabel(repeat_parts.value(1), error_box));
  third_row->addStretch(1);
  el->addLayout(third_row);
  middle->addWidget(error_box);
  v->addLayout(middle);

  if_not_arh_box_ = Group(tr("При запуске обнаружено невыполнение задания"), page);
  if_not_arh_box_->setToolTip(tr("Что делать если обнаружено невыполнение задания по расписанию"));
  auto* nl = new QHBoxLayout(if_not_arh_box_);
  if_not_arh_ =
      Radios(if_not_arh_box_, "IfNotArh", {tr("Выполнить немедленно"), tr("Выполнять по расписанию")}, nl);
  // Hidden for the untimed kinds, it keeps its room so the dialog stays put.
  QSizePolicy keep = if_not_arh_box_->sizePolicy();
  keep.setRetainSizeWhenHidden(true);
  if_not_arh_box_->setSizePolicy(keep);
  nl->addStretch(1);
  v->addWidget(if_not_arh_box_);

  // A backup that has not worked for days must not go unnoticed.
  auto* alarm = new QHBoxLayout;
  auto* alarm_days = NewSpin(QStringLiteral("AlarmAfterDays"), 0, 3650, page);
  alarm_days->setToolTip(
      tr("Предупреждение в области уведомлений, уведомление и письмо (если задание отправляет отчёт) раз в "
         "день; 0 - не предупреждать"));
  alarm->addWidget(Label(tr("Предупредить, если нет успешного архива &более"), alarm_days, page));
  alarm->addWidget(alarm_days);
  alarm->addWidget(new QLabel(tr("дн."), page));
  alarm->addStretch(1);
  v->addLayout(alarm);
  v->addStretch(1);

  // Each of these signals leads to one rule. Setting a value that a control already has emits
  // nothing, so the defaults below may leave the rules unrun; ApplyRules is what brings the page
  // in line for certain.
  connect(kind_, &QComboBox::currentIndexChanged, this, &TSchedulePage::KindRule);
  connect(check_repeat_, &QCheckBox::toggled, this, &TSchedulePage::RepeatRule);
  connect(is_end_, &QCheckBox::toggled, this, &TSchedulePage::EndDateRule);
  connect(if_error_, &QButtonGroup::idToggled, this, &TSchedulePage::ErrorActionRule);

  // What a new dialog shows before a record fills it.
  const TMoment now = NowMoment();
  kind_->setCurrentIndex(0);
  combo_time_->setCurrentIndex(0);
  // Just OneMoment is filled in, with the date part of now; the other group values keep the
  // defaults of the struct.
  groups_->SetValues([&] {
    TScheduleGroupValues g;
    g.OneMoment = DatePart(now);
    return g;
  }());
  // The dates and the time come from one reading of the clock, so a dialog opened around midnight
  // cannot pair the date of one day with the time of another.
  start_date_->setDate(MomentDate(now));
  end_date_->setDate(MomentDate(now));
  begin_time_->setTime(MomentTime(now));
}

void TSchedulePage::SetValues(const TTaskFormValues& v) {
  TEditorPage::SetValues(v);
  groups_->SetValues(v.groups);
}

// v.groups is replaced as a whole after the base class has written its part, so the groups widget
// has the last word on it.
void TSchedulePage::GetValues(TTaskFormValues& v) const {
  TEditorPage::GetValues(v);
  v.groups = groups_->Values();
}

// Two calls are enough for four rules, because KindRule ends with EndDateRule and RepeatRule.
// While loading_ is set those three are skipped and ErrorActionRule still runs.
void TSchedulePage::ApplyRules() {
  KindRule();
  ErrorActionRule();
}

// Applies the layout of the chosen kind. It can untick the repeat and end date boxes, which is why
// it must not run on a half-loaded form: a passing kind would wipe ticks that belong to the
// record.
void TSchedulePage::KindRule() {
  if (loading_) return;
  const int kind = kind_->currentIndex();
  const TKindLayout l = KindLayoutFor(kind);
  groups_->SetKind(kind);
  // The end date has no flag of its own in the layout; it is offered exactly when a start date is.
  is_end_->setEnabled(l.start_date);
  start_date_->setEnabled(l.start_date);
  begin_time_->setEnabled(l.begin_time);
  check_repeat_->setEnabled(l.begin_time);
  if_not_arh_box_->setVisible(l.begin_time);
  if (l.clears_repeat) check_repeat_->setChecked(false);
  // Has to follow the setEnabled call on is_end_ above, since the rule reads that state to decide
  // whether the tick may stay.
  EndDateRule();
  RepeatRule();
}

void TSchedulePage::RepeatRule() { repeat_group_->setEnabled(check_repeat_->isChecked()); }

// A disabled end date box may not keep its tick, so switching to a kind without dates and back
// leaves it unticked. Clearing the tick emits toggled and enters this rule once more; by then the
// box is clear, so the second pass changes nothing and the nesting stops there.
void TSchedulePage::EndDateRule() {
  if (!is_end_->isEnabled()) is_end_->setChecked(false);
  end_date_->setEnabled(is_end_->isEnabled() && is_end_->isChecked());
}

// Id 2 is the third choice, the one with the minutes. Changing the choice emits idToggled for the
// button going off and for the one coming on; the rule asks for checkedId instead of using the
// arguments, so running twice does no harm.
void TSchedulePage::ErrorActionRule() { repeat_min_->setEnabled(if_error_->checkedId() == 2); }

}  // namespace zem
