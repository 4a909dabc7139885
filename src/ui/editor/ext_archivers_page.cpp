/*
 * Lets the user turn on an external archiver and pick one from a list of names handed in at
 * construction. The choice travels as text, not as a row number: SetValues looks the stored name
 * up in the list and GetValues returns the text of the current item. The check box enables the
 * list through ApplyRules.
 */
#include "ui/editor/ext_archivers_page.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include "ui/editor/editor_widgets.h"

namespace zem {

using namespace editor_page;

TExtArchiversPage::TExtArchiversPage(const QStringList& names, QWidget* parent)
    : TEditorPage(kPageExtArchivers, parent) {
  QWidget* page = this;
  auto* v = new QVBoxLayout(page);
  use_ext_arh_ = Check(page, "UseExtArh", tr("Исполь&зовать внешний архиватор"));
  v->addWidget(use_ext_arh_);
  ext_arh_list_ = new QListWidget(page);
  ext_arh_list_->setObjectName(QStringLiteral("ExtArhList"));
  ext_arh_list_->setAccessibleName(tr("Внешние архиваторы"));
  v->addWidget(ext_arh_list_, 1);
  // The line breaks at the front are part of the translation key, so they stay inside tr() and
  // trimmed() takes them off the translated text.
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
  connect(use_ext_arh_, &QCheckBox::toggled, this, &TExtArchiversPage::ApplyRules);
  for (const QString& name : names) ext_arh_list_->addItem(name);
  if (ext_arh_list_->count() > 0) ext_arh_list_->setCurrentRow(0);
}

void TExtArchiversPage::SetValues(const TTaskFormValues& v) {
  TEditorPage::SetValues(v);
  // MatchFixedString compares whole names without regard to case: a stored "zip" selects an item
  // "ZIP", and GetValues then returns "ZIP". With no match the current item is cleared and
  // GetValues gives an empty string.
  const auto found = ext_arh_list_->findItems(v.ExtArhList, Qt::MatchFixedString);
  ext_arh_list_->setCurrentItem(found.isEmpty() ? nullptr : found.first());
}

void TExtArchiversPage::GetValues(TTaskFormValues& v) const {
  TEditorPage::GetValues(v);
  v.ExtArhList = ext_arh_list_->currentItem() ? ext_arh_list_->currentItem()->text() : QString();
}

void TExtArchiversPage::ApplyRules() { ext_arh_list_->setEnabled(use_ext_arh_->isChecked()); }

}  // namespace zem
