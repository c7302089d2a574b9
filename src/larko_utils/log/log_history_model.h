#pragma once

#include "log.h"

#include <QAbstractListModel>
#include <qqmlintegration.h>

#include <deque>

namespace larko {

// The lines of a LogHistory as a list model, oldest first: a new line is one inserted row at the
// end, lines the history dropped are removed from the front. Lives on the history's thread.
class LogHistoryModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by C++ over a log history")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { LineRole = Qt::UserRole + 1 };

    explicit LogHistoryModel(const LogHistory& history, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return static_cast<int>(lines_.size()); }

signals:
    void countChanged();

private:
    void onLineAppended(const QString& line, qint64 serial);
    void onOldestDropped(qint64 firstRemainingSerial);
    qint64 nextSerial() const { return firstSerial_ + static_cast<qint64>(lines_.size()); }

    std::deque<QString> lines_;
    qint64 firstSerial_ = 0;
};

} // namespace larko
