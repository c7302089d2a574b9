/*
 * Filters a log history by a search text and exports what remains. The history is the proxy's
 * source model and query_ decides each row in filterAcceptsRow; shownText reads the accepted rows
 * back through the proxy, and copying and both ways of saving build on it. saveToDocuments only
 * chooses a file name and leaves the writing to saveToFile.
 */
#include "log_filter_model.h"

#include "utils/clipboard.h"

#include "larko_utils/log/log.h"
#include "larko_utils/log/log_history_model.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace senvo {

LogFilterModel::LogFilterModel(QObject* parent)
    : QSortFilterProxyModel(parent) {
    // count is the proxy's row count, so it has to be announced for each kind of model change that
    // can alter it.
    connect(this, &QAbstractItemModel::rowsInserted, this, &LogFilterModel::countChanged);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &LogFilterModel::countChanged);
    connect(this, &QAbstractItemModel::modelReset, this, &LogFilterModel::countChanged);
    connect(this, &QAbstractItemModel::layoutChanged, this, &LogFilterModel::countChanged);
}

larko::LogHistoryModel* LogFilterModel::log() const {
    // Null while no history is set, since the cast then fails.
    return qobject_cast<larko::LogHistoryModel*>(sourceModel());
}

void LogFilterModel::setLog(larko::LogHistoryModel* log) {
    if (log == this->log())
        return;
    // Resets the proxy, so countChanged goes out through modelReset before logChanged does.
    setSourceModel(log);
    emit logChanged();
}

void LogFilterModel::setQuery(const QString& query) {
    if (query == query_)
        return;
    query_ = query;
    // Runs filterAcceptsRow again, which reads query_; the new query must therefore be stored
    // first.
    invalidateRowsFilter();
    emit queryChanged();
    emit countChanged();
}

bool LogFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
    if (query_.isEmpty())
        return true;
    const auto line = sourceModel()
                          ->data(sourceModel()->index(sourceRow, 0, sourceParent),
                                 larko::LogHistoryModel::LineRole)
                          .toString();
    return line.contains(query_, Qt::CaseInsensitive);
}

QString LogFilterModel::shownText() const {
    QStringList lines;
    const int rows = rowCount();
    lines.reserve(rows);
    for (int row = 0; row < rows; ++row)
        lines << data(index(row, 0), larko::LogHistoryModel::LineRole).toString();
    // Each line ends with a newline, so "a" and "b" give "a\nb\n", while no lines give an empty
    // string and not a lone newline.
    return lines.isEmpty() ? QString() : lines.join(u'\n') + u'\n';
}

void LogFilterModel::copyAll() const {
    copyToSystemClipboard(shownText());
}

bool LogFilterModel::saveToFile(const QUrl& file) const {
    if (!file.isLocalFile()) {
        larko::logLine(QStringLiteral("The log can only be saved to a local file"));
        return false;
    }
    // Writes go to a temporary file that replaces the target only on commit, so a failure leaves
    // an existing file as it was.
    QSaveFile out(file.toLocalFile());
    const bool opened = out.open(QIODevice::WriteOnly);
    // The log names recordings, devices and failures of the user's work: the copy is the
    // owner's only, set on the temporary file before anything is written. A file system without
    // modes (a FAT stick) refuses and keeps its own; the save goes on.
    if (opened)
        out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The order matters: nothing is written unless the file opened, and nothing is committed after
    // a failed write. Without a commit the temporary file is discarded.
    if (!opened || out.write(shownText().toUtf8()) < 0 || !out.commit()) {
        larko::logLine(QStringLiteral("Could not save the log: ") + out.errorString());
        return false;
    }
    return true;
}

QString LogFilterModel::saveToDocuments() const {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        larko::logLine(QStringLiteral("Could not save the log: no documents folder"));
        return {};
    }
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString path = QDir(folder).filePath(QStringLiteral("senvo-log-%1.txt").arg(stamp));
    // Two saves within a second keep both files.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = QDir(folder).filePath(QStringLiteral("senvo-log-%1-%2.txt").arg(stamp).arg(n));
    // saveToFile has already logged the reason when this returns an empty path.
    return saveToFile(QUrl::fromLocalFile(path)) ? path : QString();
}

} // namespace senvo
