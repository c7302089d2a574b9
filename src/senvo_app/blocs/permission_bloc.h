#pragma once

#include "larko_utils/bloc/bloc_base.h"
#include "larko_utils/bloc/bloc_provider.h"
#include "larko_utils/data_subject/data_subject.h"

#include <QObject>
#include <qqmlintegration.h>

#include <optional>

namespace senvo {

// Outcomes of the platforms' permission prompts (microphone, accessibility). The client does not
// prompt on these platforms yet, so the holders stay empty; views may already observe them.
struct MacosPermissionResult {
    bool operator==(const MacosPermissionResult&) const = default;
};
struct WindowsPermissionResult {
    bool operator==(const WindowsPermissionResult&) const = default;
};

class PermissionBloc : public larko::BlocBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Provided by the app core")

public:
    using larko::BlocBase::BlocBase;

    static PermissionBloc* of(const QObject* context) {
        return larko::MultiBlocProvider::of<PermissionBloc>(context);
    }

    larko::DataSubject<std::optional<MacosPermissionResult>> macosPermissionResult{std::nullopt};
    larko::DataSubject<std::optional<WindowsPermissionResult>> windowsPermissionResult{
        std::nullopt};
};

} // namespace senvo
