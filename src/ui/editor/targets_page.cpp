/*
 * Lays out the archive name, its password, four target rows and the answer to an existing archive.
 * The name fields at the top belong to row 0 and sit in rows_ with the others, so the rules can
 * treat the four rows alike. Editing the main prefix or date format copies it to the extra rows
 * that have no folder and renews the example name; a changed prefix also decides whether the row's
 * depth may be set. These rules are held back while loading_ is set, so ApplyRules has to follow a
 * load.
 */
#include "ui/editor/targets_page.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "ui/editor/editor_widgets.h"

namespace zem {

using namespace editor_page;

TTargetsPage::TTargetsPage(bool disable_deep_when_no_prefix, QWidget* parent)
    : TEditorPage(kPageTargets, parent), disable_deep_when_no_prefix_(disable_deep_when_no_prefix) {
  QWidget* page = this;
  auto* v = new QVBoxLayout(page);
  // Shared by the four rows. DepthRule falls back to index 0, so the first unit is also the one a
  // switched-off depth shows.
  const QStringList units = {tr("Файлов"), tr("Дней"), tr("Месяцев")};
  const QString deep_tip = tr("Глубина архива\r\nобязательно задание префикса");

  auto* name = new QGridLayout;
  auto* prefix = Edit(page, "TargetPrefix", tr("Префикс получаемого файла архива"));
  prefix->setMaxLength(255);
  // The last argument has to make the combo editable: lineEdit() below returns null for a
  // QComboBox that is not.
  auto* format = NewCombo(QStringLiteral("FileMsk"), ArchiveDateFormats(), page, true);
  format->setToolTip(tr("Вид добавляемой даты"));
  format->lineEdit()->setMaxLength(255);
  button4_ = new QPushButton(tr("<- &Без даты"), page);
  button4_->setObjectName(QStringLiteral("Button4"));
  {
    QFont f = button4_->font();
    f.setBold(true);
    button4_->setFont(f);
    QPalette pal = button4_->palette();
    pal.setColor(QPalette::ButtonText, Qt::red);
    button4_->setPalette(pal);
  }
  lexample_ = new QLabel(page);
  lexample_->setObjectName(QStringLiteral("Lexample"));
  lexample_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  name->addWidget(Label(tr("Префикс &архива"), prefix, page), 0, 0);
  name->addWidget(prefix, 0, 1);
  name->addWidget(Label(tr("&Формат даты"), format, page), 0, 2);
  name->addWidget(format, 0, 3);
  name->addWidget(button4_, 0, 4);
  name->addWidget(new QLabel(tr("Пример"), page), 1, 0);
  name->addWidget(lexample_, 1, 1, 1, 4);
  v->addLayout(name);

  arh_password_group_ = Group(tr("Пароль для создания архива"), page, "GroupArhPassword");
  auto* pg = new QVBoxLayout(arh_password_group_);
  auto* pl = new QHBoxLayout;
  arh_password1_ = Edit(arh_password_group_, "ArhPassword1", tr("Введите пароль"), true);
  arh_password1_->setMaxLength(100);
  arh_password2_ = Edit(arh_password_group_, "ArhPassword2", tr("Введите пароль"), true);
  arh_password2_->setMaxLength(100);
  pl->addWidget(Label(tr("Паро&ль"), arh_password1_, arh_password_group_));
  pl->addWidget(arh_password1_);
  pl->addWidget(Label(tr("Подтвержде&ние"), arh_password2_, arh_password_group_));
  pl->addWidget(arh_password2_);
  pg->addLayout(pl);
  // The item is the value of ArhEncryption; the note says who can open it.
  QComboBox* cipher = NewCombo(QStringLiteral("ArhEncryption"),
                               {tr("ZipCrypto (PKWARE): открывает любой распаковщик, но легко взламывается"),
                                tr("AES-256: открывают 7-Zip и bsdtar, но не unzip (Info-ZIP)")},
                               arh_password_group_);
  cipher->setToolTip(tr("Способ шифрования файлов архива паролем"));
  auto* cl = new QHBoxLayout;
  cl->addWidget(Label(tr("&Шифрование"), cipher, arh_password_group_));
  cl->addWidget(cipher, 1);
  pg->addLayout(cl);
  v->addWidget(arh_password_group_);

  QGroupBox* where = Group(tr("Куда сохранять архивы (возможно несколько директорий)"), page, "GroupTargets");
  auto* g = new QGridLayout(where);
  g->addWidget(new QLabel(tr("Директория архива"), where), 0, 1);
  auto* deep_caption = new QLabel(tr("Глубина архива (0 - все сохраняется)"), where);
  deep_caption->setWordWrap(true);
  g->addWidget(deep_caption, 0, 2, 1, 2);
  g->addWidget(new QLabel(tr("Префикс"), where), 0, 4);
  g->addWidget(new QLabel(tr("Формат даты"), where), 0, 5);
  const QStringList row_names = {tr("&Главная"), tr("Доп. &1"), tr("Доп. &2"), tr("Доп. &3")};
  // Row 0 is the main target and has names of its own, targetDir and ArhivDeep. The extra rows are
  // numbered from 2: for i = 1 the controls are Target2, Deep2, WhatDeep2, TargetPrefix2 and
  // FileMsk2. WhatDeep is numbered for the main row too, as WhatDeep1.
  for (int i = 0; i < 4; ++i) {
    TRowControls& row = rows_[static_cast<size_t>(i)];
    const QString n = QString::number(i + 1);
    row.path = new TPathEdit(
        i == 0 ? QStringLiteral("targetDir") : QStringLiteral("Target") + QString::number(i + 1),
        TPathEdit::TKind::kFolder, where);
    row.path->edit()->setToolTip(i == 0 ? tr("Главная директория куда сохраняется архив")
                                        : tr("Дополнительная директория куда сохраняется копия архива"));
    row.path->edit()->setMaxLength(255);
    row.path->edit()->setMinimumWidth(200);
    row.deep = NewSpin(i == 0 ? QStringLiteral("ArhivDeep") : QStringLiteral("Deep") + QString::number(i + 1),
                       0, 3200, where);
    row.deep->setToolTip(deep_tip);
    row.what_deep = NewCombo(QStringLiteral("WhatDeep") + n, units, where);
    row.what_deep->setToolTip(tr("В чем задается глубина"));
    g->addWidget(Label(row_names[i], row.path->edit(), where), i + 1, 0);
    g->addWidget(row.path, i + 1, 1);
    g->addWidget(row.deep, i + 1, 2);
    g->addWidget(row.what_deep, i + 1, 3);
    // The main row takes over the two fields built at the top of the page, so its last two grid
    // cells stay empty and the rest of the loop body is skipped.
    if (i == 0) {
      row.prefix = prefix;
      row.date_format = format;
      continue;
    }
    row.prefix = Edit(where, "", tr("Префикс получаемого файла архива"));
    row.prefix->setObjectName(QStringLiteral("TargetPrefix") + QString::number(i + 1));
    row.prefix->setMaxLength(255);
    row.date_format =
        NewCombo(QStringLiteral("FileMsk") + QString::number(i + 1), ArchiveDateFormats(), where, true);
    row.date_format->setToolTip(tr("Вид добавляемой даты"));
    row.date_format->lineEdit()->setMaxLength(255);
    g->addWidget(row.prefix, i + 1, 4);
    g->addWidget(row.date_format, i + 1, 5);
  }
  g->setColumnStretch(1, 1);
  v->addWidget(where);

  QGroupBox* exists = Group(tr("Если архив с таким именем уже существует "), page, "GroupExisting");
  exists->setToolTip(tr("Если при архивации обнаружено что архив с таким именем уже существует"));
  auto* xl = new QVBoxLayout(exists);
  existing_ = new QButtonGroup(exists);
  auto* rb1 = new QRadioButton(tr("Удалить старый архив и создать новый"), exists);
  rb1->setObjectName(QStringLiteral("RadioButton1"));
  auto* rb2 = new QRadioButton(tr("Произвести следующее действие"), exists);
  rb2->setObjectName(QStringLiteral("RadioButton2"));
  // The ids are what the code tests later: 1 means that the archive is kept and the combo says
  // what to do with it.
  existing_->addButton(rb1, 0);
  existing_->addButton(rb2, 1);
  combo_if_error_ = NewCombo(QStringLiteral("ComboIFError"),
                             {tr("Добавить новые файлы и обновить старые если они изменялись"),
                              tr("Добавить новые файлы и перезаписать ВСЕ старые"),
                              tr("Обновить только те файлы которые есть в архиве НЕ ДОБАВЛЯТЬ новые")},
                             exists);
  xl->addWidget(rb1);
  auto* rb2_row = new QHBoxLayout;
  rb2_row->addWidget(rb2);
  rb2_row->addWidget(combo_if_error_, 1);
  xl->addLayout(rb2_row);
  v->addWidget(exists);
  v->addStretch(1);

  // The main prefix can change the other rows, so it gets the full rule. An extra row affects
  // nothing but its own depth.
  connect(rows_[0].prefix, &QLineEdit::textChanged, this, &TTargetsPage::PrefixRule);
  for (int i = 1; i < 4; ++i)
    connect(rows_[static_cast<size_t>(i)].prefix, &QLineEdit::textChanged, this, [this, i] {
      // DepthRule does not look at loading_ itself, and it zeroes the depth when the prefix does
      // not allow one. Without the check here, a prefix changing during a load could wipe a depth
      // already filled in.
      if (!loading_) DepthRule(i);
    });
  connect(rows_[0].date_format, &QComboBox::editTextChanged, this, &TTargetsPage::DateFormatRule);
  connect(button4_, &QPushButton::clicked, this, [this] {
    // Clearing the text emits editTextChanged, so DateFormatRule also empties the format of the
    // extra rows without a folder. If the text was empty already, nothing is emitted and just the
    // example is renewed.
    rows_[0].date_format->setEditText(QString());
    Preview();
  });
  connect(existing_, &QButtonGroup::idToggled, this, &TTargetsPage::ExistingArchiveRule);
  rows_[0].date_format->setCurrentIndex(0);
}

void TTargetsPage::SetValues(const TTaskFormValues& v) {
  TEditorPage::SetValues(v);
  // RadioButton2 alone decides the choice; checking one button releases the other, since the group
  // is exclusive.
  existing_->button(v.RadioButton2 ? 1 : 0)->setChecked(true);
}

void TTargetsPage::GetValues(TTaskFormValues& v) const {
  TEditorPage::GetValues(v);
  v.RadioButton2 = existing_->checkedId() == 1;
  // A combo without a selection has index -1, which must not reach the task: max(0, -1) gives 0,
  // while 2 stays 2. It works on the value in v, so it has to come after the base call.
  v.ComboIFError = std::max(0, v.ComboIFError);
}

void TTargetsPage::ApplyRules() {
  ExistingArchiveRule();
  PrefixRule();
}

// Disabling the group box disables the fields inside it but leaves their text, so switching to
// copying and back does not lose a typed password.
void TTargetsPage::SetArchiving(bool archiving) { arh_password_group_->setEnabled(archiving); }

// The row must be 0 to 3. The caller gets the live field, not its text, and the page keeps
// ownership.
QLineEdit* TTargetsPage::Folder(int row) const { return rows_[static_cast<size_t>(row)].path->edit(); }

void TTargetsPage::ExistingArchiveRule() { combo_if_error_->setEnabled(existing_->checkedId() == 1); }

// An extra row without a folder mirrors the main prefix. With folders empty in rows 1 and 3 and
// filled in row 2, typing "docs" puts "docs" into 1 and 3, over anything typed there, and leaves
// row 2 alone.
void TTargetsPage::PrefixRule() {
  if (loading_) return;
  const QString prefix = rows_[0].prefix->text();
  for (int i = 1; i < 4; ++i) {
    TRowControls& row = rows_[static_cast<size_t>(i)];
    if (row.path->text().isEmpty()) row.prefix->setText(prefix);
  }
  DepthRule(0);
  Preview();
  // Runs after the copying because each row is judged by its own prefix. A row that just received
  // a new one has been through DepthRule already by way of its signal; the repeat gives the same
  // result.
  for (int i = 1; i < 4; ++i) DepthRule(i);
}

// Switching the depth off also resets it: 5 days becomes 0 files, and 0 means that every archive
// is kept. The old number is not remembered, so giving the row a prefix again enables the fields
// but leaves them at 0.
void TTargetsPage::DepthRule(int row_index) {
  TRowControls& row = rows_[static_cast<size_t>(row_index)];
  const bool on = DepthEnabled(row.prefix->text(), disable_deep_when_no_prefix_);
  row.deep->setEnabled(on);
  row.what_deep->setEnabled(on);
  if (!on) {
    row.deep->setValue(0);
    row.what_deep->setCurrentIndex(0);
  }
}

// Copies by the same test as PrefixRule, an empty folder. The depths need no second look, as
// DepthEnabled depends on the prefix and not on the date format.
void TTargetsPage::DateFormatRule() {
  if (loading_) return;
  const QString format = rows_[0].date_format->currentText();
  for (int i = 1; i < 4; ++i) {
    TRowControls& row = rows_[static_cast<size_t>(i)];
    if (row.path->text().isEmpty()) row.date_format->setEditText(format);
  }
  Preview();
}

// The example uses the main row and the clock at the time of the call. No timer renews it, so it
// shows the moment of the last change.
void TTargetsPage::Preview() {
  lexample_->setText(
      ArchiveNamePreview(rows_[0].prefix->text(), rows_[0].date_format->currentText(), NowMoment()));
}

}  // namespace zem
