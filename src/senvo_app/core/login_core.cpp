/*
 * Builds the signed-out controllers as a chain, with both email forms on one login controller, and
 * hands them to the views.
 */
#include "core/login_core.h"

#include "login/email_form_bloc.h"
#include "login/login_bloc.h"

namespace senvo {

LoginCore::LoginCore() = default;

// Members are initialised in declaration order, so loginBloc_ must stay declared first: both forms
// dereference it.
LoginCore::LoginCore(SenvoBackendBloc& backend)
    : loginBloc_(std::make_unique<LoginBloc>(backend))
    , signInEmailBloc_(std::make_unique<SignInEmailBloc>(*loginBloc_))
    , signUpEmailBloc_(std::make_unique<SignUpEmailBloc>(*loginBloc_)) {}

// The form controllers go before the login controller they were built on.
LoginCore::~LoginCore() {
    signUpEmailBloc_.reset();
    signInEmailBloc_.reset();
}

larko::BlocDefiners LoginCore::blocDefiners() const {
    // A default-built core has no controllers, so this one check covers all three.
    if (!loginBloc_)
        return {};
    return {larko::BlocDefiner::of(loginBloc_.get()),
            larko::BlocDefiner::of(signInEmailBloc_.get()),
            larko::BlocDefiner::of(signUpEmailBloc_.get())};
}

std::unique_ptr<LoginCore> buildLoginCore(SenvoBackendBloc& backend) {
    return std::make_unique<LoginCore>(backend);
}

} // namespace senvo
