/*
 * Builds the controls for warning the user before a run and ties each message group to the check
 * box above it. The constructor only creates the widgets and connects the boxes; ApplyRules then
 * reads both boxes and greys or opens their groups.
 */
#include "ui/editor/notice_page.h"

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

TNoticePage::TNoticePage(QWidget* parent) : TEditorPage(kPageNotice, parent) {
  QWidget* page = this;
  auto* v = new QVBoxLayout(page);
  auto* row = new QHBoxLayout;
  // The number has no meaning without the unit beside it: 90 is a minute and a half with the first
  // unit and an hour and a half with the second.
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
  // Either box runs the whole rule. The slot takes no argument, so Qt drops the signal's new state
  // and the rule reads the boxes themselves.
  connect(nb_show_window_, &QCheckBox::toggled, this, &TNoticePage::ApplyRules);
  connect(nb_netsend_, &QCheckBox::toggled, this, &TNoticePage::ApplyRules);
  what_nbp_->setCurrentIndex(0);
}

// It can be called at any time and repeated, since it depends only on the boxes as they stand. The
// toggled signal comes only on a change, so setting a box to the state it already has needs a
// direct call to bring the groups in line. Greyed fields keep their text.
void TNoticePage::ApplyRules() {
  show_window_group_->setEnabled(nb_show_window_->isChecked());
  netsend_group_->setEnabled(nb_netsend_->isChecked());
}

}  // namespace zem
