// The editor of one external-archiver definition (.EMC): load, save, save
// under another name, start anew from the template, leave without saving.
// It opens on the first of the definitions the program finds, listed at its
// left; "Загрузить" opens any other.
#pragma once

#include <QDialog>
#include <QMap>

#include "appcore/emc_file.h"

class QLineEdit;
class QListWidget;

namespace zem {

class TZembrelApp;

class TExtArhDlg : public QDialog {
  Q_OBJECT
 public:
  explicit TExtArhDlg(TZembrelApp& app, QWidget* parent = nullptr);

  // The definition the fields hold, and filling the fields from one.
  TEmcDefinition Fields() const;
  void SetFields(const TEmcDefinition& definition);
  // The current file: empty when none is open.
  const QString& FileName() const { return file_name_; }

  // Reads path into the fields (the template when it cannot be read); it
  // becomes the current file either way.
  void LoadFile(const QString& path);
  // Writes the fields to path, which becomes the current file. False (the
  // error shown) when it could not be written.
  bool SaveFile(const QString& path);  // shows its own error box

  // The list of the definitions found, and the current file marked in it.
  QListWidget* DefinitionList() const { return definitions_; }

 private:
  void BitBtn1Click();  // load
  void BitBtn2Click();  // save
  void BitBtn3Click();  // save as
  void BitBtn4Click();  // new
  void ChooseCommand();
  void UpdateCaption();
  // Lists the definitions again and marks the current file, without loading.
  void FillDefinitionList();
  void DefinitionChosen();
  QLineEdit* Field(const char* name, const char* key);

  TZembrelApp& app_;
  QString file_name_;
  QMap<QString, QLineEdit*> fields_;  // by key
  QListWidget* definitions_ = nullptr;  // each item's path in Qt::UserRole
};

}  // namespace zem
