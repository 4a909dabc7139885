/*
 * Leads the user through seven panels that collect the settings of a new task and turns them into
 * a task record at the end. BuildPanels creates the controls, SetRecord fills them from a record,
 * and small rule methods, run by the controls' signals, keep buttons, hints and the example name
 * in step with what is typed. GoTo is the one place that changes panels and sets the navigation
 * buttons to match. Finish reads the controls back through Values and has them checked and stored
 * into a copy; record_ takes that copy only if the check passes, and only then is the dialog
 * accepted.
 */
#include "ui/editor/new_task_wizard.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "appcore/mask_entries.h"
#include "ui/editor/editor_widgets.h"
#include "ui/editor/form_binder.h"
#include "ui/editor/mask_edit_dialog.h"
#include "ui/editor/schedule_groups.h"

namespace zem {
namespace {

// The picture at the left: files going into an archive.
QPixmap WizardPicture() {
  // Everything is painted at fixed coordinates on 120 by 300 pixels, from top to bottom: sheets,
  // arrow, box. A QPixmap needs the running GUI application, so this can't be called for a static
  // object.
  QPixmap pm(120, 300);
  pm.fill(QColor(0, 70, 140));
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, 0, 300);
  sky.setColorAt(0, QColor(20, 110, 190));
  sky.setColorAt(1, QColor(0, 40, 90));
  p.fillRect(pm.rect(), sky);
  p.setPen(QPen(QColor(230, 230, 230), 1.5));
  // Each sheet lies 14 to the right of and 18 below the one before, so the tops are at 40, 58 and
  // 76 and the last sheet ends at 130, above the arrow that starts at 150.
  for (int i = 0; i < 3; ++i) {
    const QRectF page(22 + i * 14, 40 + i * 18, 42, 54);
    p.setBrush(QColor(250, 250, 250));
    p.drawRect(page);
    p.setPen(QPen(QColor(150, 160, 180), 1));
    for (int l = 0; l < 4; ++l)
      p.drawLine(QPointF(page.left() + 6, page.top() + 12 + l * 9),
                 QPointF(page.right() - 6, page.top() + 12 + l * 9));
    // The text lines changed the pen; the next sheet's outline needs the light one again.
    p.setPen(QPen(QColor(230, 230, 230), 1.5));
  }
  // The arrow's shaft and the two strokes of its head, which meet at y 192, just above the box at
  // 205.
  p.setPen(QPen(QColor(255, 210, 80), 5, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(60, 150), QPointF(60, 190));
  p.drawLine(QPointF(48, 178), QPointF(60, 192));
  p.drawLine(QPointF(72, 178), QPointF(60, 192));
  p.setPen(QPen(QColor(60, 40, 10), 1.5));
  p.setBrush(QColor(200, 150, 70));
  // The box, then a darker strip over its top 12 pixels as the lid and a grey band down the
  // middle.
  p.drawRect(QRectF(25, 205, 70, 50));
  p.setBrush(QColor(170, 120, 50));
  p.drawRect(QRectF(25, 205, 70, 12));
  p.setBrush(QColor(120, 120, 120));
  p.drawRect(QRectF(55, 205, 10, 50));
  return pm;
}

// Plain text keeps QLabel from reading markup into what it shows. This matters for the labels that
// carry paths and masks typed by the user.
QLabel* Text(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setTextFormat(Qt::PlainText);
  return l;
}

}  // namespace

// The order matters here: the controls must exist before they are connected, and the connections
// are made before SetRecord so that filling the controls already runs the rules. GoTo comes last
// and gives the buttons their first state.
TNewTaskWizard::TNewTaskWizard(const TTaskFormContext& context, QWidget* parent)
    : QDialog(parent), context_(context) {
  setObjectName(QStringLiteral("NewTaskWizard"));
  setWindowTitle(tr("Мастер добавления нового задания"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                 Qt::MSWindowsFixedSizeDialogHint);
  setCursor(Qt::PointingHandCursor);

  auto* layout = new QVBoxLayout(this);
  // The window takes the size its layout asks for and can't be resized by the user; it can grow by
  // itself when the warning about missing folders appears.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  auto* body = new QHBoxLayout;
  auto* picture = new QLabel(this);
  picture->setObjectName(QStringLiteral("Picture"));
  picture->setPixmap(WizardPicture());
  picture->setAlignment(Qt::AlignTop);
  body->addWidget(picture);
  panels_ = new QStackedWidget(this);
  panels_->setObjectName(QStringLiteral("Panels"));
  body->addWidget(panels_, 1);
  layout->addLayout(body);

  auto* line = new QFrame(this);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  layout->addWidget(line);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  prev_ = new QPushButton(tr("< &Назад"), this);
  prev_->setObjectName(QStringLiteral("BtnPrev"));
  next_ = new QPushButton(tr("&Далее >"), this);
  next_->setObjectName(QStringLiteral("BtnNext"));
  cancel_ = new QPushButton(tr("Отменить"), this);
  cancel_->setObjectName(QStringLiteral("BitBtn2"));
  finish_ = new QPushButton(tr("&Готово"), this);
  finish_->setObjectName(QStringLiteral("BitBtn1"));
  // Without autoDefault a focused button doesn't take over Enter, so the default chosen by GoTo
  // holds. The arrow cursor overrides the pointing hand set for the whole dialog.
  for (QPushButton* b : {prev_, next_, cancel_, finish_}) {
    b->setCursor(Qt::ArrowCursor);
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  layout->addLayout(buttons);

  BuildPanels();
  ShowLineBreaks(this);
  NameControlsForScreenReaders(this);

  connect(next_, &QPushButton::clicked, this, &TNewTaskWizard::Next);
  connect(prev_, &QPushButton::clicked, this, &TNewTaskWizard::Prev);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  connect(finish_, &QPushButton::clicked, this, &TNewTaskWizard::Finish);
  connect(source_mask_->edit(), &QLineEdit::textChanged, this, &TNewTaskWizard::UpdateNext);
  connect(source_mask_->edit(), &QLineEdit::textChanged, this, &TNewTaskWizard::SourceWarningRule);
  // Switching the mode toggles two buttons, so this runs twice. Both calls rebuild their texts
  // from the button that is checked, so the repetition changes nothing.
  connect(archive_or_copy_, &QButtonGroup::idToggled, this, [this] {
    ModeTexts();
    Preview();
  });
  connect(target_dir_->edit(), &QLineEdit::textChanged, this, &TNewTaskWizard::UpdateNext);
  connect(kind_, &QComboBox::currentIndexChanged, this, &TNewTaskWizard::KindRule);
  connect(target_prefix_, &QLineEdit::textChanged, this, &TNewTaskWizard::PrefixRule);
  connect(file_msk_, &QComboBox::editTextChanged, this, &TNewTaskWizard::Preview);
  // The editor works on a copy of the text, and the field changes only after OK. Writing it back
  // fires textChanged, which updates the Next button and the folder warning. The exclusion field
  // below works the same way, but has neither rule attached.
  source_mask_->SetAction([this] {
    QString text = source_mask_->text();
    if (EditMaskField(this, tr("Включать в архив"), &text)) source_mask_->setText(text);
  });
  source_exclude_mask_->SetAction([this] {
    QString text = source_exclude_mask_->text();
    if (EditMaskField(this, tr("Исключать из архива"), &text)) source_exclude_mask_->setText(text);
  });

  groups_->SetTaskNumbers(context_.task_numbers);
  // Fills the controls from the record the member starts with, so the wizard is usable even if no
  // other record is set later.
  SetRecord(record_);
  GoTo(0);
}

// addWidget appends to the stack, so panels must be created in the order 0, 1, 2 and so on for
// index to be their real position. The object name counts from one: index 3 becomes "Panel4".
QWidget* TNewTaskWizard::NewPanel(int index) {
  auto* panel = new QWidget(panels_);
  panel->setObjectName(QStringLiteral("Panel%1").arg(index + 1));
  panel->setProperty("zem_page", index);
  panels_->addWidget(panel);
  return panel;
}

// Only creates and arranges the controls; their values come from SetRecord. Positions matter
// beyond this method: UpdateNext expects the source field on panel 2 and the target folder on
// panel 3. Object names matter as well, since Finish looks up the control to be corrected by its
// name.
void TNewTaskWizard::BuildPanels() {
  const QString go_on = tr("Для продолжения нажмите \"Далее\"...");
  {
    auto* v = new QVBoxLayout(NewPanel(0));
    v->addWidget(
        Text(tr("Этот мастер поможет вам назначить новое задание для архивации\r\n\r\n\r\nСначала необходимо "
                "задать что мы будем архивировать, \r\nзатем куда, после этого необходимо назначить "
                "расписание\r\nдля этого задания.\r\n\r\nДля продолжения нажмите  \"Далее\"..."),
             panels_->widget(0)));
    v->addStretch(1);
  }
  {
    QWidget* p = NewPanel(1);
    auto* v = new QVBoxLayout(p);
    auto* num = new QHBoxLayout;
    num->addWidget(Text(tr("Номер"), p));
    label_num_ = new QLabel(p);
    label_num_->setObjectName(QStringLiteral("LabelNum"));
    QFont bold = label_num_->font();
    bold.setBold(true);
    label_num_->setFont(bold);
    num->addWidget(label_num_);
    num->addStretch(1);
    v->addLayout(num);
    v->addWidget(Text(tr("Введите описание (комментарий) для нового задания..."), p));
    desk_ = new QLineEdit(p);
    desk_->setObjectName(QStringLiteral("Desk"));
    desk_->setMaxLength(100);
    auto* row = new QHBoxLayout;
    auto* caption = Text(tr("&Комментарий"), p);
    caption->setBuddy(desk_);
    row->addWidget(caption);
    row->addWidget(desk_, 1);
    v->addLayout(row);
    auto* box = new QGroupBox(tr("Необходимо будет архивировать файлы или просто копировать "), p);
    box->setObjectName(QStringLiteral("ArchiveOrCopy"));
    auto* bl = new QHBoxLayout(box);
    archive_or_copy_ = new QButtonGroup(box);
    const QStringList items = {tr("&Архивировать "), tr("К&опировать")};
    // The button ids are 0 for archiving and 1 for copying; Copying() tests for 1, so the order of
    // the items can't be swapped alone.
    for (int i = 0; i < 2; ++i) {
      auto* r = new QRadioButton(items[i], box);
      r->setObjectName(QStringLiteral("ArchiveOrCopy%1").arg(i));
      archive_or_copy_->addButton(r, i);
      bl->addWidget(r);
    }
    bl->addStretch(1);
    v->addWidget(box);
    v->addStretch(1);
    v->addWidget(Text(go_on, p));
  }
  {
    QWidget* p = NewPanel(2);
    auto* v = new QVBoxLayout(p);
    v->addWidget(Text(tr("Теперь задайте какие файлы и директории вы хотите архивировать.\r\nВоспользуйтесь "
                         "редактором списка архивируемых директорий.  "),
                      p));
    source_mask_ = new TPathEdit(QStringLiteral("SourceMask"), TPathEdit::TKind::kEllipsis, p);
    auto* row = new QHBoxLayout;
    auto* include = Text(tr("&Включить файлы "), p);
    include->setBuddy(source_mask_->edit());
    row->addWidget(include);
    row->addWidget(source_mask_, 1);
    v->addLayout(row);
    v->addWidget(
        Text(tr("Теперь введите файлы и директории, которые необходимо \r\nИСКЛЮЧИТЬ из архивации"), p));
    source_exclude_mask_ = new TPathEdit(QStringLiteral("SourceExcludeMask"), TPathEdit::TKind::kEllipsis, p);
    auto* row2 = new QHBoxLayout;
    auto* exclude = Text(tr("&Исключать файлы"), p);
    exclude->setBuddy(source_exclude_mask_->edit());
    row2->addWidget(exclude);
    row2->addWidget(source_exclude_mask_, 1);
    v->addLayout(row2);
    v->addWidget(Text(tr("Для архивации вложенных директорий установите флажок..."), p));
    // A folder that is not there yet (a disk not plugged in) is allowed; the
    // user is told, not stopped.
    source_warning_ = Text(QString(), p);
    source_warning_->setObjectName(QStringLiteral("SourceWarning"));
    source_warning_->setWordWrap(true);
    source_warning_->setForegroundRole(QPalette::Link);
    {
      QFont bold_warning = source_warning_->font();
      bold_warning.setBold(true);
      source_warning_->setFont(bold_warning);
    }
    // Hidden until SourceWarningRule finds a missing folder.
    source_warning_->hide();
    v->addWidget(source_warning_);
    include_sub_folders_ = new QCheckBox(tr("Включая &субдиректории"), p);
    include_sub_folders_->setObjectName(QStringLiteral("IncludeSubFolders"));
    v->addWidget(include_sub_folders_);
    v->addStretch(1);
    v->addWidget(Text(tr("Для продолжения нажмите  \"Далее\"..."), p));
  }
  {
    QWidget* p = NewPanel(3);
    auto* v = new QVBoxLayout(p);
    // This label and the ones for the name and the depth start empty, because their wording
    // depends on archiving or copying; ModeTexts fills them in.
    target_text_ = Text(QString(), p);
    target_text_->setObjectName(QStringLiteral("TargetText"));
    v->addWidget(target_text_);
    target_dir_ = new TPathEdit(QStringLiteral("targetDir"), TPathEdit::TKind::kFolder, p);
    target_dir_->edit()->setMaxLength(255);
    auto* row = new QHBoxLayout;
    auto* dir = Text(tr("&Директория\r\nархива"), p);
    dir->setBuddy(target_dir_->edit());
    row->addWidget(dir);
    row->addWidget(target_dir_, 1);
    v->addLayout(row);
    name_text_ = Text(QString(), p);
    name_text_->setObjectName(QStringLiteral("NameText"));
    v->addWidget(name_text_);
    auto* g = new QGridLayout;
    target_prefix_ = new QLineEdit(p);
    target_prefix_->setObjectName(QStringLiteral("TargetPrefix"));
    target_prefix_->setMaxLength(255);
    file_msk_ = NewCombo(QStringLiteral("FileMsk"), ArchiveDateFormats(), p, true);
    // lineEdit() is null for a combo box that can't be edited, so this combo has to stay editable.
    file_msk_->lineEdit()->setMaxLength(255);
    auto* no_date = new QPushButton(tr("<- &Без даты"), p);
    no_date->setObjectName(QStringLiteral("Button1"));
    no_date->setAutoDefault(false);
    no_date->setCursor(Qt::ArrowCursor);
    QFont f = no_date->font();
    f.setBold(true);
    no_date->setFont(f);
    QPalette pal = no_date->palette();
    pal.setColor(QPalette::ButtonText, Qt::red);
    no_date->setPalette(pal);
    // Empties the date format. Preview is also called directly because a field that is empty
    // already sends no change signal.
    connect(no_date, &QPushButton::clicked, this, [this] {
      file_msk_->setEditText(QString());
      Preview();
    });
    lexample_ = new QLabel(p);
    lexample_->setObjectName(QStringLiteral("Lexample"));
    auto* prefix_label = Text(tr("&Префикс архива"), p);
    prefix_label->setBuddy(target_prefix_);
    auto* format_label = Text(tr("&Формат даты"), p);
    format_label->setBuddy(file_msk_);
    g->addWidget(prefix_label, 0, 0);
    g->addWidget(format_label, 0, 1);
    g->addWidget(target_prefix_, 1, 0);
    g->addWidget(file_msk_, 1, 1);
    g->addWidget(no_date, 1, 2);
    auto* example = new QHBoxLayout;
    example->addWidget(Text(tr("Пример:"), p));
    example->addWidget(lexample_, 1);
    g->addLayout(example, 2, 0, 1, 3);
    v->addLayout(g);
    depth_text_ = Text(QString(), p);
    depth_text_->setObjectName(QStringLiteral("DepthText"));
    v->addWidget(depth_text_);
    // At 0 nothing is deleted, as the text above the field tells the user; PrefixRule also returns
    // the value to 0 when depth is not available.
    arhiv_deep_ = NewSpin(QStringLiteral("ArhivDeep"), 0, 3200, p);
    arhiv_deep_->setToolTip(tr("Глубина архива\r\nобязательно задание префикса"));
    auto* deep = new QHBoxLayout;
    auto* deep_label = Text(tr("&Глубина архива"), p);
    deep_label->setBuddy(arhiv_deep_);
    deep->addWidget(deep_label);
    deep->addWidget(arhiv_deep_);
    deep->addStretch(1);
    v->addLayout(deep);
    v->addStretch(1);
    v->addWidget(Text(go_on, p));
  }
  {
    QWidget* p = NewPanel(4);
    auto* v = new QVBoxLayout(p);
    v->addWidget(Text(tr("Переходим к расписанию. \r\nУкажите вид расписания для этого задания"), p));
    // The position in this list is the schedule kind itself: KindRule and UpdateSummary pass the
    // index on to KindLayoutFor. Daily is 0 and once is 3, so inserting or moving an item changes
    // the meaning of the ones after it.
    kind_ = NewCombo(QStringLiteral("ComboBox1"),
                     {tr("Ежедневно"), tr("Еженедельно"), tr("Ежемесячно"), tr("Однократно"),
                      tr("При загрузке"), tr("При загрузке (один раз X дней)"),
                      tr("После выполнения задания № X"), tr("При изменении содержимого исходных папок")},
                     p);
    kind_->setToolTip(tr("Выбор вида расписания"));
    auto* row = new QHBoxLayout;
    row->addWidget(kind_);
    row->addStretch(1);
    v->addLayout(row);
    v->addStretch(1);
    v->addWidget(Text(go_on, p));
  }
  {
    QWidget* p = NewPanel(5);
    auto* v = new QVBoxLayout(p);
    v->addWidget(Text(tr("Укажите время и дату запуска этого задания"), p));
    auto* g = new QGridLayout;
    begin_time_ = NewTimeEdit(QStringLiteral("BeginTime"), p);
    start_date_ = NewDateEdit(QStringLiteral("StartDate"), p);
    auto* begin = Text(tr("&Начинать в"), p);
    begin->setBuddy(begin_time_);
    auto* start = Text(tr("Начать с &даты"), p);
    start->setBuddy(start_date_);
    g->addWidget(begin, 0, 0);
    g->addWidget(begin_time_, 0, 1);
    g->addWidget(start, 1, 0);
    g->addWidget(start_date_, 1, 1);
    g->setColumnStretch(2, 1);
    v->addLayout(g);
    groups_ = new TScheduleGroups(p);
    v->addWidget(groups_);
    v->addStretch(1);
    v->addWidget(Text(go_on, p));
  }
  {
    QWidget* p = NewPanel(6);
    auto* v = new QVBoxLayout(p);
    v->addWidget(
        Text(tr("Итак, задание запланировано.  \r\nПосле нажатия кнопки \"Готово\" задание будет добавлено и "
                "вы сможете\r\nнастроить дополнительные параметры задания...\r\n\r\n\r\nДля добавления "
                "задания нажмите  \"Готово\"..."),
             p));
    // Stays empty until GoTo reaches this panel and calls UpdateSummary.
    summary_ = Text(QString(), p);
    summary_->setObjectName(QStringLiteral("Summary"));
    summary_->setWordWrap(true);
    summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    summary_->setFrameShape(QFrame::StyledPanel);
    v->addWidget(summary_);
    v->addStretch(1);
  }
}

// The whole record is kept, not just the fields shown, because Finish starts from it when it
// builds the result.
void TNewTaskWizard::SetRecord(const TArhRecord& record) {
  record_ = record;
  const TWizardValues v = NewWizardValues(record, NowMoment());
  label_num_->setText(QString::number(record.Number));
  file_msk_->setCurrentIndex(0);
  const TFormBinder binder(this);
  TFillControls<TWizardValues> fill{binder, v};
  ForEachWizardField(fill);
  groups_->SetValues(v.groups);
  groups_->SetOwnNumber(record.Number);
  // The rules are called directly because a control whose value stays the same sends no signal. If
  // the kind was 0 and is filled with 0 again, for example, KindRule would not run through its
  // connection.
  KindRule();
  ModeTexts();
  SourceWarningRule();
  Preview();
}

// Reads every wizard field from the controls at the time of the call, whichever panel is showing.
// The schedule groups keep their values in their own widget and are added separately.
TWizardValues TNewTaskWizard::Values() const {
  TWizardValues v;
  const TFormBinder binder(this);
  TReadControls<TWizardValues> read{binder, v};
  ForEachWizardField(read);
  v.groups = groups_->Values();
  return v;
}

int TNewTaskWizard::Panel() const { return panels_->currentIndex(); }

void TNewTaskWizard::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous show events come from the window system, such as restoring a minimised window, and
  // need no update. On a show by the program the depth field is brought in line with the prefix,
  // which SetRecord doesn't do itself when the prefix text stays the same.
  if (!event->spontaneous()) PrefixRule();
}

void TNewTaskWizard::keyPressEvent(QKeyEvent* event) {
  // On the last panel only Готово or the close box end the wizard.
  if (event->key() == Qt::Key_Escape && Panel() == kPanelCount - 1) {
    // Accepting the key event without passing it on keeps QDialog from rejecting the dialog and
    // losing what was entered.
    event->accept();
    return;
  }
  // On the other panels Escape cancels as usual, and Enter presses the default button set by GoTo.
  QDialog::keyPressEvent(event);
}

// panel must lie between 0 and kPanelCount - 1; Next and Prev check this before they call. On the
// last panel the cancel button gives way to the finish button.
void TNewTaskWizard::GoTo(int panel) {
  panels_->setCurrentIndex(panel);
  const bool last = panel == kPanelCount - 1;
  prev_->setEnabled(panel > 0);
  cancel_->setVisible(!last);
  finish_->setVisible(last);
  // Enter goes on, and on the last panel finishes.
  next_->setDefault(!last);
  finish_->setDefault(last);
  // Must follow setCurrentIndex, since it decides by the panel now showing.
  UpdateNext();
  // Rebuilt on each arrival, so changes made after going back show up in the summary.
  if (last) UpdateSummary();
  // The focus chain runs on from one panel into other widgets, so the next widget gets the focus
  // only if it lies inside this panel.
  if (QWidget* first = panels_->currentWidget()->nextInFocusChain();
      first && panels_->currentWidget()->isAncestorOf(first))
    first->setFocus(Qt::TabFocusReason);
}

// Holds the user back only where something is required: a source on panel 2 and a target folder on
// panel 3. Only emptiness is tested, so a single blank is enough to go on; the real check of the
// values comes in Finish. It may also run while another panel is showing, and then follows that
// panel's rule.
void TNewTaskWizard::UpdateNext() {
  switch (Panel()) {
    case 2:
      next_->setEnabled(!source_mask_->text().isEmpty());
      break;
    case 3:
      next_->setEnabled(!target_dir_->text().isEmpty());
      break;
    case kPanelCount - 1:
      next_->setEnabled(false);
      break;
    default:
      next_->setEnabled(true);
      break;
  }
}

void TNewTaskWizard::Next() {
  if (Panel() < kPanelCount - 1) GoTo(Panel() + 1);
}

void TNewTaskWizard::Prev() {
  if (Panel() > 0) GoTo(Panel() - 1);
}

// Date and time fields the chosen kind doesn't use are disabled, not cleared, so their values are
// still there when the user switches back. UpdateSummary asks the same layout and leaves the
// unused ones out of its text.
void TNewTaskWizard::KindRule() {
  const int kind = kind_->currentIndex();
  const TKindLayout l = KindLayoutFor(kind);
  groups_->SetKind(kind);
  start_date_->setEnabled(l.start_date);
  begin_time_->setEnabled(l.begin_time);
}

void TNewTaskWizard::PrefixRule() {
  const bool on = DepthEnabled(target_prefix_->text(), context_.DisableDeepWhenNoPrefix);
  arhiv_deep_->setEnabled(on);
  // The depth is lost, not remembered: with 5 entered, switching the field off sets 0, and it is
  // still 0 once a prefix makes the field available again.
  if (!on) arhiv_deep_->setValue(0);
  Preview();
}

void TNewTaskWizard::Preview() {
  // The name must end in a four-character extension, because copying cuts off exactly four:
  // "Docs.zip" becomes "Docs". A name shorter than that would break the precondition of chopped().
  const QString name = ArchiveNamePreview(target_prefix_->text(), file_msk_->currentText(), NowMoment());
  // A copy goes into a folder of that name, without the extension.
  lexample_->setText(Copying() ? name.chopped(4) : name);
}

// With no button checked the id is -1, which counts as archiving.
bool TNewTaskWizard::Copying() const { return archive_or_copy_->checkedId() == 1; }

// Runs on every change of the source field and only informs; UpdateNext doesn't look at the
// result. Several missing folders are named in one message, as in "/a, /b".
void TNewTaskWizard::SourceWarningRule() {
  const QStringList missing = MissingSourceFolders(source_mask_->text());
  source_warning_->setVisible(!missing.isEmpty());
  source_warning_->setText(
      missing.isEmpty()
          ? QString()
          : tr("Папка не найдена: %1. Задание можно создать, но пока её нет, архивировать будет нечего.")
                .arg(missing.join(QStringLiteral(", "))));
}

void TNewTaskWizard::ModeTexts() {
  // The line breaks are converted after tr(), because a translation is looked up by the exact
  // source text, "\r\n" included. It is done here since ShowLineBreaks ran in the constructor
  // while these labels were still empty.
  const auto lines = [](QString s) { return s.replace(QLatin1String("\r\n"), QLatin1String("\n")); };
  if (Copying()) {
    target_text_->setText(
        lines(tr("Задайте директорию, в которой будут создаваться папки копий\r\nЕсли путь сетевой то имя "
                 "пользователя и пароль (если он отличен \r\nот текущего) вы сможете ввести в окне "
                 "дополнительных параметров.")));
    name_text_->setText(
        lines(tr("Теперь задайте префикс и формат даты в имени папки копии.\r\nФайлы будут "
                 "копироваться в папку \"[Префикс][Дата]\"")));
    depth_text_->setText(
        lines(tr("Теперь задайте глубину, число сохраняемых папок копий. Все старые \r\nпапки копий будут "
                 "удаляться (если 0 то все папки копий будут сохранены ) \r\nДля активности этой опции "
                 "обязательно задание префикса...")));
  } else {
    target_text_->setText(
        lines(tr("Задайте директорию куда будут сохраняться файлы архивов *.zip\r\nЕсли путь сетевой то имя "
                 "пользователя и пароль (если он отличен \r\nот текущего) вы сможете ввести в окне "
                 "дополнительных параметров.")));
    name_text_->setText(
        lines(tr("Теперь задайте префикс архива и формат даты в имени файла.\r\nФайлы архива "
                 "будут сохранятся в виде \"[Префикс][Дата].zip\"")));
    depth_text_->setText(
        lines(tr("Теперь задайте глубину архива, число сохраняемых файлов архива. Все старые \r\nфайлы "
                 "архивов будут удаляться (если 0 то все файлы архивов будут сохранены ) \r\nДля активности "
                 "этой опции обязательно задание префикса...")));
  }
}

// Takes its values from the controls, because record_ doesn't hold them before Finish succeeds.
void TNewTaskWizard::UpdateSummary() {
  const TWizardValues v = Values();
  QStringList when;
  when << kind_->currentText();
  const TKindLayout layout = KindLayoutFor(v.ComboBox1);
  // Time and date are named only for kinds that use them. With both in use the line gives the
  // kind, then the time as in 09:00, then the start date, separated by commas.
  if (layout.begin_time) when << tr("в %1").arg(MomentTime(v.BeginTime).toString(QStringLiteral("HH:mm")));
  if (layout.start_date) when << tr("начиная с %1").arg(DateToStr(v.StartDate));
  QString what = v.SourceMask;
  if (!v.SourceExcludeMask.isEmpty()) what += QLatin1Char('\n') + tr("кроме: %1").arg(v.SourceExcludeMask);
  // filePath puts the separator between folder and name: "/backup" and "Docs.zip" give
  // "/backup/Docs.zip". The name is taken from the example label, so it already fits the chosen
  // mode. Each line has its own arg() call before they are joined, so a "%1" inside a path is not
  // mistaken for a placeholder.
  summary_->setText(tr("Что: %1").arg(what) + QLatin1Char('\n') +
                    tr("Куда: %1").arg(QDir(v.targetDir).filePath(lexample_->text())) + QLatin1Char('\n') +
                    tr("Когда: %1").arg(when.join(QStringLiteral(", "))));
}

void TNewTaskWizard::Finish() {
  // The values are stored into a copy, so a failed check leaves record_ as it was and the user can
  // correct the entry and try again.
  TArhRecord stored = record_;
  const TFormCheck check = StoreWizardForm(Values(), context_, NowMoment(), stored);
  if (!check.ok) {
    ShowCheckError(this, check.message);
    // The check names the control at fault. Its panel is opened first, because a widget on a
    // hidden panel can't show the focus, and GoTo moves the focus itself, so setFocus has to come
    // after it. If PageOf gives a negative number, the panel stays and only the focus moves.
    if (QWidget* w = findChild<QWidget*>(check.control)) {
      const int panel = PageOf(w, this);
      if (panel >= 0) GoTo(panel);
      w->setFocus(Qt::OtherFocusReason);
    }
    return;
  }
  // Set before accept(), so whoever reacts to the dialog being accepted finds the finished record.
  record_ = stored;
  accept();
}

}  // namespace zem
