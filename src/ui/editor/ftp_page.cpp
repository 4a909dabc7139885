/*
 * Edits a task's upload settings for FTP, FTP over TLS and SFTP, and can test them against the
 * server before the task is saved. Small rule methods, run by control signals and together by
 * ApplyRules, enable the fields that suit the current choices. Two of them also change values, the
 * port and the archive depth, and therefore hold back while loading_ is set. CheckConnection
 * copies the controls into a temporary record and starts a check; CheckFinished reports the
 * outcome and may fill in the server's fingerprint.
 */
#include "ui/editor/ftp_page.h"

#include <QCheckBox>
#include <algorithm>
#include <utility>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "appcore/ftp_check.h"
#include "ui/editor/editor_widgets.h"

namespace zem {

using namespace editor_page;

TFtpPage::TFtpPage(bool disable_deep_when_no_prefix, QWidget* parent)
    : TEditorPage(kPageFtp, parent), disable_deep_when_no_prefix_(disable_deep_when_no_prefix) {
  QWidget* page = this;
  auto* v = new QVBoxLayout(page);
  copy_to_ftp_ = Check(page, "CopyToFtp", tr("&Копировать полученный архив на FTP сервер"));
  v->addWidget(copy_to_ftp_);
  // All the settings below the first check box are children of this group, so FtpRule can switch
  // them off together by disabling it.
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
  // lineEdit() exists because this combo box was created editable; on a fixed list it would be
  // null.
  file_msk5_->lineEdit()->setMaxLength(255);
  file_msk5_->setToolTip(tr("Вид добавляемой даты"));
  // The proxy server field has no label of its own in the grid, so its name for screen readers is
  // set here.
  proxy_server_->setAccessibleName(tr("Прокси сервер"));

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
  // Kept in a member, unlike the other labels, because ProxyRule dims it together with the port
  // field.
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

  // Protocol and protection; the fingerprints pin a server the system's
  // store or known_hosts cannot vouch for.
  ftp_protocol_ = NewCombo(QStringLiteral("FTPProtocol"), {QStringLiteral("FTP"), QStringLiteral("SFTP (SSH)")},
                           ftp_group_);
  ftp_security_ = NewCombo(QStringLiteral("FTPSecurity"),
                           {tr("Без шифрования"), tr("Явный TLS (AUTH TLS)"), tr("Неявный TLS (порт 990)")},
                           ftp_group_);
  ftp_cert_sha256_ = Edit(ftp_group_, "FTPCertSHA256", tr("Отпечаток SHA-256 сертификата сервера"));
  ftp_ca_file_ = Edit(ftp_group_, "FTPCAFile", tr("Файл сертификатов CA (PEM); пусто - системное хранилище"));
  ftp_ca_file_->setPlaceholderText(tr("системное хранилище сертификатов"));
  ftp_key_file_ = Edit(ftp_group_, "FTPKeyFile", tr("Закрытый ключ SSH; пусто - вход по паролю"));
  ftp_key_passphrase_ = Edit(ftp_group_, "FTPKeyPassphrase", QString(), true);
  ftp_host_key_sha256_ =
      Edit(ftp_group_, "FTPHostKeySHA256", tr("Отпечаток ключа сервера; пусто - ~/.ssh/known_hosts"));
  for (QLineEdit* e : {ftp_cert_sha256_, ftp_ca_file_, ftp_key_file_, ftp_key_passphrase_, ftp_host_key_sha256_})
    e->setMaxLength(255);
  auto* protocol_row = new QHBoxLayout;
  protocol_row->addWidget(ftp_protocol_);
  protocol_row->addWidget(Label(tr("Шифрование"), ftp_security_, ftp_group_));
  protocol_row->addWidget(ftp_security_, 1);
  g->addWidget(Label(tr("Протокол"), ftp_protocol_, ftp_group_), 9, 0);
  g->addLayout(protocol_row, 9, 2, 1, 3);
  // The five fields take rows 10 to 14 and the check button sits in the fixed row 15. A sixth
  // entry in this list would land on the button's row unless that is moved down.
  int row = 10;
  for (const auto& [label, edit] : {std::pair{tr("Сертификат"), ftp_cert_sha256_},
                                    std::pair{tr("Файл CA"), ftp_ca_file_},
                                    std::pair{tr("Файл ключа"), ftp_key_file_},
                                    std::pair{tr("Пароль ключа"), ftp_key_passphrase_},
                                    std::pair{tr("Ключ сервера"), ftp_host_key_sha256_}}) {
    g->addWidget(Label(label, edit, ftp_group_), row, 0);
    g->addWidget(edit, row++, 2, 1, 3);
  }
  ftp_check_ = new QPushButton(tr("Проверить соединение"), ftp_group_);
  ftp_check_->setObjectName(QStringLiteral("FtpCheckButton"));
  auto* check_row = new QHBoxLayout;
  check_row->addWidget(ftp_check_);
  check_row->addStretch(1);
  g->addLayout(check_row, 15, 0, 1, 5);
  ftp_check_run_ = new TFtpCheckRun(this);
  g->setColumnStretch(2, 1);
  v->addWidget(ftp_group_);
  v->addStretch(1);

  // Connected after the controls are built and given their starting contents, so none of the setup
  // above sets off a rule.
  connect(copy_to_ftp_, &QCheckBox::toggled, this, &TFtpPage::FtpRule);
  connect(use_proxy_, &QCheckBox::toggled, this, &TFtpPage::ProxyRule);
  connect(target_prefix5_, &QLineEdit::textChanged, this, &TFtpPage::FtpDepthRule);
  // True marks a choice made in the control, which may also replace the port; ApplyRules passes
  // false and leaves the port alone.
  connect(ftp_protocol_, &QComboBox::currentIndexChanged, this, [this] { ProtocolRule(true); });
  connect(ftp_security_, &QComboBox::currentIndexChanged, this, [this] { ProtocolRule(true); });
  connect(ftp_check_, &QPushButton::clicked, this, &TFtpPage::CheckConnection);
  connect(ftp_check_run_, &TFtpCheckRun::Finished, this, &TFtpPage::CheckFinished);
}

// Index 1 of the protocol list is SFTP. It brings its own encryption, so the TLS choice, the
// certificate fields and passive mode are switched off and the SSH key fields on. Under FTP the
// certificate fields also need a TLS mode, that is a security index above 0.
void TFtpPage::ProtocolRule(bool changed) {
  const bool sftp = ftp_protocol_->currentIndex() == 1;
  const int security = ftp_security_->currentIndex();
  ftp_security_->setEnabled(!sftp);
  ftp_cert_sha256_->setEnabled(!sftp && security > 0);
  ftp_ca_file_->setEnabled(!sftp && security > 0);
  ftp_passive_->setEnabled(!sftp);
  for (QLineEdit* e : {ftp_key_file_, ftp_key_passphrase_, ftp_host_key_sha256_}) e->setEnabled(sftp);
  // A port loaded from the record stays as stored; just a change of protocol or encryption goes on
  // to adjust it.
  if (loading_ || !changed) return;
  const QString port = port_txt_->text().trimmed();
  // An empty port or one of the three standard ones counts as not chosen by the user and follows
  // the protocol. From "21", a change to SFTP gives "22" and a change to implicit TLS gives "990",
  // while "2121" is kept. SFTP is tested first, so a TLS mode left selected in the disabled list
  // does not affect its port.
  if (port.isEmpty() || port == QLatin1String("21") || port == QLatin1String("22") || port == QLatin1String("990"))
    port_txt_->setText(sftp ? QStringLiteral("22") : security == 2 ? QStringLiteral("990") : QStringLiteral("21"));
}

void TFtpPage::CheckConnection() {
  // Filled from what the controls show now, so unsaved edits are tested too. Fields not set here
  // keep the defaults of TArhRecord.
  TArhRecord r;
  r.HostTxt = host_txt_->text();
  r.PortTxt = port_txt_->text();
  r.UserTxt = user_txt_->text();
  // Passed on untrimmed, like the key passphrase below, since a space can be part of a password.
  r.PassTxt = pass_txt_->text();
  const bool sftp = ftp_protocol_->currentIndex() == 1;
  // An SFTP path is only trimmed; an FTP folder goes through CleanFtpFolder.
  r.DirTxt = sftp ? dir_txt_->text().trimmed() : CleanFtpFolder(dir_txt_->text());
  r.UseProxy = use_proxy_->isChecked();
  r.ProxyServer = proxy_server_->text();
  r.ProxyPort = proxy_port_->text();
  r.FTPPassive = ftp_passive_->isChecked();
  r.FTPProtocol = sftp ? 1 : 0;
  // currentIndex() is -1 when nothing is selected; that counts as 0, no encryption.
  r.FTPSecurity = std::max(0, ftp_security_->currentIndex());
  r.FTPCertSHA256 = ftp_cert_sha256_->text().trimmed();
  r.FTPCAFile = ftp_ca_file_->text().trimmed();
  r.FTPKeyFile = ftp_key_file_->text().trimmed();
  r.FTPKeyPassphrase = ftp_key_passphrase_->text();
  r.FTPHostKeySHA256 = ftp_host_key_sha256_->text().trimmed();
  // The button is disabled only when a run has really started, because CheckFinished is what
  // enables it again. After a refused start it stays usable.
  if (ftp_check_run_->Start(r)) ftp_check_->setEnabled(false);
}

// Ends a run in one of two ways. A failure marked untrusted that comes with a fingerprint asks
// whether to pin it; any other result, good or bad, is shown as a plain message.
void TFtpPage::CheckFinished(bool ok, const QString& text, const QString& fingerprint, bool untrusted) {
  ftp_check_->setEnabled(true);
  const bool sftp = ftp_protocol_->currentIndex() == 1;
  if (!ok && untrusted && !fingerprint.isEmpty()) {
    QMessageBox box(QMessageBox::Question, tr("Проверить соединение"),
                    text + QStringLiteral("\n\n") +
                        tr("Отпечаток сервера:\n%1\n\nЕсли он совпадает с отпечатком, который показывает сам "
                           "сервер, его можно закрепить. Закрепить?")
                            .arg(fingerprint),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setObjectName(QStringLiteral("FtpPinQuestion"));
    // No is the default, so pressing Enter without reading does not pin an unknown server.
    box.setDefaultButton(QMessageBox::No);
    // The fingerprint goes into the host key field for SFTP and into the certificate field for
    // FTP. It becomes part of the task once the dialog is accepted, and the check is not repeated
    // by itself.
    if (box.exec() == QMessageBox::Yes) (sftp ? ftp_host_key_sha256_ : ftp_cert_sha256_)->setText(fingerprint);
    return;
  }
  QMessageBox box(ok ? QMessageBox::Information : QMessageBox::Critical, tr("Проверить соединение"), text,
                  QMessageBox::Ok, this);
  box.setObjectName(QStringLiteral("FtpCheckMessage"));
  box.exec();
}

// ProxyRule is not called here because FtpRule ends with it.
void TFtpPage::ApplyRules() {
  FtpRule();
  FtpDepthRule();
  ProtocolRule(false);
}

void TFtpPage::FtpRule() {
  // Qt remembers a child's own disabled state while its parent is disabled, so fields that the
  // other rules switched off stay off when the group comes back.
  ftp_group_->setEnabled(copy_to_ftp_->isChecked());
  ProxyRule();
}

void TFtpPage::ProxyRule() {
  const bool on = use_proxy_->isChecked();
  proxy_server_->setEnabled(on);
  proxy_port_->setEnabled(on);
  proxy_port_label_->setEnabled(on);
}

void TFtpPage::FtpDepthRule() {
  // While the page is being filled the prefix can change before the stored depth is final, and
  // acting on it could reset that depth. ApplyRules runs this again once loading is over.
  if (loading_) return;
  const bool on = DepthEnabled(target_prefix5_->text(), disable_deep_when_no_prefix_);
  deep_ftp_->setEnabled(on);
  what_deep_ftp_->setEnabled(on);
  if (!on) {
    // A depth that cannot be applied goes back to 0, which keeps everything. If the prefix is
    // cleared while a prefix is required, a depth of 5 months becomes 0 files; typing a prefix
    // again enables both controls but does not bring the 5 back.
    deep_ftp_->setValue(0);
    what_deep_ftp_->setCurrentIndex(0);
  }
}

}  // namespace zem
