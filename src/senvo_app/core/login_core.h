#pragma once

#include "larko_utils/bloc/bloc_definer.h"
#include "login/email_form_bloc.h"
#include "login/login_bloc.h"

#include <QObject>
#include <qqmlintegration.h>

#include <memory>

namespace senvo {

class AppCore;
class SenvoBackendBloc;

// The signed-out composition root, built anew each time the signed-out state is entered:
// the login controller and the two form controllers on it, in this order.
class LoginCore : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by buildLoginCore")
    Q_PROPERTY(QList<larko::BlocDefiner> blocDefiners READ blocDefiners CONSTANT)
    Q_PROPERTY(senvo::LoginBloc* loginBloc READ loginBloc CONSTANT)
    Q_PROPERTY(senvo::SignInEmailBloc* signInEmailBloc READ signInEmailBloc CONSTANT)
    Q_PROPERTY(senvo::SignUpEmailBloc* signUpEmailBloc READ signUpEmailBloc CONSTANT)

public:
    // Without a backend root there is nothing to sign in with: no controllers.
    LoginCore();
    explicit LoginCore(SenvoBackendBloc& backend);
    ~LoginCore() override;
    larko::BlocDefiners blocDefiners() const;

    LoginBloc* loginBloc() const { return loginBloc_.get(); }
    SignInEmailBloc* signInEmailBloc() const { return signInEmailBloc_.get(); }
    SignUpEmailBloc* signUpEmailBloc() const { return signUpEmailBloc_.get(); }

private:
    std::unique_ptr<LoginBloc> loginBloc_;
    std::unique_ptr<SignInEmailBloc> signInEmailBloc_;
    std::unique_ptr<SignUpEmailBloc> signUpEmailBloc_;
};

// The login controllers on the app's backend root.
std::unique_ptr<LoginCore> buildLoginCore(SenvoBackendBloc& backend);

} // namespace senvo
