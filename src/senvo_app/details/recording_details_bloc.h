#pragma once

#include "recording_details_controller.h"

#include "larko_utils/bloc/bloc_base.h"
#include "larko_utils/bloc/bloc_provider.h"
#include "larko_utils/data_subject/data_subject.h"
#include "larko_utils/data_subject/subscription.h"
#include "senvo_db/src/models/ids.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <qqmlintegration.h>

#include <memory>

namespace senvo {

class AppDatabase;
class RecordingFileStore;
class SenvoBackendBloc;

// Loads the recording the details page shows, one at a time: loading another one or leaving
// the page closes the current controller first.
class RecordingDetailsBloc : public larko::BlocBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Provided by the signed-in core")
    // Null while no recording is loaded or while one is loading.
    Q_PROPERTY(
        senvo::RecordingDetailsController* controller READ controller NOTIFY controllerChanged)

public:
    RecordingDetailsBloc(std::shared_ptr<AppDatabase> database, SenvoBackendBloc& backend,
                         std::shared_ptr<RecordingFileStore> fileStore, QObject* parent = nullptr);
    ~RecordingDetailsBloc() override;

    static RecordingDetailsBloc* of(const QObject* context) {
        return larko::MultiBlocProvider::of<RecordingDetailsBloc>(context);
    }

    larko::DataSubject<RecordingDetailsController*> recordingDetailsController{nullptr};

    // Closes the current controller, then loads `id` and publishes its controller when ready.
    // Fails with "Recording not found" (nothing published) when there is no such row.
    [[nodiscard]] QCoro::Task<> load(RecordingId id);
    // The same, started without waiting; a failure goes to the uncaught-error handler.
    Q_INVOKABLE void loadRecording(const QString& recordingId);
    // Closes the current controller, if any, and publishes nothing.
    Q_INVOKABLE void clearData();

    RecordingDetailsController* controller() const { return recordingDetailsController.value(); }

signals:
    void controllerChanged();

private:
    std::shared_ptr<AppDatabase> database_;
    SenvoBackendBloc& backend_;
    std::shared_ptr<RecordingFileStore> fileStore_;
    std::unique_ptr<RecordingDetailsController> current_;
    // Counts loads, so that a load overtaken by a newer one (or by clearData) is dropped.
    quint64 generation_ = 0;
    larko::Subscription controllerFeed_;
};

} // namespace senvo
