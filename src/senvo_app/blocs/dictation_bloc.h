#pragma once

#include "dictation_recording_controller.h"
#include "dictation_target.h"
#include "models/input_devices_model.h"

#include "larko_utils/bloc/bloc_base.h"
#include "larko_utils/bloc/bloc_provider.h"
#include "larko_utils/data_subject/data_subject.h"
#include "larko_utils/data_subject/subscription.h"

#include <QCoro/QCoroQmlTask>
#include <QList>
#include <QString>
#include <QTimer>
#include <qqmlintegration.h>

#include <optional>
#include <vector>

namespace senvo {

class AppSettingsBloc;

// What views, the global hotkey and the dictation microphone talk to: starts and stops
// dictations, and keeps the list of microphones and the one chosen in the settings.
class DictationBloc : public larko::BlocBase, public DictationTarget {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Provided by the signed-in core")
    Q_PROPERTY(senvo::DictationRecordingStatusNs::DictationRecordingStatus status READ status NOTIFY
                   statusChanged)
    // Input levels (0 to 1) of the running recording, oldest first; empty while none runs.
    Q_PROPERTY(QList<double> amplitudes READ amplitudes NOTIFY amplitudesChanged)
    // Whether the recorder captures right now.
    Q_PROPERTY(bool isRecording READ isRecording NOTIFY isRecordingChanged)
    // Whole seconds on the recorder's stopwatch: the running recording's length, kept after a
    // stop until the stopwatch is reset. Changes once a second while recording and after each
    // start, stop and reset; no timer runs while nothing records.
    Q_PROPERTY(int elapsedSeconds READ elapsedSeconds NOTIFY elapsedSecondsChanged)
    // Why the last dictation failed, where the user gets a specific explanation.
    Q_PROPERTY(bool recordingWasTooShort READ recordingWasTooShort NOTIFY transcribeErrorChanged)
    // Whether a dictation of this run failed to be transcribed and can be sent again.
    Q_PROPERTY(bool hasFailedDictation READ hasFailedDictation NOTIFY failedDictationsChanged)
    // The microphone of the settings; empty for the system's default.
    Q_PROPERTY(QString selectedInputDeviceId READ selectedInputDeviceIdText NOTIFY
                   selectedInputDeviceIdChanged)
    // The microphones the platform lists (the settings' picker).
    Q_PROPERTY(senvo::InputDevicesModel* inputDevices READ inputDevicesModel CONSTANT)

public:
    // Loads the device list without waiting and follows the settings' chosen microphone.
    DictationBloc(AppSettingsBloc& appSettingsBloc, DictationRecordingController::Parts parts,
                  QObject* parent = nullptr);
    ~DictationBloc() override;

    static DictationBloc* of(const QObject* context) {
        return larko::MultiBlocProvider::of<DictationBloc>(context);
    }

    DictationRecordingController& controller() { return controller_; }

    larko::DataSubject<QList<AudioInputDevice>> inputDevices{{}};
    larko::DataSubject<std::optional<QString>> selectedInputDeviceId{std::nullopt};
    InputDevicesModel* inputDevicesModel() { return &inputDevicesModel_; }

    // The chosen microphone among the known ones; nothing means the system's default input.
    std::optional<AudioInputDevice> selectedInputDevice() const;
    [[nodiscard]] QCoro::Task<> reloadInputDevices();

    [[nodiscard]] QCoro::Task<> startRecording() override;
    [[nodiscard]] QCoro::Task<> stopRecording(bool isKeyUpEvent = false) override;
    bool isRecording() const override;

    // The home screen's record button: stops a running recording, starts one otherwise.
    Q_INVOKABLE void toggleRecording();
    // The last dictation's text once more, into the window that has the focus now.
    Q_INVOKABLE void pasteLastDictation();
    // The error explanation's "Erneut senden": sends the newest failed dictation again.
    Q_INVOKABLE void retryNewestFailedDictation();
    // The settings' "Aktualisieren": lists the microphones again.
    Q_INVOKABLE QCoro::QmlTask refreshInputDevices();

    DictationRecordingStatus status() const { return controller_.status.value(); }
    QList<double> amplitudes() const {
        return controller_.amplitudes.value().value_or(QList<double>());
    }
    bool hasFailedDictation() const { return !controller_.failedDictations.value().isEmpty(); }
    int elapsedSeconds() const { return elapsedSeconds_; }
    bool recordingWasTooShort() const { return controller_.transcribeError.value().has_value(); }
    QString selectedInputDeviceIdText() const {
        return selectedInputDeviceId.value().value_or(QString());
    }

signals:
    void statusChanged();
    void isRecordingChanged();
    void elapsedSecondsChanged();
    void amplitudesChanged();
    void transcribeErrorChanged();
    void failedDictationsChanged();
    void selectedInputDeviceIdChanged();
    // After a stop: the home list (reversed, newest at offset 0) scrolls to its newest entry,
    // animated over 300 ms with an ease-out curve. Nothing happens while no list is shown.
    void scrollToNewestRequested();

private:
    // Reads the stopwatch and, while it runs, wakes up again at its next whole second.
    void updateElapsed();
    // Prepares the microphone the next start will use: the chosen one, or the system's default
    // input when none is chosen or the chosen one is not listed.
    void preWarmSelectedInput();

    DictationRecordingController controller_;
    InputDevicesModel inputDevicesModel_{inputDevices};
    larko::Subscription settingsSubscription_;
    std::vector<larko::Subscription> propertyFeeds_;
    int elapsedSeconds_ = 0;
    QTimer elapsedTicker_;
    bool devicesListed_ = false;
};

} // namespace senvo
