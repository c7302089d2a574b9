#include "core/authenticated_core.h"

#include "core/app_core.h"

namespace senvo {

AuthenticatedCore::AuthenticatedCore() = default;
AuthenticatedCore::~AuthenticatedCore() = default;

larko::BlocDefiners AuthenticatedCore::blocDefiners() const { return {}; }

QCoro::Task<std::unique_ptr<AuthenticatedCore>> buildAuthenticatedCore(AppCore&) {
    co_return std::make_unique<AuthenticatedCore>();
}

} // namespace senvo
