/*
 * Builds the tabbed options dialog and carries the program's options through it. The constructor
 * makes the pages, Load copies the options into their widgets, and on Save EditedOptions gathers
 * them into a new set for SaveProgramOptions; the dialog closes only if that succeeds. Clearing
 * the log and installing or removing the service act at once, so Cancel does not undo them. The
 * SMTP test uses the fields as they stand, saved or not, and the dialog cannot be left until it
 * finishes. Pages must be built before Load, and the service state shown after it, because it
 * overrides the start-up box.
 */
#include "ui/options/options_form.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "appcore/zembrel_app.h"
#include "core/log.h"
#include "appcore/smtp_test.h"
#include "platform/service.h"
#include "ui/options/color_combo.h"

namespace zem {
namespace {

// Returns the same pointer with its own type, so a widget can be created, named and stored in a
// typed field in one expression.
template <typename W>
W* Named(W* w, const char* name) {
  w->setObjectName(QLatin1String(name));
  return w;
}

// The hint is optional: without one no tooltip is set.
QCheckBox* Check(QWidget* parent, const char* name, const QString& text, const QString& hint = QString()) {
  auto* c = Named(new QCheckBox(text, parent), name);
  if (!hint.isEmpty()) c->setToolTip(hint);
  return c;
}

// A masked field hides only what is drawn; text() still returns the real characters, which Load,
// the save and the SMTP test rely on.
QLineEdit* Edit(QWidget* parent, const char* name, bool masked = false) {
  auto* e = Named(new QLineEdit(parent), name);
  if (masked) e->setEchoMode(QLineEdit::Password);
  return e;
}

QLabel* Label(const QString& text, QWidget* parent, bool wrap = false) {
  auto* l = new QLabel(text, parent);
  l->setWordWrap(wrap);
  return l;
}

// A spin field whose text may be left as no number; the save then stores
// the option's fallback.
QSpinBox* LogSpin(QWidget* parent, const char* name, const QString& hint) {
  auto* s = Named(new QSpinBox(parent), name);
  // The range also holds for loaded numbers: setValue brings a stored 50000 down to 32000 and a
  // stored 0 up to 1.
  s->setRange(1, 32000);
  // The arrows move by 100 from wherever the value stands and stop at the bounds: 500 goes to 600,
  // 1 goes to 101, and 50 goes down to 1.
  s->setSingleStep(100);
  s->setToolTip(hint);
  s->setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
  return s;
}

const QString kServiceName = QString::fromLatin1(platform::kServiceName);

}  // namespace

// The order of the steps matters: the pages create the widgets Load writes to, and
// ShowServiceState comes after Load because it may clear the start-up box Load has just set. The
// page opened here is only the starting one; RunOptionsDialog opens the page its caller asked for
// before showing the dialog.
TFormOptions::TFormOptions(TZembrelApp& app, QWidget* parent)
    : QDialog(parent), app_(app), smtp_test_(new TSmtpTestRun(this)) {
  setObjectName(QStringLiteral("FormOptions"));
  setWindowTitle(tr("Опции..."));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                 Qt::MSWindowsFixedSizeDialogHint);
  // RunOptionsDialog keeps the dialog on its stack, so closing the window must not delete it.
  setAttribute(Qt::WA_DeleteOnClose, false);

  pages_ = Named(new QTabWidget(this), "PageControl1");
  // Every page's tab stays in sight: the dialog is as wide as the tabs.
  pages_->setUsesScrollButtons(false);
  pages_->setElideMode(Qt::ElideNone);
  // The order of these calls gives the pages their numbers, from 0 for archiving to 6 for e-mail.
  // OpenPage and its callers count by them, so a page moved or inserted here shifts the numbers,
  // and kInterfacePage must stay in step. The builders return pages without a parent; the tab
  // widget takes ownership of them.
  pages_->addTab(BuildArchivePage(), tr("Параметры архивации"));
  pages_->addTab(BuildLogPage(), tr("Лог"));
  pages_->addTab(BuildGeneralPage(), tr("Общие параметры"));
  pages_->addTab(BuildServicePage(), tr("Сервис systemd"));
  pages_->addTab(BuildInterfacePage(), tr("Интерфейс"));
  pages_->addTab(BuildConfirmPage(), tr("Подтверждения"));
  pages_->addTab(BuildMailPage(), tr("E-mail"));

  auto* save = Named(new QPushButton(tr("Сохранить"), this), "BitBtn1");
  // Enter in a field presses Save. Cancel goes through the dialog's own reject, which can refuse
  // while the SMTP test runs.
  save->setDefault(true);
  auto* cancel = Named(new QPushButton(tr("Отменить"), this), "BitBtn2");
  connect(save, &QPushButton::clicked, this, &TFormOptions::BitBtn1Click);
  connect(cancel, &QPushButton::clicked, this, &TFormOptions::reject);
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(save);
  buttons->addWidget(cancel);
  buttons->addStretch(1);

  auto* layout = new QHBoxLayout(this);
  layout->addWidget(pages_, 1);
  layout->addLayout(buttons);
  // The window keeps the size its contents ask for and the user cannot resize it, so text that
  // needs more room widens the dialog itself.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // The result of the test comes back as a signal, so BitBtn4Click only starts it and
  // SmtpTestFinished does the rest.
  connect(smtp_test_, &TSmtpTestRun::Finished, this, &TFormOptions::SmtpTestFinished);

  Load(app_.Options());
  ShowServiceState(CurrentServiceState());
  // A build of one language offers no choice of it; the page stays for the
  // desktop notices.
  if (app_.Options().IsItEnglishBuild == 1) language_box_->setVisible(false);
  OpenPage(kInterfacePage);
}

TFormOptions::~TFormOptions() = default;

// Builds the page of archiving defaults. The two lists here are bound to stored numbers by
// position, so their items may not be reordered or removed without changing the way Load and
// EditedOptions read them.
QWidget* TFormOptions::BuildArchivePage() {
  auto* page = new QWidget;
  auto* v = new QVBoxLayout(page);
  v->addWidget(Label(tr("Директория для временных файлов при архивации"), page));
  auto* row = new QHBoxLayout;
  tmp_dir_ = Edit(page, "TmpDir");
  tmp_dir_->setToolTip(
      tr("Директория где будут размещатся временные файлы, по умолчанию системная ($TMPDIR)"));
  auto* browse = Named(new QToolButton(page), "TmpDirBrowse");
  browse->setText(QStringLiteral("..."));
  connect(browse, &QToolButton::clicked, this, &TFormOptions::ChooseTempFolder);
  row->addWidget(tmp_dir_, 1);
  row->addWidget(browse);
  v->addLayout(row);

  v->addSpacing(6);
  v->addWidget(Label(tr("Степень сжатия архивов по умолчанию для новых заданий"), page));
  combo_compress_ = Named(new QComboBox(page), "ComboCompress");
  // Positions in this list are turned into compression methods and back by CompressionItem and
  // CompressionMethodOfItem; a new or moved item needs both changed.
  combo_compress_->addItems({tr("Не архивировать"), tr("Самая быстрая"), tr("Быстрее"), tr("Быстрая"),
                             tr("Нормальная"), tr("Медленная"), tr("Медленнее"), tr("Максимальное сжатие")});
  combo_compress_->setToolTip(tr("Степень сжатия получаемого архива"));
  v->addWidget(combo_compress_);

  v->addSpacing(6);
  v->addWidget(Label(tr("Приоритет потока архивации по умолчанию для новых заданий"), page));
  combo_priority_ = Named(new QComboBox(page), "ComboPriority");
  // Here the position is the stored ZipPriority itself: 0 is Idle, 3 is Normal, 5 is Highest. Load
  // checks for exactly this range of 0 to 5, so another item needs that check widened too.
  combo_priority_->addItems({QStringLiteral("Idle"), QStringLiteral("Lowest"), QStringLiteral("Lower"),
                             QStringLiteral("Normal"), QStringLiteral("Higher"), QStringLiteral("Highest")});
  v->addWidget(combo_priority_);

  v->addSpacing(6);
  auto* threads_row = new QHBoxLayout;
  zip_threads_ = Named(new QSpinBox(page), "ZipThreadsEdit");
  // The upper bound must be set before Load, which passes maximum() to ZipThreadsItem when it
  // works out what to show.
  zip_threads_->setRange(0, ZipThreadsLimit());
  // Qt shows this text in place of the number when the value is the minimum, so 0 reads as "все
  // процессоры" while value() still returns 0.
  zip_threads_->setSpecialValueText(tr("все процессоры"));
  zip_threads_->setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
  zip_threads_->setToolTip(
      tr("Сколько потоков занимает встроенный упаковщик при выполнении одного задания;\n\"все "
         "процессоры\" - столько, сколько процессоров доступно программе"));
  auto* threads_label = Label(tr("Потоков упаковки:"), page);
  threads_label->setBuddy(zip_threads_);
  threads_row->addWidget(threads_label);
  threads_row->addWidget(zip_threads_);
  threads_row->addStretch(1);
  v->addLayout(threads_row);

  v->addSpacing(6);
  enable_sound_ = Check(page, "EnableSound", tr("Звуковой сигнал в начале и в конце выполнения задания"));
  v->addWidget(enable_sound_);
  v->addStretch(1);
  return page;
}

// Builds the log page: for each of the three kinds of record a box that switches its writing and a
// colour beside it, then the two limits, then the button that clears the log. The boxes, colours
// and limits wait for Save; the button does not.
QWidget* TFormOptions::BuildLogPage() {
  auto* page = new QWidget;
  auto* v = new QVBoxLayout(page);
  auto* grid = new QGridLayout;
  grid->addWidget(Label(tr("Записывать в лог:"), page), 0, 0);
  grid->addWidget(Label(tr("Цвет записей:"), page), 0, 1);
  check_error_ = Check(page, "CheckError", tr("Ошибки"), tr("Записывать ли в лог ошибки"));
  check_warning_ =
      Check(page, "CheckWarning", tr("Предупреждения"), tr("Записывать ли в лог предупреждения"));
  check_info_ = Check(page, "CheckInfo", tr("Информационные сообщения"),
                      tr("Записывать ли в лог информационные сообщения"));
  color_error_ = Named(new TColorCombo(page), "ColorError");
  color_error_->setToolTip(tr("Цвет выдачи ошибок в логе"));
  color_warning_ = Named(new TColorCombo(page), "ColorWarning");
  color_warning_->setToolTip(tr("Цвет выдачи предупреждений в логе"));
  color_info_ = Named(new TColorCombo(page), "ColorInfo");
  color_info_->setToolTip(tr("Цвет выдачи информационных сообщений в логе"));
  grid->addWidget(check_error_, 1, 0);
  grid->addWidget(color_error_, 1, 1);
  grid->addWidget(check_warning_, 2, 0);
  grid->addWidget(color_warning_, 2, 1);
  grid->addWidget(check_info_, 3, 0);
  grid->addWidget(color_info_, 3, 1);
  grid->setColumnStretch(1, 1);
  v->addLayout(grid);

  v->addSpacing(8);
  const QString spin_hint = tr("В окне лога будет отображено только N последних записей ");
  auto* numbers = new QFormLayout;
  max_log_count_ = LogSpin(page, "MaxLogCount", spin_hint);
  max_log_ = LogSpin(page, "MaxLog", spin_hint);
  numbers->addRow(tr("Максимальное к-во строк отображаемых в окне лога"), max_log_count_);
  numbers->addRow(tr("Максимальный размер лога (Kb)"), max_log_);
  v->addLayout(numbers);
  v->addWidget(Label(tr("При достижении данного размера лог файл копируется в файл Zembrel.lbk и обнуляется"),
                     page, true));

  v->addSpacing(8);
  auto* clear = Named(new QPushButton(tr("Очистить лог файл"), page), "BitBtn3");
  clear->setToolTip(tr("Очистить лог файл и окно лога"));
  connect(clear, &QPushButton::clicked, this, &TFormOptions::BitBtn3Click);
  auto* row = new QHBoxLayout;
  row->addWidget(clear);
  row->addStretch(1);
  v->addLayout(row);
  v->addStretch(1);
  return page;
}

// Builds the page of start, exit and access settings. The start-up box is also governed by the
// service page: ShowServiceState clears and locks it while the service is installed.
QWidget* TFormOptions::BuildGeneralPage() {
  auto* page = new QWidget;
  auto* v = new QVBoxLayout(page);
  run_on_startup_ =
      Check(page, "RunOnStartUp", tr("Загружать программу при входе в систему"),
            tr("Установите флаг если хотите что бы программа загружалась \nпри входе в систему"));
  exit_if_no_tasks_ = Check(page, "ExitIfNoTasks", tr("Выгрузить программу если нет заданий для выполнения"),
                            tr("Если у всех заданий нет даты следующей архивации \nто выгрузить программу"));
  exit_if_today_no_tasks_ =
      Check(page, "ExitIfTodayNoTasks", tr("Выгрузить программу если СЕГОДНЯ нет заданий "),
            tr("Если на сегодня нет заданий\nто выгрузить программу"));
  show_logo_ = Check(page, "ShowLogo", tr("Показывать заставку при запуске"),
                     tr("Возможно отключить заставку при старте программы"));
  exit_without_dlg_ = Check(page, "ExitWithoutDlg", tr("Выход из программы без подтверждения"),
                            tr("Программа не будет выдавать диалог закрытия "));
  for (QCheckBox* c :
       {run_on_startup_, exit_if_no_tasks_, exit_if_today_no_tasks_, show_logo_, exit_without_dlg_})
    v->addWidget(c);

  auto* deep = Named(new QGroupBox(tr("Глубина архива"), page), "GroupDeep");
  auto* dv = new QVBoxLayout(deep);
  delete_in_bin_ =
      Check(deep, "DeleteinRecucledBin", tr("Удалять файлы в корзину"),
            tr("При устаревании файла архива, если задана глубина архива\nон удаляется в корзину или "
               "без возможности восстановления. "));
  disable_deep_ =
      Check(deep, "DisableDeepWhenNoPrefix", tr("Запретить глубину если нет префикса"),
            tr("Запрещает возможность ввода глубины архива\nесли у задания не задан префикс архива"));
  dv->addWidget(delete_in_bin_);
  dv->addWidget(disable_deep_);
  v->addWidget(deep);

  auto* access = Named(new QGroupBox(tr("Параметры доступа к списку заданий"), page), "GroupAccess");
  access->setToolTip(
      tr("Введите пароль что бы пользователи не могли иметь доступа к настройкам \nпрограммы и к "
         "списку заданий."));
  auto* form = new QFormLayout(access);
  // Both fields are filled with the stored password by Load, so a user who does not touch them
  // saves a matching pair. On Save the first travels within the options and the second is passed
  // beside them as the confirmation.
  password_ = Edit(access, "Password", true);
  password2_ = Edit(access, "Password2", true);
  form->addRow(tr("Пароль "), password_);
  form->addRow(tr("Подтверждение"), password2_);
  v->addWidget(access);

  show_tray_icon_ = Check(page, "ShowTryIcon", tr("Показывать значок в трэе"));
  v->addWidget(show_tray_icon_);
  v->addWidget(
      Label(tr("Если значок спрятан то для доступа к списку задач \nзапустите программу еще раз."), page));
  v->addStretch(1);
  return page;
}

// Builds the service page. The title stays empty here: ShowServiceState fills it at the end of the
// constructor and after each press of either button, and switches the buttons with it.
QWidget* TFormOptions::BuildServicePage() {
  auto* page = Named(new QWidget, "ServicePage");
  auto* v = new QVBoxLayout(page);
  service_title_ = Named(new QLabel(page), "Label6");
  service_title_->setAlignment(Qt::AlignCenter);
  service_title_->setWordWrap(true);
  QFont bold = service_title_->font();
  bold.setBold(true);
  service_title_->setFont(bold);
  // The colour comes from the palette's link role and not from a fixed value, so it follows the
  // desktop's theme.
  service_title_->setForegroundRole(QPalette::Link);
  v->addSpacing(12);
  v->addWidget(service_title_);
  v->addSpacing(12);

  install_service_ = Named(new QPushButton(tr("Установить сервис"), page), "Button1");
  install_service_->setToolTip(tr("Установить запуск программы через сервис "));
  remove_service_ = Named(new QPushButton(tr("Удалить сервис"), page), "Button2");
  remove_service_->setToolTip(tr("Удалить сервис запуска программы"));
  connect(install_service_, &QPushButton::clicked, this, &TFormOptions::Button1Click);
  connect(remove_service_, &QPushButton::clicked, this, &TFormOptions::Button2Click);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  row->addWidget(install_service_);
  row->addWidget(remove_service_);
  row->addStretch(1);
  v->addLayout(row);
  v->addSpacing(12);
  v->addWidget(Label(tr("Сервис запускает программу при старте системы, до входа пользователя, от имени "
                        "пользователя, установившего сервис, с его заданиями. Для установки нужны права "
                        "администратора."),
                     page, true));
  v->addStretch(1);
  return page;
}

// Builds the interface page: the language choice and the desktop notices.
QWidget* TFormOptions::BuildInterfacePage() {
  auto* page = new QWidget;
  auto* v = new QVBoxLayout(page);
  // The list, its label and the restart note share one container, so the constructor can hide them
  // together. The hidden list is still filled by Load and read by EditedOptions.
  language_box_ = Named(new QWidget(page), "LanguageBox");
  auto* lv = new QVBoxLayout(language_box_);
  lv->setContentsMargins(0, 0, 0, 0);
  auto* row = new QHBoxLayout;
  row->addWidget(Label(tr("Язык интерфейса"), language_box_));
  language_ = Named(new QComboBox(language_box_), "LanguageCombo");
  // Positions are translated by LanguageItem on loading and LanguageOfItem on saving, so the order
  // here has to match both.
  language_->addItems({QStringLiteral("English"), QStringLiteral("Русский")});
  row->addWidget(language_);
  row->addStretch(1);
  lv->addLayout(row);
  lv->addSpacing(12);
  auto* note =
      Label(tr("Внимание! Изменения языка вступят в силу \nтолько после перезагрузки программы"), language_box_);
  QFont bold = note->font();
  bold.setBold(true);
  note->setFont(bold);
  lv->addWidget(note);
  lv->addSpacing(12);
  v->addWidget(language_box_);
  auto* notices = Named(new QGroupBox(tr("Уведомления на рабочем столе"), page), "GroupNotices");
  auto* nv = new QVBoxLayout(notices);
  notify_on_error_ = Check(notices, "NotifyOnError", tr("Об ошибках, отключении и просрочке заданий"));
  notify_on_success_ = Check(notices, "NotifyOnSuccess", tr("Об успешном выполнении заданий"));
  nv->addWidget(notify_on_error_);
  nv->addWidget(notify_on_success_);
  v->addWidget(notices);
  v->addStretch(1);
  return page;
}

// Builds the confirmations page. The default action stays enabled even when the busy-file dialog
// is switched off, since it also applies when that dialog is not shown.
QWidget* TFormOptions::BuildConfirmPage() {
  auto* page = new QWidget;
  auto* v = new QVBoxLayout(page);
  promt_delete_ = Check(page, "PromtDelete", tr("Подтверждать удаление"));
  promt_execute_ = Check(page, "PromtExecute", tr("Подтверждать исполнение"));
  promt_interrupt_ = Check(page, "PromtInterrupt", tr("Подтверждать прерывания задания"));
  promt_all_execute_ = Check(page, "PromtAllexecute", tr("Подтверждать групповое исполнение заданий"));
  for (QCheckBox* c : {promt_delete_, promt_execute_, promt_interrupt_, promt_all_execute_}) v->addWidget(c);

  auto* busy = Named(new QGroupBox(tr("Действия при обнаружении файлов занятых другим приложением"), page),
                     "GroupShare");
  auto* bv = new QVBoxLayout(busy);
  promt_share_ =
      Check(busy, "PromtShare", tr("Показать диалог при обнаружении файла занятого другим приложением"));
  bv->addWidget(promt_share_);
  auto* row = new QHBoxLayout;
  row->addWidget(Label(tr("По умолчанию"), busy));
  ps_default_action_ = Named(new QComboBox(busy), "PSDefaultAction");
  // The position is not stored directly: PSDefaultActionItem and PSDefaultActionOfItem translate
  // it, the second also receiving the stored value.
  ps_default_action_->addItems(
      {tr("Заархивировать все файлы"), tr("Пропустить занятые файлы"), tr("Прервать выполнение задания")});
  ps_default_action_->setToolTip(
      tr("Действие выполняемое если истекло 30 сек. при выдаче диалога или \nесли он не выдается."));
  row->addWidget(ps_default_action_, 1);
  bv->addLayout(row);
  v->addWidget(busy);
  v->addStretch(1);
  return page;
}

// Builds the mail page: the SMTP connection with its protection and proxy, the sender's header
// fields and the test button. The grid has four columns; the long fields start in column 1 and
// span the other three.
QWidget* TFormOptions::BuildMailPage() {
  auto* page = new QWidget;
  auto* v = new QVBoxLayout(page);
  auto* smtp = Named(new QGroupBox(tr("Настройка SMTP соединения для отсылки писем"), page), "GroupSmtp");
  auto* grid = new QGridLayout(smtp);
  smtp_host_ = Edit(smtp, "SMTPHost");
  // The ports are plain text fields and take anything typed. Only the test parses the server's
  // port here; EditedOptions passes both on as text.
  smtp_port_ = Edit(smtp, "SMTPPort");
  smtp_user_ = Edit(smtp, "SMTPUser");
  smtp_password_ = Edit(smtp, "SMTPPassword", true);
  smtp_use_proxy_ = Check(smtp, "SMTPUseProxy", tr("Использовать прокси"));
  smtp_proxy_ = Edit(smtp, "SMTPProxy");
  smtp_proxy_port_ = Edit(smtp, "SMTPProxyPort");
  for (QLineEdit* port : {smtp_port_, smtp_proxy_port_}) port->setMaximumWidth(80);
  grid->addWidget(Label(tr("Сервер"), smtp), 0, 0);
  grid->addWidget(smtp_host_, 0, 1);
  grid->addWidget(Label(tr("Порт"), smtp), 0, 2);
  grid->addWidget(smtp_port_, 0, 3);
  grid->addWidget(Label(tr("Пользователь"), smtp), 1, 0);
  grid->addWidget(smtp_user_, 1, 1);
  grid->addWidget(Label(tr("Пароль"), smtp), 1, 2);
  grid->addWidget(smtp_password_, 1, 3);
  // How the connection is protected and how the server's certificate is
  // trusted: the system's store, a private CA file or a pinned fingerprint.
  smtp_security_ = Named(new QComboBox(smtp), "SMTPSecurity");
  // The position is the stored SMTPSecurity itself, from 0 for STARTTLS when offered to 3 for no
  // protection. Reordering the items would change the meaning of saved settings, and adding one
  // needs the clamp in Load raised.
  smtp_security_->addItems({tr("STARTTLS, если сервер предлагает (пароль только по защищённому соединению)"),
                            tr("Только STARTTLS"), tr("TLS с начала соединения (обычно порт 465)"),
                            tr("Без защиты (пароль открытым текстом)")});
  smtp_ca_file_ = Edit(smtp, "SMTPCAFile");
  smtp_ca_file_->setPlaceholderText(tr("системное хранилище сертификатов"));
  smtp_cert_sha256_ = Edit(smtp, "SMTPCertSHA256");
  smtp_cert_sha256_->setPlaceholderText(tr("не закреплён"));
  grid->addWidget(Label(tr("Защита"), smtp), 2, 0);
  grid->addWidget(smtp_security_, 2, 1, 1, 3);
  grid->addWidget(Label(tr("Файл CA"), smtp), 3, 0);
  grid->addWidget(smtp_ca_file_, 3, 1, 1, 3);
  grid->addWidget(Label(tr("SHA-256 сертификата"), smtp), 4, 0);
  grid->addWidget(smtp_cert_sha256_, 4, 1, 1, 3);
  grid->addWidget(smtp_use_proxy_, 5, 0, 1, 4);
  grid->addWidget(Label(tr("Сервер"), smtp), 6, 0);
  grid->addWidget(smtp_proxy_, 6, 1);
  grid->addWidget(Label(tr("Порт"), smtp), 6, 2);
  grid->addWidget(smtp_proxy_port_, 6, 3);
  grid->setColumnStretch(1, 1);
  // toggled is sent only when the box changes, so these connections serve the user's clicks; Load
  // sets the first state of both fields itself.
  connect(smtp_use_proxy_, &QCheckBox::toggled, smtp_proxy_, &QWidget::setEnabled);
  connect(smtp_use_proxy_, &QCheckBox::toggled, smtp_proxy_port_, &QWidget::setEnabled);
  v->addWidget(smtp);

  auto* header = Named(new QGroupBox(tr("Заголовок письма"), page), "GroupHeader");
  auto* form = new QFormLayout(header);
  smtp_user_name_ = Edit(header, "SMTPUserName");
  smtp_user_address_ = Edit(header, "SMTPUserAddress");
  form->addRow(tr("От кого"), smtp_user_name_);
  form->addRow(tr("Обратный адрес"), smtp_user_address_);
  v->addWidget(header);

  smtp_test_button_ = Named(new QPushButton(tr("Проверка настройки SMTP ..."), page), "BitBtn4");
  connect(smtp_test_button_, &QPushButton::clicked, this, &TFormOptions::BitBtn4Click);
  auto* row = new QHBoxLayout;
  row->addWidget(smtp_test_button_);
  row->addStretch(1);
  v->addLayout(row);
  v->addStretch(1);
  return page;
}

// Copies a set of options into the widgets, translating stored numbers into list positions where
// the two differ. Numbers outside a list or a spin range are brought to a valid item, so each
// widget shows something selectable. EditedOptions is its mirror: an option with a field needs a
// line in both.
void TFormOptions::Load(const TOptions& o) {
  tmp_dir_->setText(o.TempPath);
  combo_compress_->setCurrentIndex(CompressionItem(o.CompressionMethod));
  // A priority outside 0 to 5 is shown as Normal: 7 selects item 3, and a save then stores 3.
  combo_priority_->setCurrentIndex(o.ZipPriority >= 0 && o.ZipPriority <= 5 ? o.ZipPriority : 3);
  // The shown number is remembered because EditedOptions hands it to ZipThreadsOfItem together
  // with the current one and the stored option, so an untouched field can be told from an edited
  // one.
  zip_threads_loaded_ = ZipThreadsItem(o.ZipThreads, zip_threads_->maximum());
  zip_threads_->setValue(zip_threads_loaded_);
  enable_sound_->setChecked(o.EnableSound);

  check_error_->setChecked(o.OutError);
  check_warning_->setChecked(o.OutWarnings);
  check_info_->setChecked(o.OutInfo);
  color_error_->SetValue(o.ColorError);
  color_warning_->SetValue(o.ColorWarnings);
  color_info_->SetValue(o.ColorInfo);
  max_log_count_->setValue(o.MaxLogCount);
  max_log_->setValue(o.MaxLog);

  run_on_startup_->setChecked(o.RunOnStartUp);
  exit_if_no_tasks_->setChecked(o.ExitIfNoTasks);
  exit_if_today_no_tasks_->setChecked(o.ExitIfTodayNoTasks);
  show_logo_->setChecked(o.ShowLogo);
  exit_without_dlg_->setChecked(o.ExitWithoutDlg);
  delete_in_bin_->setChecked(o.DeleteinRecucledBin);
  disable_deep_->setChecked(o.DisableDeepWhenNoPrefix);
  password_->setText(o.PopUpPassword);
  password2_->setText(o.PopUpPassword);
  show_tray_icon_->setChecked(o.ShowTryIcon);

  language_->setCurrentIndex(LanguageItem(o.Language));
  notify_on_error_->setChecked(o.NotifyOnError);
  notify_on_success_->setChecked(o.NotifyOnSuccess);

  promt_delete_->setChecked(o.PromtDelete);
  promt_execute_->setChecked(o.PromtExecute);
  promt_interrupt_->setChecked(o.PromtInterrupt);
  promt_all_execute_->setChecked(o.PromtAllexecute);
  promt_share_->setChecked(o.PromtShare);
  ps_default_action_->setCurrentIndex(PSDefaultActionItem(o.PSDefaultAction));

  smtp_host_->setText(o.SMTPHost);
  smtp_port_->setText(o.SMTPPort);
  smtp_user_->setText(o.SMTPUser);
  smtp_password_->setText(o.SMTPPassword);
  // Keeps the position within the four items, since an index outside the list would leave the box
  // with nothing selected: -1 becomes 0.
  smtp_security_->setCurrentIndex(std::clamp(o.SMTPSecurity, 0, 3));
  smtp_ca_file_->setText(o.SMTPCAFile);
  smtp_cert_sha256_->setText(o.SMTPCertSHA256);
  smtp_use_proxy_->setChecked(o.SMTPUseProxy);
  smtp_proxy_->setText(o.SMTPProxy);
  smtp_proxy_port_->setText(o.SMTPProxyPort);
  // Needed beside setChecked: a new box is already unchecked, so loading false sends no toggled
  // signal and the proxy fields would stay enabled.
  smtp_proxy_->setEnabled(o.SMTPUseProxy);
  smtp_proxy_port_->setEnabled(o.SMTPUseProxy);
  smtp_user_name_->setText(o.SMTPUserName);
  smtp_user_address_->setText(o.SMTPUserAddress);
}

// Gathers the widgets into a new set of options and changes nothing in the program. It starts from
// a copy of the options in force, so those without a widget here, such as IsItEnglishBuild, keep
// their values. The repeated password is not part of the set; BitBtn1Click passes it separately.
TOptions TFormOptions::EditedOptions() const {
  TOptions o = app_.Options();
  o.TempPath = tmp_dir_->text();
  o.CompressionMethod = CompressionMethodOfItem(combo_compress_->currentIndex());
  // currentIndex() is -1 when nothing is selected; the stored priority is then kept.
  o.ZipPriority = combo_priority_->currentIndex() >= 0 ? combo_priority_->currentIndex() : o.ZipPriority;
  o.ZipThreads = ZipThreadsOfItem(zip_threads_->value(), zip_threads_loaded_, o.ZipThreads);
  o.EnableSound = enable_sound_->isChecked();

  o.OutError = check_error_->isChecked();
  o.OutWarnings = check_warning_->isChecked();
  o.OutInfo = check_info_->isChecked();
  o.ColorError = color_error_->Value();
  o.ColorWarnings = color_warning_->Value();
  o.ColorInfo = color_info_->Value();
  // The limits are read as text and not through value(), which would give the last accepted number
  // for an unfinished entry. The second arguments are the fallbacks: 500 lines and 1000 Kb.
  o.MaxLogCount = OptionNumber(max_log_count_->cleanText(), 500);
  o.MaxLog = OptionNumber(max_log_->cleanText(), 1000);

  o.RunOnStartUp = run_on_startup_->isChecked();
  o.ExitIfNoTasks = exit_if_no_tasks_->isChecked();
  o.ExitIfTodayNoTasks = exit_if_today_no_tasks_->isChecked();
  o.ShowLogo = show_logo_->isChecked();
  o.ExitWithoutDlg = exit_without_dlg_->isChecked();
  o.DeleteinRecucledBin = delete_in_bin_->isChecked();
  o.DisableDeepWhenNoPrefix = disable_deep_->isChecked();
  o.PopUpPassword = password_->text();
  o.ShowTryIcon = show_tray_icon_->isChecked();

  o.Language = LanguageOfItem(language_->currentIndex());
  o.NotifyOnError = notify_on_error_->isChecked();
  o.NotifyOnSuccess = notify_on_success_->isChecked();

  o.PromtDelete = promt_delete_->isChecked();
  o.PromtExecute = promt_execute_->isChecked();
  o.PromtInterrupt = promt_interrupt_->isChecked();
  o.PromtAllexecute = promt_all_execute_->isChecked();
  o.PromtShare = promt_share_->isChecked();
  o.PSDefaultAction = PSDefaultActionOfItem(ps_default_action_->currentIndex(), o.PSDefaultAction);

  o.SMTPHost = smtp_host_->text();
  o.SMTPPort = smtp_port_->text();
  o.SMTPUser = smtp_user_->text();
  o.SMTPPassword = smtp_password_->text();
  // With nothing selected the index is -1, and 0 is stored, the first item of the list.
  o.SMTPSecurity = std::max(0, smtp_security_->currentIndex());
  // Blanks around a pasted path or fingerprint are dropped here, and in the same way for the test,
  // so both work with the same text.
  o.SMTPCAFile = smtp_ca_file_->text().trimmed();
  o.SMTPCertSHA256 = smtp_cert_sha256_->text().trimmed();
  o.SMTPUseProxy = smtp_use_proxy_->isChecked();
  o.SMTPProxy = smtp_proxy_->text();
  o.SMTPProxyPort = smtp_proxy_port_->text();
  o.SMTPUserName = smtp_user_name_->text();
  o.SMTPUserAddress = smtp_user_address_->text();
  return o;
}

// Takes a page number from outside, so it is checked first: with seven pages 0 to 6 are valid,
// while -1 or 7 opens the interface page.
void TFormOptions::OpenPage(int page) {
  if (page < 0 || page >= pages_->count()) page = kInterfacePage;
  pages_->setCurrentIndex(page);
}

// Shows one modal box over the dialog and returns only when it is closed, so callers may rely on
// the user having seen the text before their next step.
void TFormOptions::Message(bool error, const QString& text) {
  QMessageBox box(error ? QMessageBox::Critical : QMessageBox::Information,
                  error ? tr("Ошибка") : tr("Информация"), text, QMessageBox::Ok, this);
  box.setObjectName(QStringLiteral("OptionsMessage"));
  box.exec();
}

// Builds the options anew from the fields on each press, so a retry after a failure takes in what
// the user has corrected meanwhile. accept() ends exec() in RunOptionsDialog; on failure the error
// is shown and the dialog stays open with its fields untouched.
void TFormOptions::BitBtn1Click() {
  const TOutcome saved = SaveProgramOptions(app_, EditedOptions(), password2_->text());
  // A failed write leaves the options in force: the user may retry or leave.
  if (saved.failed())
    Message(true, saved.text());
  else
    accept();
}

void TFormOptions::BitBtn3Click() {
  // The log is the only record of what the runs did: never erased by a
  // stray click.
  QMessageBox box(QMessageBox::Question, tr("Подтверждение"),
                  tr("Очистить лог файл %1 и окно лога? Записи о прошлых выполнениях будут потеряны.")
                      .arg(QDir(app_.HomeFolder()).filePath(QString::fromLatin1(kLogFileName))),
                  QMessageBox::Yes | QMessageBox::No, this);
  box.setObjectName(QStringLiteral("OptionsMessage"));
  // Enter and Escape both mean No, so only a deliberate Yes gets past the check below.
  box.setDefaultButton(QMessageBox::No);
  box.setEscapeButton(QMessageBox::No);
  if (box.exec() != QMessageBox::Yes) return;
  if (const TOutcome cleared = ClearProgramLog(); cleared.failed()) Message(true, cleared.text());
}

// Starts the SMTP test with the values now in the fields, so settings can be tried before they are
// saved. The port is checked first, then the test is started, and only a started test locks the
// controls; SmtpTestFinished unlocks them.
void TFormOptions::BitBtn4Click() {
  TSmtpTestSettings s;
  s.host = smtp_host_->text();
  s.port = smtp_port_->text();
  s.user = smtp_user_->text();
  s.password = smtp_password_->text();
  s.user_name = smtp_user_name_->text();
  s.user_address = smtp_user_address_->text();
  s.security = std::max(0, smtp_security_->currentIndex());
  s.ca_file = smtp_ca_file_->text().trimmed();
  s.cert_sha256 = smtp_cert_sha256_->text().trimmed();
  int port = 0;
  // A port that does not parse stops here with a message, and the dialog stays usable. The parsed
  // number serves only as a check: the settings carry the text.
  if (!ParseSmtpPort(s.port, &port)) {
    Message(true, tr("'%1' не является допустимым номером порта").arg(s.port));
    return;
  }
  // When the test does not start the controls must stay enabled, because unlocking them is left to
  // its Finished signal.
  if (!smtp_test_->Start(s)) return;
  // Every control waits for the answer; the window itself keeps drawing.
  pages_->setEnabled(false);
  // The direct children are Save and Cancel; the buttons on the pages sit deeper and are already
  // disabled with pages_, the test button among them, so a second test cannot be started.
  for (QPushButton* b : findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly))
    b->setEnabled(false);
}

// Unlocks the dialog and reports the test. A success, or a failure without a fingerprint, gives a
// plain message; a failure with a fingerprint gives the question of pinning it.
void TFormOptions::SmtpTestFinished(bool ok, const QString& text, const QString& fingerprint) {
  // Undoes the lock before any box is shown. Qt remembers which widgets were disabled on their
  // own, so proxy fields switched off by their box, or a locked start-up box, stay disabled.
  pages_->setEnabled(true);
  for (QPushButton* b : findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly))
    b->setEnabled(true);
  if (ok || fingerprint.isEmpty()) {
    Message(!ok, text);
    return;
  }
  // An untrusted certificate: the user compares the fingerprint with the
  // server's own and may pin it.
  QMessageBox box(QMessageBox::Question, tr("Ошибка"),
                  text + QStringLiteral("\n\n") +
                      tr("Сертификат сервера не проверен. Отпечаток SHA-256:\n%1\n\nЕсли он совпадает с "
                         "отпечатком сертификата вашего сервера, его можно закрепить. Закрепить?")
                          .arg(fingerprint),
                  QMessageBox::Yes | QMessageBox::No, this);
  box.setObjectName(QStringLiteral("OptionsPinQuestion"));
  box.setDefaultButton(QMessageBox::No);
  // Pinning only fills the field: the fingerprint takes effect for the program after Save, and the
  // test is not repeated by itself.
  if (box.exec() == QMessageBox::Yes) smtp_cert_sha256_->setText(fingerprint);
}

// Brings the service page and the start-up box in line with a state. It runs at the end of the
// constructor and after each install or removal, so it must set every control it governs both ways
// and not rely on the earlier state.
void TFormOptions::ShowServiceState(TServiceState state) {
  QString title;
  switch (state) {
    case TServiceState::kUnavailable:
      title = tr("Сервис не установлен: systemd не найден");
      break;
    case TServiceState::kNotInstalled:
      title = tr("Сервис %1 не установлен").arg(kServiceName);
      break;
    case TServiceState::kInstalled:
      title = tr("Сервис %1 установлен").arg(kServiceName);
      break;
    case TServiceState::kMarkedForDeletion:
      title = tr("Сервис %1 помечен на удаление").arg(kServiceName);
      break;
    case TServiceState::kRemoved:
      title = tr("Сервис %1 удален").arg(kServiceName);
      break;
  }
  service_title_->setText(title);
  // Without systemd neither button can do anything. In the other states both stay enabled, since a
  // needless press is answered by a message that the service is already installed or is not
  // installed.
  const bool available = state != TServiceState::kUnavailable;
  install_service_->setEnabled(available);
  remove_service_->setEnabled(available);
  // The service starts the program; a start-up entry would start it twice.
  if (state == TServiceState::kInstalled) {
    // Disabling alone would not do: EditedOptions reads the tick of a disabled box as well, so it
    // is cleared too. Removing the service later enables the box again but does not bring the tick
    // back.
    run_on_startup_->setChecked(false);
    run_on_startup_->setEnabled(false);
  } else {
    run_on_startup_->setEnabled(true);
  }
}

// Turns the result of a service action into a box. Only the two failures are shown as errors;
// finding the service already installed, or not there to remove, is plain information.
void TFormOptions::ShowServiceMessage(TServiceMessage message) {
  switch (message) {
    case TServiceMessage::kAlreadyInstalled:
      Message(false, tr("Сервис уже установлен"));
      break;
    case TServiceMessage::kInstallDone:
      Message(false, tr("Сервис успешно установлен"));
      break;
    case TServiceMessage::kInstallFailed:
      Message(true, tr("Ошибка установки сервиса"));
      break;
    case TServiceMessage::kNotInstalled:
      Message(false, tr("Сервис не установлен"));
      break;
    case TServiceMessage::kRemoveDone:
      Message(false, tr("Сервис успешно удален или  помечен на удаление"));
      break;
    case TServiceMessage::kRemoveFailed:
      Message(true, tr("Ошибка удаления сервиса. Возможно он работает, остановите его"));
      break;
  }
}

// Installs the service for the running executable and the program's home folder. The box comes
// first and blocks, so the title, the buttons and the start-up box change once the user has closed
// it.
void TFormOptions::Button1Click() {
  const TServiceOutcome r =
      InstallServiceAction(QCoreApplication::applicationFilePath().toStdString(), app_.HomeFolder());
  ShowServiceMessage(r.message);
  ShowServiceState(r.state);
}

// Works as Button1Click does: the state comes from the action's own result, so the page is not
// queried again.
void TFormOptions::Button2Click() {
  const TServiceOutcome r = RemoveServiceAction();
  ShowServiceMessage(r.message);
  ShowServiceState(r.state);
}

// The chooser opens at the folder now in the field. An empty result means the user cancelled, and
// the field keeps its text; a chosen folder is stored only on Save.
void TFormOptions::ChooseTempFolder() {
  const QString folder =
      QFileDialog::getExistingDirectory(this, tr("Выбор временной директории"), tmp_dir_->text());
  if (!folder.isEmpty()) tmp_dir_->setText(folder);
}

// Cancel and Escape come here. While the test runs the request is dropped: leaving would end
// exec() and destroy the dialog that waits for the Finished signal.
void TFormOptions::reject() {
  if (smtp_test_->running()) return;
  QDialog::reject();
}

// The title bar's close button still works while the controls are disabled, so the same check is
// made here, and ignoring the event keeps the window open.
void TFormOptions::closeEvent(QCloseEvent* event) {
  if (smtp_test_->running()) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

}  // namespace zem
