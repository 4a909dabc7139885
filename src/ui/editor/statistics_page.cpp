/*
 * Shows when a task ran and will run, opens its target folders and lists its log lines. SetRecord
 * fills the times and stores the task number, which ScanLog copies for a background scan; it must
 * therefore come first, as the number is 0 until then and a started scan is not repeated. A stack
 * of two widgets shows a waiting label until the lines arrive. The folder buttons ask the folder
 * callback for a field at the moment of the click.
 */
#include "ui/editor/statistics_page.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedLayout>
#include <QTextEdit>
#include <QVBoxLayout>

#include "appcore/background_call.h"
#include "appcore/task_log_scan.h"
#include "core/log_pane_model.h"
#include "tasks/arh_record.h"
#include "ui/editor/editor_widgets.h"
#include "ui/main/openers.h"

namespace zem {

TStatisticsPage::TStatisticsPage(const TTaskFormContext& context, std::function<QLineEdit*(int)> folder,
                                 QWidget* parent)
    : TEditorPage(kPageStatistics, parent), context_(context), folder_(std::move(folder)) {
  QWidget* page = this;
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
    // The row is captured by value because the parameter is gone by the time of a click. Calling
    // folder_ that late means that the path now in the field is opened, even one typed a moment
    // ago.
    connect(b, &QPushButton::clicked, this, [this, row] { OpenTarget(folder_(row)); });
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
  rich_log_->setAccessibleName(tr("Записи журнала по заданию"));
  rich_log_->setLineWrapMode(QTextEdit::NoWrap);
  scan_label_ = new QLabel(tr("Ждите идет сканирование лог файла..."), holder);
  scan_label_->setObjectName(QStringLiteral("ScanLabel"));
  scan_label_->setAlignment(Qt::AlignCenter);
  // The first widget added to a QStackedLayout becomes the current one, so the log is in front
  // until ScanLog brings up the label.
  log_stack_->addWidget(rich_log_);
  log_stack_->addWidget(scan_label_);
  v->addWidget(holder, 1);
}

// A moment of zero or below counts as not known and is shown as "неизвестно".
void TStatisticsPage::SetRecord(const TArhRecord& record) {
  task_ = record.Number;
  last_arh_->setText(record.LastArh > 0 ? DateTimeToStr(record.LastArh) : tr("неизвестно"));
  next_arh_->setText(record.NextArh > 0 ? DateTimeToStr(record.NextArh) : tr("неизвестно"));
}

void TStatisticsPage::OpenTarget(QLineEdit* folder) {
  if (folder->text().isEmpty()) {
    ShowPlainMessage(this, tr("Введите директорию архива"));
    return;
  }
  ExploreOrSay(folder->text());
}

void TStatisticsPage::ScanLog() {
  // The flag stops a second call while the scan is still running, when the document is still
  // empty; it is not reset afterwards. The document test leaves alone a log that already holds
  // text.
  if (scan_started_ || !rich_log_->document()->isEmpty()) return;
  scan_started_ = true;
  log_stack_->setCurrentWidget(scan_label_);
  scan_label_->setCursor(Qt::WaitCursor);
  // The worker gets its own copies, so it does not read members of the page from another thread.
  const TTaskFormContext context = context_;
  const int task = task_;
  RunInBackground<std::vector<TTaskLogLine>>(
      this, [context, task] { return ScanTaskLog(context, task); },
      [this](std::vector<TTaskLogLine> lines) {
        const QColor text_colour = rich_log_->palette().color(QPalette::Text);
        for (const TTaskLogLine& line : lines) {
          // A negative colour stands for the palette's text colour, so such lines follow the
          // theme; from 0 up, ColourName supplies the colour. It is set before append because it
          // applies to text added afterwards.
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
        // Set last, so whoever sees the property finds the log complete and in front.
        rich_log_->setProperty("scanned", true);
      });
}

}  // namespace zem
