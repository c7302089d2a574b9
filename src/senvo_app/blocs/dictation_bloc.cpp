/*
 * Connects the dictation controller to the settings and the views: it passes the controller's
 * state on as Qt change signals, tracks the input devices and the chosen one, and counts a
 * recording's elapsed seconds. The chosen id arrives through the settings subscription and the
 * device list through a coroutine started by the constructor; preWarmSelectedInput runs after
 * either and acts only once there is a list. The coroutines that use the bloc after a wait hold a
 * QPointer to it, as it may be destroyed meanwhile.
 */
#include "dictation_bloc.h"

#include "larko_utils/async/detached.h"
#include "larko_utils/async/qml_outcome.h"
#include "larko_utils/data_subject/property_feed.h"
#include "larko_utils/log/log.h"
#include "senvo_db/src/db/app_settings/app_settings_bloc.h"

#include <QPointer>

namespace senvo {

namespace {

// Hands the controller callbacks instead of values, so each call reads the settings of that moment
// and a change applies without rebuilding the controller. The settings bloc is captured by
// reference and must outlive the controller.
DictationRecordingController::Parts followingSettings(DictationRecordingController::Parts parts,
                                                      const AppSettingsBloc& settings) {
    parts.pasteOnlyIntoStartWindow = [&settings] {
        return settings.currentAppSettings().pasteOnlyIntoStartWindow;
    };
    parts.pasteRules = [&settings] {
        return pasteRulesInForce(settings.currentAppSettings().pasteRules);
    };
    return parts;
}

} // namespace

DictationBloc::DictationBloc(AppSettingsBloc& appSettingsBloc,
                             DictationRecordingController::Parts parts, QObject* parent)
    : larko::BlocBase(parent)
    , controller_(followingSettings(std::move(parts), appSettingsBloc)) {
    settingsSubscription_ =
        appSettingsBloc.appSettings.listen([this](const std::optional<AppSettings>& settings) {
            // An empty value leaves the selected device as it is.
            if (!settings)
                return;
            // Published before the warming, which looks the device up by this id.
            selectedInputDeviceId.add(settings->inputDeviceId);
            preWarmSelectedInput();
        });
    propertyFeeds_.push_back(
        larko::notifyOnEach(controller_.status, this, &DictationBloc::statusChanged));
    const auto& isRecording = controller_.dictationController().isRecording();
    propertyFeeds_.push_back(
        larko::notifyOnEach(isRecording, this, &DictationBloc::isRecordingChanged));
    // Fires once per start, since updateElapsed sets a fresh delay each time and late ticks do not
    // add up. Precise, because a coarse timer may be off by 5 percent and fire some 50 ms before
    // the second is full.
    elapsedTicker_.setSingleShot(true);
    elapsedTicker_.setTimerType(Qt::PreciseTimer);
    connect(&elapsedTicker_, &QTimer::timeout, this, &DictationBloc::updateElapsed);
    // The recorder publishes the flag before it resets the stopwatch (on clear): read it once the
    // publishing call has finished.
    propertyFeeds_.push_back(isRecording.listen([this](bool) {
        QMetaObject::invokeMethod(this, &DictationBloc::updateElapsed, Qt::QueuedConnection);
    }));
    propertyFeeds_.push_back(
        larko::notifyOnEach(controller_.amplitudes, this, &DictationBloc::amplitudesChanged));
    propertyFeeds_.push_back(larko::notifyOnEach(controller_.transcribeError, this,
                                                 &DictationBloc::transcribeErrorChanged));
    propertyFeeds_.push_back(larko::notifyOnEach(controller_.failedDictations, this,
                                                 &DictationBloc::failedDictationsChanged));
    propertyFeeds_.push_back(larko::notifyOnEach(selectedInputDeviceId, this,
                                                 &DictationBloc::selectedInputDeviceIdChanged));
    // Nothing is warmed before this listing ends, whatever the settings deliver until then.
    larko::runDetached(reloadInputDevices(), QStringLiteral("Loading the input devices"));
}

DictationBloc::~DictationBloc() = default;

// A chosen id that is not in the list gives the same answer as no choice at all, so callers cannot
// tell an unplugged device from an unset one.
std::optional<AudioInputDevice> DictationBloc::selectedInputDevice() const {
    const auto& id = selectedInputDeviceId.value();
    if (!id)
        return std::nullopt;
    for (const auto& device : inputDevices.value())
        if (device.id == *id)
            return device;
    return std::nullopt;
}

QCoro::Task<> DictationBloc::reloadInputDevices() {
    const QPointer<DictationBloc> alive(this);
    auto listing = controller_.dictationController().recorder().listInputDevices();
    QList<AudioInputDevice> devices = co_await std::move(listing);
    if (!alive)
        co_return;
    inputDevices.add(std::move(devices));
    // An empty list sets the flag too; preWarmSelectedInput tests for emptiness itself.
    devicesListed_ = true;
    preWarmSelectedInput();
}

void DictationBloc::preWarmSelectedInput() {
    // Before the first list the chosen id cannot be told from a device that is gone, and without
    // any device there is nothing to warm.
    if (devicesListed_ && !inputDevices.value().isEmpty())
        controller_.preWarmAudioInput(selectedInputDevice());
}

QCoro::Task<> DictationBloc::startRecording() {
    if (isRecording()) {
        larko::logLine(QStringLiteral("Recording already in progress, cannot start a new one"));
        co_return;
    }
    // The device is looked up at each start, so the recording gets the choice of this moment, or
    // none if it is not listed.
    auto starting = controller_.startRecording(RecordingId::generate(), selectedInputDevice());
    co_await std::move(starting);
}

QCoro::Task<> DictationBloc::stopRecording(bool isKeyUpEvent) {
    const QPointer<DictationBloc> alive(this);
    auto stopping = controller_.stopRecording(isKeyUpEvent);
    co_await std::move(stopping);
    // Sent only after the controller's stop has finished; an exception from it skips the signal.
    if (alive)
        emit scrollToNewestRequested();
}

bool DictationBloc::isRecording() const {
    return controller_.dictationController().isRecording().value();
}

void DictationBloc::toggleRecording() {
    if (isRecording())
        larko::runDetached(stopRecording(), QStringLiteral("Stopping the dictation"));
    else
        larko::runDetached(startRecording(), QStringLiteral("Starting the dictation"));
}

void DictationBloc::pasteLastDictation() {
    controller_.pasteLastDictation();
}

// Takes the last entry of the list as the newest and does nothing when the list is empty.
void DictationBloc::retryNewestFailedDictation() {
    const auto& failed = controller_.failedDictations.value();
    if (!failed.isEmpty())
        larko::runDetached(controller_.retryFailedDictation(failed.last().id),
                           QStringLiteral("Retrying a dictation"));
}

// Publishes whole seconds and plans the next tick for the moment the next second is full. At 2350
// ms it publishes 2 and waits 650 ms; at exactly 3000 ms it waits 1000 ms, so the delay is never
// 0.
void DictationBloc::updateElapsed() {
    const Stopwatch& stopwatch = controller_.dictationController().stopwatch();
    const long long ms = stopwatch.elapsedMilliseconds();
    // Several calls can fall within one second, for instance a tick and a queued call from the
    // recording flag; the views are told only when the number changes.
    if (const auto seconds = static_cast<int>(ms / 1000); seconds != elapsedSeconds_) {
        elapsedSeconds_ = seconds;
        emit elapsedSecondsChanged();
    }
    // Once the stopwatch stands still no tick is planned, and the next change of the recording
    // flag starts the chain again.
    if (stopwatch.isRunning())
        elapsedTicker_.start(static_cast<int>(1000 - ms % 1000));
    else
        elapsedTicker_.stop();
}

// Uses the same path as the first listing, wrapped so that QML can wait for its end.
QCoro::QmlTask DictationBloc::refreshInputDevices() {
    return larko::toQmlTask(reloadInputDevices(), QStringLiteral("Listing the input devices"));
}

} // namespace senvo
