#include "ui/options/ext_arh_dlg.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "appcore/ext_archiver_files.h"
#include "appcore/zembrel_app.h"

namespace zem {
namespace {

// One row of a field table. Labels and hints are marked with QT_TR_NOOP and translated with tr()
// when the row is built; a null hint means no tooltip.
struct TFieldSpec {
  const char* name;  // the field's object name
  const char* key;   // the definition key it edits
  const char* label;
  const char* hint;
};

// Appends label and field rows to a two-column grid.
void AddRows(QGridLayout* grid, const std::vector<std::pair<QString, QLineEdit*>>& rows) {
  // Starts below what the grid already holds: in the general group row 0 is filled by hand, so the
  // two rows passed go to rows 1 and 2.
  int r = grid->rowCount();
  for (const auto& [label, field] : rows) {
    // No parent is given, because adding the label to a grid installed on a group box makes it
    // that box's child.
    auto* l = new QLabel(label);
    l->setBuddy(field);
    grid->addWidget(l, r, 0);
    grid->addWidget(field, r, 1);
    ++r;
  }
  grid->setColumnStretch(1, 1);
}

}  // namespace

// The dialog is a temporary parent; the layout later moves the edit into its group box. The key
// must be one that TEmcDefinition understands and must not be used twice, because Fields() and
// SetFields() reach the edits through this map alone.
QLineEdit* TExtArhDlg::Field(const char* name, const char* key) {
  auto* e = new QLineEdit(this);
  e->setObjectName(QLatin1String(name));
  fields_.insert(QLatin1String(key), e);
  return e;
}

TExtArhDlg::TExtArhDlg(TZembrelApp& app, QWidget* parent) : QDialog(parent), app_(app) {
  setObjectName(QStringLiteral("ExtArhDlg"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                 Qt::MSWindowsFixedSizeDialogHint);

  // General: the program, its template and the archives' extension.
  auto* general = new QGroupBox(tr("Общие параметры"), this);
  general->setObjectName(QStringLiteral("GroupGeneral"));
  auto* g = new QGridLayout(general);
  QLineEdit* command = Field("Command", "Command");
  command->setToolTip(tr("Команда запуска внешнего архиватора"));
  auto* browse = new QToolButton(general);
  browse->setObjectName(QStringLiteral("CommandBrowse"));
  browse->setText(QStringLiteral("..."));
  connect(browse, &QToolButton::clicked, this, &TExtArhDlg::ChooseCommand);
  auto* command_row = new QHBoxLayout;
  command_row->addWidget(command, 1);
  command_row->addWidget(browse);
  auto* command_label = new QLabel(tr("Команда запуска"), general);
  command_label->setBuddy(command);
  g->addWidget(command_label, 0, 0);
  g->addLayout(command_row, 0, 1);
  QLineEdit* params = Field("ParamStr", "ParamStr");
  params->setToolTip(tr("Строка параметров запуска внешнего архиватора"));
  params->setMinimumWidth(620);
  QLineEdit* ext = Field("Ext", "Ext");
  ext->setMaximumWidth(120);
  AddRows(g, {{tr("Строка параметров"), params}, {tr("Расширение файла архива"), ext}});

  auto* commands = new QGroupBox(tr("Команды архивации"), this);
  commands->setObjectName(QStringLiteral("GroupCommands"));
  auto* c = new QGridLayout(commands);
  QLineEdit* replace = Field("ReplaceCommand", "ReplaceCommand");
  replace->setToolTip(tr("Команда Replace"));
  QLineEdit* update = Field("UpdateCommand", "UpdateCommand");
  update->setToolTip(tr("Команда Update"));
  QLineEdit* fresh = Field("FreshCommand", "FreshCommand");
  fresh->setToolTip(tr("Команда Fresh"));
  AddRows(c, {{tr("Замещать (Replace)"), replace},
              {tr("Обновить (Update)"), update},
              {tr("Обновить только\nфайлы которые \nуже в архиве (Refresh)"), fresh}});

  auto* switches = new QGroupBox(tr("Параметры создания архива"), this);
  switches->setObjectName(QStringLiteral("GroupSwitches"));
  auto* s = new QGridLayout(switches);
  const TFieldSpec kSwitches[] = {
      {"IncludeSW", "IncludeSW", QT_TR_NOOP("Включить в архив"),
       QT_TR_NOOP("Переключатель включить в архив")},
      {"ExcludeSw", "ExcludeSw", QT_TR_NOOP("Исключить файлы"),
       QT_TR_NOOP("Переключаетль исключить из архива")},
      {"RecurseSw", "RecurseSw", QT_TR_NOOP("Рекурсия"), QT_TR_NOOP("Переключаетль рекурсии (-R например)")},
      {"NoRecurseSw", "NoRecurseSw", QT_TR_NOOP("Без рекурсии"),
       QT_TR_NOOP("Переключатель Без рекурсии\nесли нет то пустая строка")},
      {"AddWithArchiveAttr", "AddWithArchiveAttr", QT_TR_NOOP("Добавить с атрибутом Архивный"),
       QT_TR_NOOP("Переключаетель \"Включать в архив только с атрибутом \"Архивный\"")},
      {"ClearArchiveAttr", "ClearArchiveAttr", QT_TR_NOOP("Очистить атрибут архивный"),
       QT_TR_NOOP("Переключатель \"Очистить атрибут \"Архивный\"")},
      {"SetTmpDir", "SetTmpDir", QT_TR_NOOP("Рабочая директория"),
       QT_TR_NOOP("Переключатель для установки рабочей директории")},
      {"Password", "PasswordSw", QT_TR_NOOP("Пароль"), QT_TR_NOOP("Переключатель для установки пароля")},
      {"DeleteOriginalFile", "DeleteOriginalFile", QT_TR_NOOP("Удалять файлы\nпосле архивации"), nullptr},
      {"SaveNTFSRights", "SaveNTFSRights", QT_TR_NOOP("Сохранять права доступа"), nullptr},
  };
  std::vector<std::pair<QString, QLineEdit*>> rows;
  for (const TFieldSpec& f : kSwitches) {
    QLineEdit* e = Field(f.name, f.key);
    if (f.hint) e->setToolTip(tr(f.hint));
    rows.emplace_back(tr(f.label), e);
  }
  AddRows(s, rows);

  auto* levels = new QGroupBox(tr("Степень сжатия"), this);
  levels->setObjectName(QStringLiteral("GroupCompress"));
  auto* l = new QGridLayout(levels);
  const TFieldSpec kLevels[] = {
      {"CompressStore", "CompressStore", QT_TR_NOOP("Не архивировать"), nullptr},
      {"CompressFastest", "CompressFastest", QT_TR_NOOP("Самая быстрая"), nullptr},
      {"CompressFaster", "CompressFaster", QT_TR_NOOP("Быстрее"), nullptr},
      {"CompressFast", "CompressFast", QT_TR_NOOP("Быстро"), nullptr},
      {"CompressNormal", "CompressNormal", QT_TR_NOOP("Нормальная "), nullptr},
      {"CompressSlow", "CompressSlow", QT_TR_NOOP("Медленно"), nullptr},
      {"CompressSlower", "CompressSlower", QT_TR_NOOP("Медленнее"), nullptr},
      {"CompressSlowest", "CompressSlowest", QT_TR_NOOP("Максимальная"), nullptr},
  };
  rows.clear();
  for (const TFieldSpec& f : kLevels) rows.emplace_back(tr(f.label), Field(f.name, f.key));
  AddRows(l, rows);

  auto* priorities = new QGroupBox(tr("Параметры приоритета"), this);
  priorities->setObjectName(QStringLiteral("GroupPriority"));
  auto* p = new QGridLayout(priorities);
  const TFieldSpec kPriorities[] = {
      {"PriorityIdle", "PriorityIdle", QT_TR_NOOP("Idle"), nullptr},
      {"PriorityLowest", "PriorityLowest", QT_TR_NOOP("Lowest"), nullptr},
      {"PriorityLower", "PriorityLower", QT_TR_NOOP("Lower"), nullptr},
      {"PriorityNormal", "PriorityNormal", QT_TR_NOOP("Normal"), nullptr},
      {"PriorityHiger", "PriorityHiger", QT_TR_NOOP("Higer"), nullptr},
      {"PriorityHigest", "PriorityHigest", QT_TR_NOOP("Higest"), nullptr},
  };
  rows.clear();
  for (const TFieldSpec& f : kPriorities) rows.emplace_back(tr(f.label), Field(f.name, f.key));
  AddRows(p, rows);

  QLineEdit* comment = Field("Comment", "Comment");
  comment->setToolTip(tr("Коментарий для файла конфигурации"));
  comment->setMinimumHeight(comment->sizeHint().height() + 8);
  auto* comment_row = new QHBoxLayout;
  auto* comment_label = new QLabel(tr("Коментарий"), this);
  comment_label->setBuddy(comment);
  comment_row->addWidget(comment_label);
  comment_row->addWidget(comment, 1);

  auto* groups = new QGridLayout;
  groups->addWidget(general, 0, 0, 1, 2);
  groups->addWidget(commands, 1, 0);
  groups->addWidget(levels, 1, 1, 2, 1);
  groups->addWidget(switches, 2, 0, 2, 1);
  groups->addWidget(priorities, 3, 1);
  groups->addLayout(comment_row, 4, 0, 1, 2);
  groups->setColumnStretch(0, 3);
  groups->setColumnStretch(1, 2);

  auto* buttons = new QVBoxLayout;
  auto add_button = [&](const char* name, const QString& text, const QString& hint) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    if (!hint.isEmpty()) b->setToolTip(hint);
    buttons->addWidget(b);
    return b;
  };
  // "Выход" is not the default button: Enter in a field would throw the
  // edits away.
  QPushButton* exit = add_button("BitBtn5", tr("Выход"), QString());
  QPushButton* load =
      add_button("BitBtn1", tr("Загрузить"), tr("Загрузить файл с конфигурацией\nвнешнего архиватора"));
  QPushButton* save = add_button("BitBtn2", tr("Сохранить"), tr("Сохранить файл конфигурации"));
  QPushButton* save_as =
      add_button("BitBtn3", tr("Сохранить как..."), tr("Сохранить файл конфигурации\nс другим именем"));
  QPushButton* clear =
      add_button("BitBtn4", tr("Очистить"), tr("Начать настройку нового файла конфигурации"));
  buttons->addStretch(1);
  connect(exit, &QPushButton::clicked, this, &QDialog::reject);
  connect(load, &QPushButton::clicked, this, &TExtArhDlg::BitBtn1Click);
  connect(save, &QPushButton::clicked, this, &TExtArhDlg::BitBtn2Click);
  connect(save_as, &QPushButton::clicked, this, &TExtArhDlg::BitBtn3Click);
  connect(clear, &QPushButton::clicked, this, &TExtArhDlg::BitBtn4Click);

  // The definitions found, so the dialog opens on one instead of an empty
  // template, and the user sees which files the tasks can use.
  definitions_ = new QListWidget(this);
  definitions_->setObjectName(QStringLiteral("DefinitionList"));
  definitions_->setSelectionMode(QAbstractItemView::SingleSelection);
  definitions_->setMinimumWidth(definitions_->fontMetrics().horizontalAdvance(QLatin1Char('M')) * 16);
  auto* definitions_label = new QLabel(tr("Найденные файлы конфигурации"), this);
  definitions_label->setObjectName(QStringLiteral("DefinitionListLabel"));
  definitions_label->setWordWrap(true);
  definitions_label->setBuddy(definitions_);
  definitions_->setAccessibleName(definitions_label->text());
  auto* definitions_column = new QVBoxLayout;
  definitions_column->addWidget(definitions_label);
  definitions_column->addWidget(definitions_, 1);
  connect(definitions_, &QListWidget::itemSelectionChanged, this, &TExtArhDlg::DefinitionChosen);

  auto* layout = new QHBoxLayout(this);
  layout->addLayout(definitions_column);
  layout->addLayout(groups, 1);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  SetFields(EmcTemplate());
  UpdateCaption();
  FillDefinitionList();
  if (definitions_->count() > 0) definitions_->setCurrentRow(0);
}

void TExtArhDlg::FillDefinitionList() {
  using TPlace = TArchiverDefinitionFile::TPlace;
  const QSignalBlocker quiet(definitions_);
  definitions_->clear();
  for (const TArchiverDefinitionFile& f : ExternalArchiverFiles(app_.HomeFolder())) {
    const QString place = f.place == TPlace::kHome      ? tr("домашняя папка")
                          : f.place == TPlace::kProgram ? tr("папка программы")
                                                        : tr("общая папка");
    auto* item = new QListWidgetItem(f.name + QStringLiteral(" (") + place + QLatin1Char(')'), definitions_);
    item->setToolTip(f.path);
    item->setData(Qt::UserRole, f.path);
    if (f.path == file_name_) definitions_->setCurrentItem(item);
  }
  if (!definitions_->currentItem() || definitions_->currentItem()->data(Qt::UserRole).toString() != file_name_)
    definitions_->clearSelection();
}

void TExtArhDlg::DefinitionChosen() {
  const QList<QListWidgetItem*> chosen = definitions_->selectedItems();
  if (chosen.isEmpty()) return;
  const QString path = chosen.first()->data(Qt::UserRole).toString();
  if (path != file_name_) LoadFile(path);
}

// Starts from a fresh definition and sets the field texts on it, with no trimming or checking. A
// value read from a file under a key that has no field is therefore not carried over to the next
// save.
TEmcDefinition TExtArhDlg::Fields() const {
  TEmcDefinition d;
  for (auto it = fields_.begin(); it != fields_.end(); ++it) d.SetValue(it.key(), it.value()->text());
  return d;
}

void TExtArhDlg::SetFields(const TEmcDefinition& definition) {
  for (auto it = fields_.begin(); it != fields_.end(); ++it) {
    it.value()->setText(definition.Value(it.key()));
    // setText leaves the cursor at the end, which would scroll a long text to its tail; position 0
    // shows its beginning.
    it.value()->setCursorPosition(0);
  }
}

void TExtArhDlg::UpdateCaption() {
  setWindowTitle(file_name_.isEmpty() ? tr("Файл конфигурации не открыт")
                                      : tr("Файл конфигурации") + QLatin1Char(' ') + file_name_);
}

void TExtArhDlg::LoadFile(const QString& path) {
  file_name_ = path;
  TEmcDefinition d;
  SetFields(ReadEmcFile(path, &d).ok() ? d : EmcTemplate());
  UpdateCaption();
  FillDefinitionList();
}

bool TExtArhDlg::SaveFile(const QString& path) {
  const TOutcome written = WriteEmcFile(path, Fields());
  if (written.failed()) {
    QMessageBox box(QMessageBox::Critical, tr("Ошибка"), tr("Ошибка записи файла конфигурации:\n%1").arg(written.text()),
                    QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("ExtArhMessage"));
    box.exec();
    return false;
  }
  file_name_ = path;
  UpdateCaption();
  app_.RefreshExternalArchivers();
  FillDefinitionList();
  return true;
}

namespace {
// The pattern lists the extension in both cases for file systems that tell them apart. tr() is
// qualified because a free function has none of its own, which also keeps the texts in the
// dialog's translation context.
QStringList DefinitionFilters() {
  return {TExtArhDlg::tr("Файлы конфигурации вн. архиваторов") + QStringLiteral(" (*.EMC *.emc)"),
          TExtArhDlg::tr("Все файлы") + QStringLiteral(" (*)")};
}
}  // namespace

void TExtArhDlg::BitBtn1Click() {
  QFileDialog dlg(this, tr("Загрузить"), app_.HomeFolder());
  dlg.setObjectName(QStringLiteral("OpenDefinitionDialog"));
  dlg.setNameFilters(DefinitionFilters());
  dlg.setAcceptMode(QFileDialog::AcceptOpen);
  dlg.setFileMode(QFileDialog::ExistingFile);
  // Cancelling leaves the fields, the file name and the caption untouched.
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return;
  LoadFile(dlg.selectedFiles().first());
}

void TExtArhDlg::BitBtn2Click() {
  // A new or cleared definition has no file yet, so the first save asks for a name; later ones
  // write to the same file without a question.
  if (file_name_.isEmpty()) {
    BitBtn3Click();
    return;
  }
  SaveFile(file_name_);
}

void TExtArhDlg::BitBtn3Click() {
  QFileDialog dlg(this, tr("Сохранение файла конфигурации"), app_.HomeFolder());
  dlg.setObjectName(QStringLiteral("SaveDefinitionDialog"));
  dlg.setNameFilters(DefinitionFilters());
  dlg.setAcceptMode(QFileDialog::AcceptSave);
  dlg.setFileMode(QFileDialog::AnyFile);
  dlg.selectFile(QStringLiteral("Defaul.emc"));
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return;
  const QString chosen = dlg.selectedFiles().first();
  // EmcSaveAsPath may return a name other than the chosen one. If both are equal, the file dialog
  // has already asked about replacing an existing file, and a second question is skipped.
  const QString path = EmcSaveAsPath(chosen);
  // The file dialog asked about the name without the extension only.
  if (path != chosen && QFileInfo::exists(path)) {
    QMessageBox box(QMessageBox::Question, tr("Подтверждение"),
                    tr("Файл %1 уже существует.\nЗаменить его?").arg(path),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setObjectName(QStringLiteral("ExtArhMessage"));
    // Enter or a hasty confirmation then keeps the existing file.
    box.setDefaultButton(QMessageBox::No);
    if (box.exec() != QMessageBox::Yes) return;
  }
  SaveFile(path);
}

void TExtArhDlg::BitBtn4Click() {
  file_name_.clear();
  SetFields(EmcTemplate());
  UpdateCaption();
  const QSignalBlocker quiet(definitions_);
  definitions_->clearSelection();
}

void TExtArhDlg::ChooseCommand() {
  QFileDialog dlg(this, tr("EXE архиватора"),
                  QFileInfo(fields_.value(QStringLiteral("Command"))->text()).path());
  dlg.setObjectName(QStringLiteral("CommandDialog"));
  dlg.setNameFilters({tr("Все файлы") + QStringLiteral(" (*)"), tr("Exe") + QStringLiteral(" (*.exe)")});
  dlg.setFileMode(QFileDialog::ExistingFile);
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return;
  QString program = dlg.selectedFiles().first();
  // The command is split into arguments: a path with blanks needs quotes.
  if (program.contains(QLatin1Char(' '))) program = QLatin1Char('"') + program + QLatin1Char('"');
  // Replaces the whole command text, so anything typed after the program's name is lost; a
  // cancelled dialog has already returned above.
  fields_.value(QStringLiteral("Command"))->setText(program);
}

}  // namespace zem
