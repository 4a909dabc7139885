/*
 * Builds the controls for the packing thread's priority, the pauses and the processor-load limit.
 * Two small rules keep the limit field right: CpuLoadRule opens it with its check box, and
 * CpuPercentColourRule colours its number by value. Each runs on its own signal, and ApplyRules
 * runs both for when no signal has come.
 */
#include "ui/editor/performance_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

#include "ui/editor/editor_widgets.h"

namespace zem {

using namespace editor_page;

TPerformancePage::TPerformancePage(QWidget* parent) : TEditorPage(kPagePerformance, parent) {
  QWidget* page = this;
  auto* v = new QVBoxLayout(page);
  QGroupBox* box = Group(tr("Загрузка ЦП"), page, "GroupCpu");
  auto* g = new QGridLayout(box);
  combo_priority_ = NewCombo(QStringLiteral("ComboPriority"),
                             {QStringLiteral("Idle"), QStringLiteral("Lowest"), QStringLiteral("Lower"),
                              QStringLiteral("Normal"), QStringLiteral("Higher"), QStringLiteral("Highest")},
                             box);
  combo_priority_->setToolTip(
      tr("Архивация выполняется в отдельном потоке, \r\nздесь можно задать приоритет потока архивации"));
  // Counted in milliseconds for each percent of the task, so 1500 adds about 100 * 1.5 = 150
  // seconds to a full run, whatever the task's size.
  stop_on_percent_ = NewSpin(QStringLiteral("StopOnPercent"), 0, 429496729, box, 1000);
  // This pause grows with the number of files instead: 200 milliseconds over 3000 files adds 600
  // seconds.
  stop_on_after_file_ = NewSpin(QStringLiteral("StopOnAfterFile"), 0, 429496729, box, 1000);
  stop_only_cpu_load_ =
      Check(box, "StopOnlyCPULoad", tr("Останавливать задание только при &загрузке ЦП свыше (%)"));
  stop_cpu_percent_ = new TArrowSpin(0, 100, box);
  stop_cpu_percent_->setObjectName(QStringLiteral("StopCPUPercent"));
  // Only the arrows move by 5; any whole number from 0 to 100 can still be typed.
  stop_cpu_percent_->setSingleStep(5);
  // Starts from the field's own font, so only the weight changes and the family and size stay.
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
  connect(stop_only_cpu_load_, &QCheckBox::toggled, this, &TPerformancePage::CpuLoadRule);
  connect(stop_cpu_percent_, &QSpinBox::valueChanged, this, &TPerformancePage::CpuPercentColourRule);
}

// The two rules touch different properties of the field, so their order does not matter.
void TPerformancePage::ApplyRules() {
  CpuLoadRule();
  CpuPercentColourRule();
}

void TPerformancePage::CpuLoadRule() { stop_cpu_percent_->setEnabled(stop_only_cpu_load_->isChecked()); }

// Changes the text colour in a copy of the field's palette and leaves its other colours alone.
// StopCpuRed supplies the red part while green and blue stay 0, so the number lies between black
// and red. Setting the role without a colour group covers the disabled state too, so the colour
// also shows while CpuLoadRule has the field greyed.
void TPerformancePage::CpuPercentColourRule() {
  QPalette pal = stop_cpu_percent_->palette();
  pal.setColor(QPalette::Text, QColor(StopCpuRed(stop_cpu_percent_->value()), 0, 0));
  stop_cpu_percent_->setPalette(pal);
}

}  // namespace zem
