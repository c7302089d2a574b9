#pragma once

#include "data_subject.h"
#include "subscription.h"

#include <QObject>

namespace larko {

// A controller's Q_PROPERTY is the face of one of its subjects: the property reads the subject's
// value, and this feed sends the property's NOTIFY signal for every publication (equal values
// included, as the subject does). Keep the returned subscription in the controller.
template <typename T, typename Owner>
[[nodiscard]] Subscription notifyOnEach(const DataSubject<T>& subject, Owner* owner,
                                        void (Owner::*notify)()) {
    bool replayed = false;
    return subject.listen([owner, notify, replayed](const T&) mutable {
        // The first call replays the current value, which the property already reads.
        if (!std::exchange(replayed, true))
            return;
        (owner->*notify)();
    });
}

} // namespace larko
