#include "core/login_core.h"

#include "core/app_core.h"

namespace senvo {

LoginCore::LoginCore() = default;
LoginCore::~LoginCore() = default;

larko::BlocDefiners LoginCore::blocDefiners() const { return {}; }

std::unique_ptr<LoginCore> buildLoginCore(AppCore&) { return std::make_unique<LoginCore>(); }

} // namespace senvo
