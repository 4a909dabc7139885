/*
 * Holds the pane's lines in a deque whose front is row 0 and announces each change to attached
 * views through the begin and end calls of QAbstractListModel. Both ways of adding first remove
 * rows from the bottom and then insert at the top, each step in its own pair, so the row numbers
 * given to the views match the deque. A new limit is applied only by the next addition.
 */
#include "core/log_pane_model.h"

#include <algorithm>

namespace zem {

TLogPaneModel::TLogPaneModel(QObject* parent) : QAbstractListModel(parent) {}

int TLogPaneModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(lines_.size());
}

QVariant TLogPaneModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.parent().isValid() || index.column() != 0 || index.row() < 0 ||
      index.row() >= rowCount())
    return {};
  const Entry& e = lines_[static_cast<size_t>(index.row())];
  switch (role) {
    case Qt::DisplayRole:
      return e.text;
    case kColourRole:
      return e.colour;
    case kColourNameRole:
      return ColourName(e.colour);
    default:
      return {};
  }
}

QHash<int, QByteArray> TLogPaneModel::roleNames() const {
  QHash<int, QByteArray> names = QAbstractListModel::roleNames();
  names[kColourRole] = "colour";
  names[kColourNameRole] = "colourName";
  return names;
}

void TLogPaneModel::AddLine(const QString& line, int colour) {
  // A limit of 1, 0 or less keeps nothing, so the new line still appears, alone. With limit 500
  // and 500 lines, keep is 499 and only row 499 goes.
  const size_t keep = static_cast<size_t>(max_count_ > 1 ? max_count_ - 1 : 0);
  if (lines_.size() > keep) {
    beginRemoveRows(QModelIndex(), static_cast<int>(keep), static_cast<int>(lines_.size()) - 1);
    lines_.resize(keep);
    endRemoveRows();
  }
  beginInsertRows(QModelIndex(), 0, 0);
  lines_.push_front(Entry{line, colour});
  endInsertRows();
}

void TLogPaneModel::AddLines(const std::vector<std::pair<QString, int>>& lines) {
  if (lines.empty()) return;
  const size_t limit = static_cast<size_t>(max_count_ > 1 ? max_count_ : 1);
  const size_t take = std::min(lines.size(), limit);
  // With limit 5, four lines held and three new ones, take is 3 and keep is 2: rows 2 and 3 go.
  const size_t keep = limit - take;
  if (lines_.size() > keep) {
    beginRemoveRows(QModelIndex(), static_cast<int>(keep), static_cast<int>(lines_.size()) - 1);
    lines_.resize(keep);
    endRemoveRows();
  }
  beginInsertRows(QModelIndex(), 0, static_cast<int>(take) - 1);
  // Starts past the oldest lines of a batch larger than the limit; each push_front puts a later
  // line above an earlier one.
  for (size_t i = lines.size() - take; i < lines.size(); ++i) lines_.push_front(Entry{lines[i].first, lines[i].second});
  endInsertRows();
}

void TLogPaneModel::Clear() {
  if (lines_.empty()) return;
  beginResetModel();
  lines_.clear();
  endResetModel();
}

QString TLogPaneModel::ColourName(int colour) {
  const unsigned v = static_cast<unsigned>(colour);
  // 255 gives "#ff0000" and 16711680 gives "#0000ff"; bits above the 24th are dropped.
  return QStringLiteral("#%1%2%3")
      .arg(v & 0xFF, 2, 16, QLatin1Char('0'))
      .arg((v >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
      .arg((v >> 16) & 0xFF, 2, 16, QLatin1Char('0'));
}

}  // namespace zem
