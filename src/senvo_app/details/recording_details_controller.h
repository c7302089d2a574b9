#pragma once

#include "recording_audio_player.h"
#include "submit_for_training_modal.h"

#include "larko_utils/data_subject/data_subject.h"
#include "larko_utils/data_subject/subscription.h"
#include "senvo_db/src/db/app/tables.h"

#include <QByteArray>
#include <QCoro/QCoroQmlTask>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <qqmlintegration.h>

#include <memory>
#include <optional>

namespace senvo {

class AppDatabase;
class RecordingFileStore;
class SenvoBackendBloc;

// One loaded recording on the details page: its row following the database, the delayed save
// of the edited transcript, its player, a copy of its audio file and its training submission.
class RecordingDetailsController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Loaded by RecordingDetailsBloc")
    Q_PROPERTY(QString recordingId READ recordingId CONSTANT)
    // What the editor starts with: the edit when there is one, else the recognised text.
    Q_PROPERTY(QString initialText READ initialText CONSTANT)
    // The current row: its training status (RecordingsModel.Status values), creation time and
    // duration in whole milliseconds.
    Q_PROPERTY(int status READ status NOTIFY recordingChanged)
    Q_PROPERTY(QDateTime createdAt READ createdAt NOTIFY recordingChanged)
    Q_PROPERTY(int durationMs READ durationMs NOTIFY recordingChanged)
    // Null until the player has loaded the audio file, and for good when it cannot.
    Q_PROPERTY(senvo::RecordingAudioPlayer* audioPlayer READ audioPlayer NOTIFY audioPlayerChanged)
    Q_PROPERTY(senvo::SubmitForTrainingModal* submitForTrainingModal READ modal CONSTANT)
    // An edit is waiting for its delayed save.
    Q_PROPERTY(bool savePending READ savePending NOTIFY savePendingChanged)

public:
    static constexpr std::chrono::milliseconds saveDelay{250};
    static constexpr auto copyNamePrefix = "senvo-recording-";

    struct Parts {
        std::shared_ptr<AppDatabase> database;
        SenvoBackendBloc& backend;
        std::shared_ptr<RecordingFileStore> fileStore;
    };

    // Reads the row and builds the controller, which then loads its player by itself. Fails
    // with "Recording not found" when there is no such row.
    [[nodiscard]] static QCoro::Task<std::unique_ptr<RecordingDetailsController>>
    create(Parts parts, RecordingId id);
    ~RecordingDetailsController() override;

    // The name a copy is offered under: the prefix, the local creation date (yyyy-MM-dd), "-",
    // the id and the extension of the file type.
    static QString suggestedFileName(const Recording& recording);

    larko::DataSubject<Recording> recording;

    // Restarts the delayed save with the editor's whole text: only the last text of a burst is
    // written, 250 ms after it. Closing does not cancel a pending save.
    Q_INVOKABLE void onTextChanged(const QString& text);
    // Reads the audio file and asks the view for a save dialog (saveDialogRequested); nothing
    // happens when the file cannot be read.
    Q_INVOKABLE void saveFile();
    // Writes the copy read by saveFile to the chosen file, replacing it atomically; resolves with
    // a taskOutcome. The bytes are dropped afterwards, as by discardCopy.
    Q_INVOKABLE QCoro::QmlTask writeCopy(const QUrl& file);
    Q_INVOKABLE void discardCopy() { copy_.reset(); }
    Q_INVOKABLE static bool fileExists(const QUrl& file);
    // Where the save dialog opens: the documents folder.
    Q_INVOKABLE static QUrl copyFolder();

    // Releases the player and the row subscription; a pending save still runs.
    void close();

    QString recordingId() const { return id_.value; }
    QString initialText() const { return initialText_; }
    int status() const { return static_cast<int>(recording.value().status); }
    QDateTime createdAt() const { return recording.value().createdAt; }
    int durationMs() const { return int(recording.value().duration.count() / 1000); }
    RecordingAudioPlayer* audioPlayer() const {
        return player_ && player_->isReady() ? player_.get() : nullptr;
    }
    SubmitForTrainingModal* modal() const { return modal_.get(); }
    bool savePending() const { return saveTimer_.isActive(); }

signals:
    void recordingChanged();
    void audioPlayerChanged();
    void savePendingChanged();
    // A copy is read: the view opens its save dialog with this name.
    void saveDialogRequested(const QString& suggestedName, const QString& extension,
                             const QString& mimeType);

private:
    struct Copy {
        QByteArray bytes;
    };

    RecordingDetailsController(Parts parts, Recording row);
    [[nodiscard]] QCoro::Task<> init();
    [[nodiscard]] QCoro::Task<> readCopy();
    [[nodiscard]] QCoro::Task<> writeCopyTo(QString path);
    void saveNow();

    std::shared_ptr<AppDatabase> database_;
    std::shared_ptr<RecordingFileStore> fileStore_;
    RecordingId id_;
    QString initialText_;
    QString pendingText_;
    QTimer saveTimer_;
    std::unique_ptr<SubmitForTrainingModal> modal_;
    std::unique_ptr<RecordingAudioPlayer> player_;
    std::optional<Copy> copy_;
    larko::Subscription recordingSubscription_;
    larko::Subscription recordingFeed_;
    bool closed_ = false;
};

} // namespace senvo
