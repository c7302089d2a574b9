/*
 * Mirrors a log history as list rows, starting from a snapshot and then following the history's
 * announcements. The first serial plus the row count gives the next serial expected, which is how
 * repeated announcements are recognised.
 */
#include "log_history_model.h"

#include <algorithm>

namespace larko {

// Announcements queued before the copy was taken describe lines the copy already reflects;
// their serials tell them apart.
LogHistoryModel::LogHistoryModel(const LogHistory& history, QObject* parent)
    : QAbstractListModel(parent) {
    // Connecting comes before copying: a line logged in between is then both copied and announced,
    // and the serial check skips the repeat. The other order could lose it.
    connect(&history, &LogHistory::lineAppended, this, &LogHistoryModel::onLineAppended);
    connect(&history, &LogHistory::oldestDropped, this, &LogHistoryModel::onOldestDropped);
    auto snapshot = history.snapshot();
    lines_.assign(snapshot.lines.begin(), snapshot.lines.end());
    firstSerial_ = snapshot.firstSerial;
}

int LogHistoryModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count();
}

QVariant LogHistoryModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid) ||
        role != LineRole)
        return {};
    return lines_[static_cast<std::size_t>(index.row())];
}

QHash<int, QByteArray> LogHistoryModel::roleNames() const {
    return {{LineRole, QByteArrayLiteral("line")}};
}

void LogHistoryModel::onLineAppended(const QString& line, qint64 serial) {
    if (serial < nextSerial())
        return;
    if (lines_.empty())
        firstSerial_ = serial;
    const int row = count();
    beginInsertRows({}, row, row);
    lines_.push_back(line);
    endInsertRows();
    emit countChanged();
}

void LogHistoryModel::onOldestDropped(qint64 firstRemainingSerial) {
    // With firstSerial_ at 10, five rows and 12 announced, two rows go; the cap keeps the removal
    // within the rows held.
    const qint64 dropped =
        std::min<qint64>(firstRemainingSerial - firstSerial_, static_cast<qint64>(lines_.size()));
    if (dropped <= 0) {
        // An empty model still moves its start forward, never back.
        if (lines_.empty())
            firstSerial_ = std::max(firstSerial_, firstRemainingSerial);
        return;
    }
    beginRemoveRows({}, 0, static_cast<int>(dropped) - 1);
    lines_.erase(lines_.begin(), lines_.begin() + static_cast<std::ptrdiff_t>(dropped));
    firstSerial_ += dropped;
    endRemoveRows();
    emit countChanged();
}

} // namespace larko
