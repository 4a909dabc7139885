// Moves form values in and out of a dialog's controls by objectName, through
// each control's user property (a check box's state, an edit's text, a
// spin's value, a date or time field's moment), as the field tables of
// appcore/task_form_fields.h name them. A list holding an index shows it as
// its current item, a group box of radio buttons as its checked button.
#pragma once

#include <QString>
#include <QVariant>

#include "appcore/task_form_fields.h"

class QWidget;

namespace zem {

class TFormBinder {
 public:
  // kSkip: a page binds the rows whose controls it holds and passes over
  // the others.
  enum class TMissing { kReport, kSkip };
  explicit TFormBinder(const QWidget* root, TMissing missing = TMissing::kReport)
      : root_(root), missing_(missing) {}

  // The control a table names, or nullptr.
  QWidget* Control(const QString& name) const;
  // Shows value in the control; false when there is no such control or it
  // cannot show a value of that type.
  bool Put(const QString& name, const QVariant& value) const;
  // The control's value converted to type; an invalid variant when there is
  // no such control.
  QVariant Get(const QString& name, QMetaType type) const;

  template <typename T>
  void PutValue(const char* name, const T& value) const {
    const QString n = QString::fromLatin1(name);
    Note(name, Put(n, QVariant::fromValue(value)) || (missing_ == TMissing::kSkip && !Control(n)));
  }
  template <typename T>
  void GetValue(const char* name, T& value) const {
    const QString n = QString::fromLatin1(name);
    const QVariant v = Get(n, QMetaType::fromType<T>());
    Note(name, v.isValid() || (missing_ == TMissing::kSkip && !Control(n)));
    if (v.isValid()) value = v.value<T>();
  }

 private:
  // A table row whose control is missing is a fault of the dialog; it is
  // reported, and the value is left alone.
  void Note(const char* name, bool ok) const;

  const QWidget* root_;
  TMissing missing_;
};

// The visitor of the field tables in either direction: kFill shows the
// values in the controls, else the controls are read back into the values.
template <typename Values, bool kFill>
struct TBindControls {
  const TFormBinder& binder;
  Values& values;
  template <typename M, typename K, typename C>
  void Field(const char* name, M member, K, TStoreStep, C) {
    Control(name, member);
  }
  template <typename M, typename K>
  void Wait(const char* count, const char* unit, M member, K, TStoreStep) {
    WaitControl(count, unit, member);
  }
  template <typename M>
  void Control(const char* name, M member) {
    Move(name, member(values));
  }
  template <typename M>
  void WaitControl(const char* count, const char* unit, M member) {
    auto& w = member(values);
    Move(count, w.count);
    Move(unit, w.unit);
  }

 private:
  template <typename T>
  void Move(const char* name, T& value) {
    if constexpr (kFill)
      binder.PutValue(name, value);
    else
      binder.GetValue(name, value);
  }
};

template <typename Values>
using TFillControls = TBindControls<const Values, true>;
template <typename Values>
using TReadControls = TBindControls<Values, false>;

}  // namespace zem
