/*
 * Uploads a recording's row and audio file for training, then writes the returned training id and
 * the submitted status to the row. submit starts submitForTraining detached; state and
 * errorMessage carry its progress, and their feeds turn changes into the signals the view listens
 * to. A missing row or unreadable file is told by a toast, a failed upload or row update by
 * errorMessage, and all of these end in the error state.
 */
#include "submit_for_training_modal.h"

#include "larko_components/toast/toast_builder.h"
#include "larko_utils/async/detached.h"
#include "larko_utils/data_subject/property_feed.h"
#include "larko_utils/log/log.h"
#include "senvo_db/src/db/app/app_database.h"
#include "senvo_db/src/db/app/recordings_dao.h"
#include "senvo_db/src/db/recording_file_store/recording_file_store.h"
#include "senvo_server/src/auth/senvo_backend_bloc.h"
#include "senvo_server/src/gateway/backend_manual_gateway.h"

#include <QPointer>

#include <exception>

namespace senvo {

namespace {

// Rethrowing is the way to reach the message inside an exception_ptr. The pointer must not be
// null, which holds for both callers: one passes the exception being handled, the other tests it
// first.
QString textOf(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

} // namespace

SubmitForTrainingModal::SubmitForTrainingModal(std::shared_ptr<AppDatabase> database,
                                               std::shared_ptr<RecordingFileStore> fileStore,
                                               RecordingId id, SenvoBackendBloc& backend,
                                               QObject* parent)
    : QObject(parent)
    , database_(std::move(database))
    , fileStore_(std::move(fileStore))
    , id_(std::move(id))
    , backend_(backend) {
    stateFeed_ = larko::notifyOnEach(state, this, &SubmitForTrainingModal::stateChanged);
    errorFeed_ =
        larko::notifyOnEach(errorMessage, this, &SubmitForTrainingModal::errorMessageChanged);
}

void SubmitForTrainingModal::submit() {
    larko::runDetached(submitForTraining(), QStringLiteral("Submitting a recording for training"));
}

QCoro::Task<> SubmitForTrainingModal::submitForTraining() {
    // The page may close this modal while the upload runs; the row is written all the same.
    QPointer<SubmitForTrainingModal> self(this);
    // Everything needed later is copied out of the members now, because after the first co_await
    // the modal may be gone. The shared pointers keep the database and file store alive until the
    // row is written.
    const auto database = database_;
    const auto files = fileStore_;
    const RecordingId id = id_;
    auto gateway = backend_.manualGateway();
    // Does nothing once the modal is gone. Without a message errorMessage is left alone, as those
    // callers show a toast instead.
    auto fail = [&self](std::optional<QString> message) {
        if (!self)
            return;
        self->state.add(SubmitForTrainingModalState::error);
        if (message)
            self->errorMessage.add(message);
    };

    state.add(SubmitForTrainingModalState::loading);
    // Read from the database again, so an edit saved since the page was opened is part of the
    // submission.
    auto reading = database->recordingsDao().getRecording(id);
    const std::optional<Recording> recording = co_await std::move(reading);
    if (!recording) {
        // The toast below does not depend on the modal, so it appears even when the page was left.
        fail(std::nullopt);
        larko::ToastBuilder::showAutoCloseToast(QString::fromUtf8(recordingMissingToast),
                                                std::nullopt, larko::ToastType::error);
        co_return;
    }
    QByteArray bytes;
    bool readable = true;
    try {
        auto readingFile = files->readFileBinary(recording->fileReference());
        bytes = co_await std::move(readingFile);
    } catch (...) {
        larko::logLine(QStringLiteral("The audio file of a recording to submit cannot be read: ") +
                       textOf(std::current_exception()));
        readable = false;
    }
    if (!readable) {
        fail(std::nullopt);
        larko::ToastBuilder::showAutoCloseToast(QString::fromUtf8(fileMissingToast), std::nullopt,
                                                larko::ToastType::error);
        co_return;
    }

    // The try block covers the row update as well as the upload, so a database failure after a
    // finished upload also ends in the error state.
    std::exception_ptr failure;
    try {
        auto uploading = gateway.submitForTraining(MainSubmitForTrainingBody{
            .model = recording->model,
            .generatedText = recording->generatedText,
            .userEditedText = recording->editedText,
            .transcriptRequestedAt = recording->createdAt,
            .bytes = std::move(bytes),
            .fileExtension = extension(recording->fileType),
            .mimeType = mimeType(recording->fileType),
        });
        const MainSubmitForTrainingResult result = co_await std::move(uploading);
        // Built only once the upload has returned, since the training id comes from its result; a
        // failed upload therefore never marks the row as submitted.
        RecordingsTableCompanion changes;
        changes.id = id;
        changes.cloudRecordingId = CloudRecordingId{result.trainingId};
        changes.status = RecordingStatus::submitted;
        auto writing = database->recordingsDao().updateRecording(changes);
        co_await std::move(writing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        const QString text = textOf(failure);
        larko::logLine(QStringLiteral("Submitting a recording for training failed: ") + text);
        fail(text);
        co_return;
    }
    // Reached only after the row is written, so success means that both the upload and the update
    // went through.
    if (self)
        self->state.add(SubmitForTrainingModalState::success);
}

} // namespace senvo
