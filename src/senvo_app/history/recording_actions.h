#pragma once

#include "senvo_db/src/db/app/tables.h"

#include <QCoro/QCoroQmlTask>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <qqmlintegration.h>

#include <memory>

namespace senvo {

class RecordingFileStore;
class RecordingsDao;

// What the history offers on one recording: copying its shown text and deleting it with its
// audio file. The rows are read by id from the database, so a view hands over nothing but the
// id. The confirmation before a deletion is the view's (a dialog); this deletes at once.
class RecordingActions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the signed-in core")

public:
    static constexpr auto copiedToastTitle = "Aufzeichnung in die Zwischenablage kopiert";

    RecordingActions(RecordingsDao& recordings, std::shared_ptr<RecordingFileStore> files,
                     QObject* parent = nullptr);

    // Puts the shown text (the edit when there is one) on the system clipboard, then shows an
    // info toast that closes after 1 s. Fails when there is no such recording.
    [[nodiscard]] QCoro::Task<> copyRecording(RecordingId id);
    // Deletes the row, then its audio file. A file that cannot be deleted (already gone) is
    // only logged: the row is gone all the same. Fails when there is no such recording.
    [[nodiscard]] QCoro::Task<> deleteRecordingAndFile(RecordingId id);

    // The two for views; each resolves with a taskOutcome.
    Q_INVOKABLE QCoro::QmlTask copyToClipboard(const QString& recordingId);
    Q_INVOKABLE QCoro::QmlTask deleteRecording(const QString& recordingId);

private:
    [[nodiscard]] QCoro::Task<Recording> stored(RecordingId id);

    RecordingsDao& recordings_;
    std::shared_ptr<RecordingFileStore> files_;
};

} // namespace senvo
