#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include "senvo_db/src/db/app_settings/paste_rule.h"
#include "senvo_native_tools/native/native_models.h"

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace senvo {

class AutoPasteService;

// Puts a dictation's text where the user meant it: into the window the dictation began in, and
// only while that window has the focus, the way its application takes text (its paste profile).
// Whatever is not pasted is offered on a toast (copy, or paste into that window after bringing
// it back); the text itself is in the history anyway.
class TextDelivery final : public QObject {
public:
    static constexpr auto windowChangedTitle = "Nicht eingefügt: das Fenster wurde gewechselt";
    static constexpr auto notTakenTitle = "Text nicht eingefügt";
    static constexpr auto interruptedTitle = "Text nur teilweise eingefügt";
    static constexpr auto copyLabel = "Kopieren";
    static constexpr auto pasteLabel = "Einfügen";
    // Long enough to decide; the toast names no deadline.
    static constexpr std::chrono::milliseconds offerTime{15000};

    struct Parts {
        AutoPasteService& paste;
        // The user's choice; off pastes wherever the focus is, as clients did before.
        std::function<bool()> onlyIntoStartWindow;
        // The paste rules in the order they are asked (the user's own, then the built-in ones).
        std::function<std::vector<PasteRule>()> pasteRules;
        std::function<void(const QString&)> copyText;
    };

    explicit TextDelivery(Parts parts);

    // Pastes `text` into `startWindow` (nothing known: wherever the focus is). Never throws: a
    // failure of the paste ends in the "Error pasting text" toast.
    [[nodiscard]] QCoro::Task<> deliver(QString text, std::optional<qint64> startWindow);

private:
    [[nodiscard]] QCoro::Task<> pasteIntoWindow(QString text, qint64 window);
    [[nodiscard]] QCoro::Task<PasteOptions> optionsForWindow(qint64 window);
    [[nodiscard]] QCoro::Task<> bringBackAndPaste(QString text, qint64 window);
    void offer(const QString& title, const QString& text, std::optional<qint64> window);

    Parts parts_;
};

} // namespace senvo
