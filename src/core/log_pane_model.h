// The lines of the log pane: newest first, at most MaxLogCount of them, each
// with its colour. QtCore only; the window shows it.
#pragma once

#include <QAbstractListModel>
#include <QString>
#include <deque>
#include <utility>
#include <vector>

namespace zem {

class TLogPaneModel : public QAbstractListModel {
  Q_OBJECT

 public:
  enum Role {
    // The line's colour as the 24-bit value, red in the low byte (int).
    kColourRole = Qt::UserRole + 1,
    // The same colour as "#rrggbb", which QColor accepts.
    kColourNameRole,
  };

  explicit TLogPaneModel(QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QHash<int, QByteArray> roleNames() const override;

  // Lines beyond the limit go at the next AddLine.
  void SetMaxLogCount(int count) { max_count_ = count; }
  int MaxLogCount() const { return max_count_; }

  // Drops lines from the bottom until MaxLogCount - 1 remain, then inserts
  // the line at the top.
  void AddLine(const QString& line, int colour);
  // Lines in the order they were logged (the last one goes to the top), as
  // AddLine one after the other would leave them, in one insertion.
  void AddLines(const std::vector<std::pair<QString, int>>& lines);
  void Clear();

  QString Line(int row) const { return lines_.at(static_cast<size_t>(row)).text; }
  int Colour(int row) const { return lines_.at(static_cast<size_t>(row)).colour; }

  static QString ColourName(int colour);

 private:
  struct Entry {
    QString text;
    int colour;
  };
  std::deque<Entry> lines_;
  int max_count_ = 500;
};

}  // namespace zem
