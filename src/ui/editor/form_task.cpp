#include "ui/editor/form_task.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStackedLayout>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include "appcore/background_call.h"
#include "appcore/mask_entries.h"
#include "appcore/task_log_scan.h"
#include "core/log_pane_model.h"
#include "appcore/grid_text.h"
#include "ui/editor/editor_desktop.h"
#include "ui/editor/editor_widgets.h"
#include "ui/editor/form_binder.h"
#include "ui/editor/mask_edit_dialog.h"
#include "ui/editor/schedule_groups.h"
#include "ui/main/openers.h"
#include "ui/main/pictures.h"

namespace zem {
namespace {

// The program filters of pages 4, 5 and 8.
constexpr char kProgramFilter[] =
    QT_TRANSLATE_NOOP("zem::TFormTask", "Все файлы (*.*)|*.*|*.exe;*.bat|*.exe;*.bat");

QCheckBox* Check(QWidget* parent, const char* name, const QString& text, const QString& tip = QString()) {
  auto* c = new QCheckBox(text, parent);
  c->setObjectName(QString::fromLatin1(name));
  if (!tip.isEmpty()) c->setToolTip(tip);
  return c;
}

QLineEdit* Edit(QWidget* parent, const char* name, const QString& tip = QString(), bool masked = false) {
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

QGroupBox* Group(const QString& title, QWidget* parent, const char* name = nullptr) {
  auto* g = new QGroupBox(title, parent);
  if (name) g->setObjectName(QString::fromLatin1(name));
  return g;
}

// A radio group: the buttons are named after the group with their index.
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

QWidget* NewPage(int index) {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("TabSheet%1").arg(index + 1));
  page->setProperty("zem_page", index);
  return page;
}

}  // namespace

TFormTask::TFormTask(const TTaskFormContext& context, QWidget* parent) : QDialog(parent), context_(context) {
  setObjectName(QStringLiteral("FormTask"));
  setWindowTitle(tr("Задание"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                 Qt::MSWindowsFixedSizeDialogHint);

  auto* layout = new QVBoxLayout(this);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  layout->addWidget(BuildHeader());
  pages_ = new QTabWidget(this);
  pages_->setObjectName(QStringLiteral("PageControl1"));
  pages_->setUsesScrollButtons(true);
  const QStringList captions = {
      tr("&Источник архивации"),  tr("&Расписание"),         tr("&Сохранение"), tr("Сохранение на &FTP"),
      tr("Выполнить &перед"),     tr("Выполнить п&осле"),    tr("С&татистика"), tr("&Внешние архиваторы"),
      tr("&Условное выполнение"), tr("Производительност&ь"), tr("Изв&ещения"),  tr("Предупредить пере&д")};
  QWidget* built[kTaskPageCount] = {BuildSourcePage(),      BuildSchedulePage(),     BuildTargetsPage(),
                                    BuildFtpPage(),         BuildProgramPage(true),  BuildProgramPage(false),
                                    BuildStatisticsPage(),  BuildExtArchiversPage(), BuildConditionsPage(),
                                    BuildPerformancePage(), BuildReportsPage(),      BuildNoticePage()};
  for (int i = 0; i < kTaskPageCount; ++i) pages_->addTab(built[i], captions[i]);
  layout->addWidget(pages_);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  ok_ = new QPushButton(tr("OK"), this);
  ok_->setObjectName(QStringLiteral("BitBtn1"));
  ok_->setDefault(true);
  cancel_ = new QPushButton(tr("Отменить"), this);
  cancel_->setObjectName(QStringLiteral("BitBtn2"));
  buttons->addWidget(ok_);
  buttons->addWidget(cancel_);
  layout->addLayout(buttons);

  Connect();

  // What a new dialog shows before a record fills it.
  const TMoment now = NowMoment();
  for (TProgramControls* p : {&before_, &after_}) {
    p->window->setCurrentIndex(1);
    p->wait_unit->setCurrentIndex(0);
    p->waiting_unit->setCurrentIndex(0);
  }
  what_nbp_->setCurrentIndex(0);
  kind_->setCurrentIndex(0);
  rows_[0].date_format->setCurrentIndex(0);
  combo_time_->setCurrentIndex(0);
  groups_->SetValues([&] {
    TScheduleGroupValues g;
    g.OneMoment = DatePart(now);
    return g;
  }());
  start_date_->setDate(MomentDate(now));
  end_date_->setDate(MomentDate(now));
  begin_time_->setTime(MomentTime(now));
  groups_->SetTaskNumbers(context_.task_numbers);
  for (const QString& name : context_.ext_archivers) ext_arh_list_->addItem(name);
  if (ext_arh_list_->count() > 0) ext_arh_list_->setCurrentRow(0);
  pages_->setCurrentIndex(kPageSource);
  ApplyAllRules();

  // Listing the connections can take half a minute; the dialog does not
  // wait for it.
  ras_dial_->setEnabled(false);
  ReadDialEntriesInBackground(this, [this](QStringList entries) { DialEntriesArrived(entries); });
}

QWidget* TFormTask::BuildHeader() {
  auto* panel = new QFrame(this);
  panel->setObjectName(QStringLiteral("HeaderPanel"));
  panel->setFrameShape(QFrame::StyledPanel);
  panel->setAutoFillBackground(true);
  panel->setBackgroundRole(QPalette::ToolTipBase);
  panel->setForegroundRole(QPalette::ToolTipText);
  auto* grid = new QGridLayout(panel);
  image_enable_ = new QLabel(panel);
  image_enable_->setObjectName(QStringLiteral("ImageEnable"));
  image_enable_->setFixedSize(16, 16);
  is_active_ = Check(panel, "IsActive", tr("Задание активно"), tr("Активизировать задание"));
  auto* num_caption = new QLabel(tr("Номер"), panel);
  label_num_ = new QLabel(panel);
  label_num_->setObjectName(QStringLiteral("LabelNum"));
  QFont bold = label_num_->font();
  bold.setBold(true);
  label_num_->setFont(bold);
  auto* top = new QHBoxLayout;
  top->addWidget(image_enable_);
  top->addWidget(is_active_);
  top->addStretch(1);
  top->addWidget(num_caption);
  top->addWidget(label_num_);
  grid->addLayout(top, 0, 0, 1, 2);
  execute_zip_ =
      Check(panel, "ExecuteZip",
            tr("Исполнять только \"Выполнить перед\" и \"Выполнить после\" без архивации или копирования"),
            tr("Производить архивацию или просто выполнить внешние приложения\r\nпри старте задания"));
  grid->addWidget(execute_zip_, 1, 0, 1, 2);
  desk_ = Edit(panel, "Desk", tr("Описание задания"));
  desk_->setMaxLength(100);
  grid->addWidget(Label(tr("Описание"), desk_, panel), 2, 0);
  grid->addWidget(desk_, 2, 1);
  return panel;
}

QWidget* TFormTask::BuildSourcePage() {
  QWidget* page = NewPage(kPageSource);
  auto* v = new QVBoxLayout(page);
  auto* masks = new QGridLayout;
  source_mask_ = new TPathEdit(QStringLiteral("SourceMask"), TPathEdit::TKind::kEllipsis, page);
  source_mask_->edit()->setToolTip(tr("Здесь можно добавить отдельные файлы и директории в архив"));
  source_exclude_mask_ =
      new TPathEdit(QStringLiteral("SourceExcludeMask"), TPathEdit::TKind::kEllipsis, page);
  source_exclude_mask_->edit()->setToolTip(tr("Исключение файлов и директорий из архива"));
  masks->addWidget(Label(tr("Вклю&чить файлы "), source_mask_->edit(), page), 0, 0);
  masks->addWidget(source_mask_, 0, 1);
  masks->addWidget(Label(tr("Искл&ючать файлы"), source_exclude_mask_->edit(), page), 1, 0);
  masks->addWidget(source_exclude_mask_, 1, 1);
  combo_compress_ = NewCombo(QStringLiteral("ComboCompress"),
                             {tr("Не архивировать"), tr("Самая быстрая"), tr("Быстрее"), tr("Быстрая"),
                              tr("Нормальная"), tr("Медленная"), tr("Медленнее"), tr("Максимальное сжатие")},
                             page);
  combo_compress_->setToolTip(tr("Степень сжатия получаемого архива"));
  masks->addWidget(Label(tr("Степень с&жатия"), combo_compress_, page), 2, 0);
  auto* compress_row = new QHBoxLayout;
  compress_row->addWidget(combo_compress_);
  compress_row->addStretch(1);
  masks->addLayout(compress_row, 2, 1);
  v->addLayout(masks);

  auto* columns = new QHBoxLayout;
  QGroupBox* params = Group(tr("Параметры архивации"), page, "GroupArchiveParams");
  params->setToolTip(tr("Параметры создания архива"));
  auto* pl = new QVBoxLayout(params);
  skip_if_archive_bit_not_set_ = Check(params, "SkipIfArchiveBitNotSet", tr("Использовать атр. \"Архивный\""),
                                       tr("В архив попадут только файлы с установленным атрибутом Архивный"));
  reset_archive_bit_on_zip_ = Check(params, "ResetArchiveBitOnZip", tr("Сбрасывать атр. \"Архивный\""),
                                    tr("При архивации сбрасывать атрибут архивный"));
  include_sub_folders_ = Check(params, "IncludeSubFolders", tr("Включая субдиректории"),
                               tr("Включать субдиректории при архивации"));
  delete_file_after_zip_ = Check(params, "DeleteFileAfterZip", tr("Удалить файлы источника после архивации"));
  save_path_ = Check(params, "SavePath", tr("Сохранять структуру директорий"));
  store_empty_folders_ = Check(params, "StoreEmptyFolders", tr("Сохранять в архив пустые директории"));
  copy_access_rights_ = Check(params, "CopyAccessRights", tr("Копировать права доступа"));
  store_full_path_on_copy_ =
      Check(params, "StoreFullPathOnCopy", tr("Сохранять полный путь при копировании"),
            tr("В архиве будет создан полный путь до файлов вместе с путем \r\nдо директории источника, если "
               "флаг не "
               "установлен, путь до \r\nбазовой директории источника сохраняться не будет.\r\n "));
  continue_after_long_file_ =
      Check(params, "ContinueAfterLongFile", tr("Пропускать файлы со слишком длинным именем"));
  oem_convert_ = Check(params, "OEMConvert", tr("Архив совместимый с DOS PKZip "));
  for (QCheckBox* c : {skip_if_archive_bit_not_set_, reset_archive_bit_on_zip_, include_sub_folders_,
                       delete_file_after_zip_, save_path_, store_empty_folders_, copy_access_rights_,
                       store_full_path_on_copy_, continue_after_long_file_, oem_convert_})
    pl->addWidget(c);
  pl->addStretch(1);
  columns->addWidget(params);

  auto* right = new QVBoxLayout;
  QGroupBox* net = Group(tr("Ввод имени пользователя и пароля для сети"), page, "GroupNetUser");
  auto* nl = new QFormLayout(net);
  user_name_ = Edit(net, "UserName", tr("Имя пользователя для сетевого подключения"));
  user_name_->setMaxLength(40);
  password_ = Edit(net, "Password", tr("Введите пароль"), true);
  password_->setMaxLength(40);
  password2_ = Edit(net, "Password2", tr("Введите подтверждение пароля"), true);
  password2_->setMaxLength(40);
  nl->addRow(Label(tr("Имя пользовател&я"), user_name_, net), user_name_);
  nl->addRow(Label(tr("Паро&ль"), password_, net), password_);
  nl->addRow(Label(tr("Подтвержде&ние"), password2_, net), password2_);
  right->addWidget(net);
  QGroupBox* aoc = Group(tr("Архивировать файлы или просто копировать"), page);
  auto* al = new QHBoxLayout(aoc);
  archive_or_copy_ = Radios(aoc, "ArchiveOrCopy", {tr("&Архивировать "), tr("&Копировать")}, al);
  al->addStretch(1);
  right->addWidget(aoc);
  QGroupBox* busy = Group(tr("При обнаружении файлов занятых другим приложением"), page, "GroupBusy");
  auto* bl = new QGridLayout(busy);
  promt_share_ = Check(busy, "PromtShare", tr("Показать диало&г "));
  ps_default_action_ = NewCombo(
      QStringLiteral("PSDefaultAction"),
      {tr("Заархивировать все файлы"), tr("Пропустить занятые файлы"), tr("Прервать выполнение задания")},
      busy);
  ps_default_action_->setToolTip(
      tr("Действие выполняемое если истекло 30 сек. при выдаче диалога или \r\nесли он не выдается."));
  bl->addWidget(promt_share_, 0, 0, 1, 2);
  bl->addWidget(Label(tr("По у&молчанию"), ps_default_action_, busy), 1, 0);
  bl->addWidget(ps_default_action_, 1, 1);
  right->addWidget(busy);
  right->addStretch(1);
  columns->addLayout(right);
  v->addLayout(columns);
  return page;
}

QWidget* TFormTask::BuildSchedulePage() {
  QWidget* page = NewPage(kPageSchedule);
  auto* v = new QVBoxLayout(page);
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
  if_error_ = Radios(error_box, "IfError",
                     {tr("Дезактивировать"), tr("Отложить по расписанию"), repeat_parts.value(0)}, el);
  QAbstractButton* third = if_error_->button(2);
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
  v->addStretch(1);
  return page;
}

QWidget* TFormTask::BuildTargetsPage() {
  QWidget* page = NewPage(kPageTargets);
  auto* v = new QVBoxLayout(page);
  const QStringList units = {tr("Файлов"), tr("Дней"), tr("Месяцев")};
  const QString deep_tip = tr("Глубина архива\r\nобязательно задание префикса");

  auto* name = new QGridLayout;
  auto* prefix = Edit(page, "TargetPrefix", tr("Префикс получаемого файла архива"));
  prefix->setMaxLength(255);
  auto* format = NewCombo(QStringLiteral("FileMsk"), ArchiveDateFormats(), page, true);
  format->setToolTip(tr("Вид добавляемой даты"));
  format->lineEdit()->setMaxLength(255);
  button4_ = new QPushButton(tr("<- &Без даты"), page);
  button4_->setObjectName(QStringLiteral("Button4"));
  {
    QFont f = button4_->font();
    f.setBold(true);
    button4_->setFont(f);
    QPalette pal = button4_->palette();
    pal.setColor(QPalette::ButtonText, Qt::red);
    button4_->setPalette(pal);
  }
  lexample_ = new QLabel(page);
  lexample_->setObjectName(QStringLiteral("Lexample"));
  lexample_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  name->addWidget(Label(tr("Префикс &архива"), prefix, page), 0, 0);
  name->addWidget(prefix, 0, 1);
  name->addWidget(Label(tr("&Формат даты"), format, page), 0, 2);
  name->addWidget(format, 0, 3);
  name->addWidget(button4_, 0, 4);
  name->addWidget(new QLabel(tr("Пример"), page), 1, 0);
  name->addWidget(lexample_, 1, 1, 1, 4);
  v->addLayout(name);

  arh_password_group_ = Group(tr("Пароль для создания архива"), page, "GroupArhPassword");
  auto* pg = new QVBoxLayout(arh_password_group_);
  auto* pl = new QHBoxLayout;
  arh_password1_ = Edit(arh_password_group_, "ArhPassword1", tr("Введите пароль"), true);
  arh_password1_->setMaxLength(100);
  arh_password2_ = Edit(arh_password_group_, "ArhPassword2", tr("Введите пароль"), true);
  arh_password2_->setMaxLength(100);
  pl->addWidget(Label(tr("Паро&ль"), arh_password1_, arh_password_group_));
  pl->addWidget(arh_password1_);
  pl->addWidget(Label(tr("Подтвержде&ние"), arh_password2_, arh_password_group_));
  pl->addWidget(arh_password2_);
  pg->addLayout(pl);
  // The item is the value of ArhEncryption; the note says who can open it.
  QComboBox* cipher = NewCombo(QStringLiteral("ArhEncryption"),
                               {tr("ZipCrypto (PKWARE): открывает любой распаковщик, но легко взламывается"),
                                tr("AES-256: открывают 7-Zip и bsdtar, но не unzip (Info-ZIP)")},
                               arh_password_group_);
  cipher->setToolTip(tr("Способ шифрования файлов архива паролем"));
  auto* cl = new QHBoxLayout;
  cl->addWidget(Label(tr("&Шифрование"), cipher, arh_password_group_));
  cl->addWidget(cipher, 1);
  pg->addLayout(cl);
  v->addWidget(arh_password_group_);

  QGroupBox* where = Group(tr("Куда сохранять архивы (возможно несколько директорий)"), page, "GroupTargets");
  auto* g = new QGridLayout(where);
  g->addWidget(new QLabel(tr("Директория архива"), where), 0, 1);
  auto* deep_caption = new QLabel(tr("Глубина архива (0 - все сохраняется)"), where);
  deep_caption->setWordWrap(true);
  g->addWidget(deep_caption, 0, 2, 1, 2);
  g->addWidget(new QLabel(tr("Префикс"), where), 0, 4);
  g->addWidget(new QLabel(tr("Формат даты"), where), 0, 5);
  const QStringList row_names = {tr("&Главная"), tr("Доп. &1"), tr("Доп. &2"), tr("Доп. &3")};
  for (int i = 0; i < 4; ++i) {
    TRowControls& row = rows_[static_cast<size_t>(i)];
    const QString n = QString::number(i + 1);
    row.path = new TPathEdit(
        i == 0 ? QStringLiteral("targetDir") : QStringLiteral("Target") + QString::number(i + 1),
        TPathEdit::TKind::kFolder, where);
    row.path->edit()->setToolTip(i == 0 ? tr("Главная директория куда сохраняется архив")
                                        : tr("Дополнительная директория куда сохраняется копия архива"));
    row.path->edit()->setMaxLength(255);
    row.path->edit()->setMinimumWidth(200);
    row.deep = NewSpin(i == 0 ? QStringLiteral("ArhivDeep") : QStringLiteral("Deep") + QString::number(i + 1),
                       0, 3200, where);
    row.deep->setToolTip(deep_tip);
    row.what_deep = NewCombo(QStringLiteral("WhatDeep") + n, units, where);
    row.what_deep->setToolTip(tr("В чем задается глубина"));
    g->addWidget(Label(row_names[i], row.path->edit(), where), i + 1, 0);
    g->addWidget(row.path, i + 1, 1);
    g->addWidget(row.deep, i + 1, 2);
    g->addWidget(row.what_deep, i + 1, 3);
    if (i == 0) {
      row.prefix = prefix;
      row.date_format = format;
      continue;
    }
    row.prefix = Edit(where, "", tr("Префикс получаемого файла архива"));
    row.prefix->setObjectName(QStringLiteral("TargetPrefix") + QString::number(i + 1));
    row.prefix->setMaxLength(255);
    row.date_format =
        NewCombo(QStringLiteral("FileMsk") + QString::number(i + 1), ArchiveDateFormats(), where, true);
    row.date_format->setToolTip(tr("Вид добавляемой даты"));
    row.date_format->lineEdit()->setMaxLength(255);
    g->addWidget(row.prefix, i + 1, 4);
    g->addWidget(row.date_format, i + 1, 5);
  }
  g->setColumnStretch(1, 1);
  v->addWidget(where);

  QGroupBox* exists = Group(tr("Если архив с таким именем уже существует "), page, "GroupExisting");
  exists->setToolTip(tr("Если при архивации обнаружено что архив с таким именем уже существует"));
  auto* xl = new QVBoxLayout(exists);
  existing_ = new QButtonGroup(exists);
  auto* rb1 = new QRadioButton(tr("Удалить старый архив и создать новый"), exists);
  rb1->setObjectName(QStringLiteral("RadioButton1"));
  auto* rb2 = new QRadioButton(tr("Произвести следующее действие"), exists);
  rb2->setObjectName(QStringLiteral("RadioButton2"));
  existing_->addButton(rb1, 0);
  existing_->addButton(rb2, 1);
  combo_if_error_ = NewCombo(QStringLiteral("ComboIFError"),
                             {tr("Добавить новые файлы и обновить старые если они изменялись"),
                              tr("Добавить новые файлы и перезаписать ВСЕ старые"),
                              tr("Обновить только те файлы которые есть в архиве НЕ ДОБАВЛЯТЬ новые")},
                             exists);
  xl->addWidget(rb1);
  auto* rb2_row = new QHBoxLayout;
  rb2_row->addWidget(rb2);
  rb2_row->addWidget(combo_if_error_, 1);
  xl->addLayout(rb2_row);
  v->addWidget(exists);
  v->addStretch(1);
  return page;
}

QWidget* TFormTask::BuildFtpPage() {
  QWidget* page = NewPage(kPageFtp);
  auto* v = new QVBoxLayout(page);
  copy_to_ftp_ = Check(page, "CopyToFtp", tr("&Копировать полученный архив на FTP сервер"));
  v->addWidget(copy_to_ftp_);
  ftp_group_ = Group(QString(), page, "GroupFtp");
  auto* g = new QGridLayout(ftp_group_);
  host_txt_ = Edit(ftp_group_, "HostTxt");
  port_txt_ = Edit(ftp_group_, "PortTxt");
  port_txt_->setMaximumWidth(80);
  dir_txt_ = Edit(ftp_group_, "DirTxt");
  target_prefix5_ = Edit(ftp_group_, "TargetPrefix5", tr("Префикс получаемого файла архива"));
  file_msk5_ = NewCombo(QStringLiteral("FileMsk5"), FtpArchiveDateFormats(), ftp_group_, true);
  user_txt_ = Edit(ftp_group_, "UserTxt");
  pass_txt_ = Edit(ftp_group_, "PassTxt", QString(), true);
  use_proxy_ = Check(ftp_group_, "UseProxy", tr("Исполь&зовать прокси сервер"));
  proxy_server_ = Edit(ftp_group_, "ProxyServer");
  proxy_port_ = Edit(ftp_group_, "ProxyPort");
  proxy_port_->setMaximumWidth(80);
  deep_ftp_ = NewSpin(QStringLiteral("DeepFTP"), 0, 3200, ftp_group_);
  deep_ftp_->setToolTip(tr("Глубина архива\r\nобязательно задание префикса"));
  what_deep_ftp_ =
      NewCombo(QStringLiteral("WhatDeepFTP"), {tr("Файлов"), tr("Дней"), tr("Месяцев")}, ftp_group_);
  what_deep_ftp_->setToolTip(tr("В чем задается глубина"));
  ftp_passive_ = Check(ftp_group_, "FTPPassive", tr("Пассивный ре&жим"));
  for (QLineEdit* e :
       {host_txt_, port_txt_, dir_txt_, target_prefix5_, user_txt_, pass_txt_, proxy_server_, proxy_port_})
    e->setMaxLength(255);
  file_msk5_->lineEdit()->setMaxLength(255);

  g->addWidget(Label(tr("Сервер"), host_txt_, ftp_group_), 0, 0);
  g->addWidget(new QLabel(QStringLiteral("FTP://"), ftp_group_), 0, 1, Qt::AlignRight);
  g->addWidget(host_txt_, 0, 2);
  g->addWidget(Label(tr("Порт"), port_txt_, ftp_group_), 0, 3);
  g->addWidget(port_txt_, 0, 4);
  g->addWidget(Label(tr("Директори&я"), dir_txt_, ftp_group_), 1, 0);
  g->addWidget(new QLabel(QStringLiteral("/"), ftp_group_), 1, 1, Qt::AlignRight);
  g->addWidget(dir_txt_, 1, 2, 1, 3);
  auto* name_row = new QGridLayout;
  name_row->addWidget(new QLabel(tr("Префикс"), ftp_group_), 0, 0);
  name_row->addWidget(new QLabel(tr("Формат даты"), ftp_group_), 0, 1);
  name_row->addWidget(target_prefix5_, 1, 0);
  name_row->addWidget(file_msk5_, 1, 1);
  g->addLayout(name_row, 2, 2, 1, 3);
  g->addWidget(Label(tr("По&льзователь"), user_txt_, ftp_group_), 3, 0);
  g->addWidget(user_txt_, 3, 2, 1, 3);
  g->addWidget(Label(tr("П&ароль"), pass_txt_, ftp_group_), 4, 0);
  g->addWidget(pass_txt_, 4, 2, 1, 3);
  g->addWidget(use_proxy_, 5, 0, 1, 3);
  g->addWidget(proxy_server_, 6, 2);
  proxy_port_label_ = Label(tr("Порт"), proxy_port_, ftp_group_);
  g->addWidget(proxy_port_label_, 6, 3);
  g->addWidget(proxy_port_, 6, 4);
  auto* deep_row = new QHBoxLayout;
  deep_row->addWidget(Label(tr("Глубина архива (0 - все сохраняется)"), deep_ftp_, ftp_group_));
  deep_row->addWidget(deep_ftp_);
  deep_row->addWidget(what_deep_ftp_);
  deep_row->addStretch(1);
  g->addLayout(deep_row, 7, 0, 1, 5);
  g->addWidget(ftp_passive_, 8, 0, 1, 5);
  g->setColumnStretch(2, 1);
  v->addWidget(ftp_group_);
  v->addStretch(1);
  return page;
}

QWidget* TFormTask::BuildProgramPage(bool before) {
  QWidget* page = NewPage(before ? kPageBefore : kPageAfter);
  auto* v = new QVBoxLayout(page);
  TProgramControls& p = before ? before_ : after_;
  QGroupBox* box = Group(before ? tr("Выполнить до...") : tr("Выполнить после..."), page,
                         before ? "GroupBefore" : "GroupAfterRun");
  auto* g = new QGridLayout(box);
  const char* prefix = before ? "Before" : "After";
  p.run = new TPathEdit(QString::fromLatin1(prefix) + QStringLiteral("Run"), TPathEdit::TKind::kFile, box);
  p.run->edit()->setToolTip(before ? tr("Выполнить до архивации") : tr("Выполнить после архивации"));
  p.run->edit()->setMaxLength(250);
  p.run->SetFilter(tr(kProgramFilter));
  p.edit = new QPushButton(tr("И&зменить"), box);
  p.edit->setObjectName(before ? QStringLiteral("BPrev") : QStringLiteral("APrev"));
  p.edit->setToolTip(tr("Изменить .Bat или .Cmd файл в текстовом редакторе"));
  p.param = Edit(box, "", tr("Параметры для внешнего приложения \r\nвозможные макросы смотрите в Хелпе"));
  p.param->setObjectName(QString::fromLatin1(prefix) + QStringLiteral("RunParam"));
  p.param->setMaxLength(250);
  p.dir =
      new TPathEdit(QString::fromLatin1(prefix) + QStringLiteral("RunDir"), TPathEdit::TKind::kFolder, box);
  p.dir->SetDialogCaption(tr("Рабочая директория"));
  p.dir->edit()->setToolTip(tr("Рабочая директория при старте внешного приложения"));
  p.dir->edit()->setMaxLength(250);
  QStringList windows = {QStringLiteral("HIDE"),           QStringLiteral("SHOWNORMAL"),
                         QStringLiteral("NORMAL"),         QStringLiteral("SHOWMINIMIZED"),
                         QStringLiteral("SHOWMAXIMIZED"),  QStringLiteral("MAXIMIZE"),
                         QStringLiteral("SHOWNOACTIVATE"), QStringLiteral("SHOW "),
                         QStringLiteral("MINIMIZE"),       QStringLiteral("SHOWMINNOACTIVE"),
                         QStringLiteral("SHOWNA "),        QStringLiteral("RESTORE"),
                         QStringLiteral("SHOWDEFAULT")};
  if (!before) windows << QString();
  p.window = NewCombo(QString::fromLatin1(prefix) + QStringLiteral("RunWindow"), windows, box);
  p.window->setToolTip(tr("В каком окне запустить (получается не для всех приложений)"));
  const QStringList units = {tr("секунд"), tr("минут")};
  p.wait = NewSpin(QString::fromLatin1(prefix) + QStringLiteral("RunWait"), 0, 64000, box);
  p.wait_unit =
      NewCombo(before ? QStringLiteral("WhatBeforeRunWait") : QStringLiteral("WhatAfterRunWait"), units, box);
  p.waiting =
      NewSpin(before ? QStringLiteral("RunBeforWaiting") : QStringLiteral("RunAfterWaiting"), 0, 64000, box);
  p.waiting_unit = NewCombo(before ? QStringLiteral("WhatRBW") : QStringLiteral("WhatRAW"), units, box);
  const QString wait_tip =
      tr("Максимальное время ожидания выполнения задания\r\nесли время истекло архивация продолжится");
  p.wait->setToolTip(wait_tip);
  p.waiting->setToolTip(wait_tip);
  if (before) {
    p.wait_unit->setToolTip(tr(
        "Единица измерения времи ожидания выполнения задания\r\nесли время истекло архивация продолжится"));
  }
  g->addWidget(Label(tr("Выпо&лнить"), p.run->edit(), box), 0, 0);
  g->addWidget(p.run, 0, 1, 1, 2);
  g->addWidget(p.edit, 0, 3);
  g->addWidget(Label(tr("П&араметры"), p.param, box), 1, 0);
  g->addWidget(p.param, 1, 1, 1, 3);
  g->addWidget(Label(tr("Рабо&чая директория"), p.dir->edit(), box), 2, 0);
  g->addWidget(p.dir, 2, 1, 1, 3);
  g->addWidget(Label(tr("Запустить в ок&не"), p.window, box), 3, 0);
  g->addWidget(p.window, 3, 1);
  auto* wait_label = Label(tr("Ждать завершения не более (если 0 - бесконечно)"), p.wait, box);
  g->addWidget(wait_label, 4, 0, 1, 2);
  auto* wait_row = new QHBoxLayout;
  wait_row->addWidget(p.wait);
  wait_row->addWidget(p.wait_unit);
  g->addLayout(wait_row, 4, 2, 1, 2);
  g->addWidget(
      Label(before ? tr("Тай&маут перед архивацией") : tr("Тай&маут после архивации"), p.waiting, box), 5, 0,
      1, 2);
  auto* waiting_row = new QHBoxLayout;
  waiting_row->addWidget(p.waiting);
  waiting_row->addWidget(p.waiting_unit);
  g->addLayout(waiting_row, 5, 2, 1, 2);
  g->setColumnStretch(1, 1);
  v->addWidget(box);

  if (before) {
    check_dial_ = Check(page, "CheckDial", tr("Перед выполнением соединитьс&я"));
    v->addWidget(check_dial_);
    panel_dial_ = Group(QString(), page, "PanelDial");
    auto* dl = new QVBoxLayout(panel_dial_);
    ras_dial_ = NewCombo(QStringLiteral("RASDial"), {}, panel_dial_);
    ras_dial_->setMinimumContentsLength(30);
    ras_hang_up_ = Check(panel_dial_, "RasHangUp", tr("Разорвать соединение после выполнения задания"));
    dl->addWidget(ras_dial_);
    dl->addWidget(ras_hang_up_);
    v->addWidget(panel_dial_);
  }
  v->addStretch(1);
  return page;
}

QWidget* TFormTask::BuildStatisticsPage() {
  QWidget* page = NewPage(kPageStatistics);
  auto* v = new QVBoxLayout(page);
  auto* g = new QGridLayout;
  last_arh_ = new QLabel(page);
  last_arh_->setObjectName(QStringLiteral("LastArhLabel"));
  next_arh_ = new QLabel(page);
  next_arh_->setObjectName(QStringLiteral("NextArhLabel"));
  g->addWidget(new QLabel(tr("Последняя архивация была"), page), 0, 0);
  g->addWidget(last_arh_, 0, 1);
  g->addWidget(new QLabel(tr("Следующая архивация будет"), page), 1, 0);
  g->addWidget(next_arh_, 1, 1);
  g->setColumnStretch(2, 1);
  v->addLayout(g);
  auto* buttons = new QHBoxLayout;
  auto add = [&](const char* name, const QString& text, int row) {
    auto* b = new QPushButton(text, page);
    b->setObjectName(QString::fromLatin1(name));
    buttons->addWidget(b);
    connect(b, &QPushButton::clicked, this,
            [this, row] { OpenTarget(rows_[static_cast<size_t>(row)].path->edit()); });
    return b;
  };
  add("BitBtn3", tr("&Главная директория"), 0)
      ->setToolTip(tr("Открыть главную директорию где сохраняется архив"));
  add("Button1", tr("Дополнительная дир. &1"), 1);
  add("Button2", tr("Дополнительная дир. &2"), 2);
  add("Button3", tr("Дополнительная дир. &3"), 3);
  buttons->addStretch(1);
  v->addLayout(buttons);
  auto* holder = new QWidget(page);
  log_stack_ = new QStackedLayout(holder);
  rich_log_ = new QTextEdit(holder);
  rich_log_->setObjectName(QStringLiteral("RichLog"));
  rich_log_->setReadOnly(true);
  rich_log_->setLineWrapMode(QTextEdit::NoWrap);
  scan_label_ = new QLabel(tr("Ждите идет сканирование лог файла..."), holder);
  scan_label_->setObjectName(QStringLiteral("ScanLabel"));
  scan_label_->setAlignment(Qt::AlignCenter);
  log_stack_->addWidget(rich_log_);
  log_stack_->addWidget(scan_label_);
  v->addWidget(holder, 1);
  return page;
}

QWidget* TFormTask::BuildExtArchiversPage() {
  QWidget* page = NewPage(kPageExtArchivers);
  auto* v = new QVBoxLayout(page);
  use_ext_arh_ = Check(page, "UseExtArh", tr("Исполь&зовать внешний архиватор"));
  v->addWidget(use_ext_arh_);
  ext_arh_list_ = new QListWidget(page);
  ext_arh_list_->setObjectName(QStringLiteral("ExtArhList"));
  v->addWidget(ext_arh_list_, 1);
  auto* notice = new QLabel(tr("\r\n\r\n\r\nВнимание! При первом использовании внешнего архиватора настройте "
                               "правильный путь \r\nдо "
                               "исполняемого файла в файле конфигурации \r\nчерез меню \"Настройка\" -> "
                               "\"Настройка внешних архиваторов\"")
                                .trimmed(),
                            page);
  notice->setObjectName(QStringLiteral("ExtArhNotice"));
  notice->setAlignment(Qt::AlignCenter);
  notice->setWordWrap(true);
  QFont f = notice->font();
  f.setBold(true);
  notice->setFont(f);
  QPalette pal = notice->palette();
  pal.setColor(QPalette::WindowText, QColor(0, 128, 0));
  notice->setPalette(pal);
  v->addWidget(notice);
  return page;
}

QWidget* TFormTask::BuildConditionsPage() {
  QWidget* page = NewPage(kPageConditions);
  auto* v = new QVBoxLayout(page);
  QGroupBox* box = Group(tr("Запустить задание только если ..."), page, "GroupConditions");
  auto* g = new QGridLayout(box);
  run_if_exists_ = new TPathEdit(QStringLiteral("RunIfExists"), TPathEdit::TKind::kFile, box);
  run_if_not_exists_ = new TPathEdit(QStringLiteral("RunIfNotExists"), TPathEdit::TKind::kFile, box);
  for (TPathEdit* e : {run_if_exists_, run_if_not_exists_}) {
    e->edit()->setToolTip(tr("Выполнить до архивации"));
    e->edit()->setMaxLength(255);
    e->SetFilter(tr(kProgramFilter));
  }
  g->addWidget(Label(tr("Существует &файл"), run_if_exists_->edit(), box), 0, 0);
  g->addWidget(run_if_exists_, 0, 1);
  g->addWidget(Label(tr("&НЕ существует файл"), run_if_not_exists_->edit(), box), 1, 0);
  g->addWidget(run_if_not_exists_, 1, 1);
  g->setColumnStretch(1, 1);
  v->addWidget(box);
  v->addStretch(1);
  return page;
}

QWidget* TFormTask::BuildPerformancePage() {
  QWidget* page = NewPage(kPagePerformance);
  auto* v = new QVBoxLayout(page);
  QGroupBox* box = Group(tr("Загрузка ЦП"), page, "GroupCpu");
  auto* g = new QGridLayout(box);
  combo_priority_ = NewCombo(QStringLiteral("ComboPriority"),
                             {QStringLiteral("Idle"), QStringLiteral("Lowest"), QStringLiteral("Lower"),
                              QStringLiteral("Normal"), QStringLiteral("Higher"), QStringLiteral("Highest")},
                             box);
  combo_priority_->setToolTip(
      tr("Архивация выполняется в отдельном потоке, \r\nздесь можно задать приоритет потока архивации"));
  stop_on_percent_ = NewSpin(QStringLiteral("StopOnPercent"), 0, 429496729, box, 1000);
  stop_on_after_file_ = NewSpin(QStringLiteral("StopOnAfterFile"), 0, 429496729, box, 1000);
  stop_only_cpu_load_ =
      Check(box, "StopOnlyCPULoad", tr("Останавливать задание только при &загрузке ЦП свыше (%)"));
  stop_cpu_percent_ = new TArrowSpin(0, 100, box);
  stop_cpu_percent_->setObjectName(QStringLiteral("StopCPUPercent"));
  stop_cpu_percent_->setSingleStep(5);
  QFont f = stop_cpu_percent_->font();
  f.setBold(true);
  stop_cpu_percent_->setFont(f);
  g->addWidget(Label(tr("Приоритет пото&ка архивации"), combo_priority_, box), 0, 0);
  g->addWidget(combo_priority_, 0, 1);
  g->addWidget(
      Label(tr("Пауза задания (миллисекунды) после каждого 1% выполнения задания "), stop_on_percent_, box),
      1, 0);
  g->addWidget(stop_on_percent_, 1, 1);
  g->addWidget(Label(tr("Пауза задания (миллисекунды) после каждого заархивированного файла "),
                     stop_on_after_file_, box),
               2, 0);
  g->addWidget(stop_on_after_file_, 2, 1);
  g->addWidget(stop_only_cpu_load_, 3, 0);
  g->addWidget(stop_cpu_percent_, 3, 1);
  v->addWidget(box);
  v->addStretch(1);
  return page;
}

QWidget* TFormTask::BuildReportsPage() {
  QWidget* page = NewPage(kPageReports);
  auto* v = new QVBoxLayout(page);
  const QStringList when = {tr("При успешном выполнении"), tr("При ошибке выполнения"), tr("В любом случае")};
  send_email_ = Check(page, "SendEMail", tr("После выполнения отправить пись&мо"));
  v->addWidget(send_email_);
  mail_group_ = Group(QString(), page, "GroupMail");
  auto* g = new QGridLayout(mail_group_);
  se_when_ = NewCombo(QStringLiteral("SE_When"), when, mail_group_);
  send_address_ = Edit(mail_group_, "SendAddress");
  send_subj_ = Edit(mail_group_, "SendSubj");
  send_address_->setMaxLength(255);
  send_subj_->setMaxLength(255);
  send_body_ = new QPlainTextEdit(mail_group_);
  send_body_->setObjectName(QStringLiteral("SendBody"));
  send_body_->setLineWrapMode(QPlainTextEdit::NoWrap);
  send_body_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  send_body_->setTabChangesFocus(true);
  send_body_->setFixedHeight(send_body_->fontMetrics().lineSpacing() * 5 + 12);
  send_log_ = Check(mail_group_, "SendLog", tr("Прикрепить Лог-&файл"));
  send_zip_ = Check(mail_group_, "SendZip", tr("Прикрепить полученный &архив"));
  g->addWidget(se_when_, 0, 0, 1, 2);
  g->addWidget(Label(tr("&Куда"), send_address_, mail_group_), 1, 0);
  g->addWidget(send_address_, 1, 1);
  g->addWidget(Label(tr("Тема"), send_subj_, mail_group_), 2, 0);
  g->addWidget(send_subj_, 2, 1);
  g->addWidget(send_body_, 3, 0, 1, 2);
  auto* attach = new QHBoxLayout;
  attach->addWidget(send_log_);
  attach->addWidget(send_zip_);
  attach->addStretch(1);
  g->addLayout(attach, 4, 0, 1, 2);
  v->addWidget(mail_group_);

  send_net_ = Check(page, "SendNet", tr("После выполнения отправить сообщение &NET SEND"));
  v->addWidget(send_net_);
  net_group_ = Group(QString(), page, "GroupNet");
  auto* n = new QGridLayout(net_group_);
  ns_when_ = NewCombo(QStringLiteral("NS_When"), when, net_group_);
  net_send_user_ = Edit(net_group_, "NetSend_User");
  n->addWidget(ns_when_, 0, 0, 1, 2);
  n->addWidget(Label(tr("По&льзователь"), net_send_user_, net_group_), 1, 0);
  n->addWidget(net_send_user_, 1, 1);
  v->addWidget(net_group_);
  v->addStretch(1);
  return page;
}

QWidget* TFormTask::BuildNoticePage() {
  QWidget* page = NewPage(kPageNotice);
  auto* v = new QVBoxLayout(page);
  auto* row = new QHBoxLayout;
  notice_befor_period_ = NewSpin(QStringLiteral("NoticeBeforPeriod"), 0, 64000, page);
  what_nbp_ = NewCombo(QStringLiteral("WhatNBP"), {tr("секунд"), tr("минут")}, page);
  row->addWidget(Label(tr("Сообщить до &начала выполнения за "), notice_befor_period_, page));
  row->addWidget(notice_befor_period_);
  row->addWidget(what_nbp_);
  row->addStretch(1);
  v->addLayout(row);
  nb_show_window_ = Check(page, "NB_ShowWindow", tr("Перед выполнением вывести всп&лывающее окно"));
  v->addWidget(nb_show_window_);
  show_window_group_ = Group(QString(), page, "GroupShowWindow");
  auto* s = new QHBoxLayout(show_window_group_);
  nb_show_window_str_ = Edit(show_window_group_, "NB_ShowWindow_Str");
  s->addWidget(Label(tr("Соо&бщение"), nb_show_window_str_, show_window_group_));
  s->addWidget(nb_show_window_str_, 1);
  v->addWidget(show_window_group_);
  nb_netsend_ = Check(page, "NB_NETSEND", tr("Перед выполнения отправить сообщение NET SEN&D"));
  v->addWidget(nb_netsend_);
  netsend_group_ = Group(QString(), page, "GroupNetSendNotice");
  auto* n = new QGridLayout(netsend_group_);
  nb_netsend_str_ = Edit(netsend_group_, "NB_NetSend_Str");
  nb_netsend_user_ = Edit(netsend_group_, "NB_NetSend_User");
  n->addWidget(Label(tr("Сооб&щение"), nb_netsend_str_, netsend_group_), 0, 0);
  n->addWidget(nb_netsend_str_, 0, 1);
  n->addWidget(Label(tr("Пользов&атель"), nb_netsend_user_, netsend_group_), 1, 0);
  n->addWidget(nb_netsend_user_, 1, 1);
  v->addWidget(netsend_group_);
  v->addStretch(1);
  return page;
}

void TFormTask::Connect() {
  connect(is_active_, &QCheckBox::toggled, this, &TFormTask::IsActiveRule);
  connect(execute_zip_, &QCheckBox::toggled, this, &TFormTask::ExecuteZipRule);
  connect(kind_, &QComboBox::currentIndexChanged, this, &TFormTask::KindRule);
  connect(check_repeat_, &QCheckBox::toggled, this, &TFormTask::RepeatRule);
  connect(is_end_, &QCheckBox::toggled, this, &TFormTask::EndDateRule);
  connect(if_error_, &QButtonGroup::idToggled, this, &TFormTask::ErrorActionRule);
  connect(existing_, &QButtonGroup::idToggled, this, &TFormTask::ExistingArchiveRule);
  connect(archive_or_copy_, &QButtonGroup::idToggled, this, &TFormTask::ArchiveOrCopyRule);
  connect(use_ext_arh_, &QCheckBox::toggled, this, &TFormTask::ExtArchiverRule);
  connect(stop_only_cpu_load_, &QCheckBox::toggled, this, &TFormTask::CpuLoadRule);
  connect(stop_cpu_percent_, &QSpinBox::valueChanged, this, &TFormTask::CpuPercentColourRule);
  connect(copy_to_ftp_, &QCheckBox::toggled, this, &TFormTask::FtpRule);
  connect(use_proxy_, &QCheckBox::toggled, this, &TFormTask::ProxyRule);
  connect(check_dial_, &QCheckBox::toggled, this, &TFormTask::DialRule);
  connect(send_email_, &QCheckBox::toggled, this, &TFormTask::MailRule);
  connect(send_net_, &QCheckBox::toggled, this, &TFormTask::NetRule);
  connect(nb_show_window_, &QCheckBox::toggled, this, &TFormTask::NoticeWindowRule);
  connect(nb_netsend_, &QCheckBox::toggled, this, &TFormTask::NoticeNetRule);
  connect(before_.run->edit(), &QLineEdit::textChanged, this, [this] { ProgramFileRule(true); });
  connect(after_.run->edit(), &QLineEdit::textChanged, this, [this] { ProgramFileRule(false); });
  connect(rows_[0].prefix, &QLineEdit::textChanged, this, &TFormTask::PrefixRule);
  for (int i = 1; i < 4; ++i)
    connect(rows_[static_cast<size_t>(i)].prefix, &QLineEdit::textChanged, this, [this, i] {
      if (!loading_) DepthRule(i);
    });
  connect(target_prefix5_, &QLineEdit::textChanged, this, &TFormTask::FtpDepthRule);
  connect(rows_[0].date_format, &QComboBox::editTextChanged, this, &TFormTask::DateFormatRule);
  connect(button4_, &QPushButton::clicked, this, [this] {
    rows_[0].date_format->setEditText(QString());
    Preview();
  });
  connect(before_.edit, &QPushButton::clicked, this,
          [this] { Openers().notepad(before_.run->text(), this); });
  connect(after_.edit, &QPushButton::clicked, this, [this] { Openers().notepad(after_.run->text(), this); });
  source_mask_->SetAction([this] { EditMasks(source_mask_, tr("Включать в архив")); });
  source_exclude_mask_->SetAction([this] { EditMasks(source_exclude_mask_, tr("Исключать из архива")); });
  connect(pages_, &QTabWidget::currentChanged, this, [this](int index) {
    if (index == kPageStatistics) ScanLog();
  });
  connect(ok_, &QPushButton::clicked, this, &TFormTask::Ok);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
}

void TFormTask::SetRecord(const TArhRecord& record) {
  record_ = record;
  SetValues(LoadTaskForm(record, context_, NowMoment()));
  groups_->SetOwnNumber(record.Number);
  last_arh_->setText(record.LastArh > 0 ? DateTimeToStr(record.LastArh) : tr("неизвестно"));
  next_arh_->setText(record.NextArh > 0 ? DateTimeToStr(record.NextArh) : tr("неизвестно"));
  check_dial_loaded_ = record.CheckDial;
  dial_name_loaded_ = record.RASDial;
  if (!dial_read_)
    ras_dial_->setPlaceholderText(record.CheckDial ? record.RASDial.str() : QString());
  else
    DialEntriesArrived(QStringList());
}

void TFormTask::SetValues(const TTaskFormValues& v) {
  loading_ = true;
  const TFormBinder binder(this);
  TFillControls<TTaskFormValues> fill{binder, v};
  ForEachTaskFormField(fill);
  // The controls the table leaves to their rules.
  existing_->button(v.RadioButton2 ? 1 : 0)->setChecked(true);
  label_num_->setText(QString::number(v.LabelNum));
  {
    const auto found = ext_arh_list_->findItems(v.ExtArhList, Qt::MatchFixedString);
    ext_arh_list_->setCurrentItem(found.isEmpty() ? nullptr : found.first());
  }
  groups_->SetValues(v.groups);
  setWindowTitle(tr("Редактирование задания №") + QLatin1Char(' ') + QString::number(v.LabelNum));
  loading_ = false;
  ApplyAllRules();
}

TTaskFormValues TFormTask::Values() const {
  TTaskFormValues v;
  const TFormBinder binder(this);
  TReadControls<TTaskFormValues> read{binder, v};
  ForEachTaskFormField(read);
  v.LabelNum = record_.Number;
  v.RadioButton2 = existing_->checkedId() == 1;
  v.ComboIFError = std::max(0, v.ComboIFError);
  v.groups = groups_->Values();
  v.RASDial = ras_dial_->currentIndex() >= 0 ? ras_dial_->currentText() : QString();
  v.ExtArhList = ext_arh_list_->currentItem() ? ext_arh_list_->currentItem()->text() : QString();
  return v;
}

void TFormTask::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) ApplyAllRules();
}

void TFormTask::ApplyAllRules() {
  IsActiveRule();
  ExecuteZipRule();
  KindRule();
  ErrorActionRule();
  ExistingArchiveRule();
  ArchiveOrCopyRule();
  ExtArchiverRule();
  CpuLoadRule();
  CpuPercentColourRule();
  FtpRule();
  DialRule();
  MailRule();
  NetRule();
  NoticeWindowRule();
  NoticeNetRule();
  ProgramFileRule(true);
  ProgramFileRule(false);
  PrefixRule();
  FtpDepthRule();
}

void TFormTask::IsActiveRule() {
  const int picture = is_active_->isChecked() ? kPicActive : kPicInactive;
  image_enable_->setPixmap(StatusIcon(picture).pixmap(16, 16));
  image_enable_->setProperty("picture", picture);
}

void TFormTask::ExecuteZipRule() {
  const bool only_programs = execute_zip_->isChecked();
  for (int page : {kPageSource, kPageTargets, kPageFtp, kPageExtArchivers, kPagePerformance})
    pages_->setTabVisible(page, !only_programs);
}

void TFormTask::KindRule() {
  if (loading_) return;
  const int kind = kind_->currentIndex();
  const TKindLayout l = KindLayoutFor(kind);
  groups_->SetKind(kind);
  is_end_->setEnabled(l.start_date);
  start_date_->setEnabled(l.start_date);
  begin_time_->setEnabled(l.begin_time);
  check_repeat_->setEnabled(l.begin_time);
  if_not_arh_box_->setVisible(l.begin_time);
  if (l.clears_repeat) check_repeat_->setChecked(false);
  EndDateRule();
  RepeatRule();
}

void TFormTask::RepeatRule() { repeat_group_->setEnabled(check_repeat_->isChecked()); }

void TFormTask::EndDateRule() {
  if (!is_end_->isEnabled()) is_end_->setChecked(false);
  end_date_->setEnabled(is_end_->isEnabled() && is_end_->isChecked());
}

void TFormTask::ErrorActionRule() { repeat_min_->setEnabled(if_error_->checkedId() == 2); }

void TFormTask::ExistingArchiveRule() { combo_if_error_->setEnabled(existing_->checkedId() == 1); }

void TFormTask::ArchiveOrCopyRule() {
  const bool archive = archive_or_copy_->checkedId() != 1;
  combo_compress_->setEnabled(archive);
  arh_password_group_->setEnabled(archive);
  send_zip_->setEnabled(archive);
  pages_->setTabEnabled(kPageExtArchivers, archive);
}

void TFormTask::ExtArchiverRule() { ext_arh_list_->setEnabled(use_ext_arh_->isChecked()); }

void TFormTask::CpuLoadRule() { stop_cpu_percent_->setEnabled(stop_only_cpu_load_->isChecked()); }

void TFormTask::CpuPercentColourRule() {
  QPalette pal = stop_cpu_percent_->palette();
  pal.setColor(QPalette::Text, QColor(StopCpuRed(stop_cpu_percent_->value()), 0, 0));
  stop_cpu_percent_->setPalette(pal);
}

void TFormTask::FtpRule() {
  ftp_group_->setEnabled(copy_to_ftp_->isChecked());
  ProxyRule();
}

void TFormTask::ProxyRule() {
  const bool on = use_proxy_->isChecked();
  proxy_server_->setEnabled(on);
  proxy_port_->setEnabled(on);
  proxy_port_label_->setEnabled(on);
}

void TFormTask::DialRule() { panel_dial_->setEnabled(check_dial_->isChecked()); }
void TFormTask::MailRule() { mail_group_->setEnabled(send_email_->isChecked()); }
void TFormTask::NetRule() { net_group_->setEnabled(send_net_->isChecked()); }
void TFormTask::NoticeWindowRule() { show_window_group_->setEnabled(nb_show_window_->isChecked()); }
void TFormTask::NoticeNetRule() { netsend_group_->setEnabled(nb_netsend_->isChecked()); }

void TFormTask::ProgramFileRule(bool before) {
  TProgramControls& p = before ? before_ : after_;
  p.edit->setEnabled(IsEditableScript(p.run->text()));
}

void TFormTask::PrefixRule() {
  if (loading_) return;
  const QString prefix = rows_[0].prefix->text();
  for (int i = 1; i < 4; ++i) {
    TRowControls& row = rows_[static_cast<size_t>(i)];
    if (row.path->text().isEmpty()) row.prefix->setText(prefix);
  }
  DepthRule(0);
  Preview();
  for (int i = 1; i < 4; ++i) DepthRule(i);
}

void TFormTask::DepthRule(int row_index) {
  TRowControls& row = rows_[static_cast<size_t>(row_index)];
  const bool on = DepthEnabled(row.prefix->text(), context_.DisableDeepWhenNoPrefix);
  row.deep->setEnabled(on);
  row.what_deep->setEnabled(on);
  if (!on) {
    row.deep->setValue(0);
    row.what_deep->setCurrentIndex(0);
  }
}

void TFormTask::FtpDepthRule() {
  if (loading_) return;
  const bool on = DepthEnabled(target_prefix5_->text(), context_.DisableDeepWhenNoPrefix);
  deep_ftp_->setEnabled(on);
  what_deep_ftp_->setEnabled(on);
  if (!on) {
    deep_ftp_->setValue(0);
    what_deep_ftp_->setCurrentIndex(0);
  }
}

void TFormTask::DateFormatRule() {
  if (loading_) return;
  const QString format = rows_[0].date_format->currentText();
  for (int i = 1; i < 4; ++i) {
    TRowControls& row = rows_[static_cast<size_t>(i)];
    if (row.path->text().isEmpty()) row.date_format->setEditText(format);
  }
  Preview();
}

void TFormTask::Preview() {
  lexample_->setText(
      ArchiveNamePreview(rows_[0].prefix->text(), rows_[0].date_format->currentText(), NowMoment()));
}

void TFormTask::EditMasks(TPathEdit* field, const QString& caption) {
  QString text = field->text();
  if (EditMaskField(this, caption, &text)) field->setText(text);
}

void TFormTask::OpenTarget(QLineEdit* folder) {
  if (folder->text().isEmpty()) {
    ShowPlainMessage(this, tr("Введите директорию архива"));
    return;
  }
  Openers().explore(folder->text());
}

void TFormTask::ScanLog() {
  if (scan_started_ || !rich_log_->document()->isEmpty()) return;
  scan_started_ = true;
  log_stack_->setCurrentWidget(scan_label_);
  scan_label_->setCursor(Qt::WaitCursor);
  const TTaskFormContext context = context_;
  const int task = record_.Number;
  RunInBackground<std::vector<TTaskLogLine>>(
      this, [context, task] { return ScanTaskLog(context, task); },
      [this](std::vector<TTaskLogLine> lines) {
        const QColor text_colour = rich_log_->palette().color(QPalette::Text);
        for (const TTaskLogLine& line : lines) {
          rich_log_->setTextColor(line.colour < 0 ? text_colour
                                                  : QColor(TLogPaneModel::ColourName(line.colour)));
          rich_log_->append(line.text);
        }
        if (lines.empty()) {
          rich_log_->setTextColor(text_colour);
          rich_log_->append(tr("По данному заданияю записи не найдены"));
        }
        scan_label_->unsetCursor();
        log_stack_->setCurrentWidget(rich_log_);
        rich_log_->setProperty("scanned", true);
      });
}

void TFormTask::DialEntriesArrived(const QStringList& entries) {
  if (!dial_read_) {
    dial_read_ = true;
    ras_dial_->addItems(entries);
  }
  QStringList items;
  for (int i = 0; i < ras_dial_->count(); ++i) items << ras_dial_->itemText(i);
  ras_dial_->setPlaceholderText(QString());
  ras_dial_->setCurrentIndex(DialEntryToSelect(items, check_dial_loaded_, dial_name_loaded_));
  ras_dial_->setEnabled(true);
  ras_dial_->setProperty("read", true);
}

void TFormTask::Ok() {
  TTaskFormValues v = Values();
  TArhRecord stored = record_;
  const TFormCheck check = StoreTaskForm(v, context_, stored);
  dir_txt_->setText(v.DirTxt);
  if (!check.ok) {
    ShowCheckError(this, check.message);
    if (QWidget* w = findChild<QWidget*>(check.control)) {
      const int page = PageOf(w, this);
      if (page >= 0 && pages_->isTabVisible(page)) pages_->setCurrentIndex(page);
      w->setFocus(Qt::OtherFocusReason);
    }
    return;
  }
  record_ = stored;
  accept();
}

}  // namespace zem
