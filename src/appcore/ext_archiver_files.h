// The external-archiver definition files the program can find, for the
// dialog that edits them: every *.EMC file of the folders where shipped
// files are looked for, in the order they are looked in (the home folder's
// first, so the first one is the one a task uses when a name is found twice).
#pragma once

#include <QList>
#include <QString>

namespace zem {

struct TArchiverDefinitionFile {
  enum class TPlace { kHome, kProgram, kShared };
  QString name;  // without the extension: what the editor's list offers
  QString path;  // full path
  TPlace place;
};

// Within a folder by name, letter case ignored.
QList<TArchiverDefinitionFile> ExternalArchiverFiles(const QString& home);

}  // namespace zem
