// A page of the task editor: one subject's controls, its share of the form
// values and the enabling rules that stay inside it. The controls the field
// table names are filled and read by name; a page adds what only it knows
// (a radio pair over one flag, a list chosen by name). Pages translate in
// the editor's context, so their texts stay the editor's texts.
#pragma once

#include <QCoreApplication>
#include <QStringList>
#include <QWidget>

#include "appcore/task_form.h"

class QBoxLayout;
class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;

namespace zem {

class TEditorPage : public QWidget {
 public:
  // index: the page's place in the editor (TTaskPage).
  explicit TEditorPage(int index, QWidget* parent = nullptr);

  int Index() const { return index_; }

  virtual void SetValues(const TTaskFormValues& v);
  virtual void GetValues(TTaskFormValues& v) const;
  // The page's rules as they stand; the editor runs them after filling and
  // when it is shown.
  virtual void ApplyRules() {}
  // While the editor fills its controls the rules that change other
  // controls wait.
  void SetLoading(bool on) { loading_ = on; }

 protected:
  bool loading_ = false;

 private:
  int index_;
};

// Controls of the pages, named as the field table and the tests know them.
namespace editor_page {
QCheckBox* Check(QWidget* parent, const char* name, const QString& text, const QString& tip = QString());
QLineEdit* Edit(QWidget* parent, const char* name, const QString& tip = QString(), bool masked = false);
QLabel* Label(const QString& text, QWidget* buddy, QWidget* parent);
QGroupBox* Group(const QString& title, QWidget* parent, const char* name = nullptr);
// A radio group: the buttons are named after the group with their index.
QButtonGroup* Radios(QGroupBox* box, const char* name, const QStringList& items, QBoxLayout* layout);
// The program filters of the before, after and condition fields.
QString ProgramFilter();
}  // namespace editor_page

}  // namespace zem
