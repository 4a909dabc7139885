// The layout check of the window tests: every text fits its control, lies
// inside its parent and overlaps none of its siblings.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QStringList>
#include <QTest>
#include <vector>

namespace zem::test {

// The visible controls of root whose text must be readable in full.
inline std::vector<QWidget*> TextControls(QWidget* root) {
  std::vector<QWidget*> out;
  for (QWidget* w : root->findChildren<QWidget*>()) {
    // Parts Qt draws inside a control (a spin box's field) are the control's.
    if (!w->isVisibleTo(root) || w->window() != root || w->objectName().startsWith(QLatin1String("qt_")) ||
        qobject_cast<QLineEdit*>(w->parentWidget()))  // a field's clear button
      continue;
    if (qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) ||
        qobject_cast<QGroupBox*>(w) || qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractSpinBox*>(w))
      out.push_back(w);
  }
  return out;
}

inline QString Describe(QWidget* w) {
  QString text;
  if (auto* l = qobject_cast<QLabel*>(w)) text = l->text();
  if (auto* b = qobject_cast<QAbstractButton*>(w)) text = b->text();
  if (auto* g = qobject_cast<QGroupBox*>(w)) text = g->title();
  if (auto* s = qobject_cast<QAbstractSpinBox*>(w)) text = s->text();
  return QStringLiteral("%1 %2 \"%3\"")
      .arg(QLatin1String(w->metaObject()->className()), w->objectName(), text);
}

// Each text control gets at least the size it asks for, lies inside its
// parent, and overlaps none of its visible siblings; what does not.
inline QStringList ReadabilityFaults(QWidget* root) {
  QStringList faults;
  for (QWidget* w : TextControls(root)) {
    // A field's width is a layout choice; its text scrolls.
    const QSize hint = qobject_cast<QLineEdit*>(w) ? w->minimumSizeHint() : w->sizeHint();
    auto* label = qobject_cast<QLabel*>(w);
    int height = hint.height();
    if (label && label->wordWrap())
      height = label->heightForWidth(w->width());
    else if (w->width() < hint.width())
      faults << QStringLiteral("clipped ") + Describe(w);
    if (w->height() < height) faults << QStringLiteral("cut off ") + Describe(w);
    QWidget* parent = w->parentWidget();
    if (!parent) continue;
    if (!parent->rect().contains(w->geometry()))
      faults << QStringLiteral("outside its parent ") + Describe(w);
    for (QWidget* sibling : parent->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
      if (sibling == w || !sibling->isVisibleTo(root) || sibling->isWindow()) continue;
      if (sibling < w) continue;  // each pair once
      if (w->geometry().intersects(sibling->geometry()))
        faults << Describe(w) + QStringLiteral(" overlaps ") + Describe(sibling);
    }
  }
  return faults;
}

// Checked once the window has settled: under a window manager a window is
// laid out again when the manager's answer comes, later on a busy machine.
inline void ExpectReadable(QWidget* root, const QString& what) {
  QStringList faults;
  (void)QTest::qWaitFor(
      [&] {
        faults = ReadabilityFaults(root);
        return faults.isEmpty();
      },
      5000);
  EXPECT_TRUE(faults.isEmpty()) << what.toStdString() << ":\n"
                                << faults.join(QLatin1Char('\n')).toStdString();
}

}  // namespace zem::test
