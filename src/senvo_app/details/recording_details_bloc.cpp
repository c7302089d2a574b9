/*
 * Holds the details controller of one recording at a time and publishes it through
 * recordingDetailsController. Loading first retires the previous controller, then waits for the
 * new one; a generation counter tells afterwards whether the result is still wanted.
 */
#include "recording_details_bloc.h"

#include "larko_utils/async/detached.h"
#include "larko_utils/data_subject/property_feed.h"

#include <QPointer>

namespace senvo {

RecordingDetailsBloc::RecordingDetailsBloc(std::shared_ptr<AppDatabase> database,
                                           SenvoBackendBloc& backend,
                                           std::shared_ptr<RecordingFileStore> fileStore,
                                           QObject* parent)
    : larko::BlocBase(parent)
    , database_(std::move(database))
    , backend_(backend)
    , fileStore_(std::move(fileStore)) {
    controllerFeed_ = larko::notifyOnEach(recordingDetailsController, this,
                                          &RecordingDetailsBloc::controllerChanged);
}

RecordingDetailsBloc::~RecordingDetailsBloc() {
    if (current_)
        current_->close();
}

QCoro::Task<> RecordingDetailsBloc::load(RecordingId id) {
    clearData();
    QPointer<RecordingDetailsBloc> self(this);
    // Read after clearData, which raises the counter; read earlier, the load would discard its own
    // result.
    const quint64 generation = generation_;
    auto creating = RecordingDetailsController::create(
        {.database = database_, .backend = backend_, .fileStore = fileStore_}, std::move(id));
    std::unique_ptr<RecordingDetailsController> controller = co_await std::move(creating);
    // If this load took generation 5 and another has since raised it to 6, the late controller is
    // closed unpublished. The bloc itself may also be gone by now.
    if (!self || self->generation_ != generation) {
        controller->close();
        co_return;
    }
    self->current_ = std::move(controller);
    self->recordingDetailsController.add(self->current_.get());
}

void RecordingDetailsBloc::loadRecording(const QString& recordingId) {
    larko::runDetached(load(RecordingId{recordingId}), QStringLiteral("Loading a recording"));
}

void RecordingDetailsBloc::clearData() {
    ++generation_;
    std::unique_ptr<RecordingDetailsController> old = std::move(current_);
    if (recordingDetailsController.value())
        recordingDetailsController.add(nullptr);
    if (!old)
        return;
    old->close();
    // An edit made just before leaving is still written when its delay has passed.
    RecordingDetailsController* closing = old.release();
    // The bloc owns the released controller as its parent, so it cannot outlive the bloc even if
    // its save never ends.
    closing->setParent(this);
    if (!closing->savePending()) {
        closing->deleteLater();
        return;
    }
    connect(closing, &RecordingDetailsController::savePendingChanged, closing, [closing] {
        // Deferred because the controller is still emitting this signal.
        if (!closing->savePending())
            closing->deleteLater();
    });
}

} // namespace senvo
