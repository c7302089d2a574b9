#pragma once

#include "larko_utils/data_subject/data_subject.h"
#include "larko_utils/data_subject/subscription.h"
#include "senvo_db/src/models/ids.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <qqmlintegration.h>

#include <memory>
#include <optional>

namespace senvo {

class AppDatabase;
class RecordingFileStore;
class SenvoBackendBloc;

namespace SubmitForTrainingModalStateNs {
Q_NAMESPACE
QML_NAMED_ELEMENT(SubmitForTrainingModalState)
enum class SubmitForTrainingModalState { initial, loading, success, error };
Q_ENUM_NS(SubmitForTrainingModalState)
} // namespace SubmitForTrainingModalStateNs
using SubmitForTrainingModalStateNs::SubmitForTrainingModalState;

// The training submission of one recording: uploads the row with its audio file and marks the
// row submitted with the backend's training id. A failed upload leaves the row as it was, so a
// retry sends the same recording again.
class SubmitForTrainingModal : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by a RecordingDetailsController")
    Q_PROPERTY(senvo::SubmitForTrainingModalStateNs::SubmitForTrainingModalState state READ
                   currentState NOTIFY stateChanged)
    Q_PROPERTY(QString errorMessage READ errorText NOTIFY errorMessageChanged)
    Q_PROPERTY(bool hasErrorMessage READ hasErrorMessage NOTIFY errorMessageChanged)

public:
    static constexpr auto recordingMissingToast = "Aufzeichnung nicht gefunden.";
    static constexpr auto fileMissingToast = "Aufzeichnungsdatei nicht gefunden.";

    SubmitForTrainingModal(std::shared_ptr<AppDatabase> database,
                           std::shared_ptr<RecordingFileStore> fileStore, RecordingId id,
                           SenvoBackendBloc& backend, QObject* parent = nullptr);

    larko::DataSubject<SubmitForTrainingModalState> state{SubmitForTrainingModalState::initial};
    larko::DataSubject<std::optional<QString>> errorMessage;

    // One submission; its failures end in the `error` state (and a toast or the error text),
    // never in an exception.
    [[nodiscard]] QCoro::Task<> submitForTraining();
    // For the view's "Absenden" and "Erneut versuchen".
    Q_INVOKABLE void submit();

    SubmitForTrainingModalState currentState() const { return state.value(); }
    QString errorText() const { return errorMessage.value().value_or(QString()); }
    bool hasErrorMessage() const { return errorMessage.value().has_value(); }

signals:
    void stateChanged();
    void errorMessageChanged();

private:
    std::shared_ptr<AppDatabase> database_;
    std::shared_ptr<RecordingFileStore> fileStore_;
    RecordingId id_;
    SenvoBackendBloc& backend_;
    larko::Subscription stateFeed_;
    larko::Subscription errorFeed_;
};

} // namespace senvo
