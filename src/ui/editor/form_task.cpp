/*
 * Builds the dialog from a header panel and twelve pages and moves one task through it. SetRecord
 * turns the record into form values and hands them to the pages and the header; Values collects
 * them again, and Ok checks and stores them into a copy that replaces record_ only on success.
 * Rules that cross pages live here: the header's check boxes and the source page's callback show,
 * hide or enable other pages. Filling runs with the pages marked as loading, and the rules are
 * applied once that mark is off.
 */
#include "ui/editor/form_task.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QShowEvent>
#include <QStyle>
#include <QVBoxLayout>

#include "appcore/background_call.h"
#include "appcore/grid_text.h"
#include "ui/editor/conditions_page.h"
#include "ui/editor/editor_page.h"
#include "ui/editor/editor_widgets.h"
#include "ui/editor/ext_archivers_page.h"
#include "ui/editor/form_binder.h"
#include "ui/editor/ftp_page.h"
#include "ui/editor/notice_page.h"
#include "ui/editor/page_list.h"
#include "ui/editor/performance_page.h"
#include "ui/editor/program_page.h"
#include "ui/editor/reports_page.h"
#include "ui/editor/schedule_groups.h"
#include "ui/editor/schedule_page.h"
#include "ui/editor/source_page.h"
#include "ui/editor/statistics_page.h"
#include "ui/editor/targets_page.h"
#include "ui/main/pictures.h"

namespace zem {
namespace {

// A picture for each page from the desktop's icon theme, with the style's
// own where the theme has none; both scale to any screen.
QIcon PageIcon(const QStyle* style, const char* theme, QStyle::StandardPixmap fallback) {
  return QIcon::fromTheme(QString::fromLatin1(theme), style->standardIcon(fallback));
}

}  // namespace

TFormTask::TFormTask(const TTaskFormContext& context, QWidget* parent) : QDialog(parent), context_(context) {
  setObjectName(QStringLiteral("FormTask"));
  setWindowTitle(tr("Задание"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint);
  setSizeGripEnabled(true);

  auto* layout = new QVBoxLayout(this);
  header_ = BuildHeader();
  layout->addWidget(header_);
  pages_ = new TPageList(this);
  source_ = new TSourcePage;
  schedule_ = new TSchedulePage;
  targets_ = new TTargetsPage(context_.DisableDeepWhenNoPrefix);
  before_ = new TProgramPage(true);
  // The folder is looked up through targets_ at the moment the statistics page asks, so it follows
  // what the targets page holds then and not what it held at construction.
  statistics_ = new TStatisticsPage(context_, [this](int row) { return targets_->Folder(row); });
  reports_ = new TReportsPage;
  // page_, captions and icons are paired by index in the loop below, and the kPage constants
  // address the same positions in pages_. A page inserted or moved here has to move in all three
  // lists and in the constants.
  page_ = {source_,
           schedule_,
           targets_,
           new TFtpPage(context_.DisableDeepWhenNoPrefix),
           before_,
           new TProgramPage(false),
           statistics_,
           new TExtArchiversPage(context_.ext_archivers),
           new TConditionsPage,
           new TPerformancePage,
           reports_,
           new TNoticePage};
  const QStringList captions = {
      tr("&Источник архивации"),  tr("&Расписание"),         tr("&Сохранение"), tr("Сохранение на &FTP"),
      tr("Выполнить &перед"),     tr("Выполнить п&осле"),    tr("С&татистика"), tr("&Внешние архиваторы"),
      tr("&Условное выполнение"), tr("Производительност&ь"), tr("Изв&ещения"),  tr("Предупредить пере&д")};
  const QStyle* s = style();
  const std::array<QIcon, kTaskPageCount> icons = {
      PageIcon(s, "folder-documents", QStyle::SP_DirIcon),
      PageIcon(s, "appointment-new", QStyle::SP_FileDialogDetailedView),
      PageIcon(s, "document-save", QStyle::SP_DialogSaveButton),
      PageIcon(s, "network-server", QStyle::SP_DriveNetIcon),
      PageIcon(s, "system-run", QStyle::SP_MediaPlay),
      PageIcon(s, "system-run", QStyle::SP_MediaSkipForward),
      PageIcon(s, "document-properties", QStyle::SP_FileDialogInfoView),
      PageIcon(s, "package-x-generic", QStyle::SP_DriveHDIcon),
      PageIcon(s, "dialog-question", QStyle::SP_MessageBoxQuestion),
      PageIcon(s, "utilities-system-monitor", QStyle::SP_ComputerIcon),
      PageIcon(s, "mail-send", QStyle::SP_DialogApplyButton),
      PageIcon(s, "dialog-information", QStyle::SP_MessageBoxInformation)};
  for (int i = 0; i < kTaskPageCount; ++i) pages_->AddPage(page_[i], captions[i], icons[i]);
  layout->addWidget(pages_, 1);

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

  connect(is_active_, &QCheckBox::toggled, this, &TFormTask::IsActiveRule);
  connect(execute_zip_, &QCheckBox::toggled, this, &TFormTask::ExecuteZipRule);
  // Set before ApplyAllRules runs below, so that a change the source page reports while its rules
  // are applied already reaches the other pages.
  source_->on_archiving_changed = [this](bool archiving) { ArchivingRule(archiving); };
  // The log is scanned when the statistics page becomes current, so opening the dialog on the
  // source page does not wait for it.
  connect(pages_, &TPageList::CurrentChanged, this, [this](int index) {
    if (index == kPageStatistics) statistics_->ScanLog();
  });
  connect(ok_, &QPushButton::clicked, this, &TFormTask::Ok);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  // The page keys of tabbed dialogs.
  for (const QKeySequence& key :
       {QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageDown)})
    connect(new QShortcut(key, this), &QShortcut::activated, this, [this] { pages_->Step(1); });
  // With Shift held, Qt may deliver the Tab key as Backtab, so both spellings are bound to the
  // step back.
  for (const QKeySequence& key :
       {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageUp)})
    connect(new QShortcut(key, this), &QShortcut::activated, this, [this] { pages_->Step(-1); });

  schedule_->Groups()->SetTaskNumbers(context_.task_numbers);
  pages_->SetCurrent(kPageSource);
  // The toggled signals fire on a change only, so the starting state of the check boxes has to be
  // applied by hand.
  ApplyAllRules();

  pages_->List()->setAccessibleName(tr("Страницы задания"));
  // Has to follow the building of the header and all pages, since it walks the controls that exist
  // at this moment. The page list got its own name just above because a name already set is kept.
  NameControlsForScreenReaders(this);

  // The entries are read in the background, so the dialog can be filled and shown before they
  // arrive. DialEntriesRead tells whether they have.
  ReadDialEntriesInBackground(this, [this](QStringList entries) { before_->ConnectionsArrived(entries); });
}

// Creates the header controls and sets their member pointers, so it has to run before the
// constructor connects is_active_ and execute_zip_. The names given to the controls are the keys
// under which the binder finds them.
QWidget* TFormTask::BuildHeader() {
  using namespace editor_page;
  auto* panel = new QFrame(this);
  panel->setObjectName(QStringLiteral("HeaderPanel"));
  panel->setFrameShape(QFrame::StyledPanel);
  // A plain frame does not paint its background role unless it fills its own background; without
  // this the tooltip colours would not show behind the text.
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
  // Checked means that no archiving is done and just the programs before and after run, the
  // opposite of what the name suggests.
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

void TFormTask::SetRecord(const TArhRecord& record) {
  record_ = record;
  const TTaskFormValues v = LoadTaskForm(record, context_, NowMoment());
  // All pages are marked before the first one is filled, because a value set on one page can
  // trigger a rule on another. Rules that overwrite values, such as the FTP page's depth rule,
  // hold back while the mark is on.
  for (TEditorPage* p : page_) p->SetLoading(true);
  for (TEditorPage* p : page_) p->SetValues(v);
  {
    // The field table names the fields of the whole form while the header holds a few of them.
    // kSkip passes over the rest, where kReport would log a warning for each.
    const TFormBinder quiet(header_, TFormBinder::TMissing::kSkip);
    TFillControls<TTaskFormValues> fill_header{quiet, v};
    ForEachTaskFormField(fill_header);
  }
  label_num_->setText(QString::number(v.LabelNum));
  setWindowTitle(tr("Редактирование задания №") + QLatin1Char(' ') + QString::number(v.LabelNum));
  for (TEditorPage* p : page_) p->SetLoading(false);
  schedule_->Groups()->SetOwnNumber(record.Number);
  statistics_->SetRecord(record);
  before_->SetStoredConnection(record.CheckDial, record.RASDial);
  // Comes after SetLoading(false), since rules that return early while loading would otherwise
  // never see the new values.
  ApplyAllRules();
}

// The header and then each page write the fields they hold into the same v. A field that no
// control supplies keeps the default of TTaskFormValues.
TTaskFormValues TFormTask::Values() const {
  TTaskFormValues v;
  const TFormBinder header(header_, TFormBinder::TMissing::kSkip);
  TReadControls<TTaskFormValues> read{header, v};
  ForEachTaskFormField(read);
  for (const TEditorPage* p : page_) p->GetValues(v);
  // The number is shown in a label and cannot be edited, so it is taken from the record.
  v.LabelNum = record_.Number;
  return v;
}

bool TFormTask::DialEntriesRead() const { return before_->ConnectionsRead(); }

void TFormTask::FitInto(const QRect& available) {
  QSize size = sizeHint();
  if (context_.editor_size.isValid()) size = context_.editor_size;
  // The difference of the two geometries is the window frame, which needs room too: on a 1366x768
  // area with a frame of 2x30 the contents get at most 1364x738.
  size = size.boundedTo(available.size() - (frameGeometry().size() - geometry().size()));
  // The minimum is itself cut to the area, so it cannot push the dialog past the screen. With an
  // area of 800x600, a minimum of 900x500 and a saved size of 700x400, the size asked for is
  // 800x500.
  resize(size.expandedTo(minimumSizeHint().boundedTo(available.size())));
}

void TFormTask::showEvent(QShowEvent* event) {
  // Fitted on the first show only, so a size the user chose survives hiding and showing the dialog
  // again.
  if (!fitted_) {
    fitted_ = true;
    if (const QScreen* s = screen()) FitInto(s->availableGeometry());
  }
  QDialog::showEvent(event);
  // Spontaneous show events come from the window system, for example when a minimized window is
  // restored; they change nothing the rules depend on.
  if (!event->spontaneous()) ApplyAllRules();
}

void TFormTask::ApplyAllRules() {
  IsActiveRule();
  ExecuteZipRule();
  for (TEditorPage* p : page_) p->ApplyRules();
}

void TFormTask::IsActiveRule() {
  const int picture = is_active_->isChecked() ? kPicActive : kPicInactive;
  image_enable_->setPixmap(StatusIcon(picture).pixmap(image_enable_->size()));
  // The pixmap does not tell which picture it is, so its number is kept as a property beside it.
  image_enable_->setProperty("picture", picture);
}

void TFormTask::ExecuteZipRule() {
  const bool only_programs = execute_zip_->isChecked();
  // Hiding a page does not drop its settings: Values still reads every page, hidden ones included.
  for (int page : {kPageSource, kPageTargets, kPageFtp, kPageExtArchivers, kPagePerformance})
    pages_->SetPageVisible(page, !only_programs);
}

void TFormTask::ArchivingRule(bool archiving) {
  targets_->SetArchiving(archiving);
  reports_->SetArchiving(archiving);
  // This changes the enabled state while ExecuteZipRule changes visibility, so the two rules can
  // both act on the external archivers page without undoing each other.
  pages_->SetPageEnabled(kPageExtArchivers, archiving);
}

void TFormTask::Ok() {
  TTaskFormValues v = Values();
  TArhRecord stored = record_;
  const TFormCheck check = StoreTaskForm(v, context_, stored);
  // Shown before the result is looked at, so the field holds the folder as StoreTaskForm left it
  // even when the check fails and the dialog stays open.
  TFormBinder(this).Put(QStringLiteral("DirTxt"), v.DirTxt);
  if (!check.ok) {
    ShowCheckError(this, check.message);
    if (QWidget* w = findChild<QWidget*>(check.control)) {
      const int page = PageOf(w, this);
      // PageOf gives -1 for a control outside the pages, such as one in the header, and a page
      // hidden by ExecuteZipRule is not switched to. The switch comes before setFocus because a
      // control on a page that is not showing cannot take the focus yet.
      if (page >= 0 && pages_->IsPageVisible(page)) pages_->SetCurrent(page);
      pages_->Reveal(w);
      w->setFocus(Qt::OtherFocusReason);
    }
    return;
  }
  record_ = stored;
  accept();
}

}  // namespace zem
