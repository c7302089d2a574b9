/*
 * Reads the shared toast center row by row through one role, with shorthands for titles and
 * subtitles.
 */
#pragma once

#include "larko_components/toast/toast_center.h"

#include <QStringList>

namespace senvo::testing {

// One text of each toast standing now, oldest first.
inline QStringList toastTexts(larko::ToastCenter::Role role) {
    QStringList texts;
    auto& center = larko::ToastCenter::shared();
    // A toast without text for the role adds an empty string, so list positions still match rows.
    for (int row = 0; row < center.rowCount(); ++row)
        texts << center.data(center.index(row), role).toString();
    return texts;
}

inline QStringList toastTitles() {
    return toastTexts(larko::ToastCenter::TitleRole);
}
inline QStringList toastSubtitles() {
    return toastTexts(larko::ToastCenter::SubtitleRole);
}

} // namespace senvo::testing
