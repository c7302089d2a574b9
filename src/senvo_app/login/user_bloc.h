#pragma once

#include "api/wire_models.h"
#include "larko_utils/bloc/bloc_base.h"
#include "larko_utils/bloc/bloc_provider.h"
#include "larko_utils/data_subject/data_subject.h"

#include <QCoro/QCoroTask>
#include <qqmlintegration.h>

#include <optional>

namespace senvo {

class SenvoBackendBloc;

// The user's settings kept by the backend.
struct UserSettings {
    bool useRecordingsForTraining = false;
    bool operator==(const UserSettings&) const = default;
};

// The signed-in user and their backend settings, loaded when the signed-in app starts.
class UserBloc : public larko::BlocBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the signed-in app's root")

public:
    // Starts loading at once, without waiting; a failed load reaches the uncaught-error handler.
    explicit UserBloc(SenvoBackendBloc& backend, QObject* parent = nullptr);

    static UserBloc* of(const QObject* context) {
        return larko::MultiBlocProvider::of<UserBloc>(context);
    }

    larko::DataSubject<std::optional<AuthUser>> user{std::nullopt};
    larko::DataSubject<std::optional<UserSettings>> userSettings{std::nullopt};

    // Publishes the user, then the settings; a failing step ends the refresh with its error and
    // leaves what was published before.
    [[nodiscard]] QCoro::Task<> refreshData();

private:
    SenvoBackendBloc& backend_;
};

} // namespace senvo
