#pragma once

#include "larko_utils/log/log.h"

#include <QString>
#include <QStringList>

#include <algorithm>

namespace senvo::testing {

// Whether a line of the log history starts with `start`.
inline bool logHas(const QString& start) {
    const auto lines = larko::LogHistory::shared().lines();
    return std::any_of(lines.begin(), lines.end(),
                       [&](const QString& line) { return line.startsWith(start); });
}

// How many lines of the log history are exactly `line`.
inline qsizetype logCount(const QString& line) {
    return larko::LogHistory::shared().lines().count(line);
}

} // namespace senvo::testing
