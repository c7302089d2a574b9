#include "text_controller.h"

#include "larko_utils/log/log.h"

namespace senvo {

TextController::TextController(Kind kind, QObject* parent)
    : QObject(parent)
    , kind_(kind) {}

void TextController::setText(const QString& text) {
    if (text == text_)
        return;
    if (kind_ == Kind::secret) {
        // Only the text as it stands is a secret; the prefixes typed on the way are not kept.
        larko::LogRedaction::unregisterSecret(text_);
        larko::LogRedaction::registerSecret(text);
    }
    text_ = text;
    emit textChanged();
}

} // namespace senvo
