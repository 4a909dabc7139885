/*
 * Builds the page in its constructor: two file fields in one titled group, with a stretch below
 * that keeps the group at the top. Filling and reading are left to the base class, which finds
 * controls by object name, so "RunIfExists" and "RunIfNotExists" must stay as the field table has
 * them.
 */
#include "ui/editor/conditions_page.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "ui/editor/editor_widgets.h"

namespace zem {

using namespace editor_page;

TConditionsPage::TConditionsPage(QWidget* parent) : TEditorPage(kPageConditions, parent) {
  QWidget* page = this;
  auto* v = new QVBoxLayout(page);
  QGroupBox* box = Group(tr("Запустить задание только если ..."), page, "GroupConditions");
  auto* g = new QGridLayout(box);
  run_if_exists_ = new TPathEdit(QStringLiteral("RunIfExists"), TPathEdit::TKind::kFile, box);
  run_if_not_exists_ = new TPathEdit(QStringLiteral("RunIfNotExists"), TPathEdit::TKind::kFile, box);
  for (TPathEdit* e : {run_if_exists_, run_if_not_exists_}) {
    e->edit()->setToolTip(tr("Выполнить до архивации"));
    // Qt cuts text set by code to this length as well, so it also covers filled and browsed paths.
    e->edit()->setMaxLength(255);
    e->SetFilter(ProgramFilter());
  }
  g->addWidget(Label(tr("Существует &файл"), run_if_exists_->edit(), box), 0, 0);
  g->addWidget(run_if_exists_, 0, 1);
  g->addWidget(Label(tr("&НЕ существует файл"), run_if_not_exists_->edit(), box), 1, 0);
  g->addWidget(run_if_not_exists_, 1, 1);
  g->setColumnStretch(1, 1);
  v->addWidget(box);
  v->addStretch(1);
}

}  // namespace zem
