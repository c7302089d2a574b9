#pragma once

#include <QCoro/QCoroTask>

namespace senvo {

// What the dictation triggers (global hotkey, dictation microphone, record button) ask of the
// dictation. Triggers never await these requests: they hand them to larko::runDetached.
class DictationTarget {
public:
    virtual ~DictationTarget() = default;

    [[nodiscard]] virtual QCoro::Task<> startRecording() = 0;
    // `isKeyUpEvent`: the stop comes from releasing a held key or button, so a release right
    // after the start (a tap) is ignored and the recording runs on.
    [[nodiscard]] virtual QCoro::Task<> stopRecording(bool isKeyUpEvent) = 0;
    // Whether the recorder is capturing now.
    virtual bool isRecording() const = 0;
};

} // namespace senvo
