#pragma once

#include <QSortFilterProxyModel>
#include <QString>
#include <QUrl>
#include <qqmlintegration.h>

namespace larko {
class LogHistoryModel;
}

namespace senvo {

// The log viewer's lines: the lines of a log history that contain the query (ignoring case),
// oldest first, following the history as lines arrive and drop out. Copying and saving take
// the lines shown, which are all lines while the query is empty.
class LogFilterModel : public QSortFilterProxyModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(larko::LogHistoryModel* log READ log WRITE setLog NOTIFY logChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    explicit LogFilterModel(QObject* parent = nullptr);

    larko::LogHistoryModel* log() const;
    void setLog(larko::LogHistoryModel* log);
    QString query() const { return query_; }
    void setQuery(const QString& query);
    int count() const { return rowCount(); }

    // The lines shown, one per line.
    Q_INVOKABLE QString shownText() const;
    Q_INVOKABLE void copyAll() const;
    // Writes the lines shown to a local file (replacing it whole or not at all); false, with a
    // log line, when that fails or the address is not a local file.
    Q_INVOKABLE bool saveToFile(const QUrl& file) const;
    // Saves the lines shown as "senvo-log-<date>-<time>.txt" in the user's documents folder
    // and returns the file's path; empty when it could not be written.
    Q_INVOKABLE QString saveToDocuments() const;

signals:
    void logChanged();
    void queryChanged();
    void countChanged();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    QString query_;
};

} // namespace senvo
