/*
 * Follows one recording's row for the details page and runs three jobs beside it: the delayed
 * transcript save, the audio player and a copy of the audio file. create reads the row first and
 * builds a controller only when there is one; init then runs detached, subscribes to the row and
 * prepares the player. The page can drop the controller during an await, so init and readCopy hold
 * a QPointer and check it with closed_ before going on. A copy takes two calls, saveFile and then
 * writeCopy, with the bytes waiting in copy_ between them.
 */
#include "recording_details_controller.h"

#include "larko_utils/async/detached.h"
#include "larko_utils/async/qml_outcome.h"
#include "larko_utils/data_subject/property_feed.h"
#include "larko_utils/log/log.h"
#include "senvo_db/src/db/app/app_database.h"
#include "senvo_db/src/db/app/recordings_dao.h"
#include "senvo_db/src/db/recording_file_store/recording_file_store.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>

#include <stdexcept>

namespace senvo {

namespace {

// Runs on its own, so that an edit made just before the page was left is still written.
[[nodiscard]] QCoro::Task<> writeEditedText(std::shared_ptr<AppDatabase> database, RecordingId id,
                                            QString text) {
    // The parameters are taken by value, so the coroutine owns them: the shared_ptr keeps the
    // database alive and the text stays valid after the controller is gone.
    RecordingsTableCompanion changes;
    changes.id = std::move(id);
    changes.editedText = std::optional<QString>(std::move(text));
    changes.updatedAt = QDateTime::currentDateTime();
    auto writing = database->recordingsDao().updateRecording(std::move(changes));
    co_await std::move(writing);
}

// The local file a save dialog chose. Qt 6.4's own (non-native) dialog hands a name typed into
// its field over as a bare absolute path, without "file:".
QString localPathOf(const QUrl& file) {
    if (file.isLocalFile())
        return file.toLocalFile();
    if (file.scheme().isEmpty() && QDir::isAbsolutePath(file.path()))
        return file.path();
    // An empty result means "not a local file": fileExists answers false to it and writeCopyTo
    // refuses it.
    return {};
}

} // namespace

QCoro::Task<std::unique_ptr<RecordingDetailsController>>
RecordingDetailsController::create(Parts parts, RecordingId id) {
    auto reading = parts.database->recordingsDao().getRecording(id);
    std::optional<Recording> row = co_await std::move(reading);
    if (!row)
        throw std::runtime_error("Recording not found");
    // The constructor is private, so std::make_unique cannot reach it.
    std::unique_ptr<RecordingDetailsController> controller(
        new RecordingDetailsController(std::move(parts), std::move(*row)));
    // Not awaited, so create does not wait for the audio file. A QCoro task starts at once, so the
    // row subscription is already made when this call returns.
    larko::runDetached(controller->init(), QStringLiteral("Loading the player of a recording"));
    co_return controller;
}

// modal_ gets database_ and fileStore_, not the pointers in parts, which are moved from by then;
// this relies on both members being declared before modal_. initialText_ is taken once, so later
// row updates do not change what the editor started with.
RecordingDetailsController::RecordingDetailsController(Parts parts, Recording row)
    : recording(row)
    , database_(std::move(parts.database))
    , fileStore_(std::move(parts.fileStore))
    , id_(row.id)
    , initialText_(row.displayText())
    , modal_(
          std::make_unique<SubmitForTrainingModal>(database_, fileStore_, row.id, parts.backend)) {
    saveTimer_.setSingleShot(true);
    saveTimer_.setInterval(saveDelay);
    connect(&saveTimer_, &QTimer::timeout, this, &RecordingDetailsController::saveNow);
    recordingFeed_ =
        larko::notifyOnEach(recording, this, &RecordingDetailsController::recordingChanged);
}

RecordingDetailsController::~RecordingDetailsController() = default;

QCoro::Task<> RecordingDetailsController::init() {
    QPointer<RecordingDetailsController> self(this);
    const auto database = database_;
    const auto files = fileStore_;
    recordingSubscription_ = database->recordingsDao().streamRecording(id_).listen(
        [this](const std::optional<Recording>& row) {
            // A row that is gone leaves the last one shown.
            if (row && !recording.isClosed())
                recording.add(*row);
        },
        [](std::exception_ptr error) {
            larko::logLine(QStringLiteral("Following a recording failed: ") +
                           larko::UncaughtErrors::describe(error));
        });

    auto reading = database->recordingsDao().getRecording(id_);
    const std::optional<Recording> row = co_await std::move(reading);
    // self is tested first, because closed_ can only be read while the controller exists.
    if (!self || self->closed_ || !row)
        co_return;
    auto locating = files->getRecordingPath(row->fileReference());
    const QString path = co_await std::move(locating);
    if (!self || self->closed_ || path.isEmpty())
        co_return;
    // audioPlayer() returns null until the player is ready, so its ready signal is what tells the
    // view that the property changed. With an empty path no player is made and the property stays
    // null.
    self->player_ = std::make_unique<RecordingAudioPlayer>(path);
    connect(self->player_.get(), &RecordingAudioPlayer::ready, self,
            &RecordingDetailsController::audioPlayerChanged);
}

// Each call restarts the single-shot timer: edits at 0, 100 and 200 ms give one save at 450 ms,
// with the third text. The pending state is read before start(), which sets it, so
// savePendingChanged fires for the first edit only.
void RecordingDetailsController::onTextChanged(const QString& text) {
    pendingText_ = text;
    const bool wasPending = saveTimer_.isActive();
    saveTimer_.start();
    if (!wasPending)
        emit savePendingChanged();
}

void RecordingDetailsController::saveNow() {
    larko::runDetached(writeEditedText(database_, id_, pendingText_),
                       QStringLiteral("Saving an edited transcript"));
    // A single-shot timer is already inactive when it times out, so savePending reads false here.
    emit savePendingChanged();
}

// The date is the local one: created at 23:30 UTC on 2024-03-05 and viewed at UTC+2, id "abc" with
// extension "wav" gives "senvo-recording-2024-03-06-abc.wav".
QString RecordingDetailsController::suggestedFileName(const Recording& recording) {
    return QString::fromLatin1(copyNamePrefix) +
           recording.createdAt.toLocalTime().toString(QStringLiteral("yyyy-MM-dd")) +
           QLatin1Char('-') + recording.id.value + QLatin1Char('.') + extension(recording.fileType);
}

void RecordingDetailsController::saveFile() {
    larko::runDetached(readCopy(), QStringLiteral("Saving a copy of a recording"));
}

QCoro::Task<> RecordingDetailsController::readCopy() {
    QPointer<RecordingDetailsController> self(this);
    // Copied before the await, so the suggested name and type belong to the file that was read
    // even if the row changes meanwhile.
    const Recording row = recording.value();
    const auto files = fileStore_;
    QByteArray bytes;
    try {
        auto reading = files->readFileBinary(row.fileReference());
        bytes = co_await std::move(reading);
    } catch (...) {
        // No dialog and no message: there is nothing to save.
        larko::logLine(QStringLiteral("The audio file to copy cannot be read: ") +
                       larko::UncaughtErrors::describe(std::current_exception()));
        co_return;
    }
    if (!self || self->closed_)
        co_return;
    // Stored before the signal, since a view may answer it at once with writeCopy or discardCopy.
    // An earlier copy still waiting is replaced.
    self->copy_ = Copy{std::move(bytes)};
    emit self->saveDialogRequested(suggestedFileName(row), extension(row.fileType),
                                   mimeType(row.fileType));
}

bool RecordingDetailsController::fileExists(const QUrl& file) {
    const QString path = localPathOf(file);
    return !path.isEmpty() && QFileInfo::exists(path);
}

QUrl RecordingDetailsController::copyFolder() {
    return QUrl::fromLocalFile(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

QCoro::QmlTask RecordingDetailsController::writeCopy(const QUrl& file) {
    return larko::toQmlTask(writeCopyTo(localPathOf(file)),
                            QStringLiteral("Writing a copy of a recording"));
}

QCoro::Task<> RecordingDetailsController::writeCopyTo(QString path) {
    // Taken out before any check, so one read serves one attempt: after a failed write the bytes
    // are gone and saveFile has to run again.
    std::optional<Copy> copy = std::exchange(copy_, std::nullopt);
    if (!copy)
        throw std::runtime_error("No copy was read");
    if (path.isEmpty())
        throw std::runtime_error("A copy can only be written to a local file");
    // Written beside the target and renamed over it: an existing file is whole either way.
    QSaveFile file(path);
    // A short write counts as a failure too. Without a successful commit() the target is not
    // touched.
    if (!file.open(QIODevice::WriteOnly) || file.write(copy->bytes) != copy->bytes.size() ||
        !file.commit())
        throw std::runtime_error("Cannot write the copy: " + file.errorString().toStdString());
    larko::logLine(QStringLiteral("Recording copy saved, path: ") + path);
    // With no co_await in the body, this makes the function a coroutine, so the exceptions above
    // end up in the task instead of leaving writeCopy directly.
    co_return;
}

// Later calls do nothing. Whether the player was shown is read before release() empties player_,
// and the signal comes after it, so a view that reads audioPlayer again gets null.
void RecordingDetailsController::close() {
    if (std::exchange(closed_, true))
        return;
    recordingSubscription_ = {};
    copy_.reset();
    if (player_) {
        player_->stop();
        const bool wasShown = player_->isReady();
        // Deleted once the view that shows it, dropped just before, is gone.
        player_.release()->deleteLater();
        if (wasShown)
            emit audioPlayerChanged();
    }
    recording.close();
}

} // namespace senvo
