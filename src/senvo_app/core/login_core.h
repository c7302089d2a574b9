#pragma once

#include "larko_utils/bloc/bloc_definer.h"

#include <QObject>
#include <qqmlintegration.h>

#include <memory>

namespace senvo {

class AppCore;

// The signed-out composition root, built anew each time the signed-out state is entered.
class LoginCore : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by buildLoginCore")
    Q_PROPERTY(QList<larko::BlocDefiner> blocDefiners READ blocDefiners CONSTANT)

public:
    LoginCore();
    ~LoginCore() override;
    larko::BlocDefiners blocDefiners() const;
};

std::unique_ptr<LoginCore> buildLoginCore(AppCore& appCore);

} // namespace senvo
