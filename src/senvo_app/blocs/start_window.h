#pragma once

#include <QCoro/QCoroTask>
#include <QObject>

#include <optional>

namespace senvo {

class AutoPasteService;

// The application window a dictation belongs to: the one with the keyboard focus when the
// dictation starts or, when one of the client's own windows has it (its record button was
// clicked), the one the user worked in before. That one is looked up whenever the pointer enters
// a window of the client: a click on the client follows such an entry while the focus is still
// elsewhere. Nothing when the platform cannot tell.
class StartWindowTracker final : public QObject {
public:
    explicit StartWindowTracker(AutoPasteService& paste);
    ~StartWindowTracker() override;

    [[nodiscard]] QCoro::Task<std::optional<qint64>> windowOfStart();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Failures count as none: not knowing the window must not stop a dictation.
    [[nodiscard]] QCoro::Task<std::optional<qint64>> focusedWindow();
    [[nodiscard]] QCoro::Task<> rememberFocusedOtherWindow();

    AutoPasteService& paste_;
    std::optional<qint64> lastOtherWindow_;
};

} // namespace senvo
