#pragma once

#include "larko_components/toast/toast_center.h"

#include <QStringList>

namespace senvo::testing {

// The titles of the toasts standing now, oldest first.
inline QStringList toastTitles() {
    QStringList titles;
    auto& center = larko::ToastCenter::shared();
    for (int row = 0; row < center.rowCount(); ++row)
        titles << center.data(center.index(row), larko::ToastCenter::TitleRole).toString();
    return titles;
}

} // namespace senvo::testing
