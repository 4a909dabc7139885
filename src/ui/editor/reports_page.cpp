/*
 * Builds two independent report blocks, one for mail and one for NET SEND, each a check box above
 * a group of fields. ApplyRules opens or greys both groups from their boxes. SetArchiving works on
 * the archive attachment alone, since that depends on what the task does and not on this page. The
 * two combine, so that box can be used only while mail is on and the task archives.
 */
#include "ui/editor/reports_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "ui/editor/editor_widgets.h"

namespace zem {

using namespace editor_page;

TReportsPage::TReportsPage(QWidget* parent) : TEditorPage(kPageReports, parent) {
  QWidget* page = this;
  auto* v = new QVBoxLayout(page);
  // Both combos get this one list, so an index means the same in each: 0 for success, 1 for an
  // error, 2 for either.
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
  send_body_->setAccessibleName(tr("Текст письма"));
  // Long lines run on to the right instead of folding, so the line breaks in sight are those
  // really in the text.
  send_body_->setLineWrapMode(QPlainTextEdit::NoWrap);
  send_body_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Tab leaves the field instead of entering a tab character, so the keyboard can reach the
  // controls after it.
  send_body_->setTabChangesFocus(true);
  // Five lines of text and 12 pixels more: a line spacing of 16 gives 5 * 16 + 12 = 92.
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
  connect(send_email_, &QCheckBox::toggled, this, &TReportsPage::ApplyRules);
  connect(send_net_, &QCheckBox::toggled, this, &TReportsPage::ApplyRules);
}

// Reads both boxes whichever of them was toggled, so it also serves as a full refresh after they
// are filled. Greying a group leaves its contents as they are.
void TReportsPage::ApplyRules() {
  mail_group_->setEnabled(send_email_->isChecked());
  net_group_->setEnabled(send_net_->isChecked());
}

// Qt remembers a widget's own disabling apart from its parent's, so ticking the mail box later
// does not reopen this one, and the call may come before or after ApplyRules. The tick itself is
// left as it was.
void TReportsPage::SetArchiving(bool archiving) { send_zip_->setEnabled(archiving); }

}  // namespace zem
