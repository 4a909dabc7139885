#include "ui/editor/ftp_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

#include "ui/editor/editor_widgets.h"

namespace zem {

using namespace editor_page;

TFtpPage::TFtpPage(bool disable_deep_when_no_prefix, QWidget* parent)
    : TEditorPage(kPageFtp, parent), disable_deep_when_no_prefix_(disable_deep_when_no_prefix) {
  QWidget* page = this;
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
  file_msk5_->setToolTip(tr("Вид добавляемой даты"));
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

  connect(copy_to_ftp_, &QCheckBox::toggled, this, &TFtpPage::FtpRule);
  connect(use_proxy_, &QCheckBox::toggled, this, &TFtpPage::ProxyRule);
  connect(target_prefix5_, &QLineEdit::textChanged, this, &TFtpPage::FtpDepthRule);
}

void TFtpPage::ApplyRules() {
  FtpRule();
  FtpDepthRule();
}

void TFtpPage::FtpRule() {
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
  if (loading_) return;
  const bool on = DepthEnabled(target_prefix5_->text(), disable_deep_when_no_prefix_);
  deep_ftp_->setEnabled(on);
  what_deep_ftp_->setEnabled(on);
  if (!on) {
    deep_ftp_->setValue(0);
    what_deep_ftp_->setCurrentIndex(0);
  }
}

}  // namespace zem
