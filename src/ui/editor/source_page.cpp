/*
 * Builds the form for the file masks, compression, archive options, network login and busy files.
 * One choice has an effect while the page is open: the radios for packing or copying run
 * ApplyRules, which switches the compression combo and reports the state through
 * on_archiving_changed. Many controls are kept in no member and can be reached just by object
 * name, so the page leaves loading and saving to the base class. The mask fields hand their button
 * to EditMasks, which edits the text in a dialog.
 */
#include "ui/editor/source_page.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "ui/editor/editor_widgets.h"
#include "ui/editor/mask_edit_dialog.h"

namespace zem {

using namespace editor_page;

TSourcePage::TSourcePage(QWidget* parent) : TEditorPage(kPageSource, parent) {
  QWidget* page = this;
  auto* v = new QVBoxLayout(page);
  auto* masks = new QGridLayout;
  source_mask_ = new TPathEdit(QStringLiteral("SourceMask"), TPathEdit::TKind::kEllipsis, page);
  source_mask_->edit()->setToolTip(tr("Здесь можно добавить отдельные файлы и директории в архив"));
  source_exclude_mask_ =
      new TPathEdit(QStringLiteral("SourceExcludeMask"), TPathEdit::TKind::kEllipsis, page);
  source_exclude_mask_->edit()->setToolTip(tr("Исключение файлов и директорий из архива"));
  masks->addWidget(Label(tr("Вклю&чить файлы "), source_mask_->edit(), page), 0, 0);
  masks->addWidget(source_mask_, 0, 1);
  masks->addWidget(Label(tr("Искл&ючать файлы"), source_exclude_mask_->edit(), page), 1, 0);
  masks->addWidget(source_exclude_mask_, 1, 1);
  // The first item is still a compression setting. It has no influence on Archiving(), which looks
  // at the radios alone.
  combo_compress_ = NewCombo(QStringLiteral("ComboCompress"),
                             {tr("Не архивировать"), tr("Самая быстрая"), tr("Быстрее"), tr("Быстрая"),
                              tr("Нормальная"), tr("Медленная"), tr("Медленнее"), tr("Максимальное сжатие")},
                             page);
  combo_compress_->setToolTip(tr("Степень сжатия получаемого архива"));
  masks->addWidget(Label(tr("Степень с&жатия"), combo_compress_, page), 2, 0);
  auto* compress_row = new QHBoxLayout;
  compress_row->addWidget(combo_compress_);
  compress_row->addStretch(1);
  masks->addLayout(compress_row, 2, 1);
  v->addLayout(masks);

  auto* columns = new QHBoxLayout;
  QGroupBox* params = Group(tr("Параметры архивации"), page, "GroupArchiveParams");
  params->setToolTip(tr("Параметры создания архива"));
  auto* pl = new QVBoxLayout(params);
  // A braced list is evaluated from left to right, so the boxes are created in the order in which
  // they are then added to the layout. Qt's default tab order follows creation, so moving an entry
  // moves it both on the screen and for the keyboard.
  for (QCheckBox* c :
       {Check(params, "SkipIfArchiveBitNotSet", tr("Использовать атр. \"Архивный\""),
              tr("В архив попадут только файлы с установленным атрибутом Архивный")),
        Check(params, "ResetArchiveBitOnZip", tr("Сбрасывать атр. \"Архивный\""),
              tr("При архивации сбрасывать атрибут архивный")),
        Check(params, "IncludeSubFolders", tr("Включая субдиректории"),
              tr("Включать субдиректории при архивации")),
        Check(params, "DeleteFileAfterZip", tr("Удалить файлы источника после архивации")),
        Check(params, "SavePath", tr("Сохранять структуру директорий")),
        Check(params, "StoreEmptyFolders", tr("Сохранять в архив пустые директории")),
        Check(params, "CopyAccessRights", tr("Копировать права доступа")),
        Check(
            params, "StoreFullPathOnCopy", tr("Сохранять полный путь при копировании"),
            tr("В архиве будет создан полный путь до файлов вместе с путем \r\nдо директории источника, если "
               "флаг не "
               "установлен, путь до \r\nбазовой директории источника сохраняться не будет.\r\n ")),
        Check(params, "ContinueAfterLongFile", tr("Пропускать файлы со слишком длинным именем")),
        Check(params, "OEMConvert", tr("Архив совместимый с DOS PKZip "))})
    pl->addWidget(c);
  pl->addStretch(1);
  columns->addWidget(params);

  auto* right = new QVBoxLayout;
  QGroupBox* net = Group(tr("Ввод имени пользователя и пароля для сети"), page, "GroupNetUser");
  auto* nl = new QFormLayout(net);
  QLineEdit* user_name = Edit(net, "UserName", tr("Имя пользователя для сетевого подключения"));
  // QLineEdit also applies the limit to text set from code: a name of 45 characters passed to
  // setText would be cut to its first 40. The same holds for both password fields.
  user_name->setMaxLength(40);
  QLineEdit* password = Edit(net, "Password", tr("Введите пароль"), true);
  password->setMaxLength(40);
  QLineEdit* password2 = Edit(net, "Password2", tr("Введите подтверждение пароля"), true);
  password2->setMaxLength(40);
  nl->addRow(Label(tr("Имя пользовател&я"), user_name, net), user_name);
  nl->addRow(Label(tr("Паро&ль"), password, net), password);
  nl->addRow(Label(tr("Подтвержде&ние"), password2, net), password2);
  right->addWidget(net);
  QGroupBox* aoc = Group(tr("Архивировать файлы или просто копировать"), page);
  auto* al = new QHBoxLayout(aoc);
  // The order of the texts gives the ids, 0 for packing and 1 for copying. Archiving() depends on
  // copying being 1.
  archive_or_copy_ = Radios(aoc, "ArchiveOrCopy", {tr("&Архивировать "), tr("&Копировать")}, al);
  al->addStretch(1);
  right->addWidget(aoc);
  QGroupBox* busy = Group(tr("При обнаружении файлов занятых другим приложением"), page, "GroupBusy");
  auto* bl = new QGridLayout(busy);
  QCheckBox* promt_share = Check(busy, "PromtShare", tr("Показать диало&г "));
  QComboBox* ps_default_action = NewCombo(
      QStringLiteral("PSDefaultAction"),
      {tr("Заархивировать все файлы"), tr("Пропустить занятые файлы"), tr("Прервать выполнение задания")},
      busy);
  ps_default_action->setToolTip(
      tr("Действие выполняемое если истекло 30 сек. при выдаче диалога или \r\nесли он не выдается."));
  bl->addWidget(promt_share, 0, 0, 1, 2);
  bl->addWidget(Label(tr("По у&молчанию"), ps_default_action, busy), 1, 0);
  bl->addWidget(ps_default_action, 1, 1);
  right->addWidget(busy);
  right->addStretch(1);
  columns->addLayout(right);
  v->addLayout(columns);

  // Both fields use the same dialog and differ in the caption and in the field that receives the
  // result.
  source_mask_->SetAction([this] { EditMasks(source_mask_, tr("Включать в архив")); });
  source_exclude_mask_->SetAction([this] { EditMasks(source_exclude_mask_, tr("Исключать из архива")); });
  // One click changes two radios and idToggled is emitted for each, so ApplyRules runs twice. A
  // listener on on_archiving_changed must therefore accept repeated calls.
  connect(archive_or_copy_, &QButtonGroup::idToggled, this, [this] { ApplyRules(); });
}

// Compares with the copy id instead of the archive id, so a group with nothing checked, where
// checkedId is -1, counts as packing: 0 and -1 give true, 1 gives false.
bool TSourcePage::Archiving() const { return archive_or_copy_->checkedId() != 1; }

// There is no loading_ check here, so a radio toggled while values are being loaded is reported
// too. The callback is tested first because calling an empty std::function throws. It can be
// assigned only after construction, so a listener learns the state it starts from when ApplyRules
// next runs.
void TSourcePage::ApplyRules() {
  combo_compress_->setEnabled(Archiving());
  if (on_archiving_changed) on_archiving_changed(Archiving());
}

// The dialog works on a copy of the text. The field is written only if EditMaskField returns true;
// otherwise it keeps what it had.
void TSourcePage::EditMasks(TPathEdit* field, const QString& caption) {
  QString text = field->text();
  if (EditMaskField(this, caption, &text)) field->setText(text);
}

}  // namespace zem
