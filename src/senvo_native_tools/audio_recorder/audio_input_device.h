#pragma once

#include <QString>

namespace senvo {

// An audio input device as the platform reports it. `id` is stable across runs and is what the
// settings keep; `label` is what the user sees.
struct AudioInputDevice {
    QString id;
    QString label;

    friend bool operator==(const AudioInputDevice&, const AudioInputDevice&) = default;
};

} // namespace senvo
