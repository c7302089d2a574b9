/*
 * Copies a recording's text to the clipboard and deletes a recording together with its audio file.
 * The two QML entry points wrap a coroutine each, and both coroutines start with stored, which
 * turns a missing row into an exception. An unknown id therefore ends the task before anything is
 * copied or deleted.
 */
#include "history/recording_actions.h"

#include "utils/clipboard.h"

#include "larko_components/toast/toast_builder.h"
#include "larko_utils/async/qml_outcome.h"
#include "larko_utils/async/uncaught_errors.h"
#include "larko_utils/log/log.h"
#include "senvo_db/src/db/app/recordings_dao.h"
#include "senvo_db/src/db/recording_file_store/recording_file_store.h"

#include <chrono>
#include <stdexcept>

namespace senvo {

using namespace std::chrono_literals;

RecordingActions::RecordingActions(RecordingsDao& recordings,
                                   std::shared_ptr<RecordingFileStore> files, QObject* parent)
    : QObject(parent)
    , recordings_(recordings)
    , files_(std::move(files)) {}

QCoro::Task<Recording> RecordingActions::stored(RecordingId id) {
    auto reading = recordings_.getRecording(id);
    auto recording = co_await std::move(reading);
    if (!recording)
        throw std::runtime_error("No recording " + id.value.toStdString());
    co_return *recording;
}

QCoro::Task<> RecordingActions::copyRecording(RecordingId id) {
    auto reading = stored(std::move(id));
    const Recording recording = co_await std::move(reading);
    copyToSystemClipboard(recording.displayText());
    larko::ToastBuilder::showAutoCloseToast(QString::fromUtf8(copiedToastTitle), std::nullopt,
                                            larko::ToastType::info, 1s);
}

QCoro::Task<> RecordingActions::deleteRecordingAndFile(RecordingId id) {
    auto reading = stored(id);
    // Read before the deletion, because the file reference comes from the row and could not be
    // looked up afterwards.
    const Recording recording = co_await std::move(reading);
    RecordingsTableCompanion byId;
    byId.id = recording.id;
    // The row goes first: if this fails, the exception ends the task with the audio file still in
    // place, so no row is left without its audio.
    auto deleting = recordings_.deleteRecording(byId);
    co_await std::move(deleting);
    // By now the row is gone, so a file that cannot be deleted is only logged and the task still
    // succeeds.
    try {
        auto deletingFile = files_->deleteRecording(recording.fileReference());
        co_await std::move(deletingFile);
    } catch (...) {
        larko::logLine(QStringLiteral("The audio file of a deleted recording was not deleted: ") +
                       larko::UncaughtErrors::describe(std::current_exception()));
    }
}

QCoro::QmlTask RecordingActions::copyToClipboard(const QString& recordingId) {
    return larko::toQmlTask(copyRecording(RecordingId{recordingId}),
                            QStringLiteral("Copying a recording"));
}

QCoro::QmlTask RecordingActions::deleteRecording(const QString& recordingId) {
    return larko::toQmlTask(deleteRecordingAndFile(RecordingId{recordingId}),
                            QStringLiteral("Deleting a recording"));
}

} // namespace senvo
