#pragma once

#include "larko_utils/bloc/bloc_base.h"
#include "larko_utils/bloc/bloc_provider.h"
#include "larko_utils/data_subject/data_subject.h"
#include "senvo_db/src/db/app_settings/app_settings.h"

#include <QList>
#include <QObject>
#include <qqmlintegration.h>

namespace senvo {

class AppSettingsBloc;
class DesktopWindowUtils;

// The page the signed-in app shows. States carry no data and are told apart by their kind.
class NavigationState {
    Q_GADGET
    QML_VALUE_TYPE(navigationState)
    Q_PROPERTY(Kind kind READ kind CONSTANT)

public:
    // Capitalised so that QML can name them.
    enum class Kind { Home, History, Settings, Account, Feedback, RecordingDetails };
    Q_ENUM(Kind)

    NavigationState() = default;
    constexpr explicit NavigationState(Kind kind)
        : kind_(kind) {}
    static constexpr NavigationState home() { return NavigationState(Kind::Home); }

    Kind kind() const { return kind_; }
    bool operator==(const NavigationState&) const = default;
    // The hotkey and the dictation microphone act only on these pages.
    bool allowsDictationTriggers() const { return kind_ == Kind::Home || kind_ == Kind::History; }

private:
    Kind kind_ = Kind::Home;
};

// Holds the page shown, the way back, and sizes the window for the page and the home view type.
class NavigationBloc : public larko::BlocBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Provided by the signed-in core")
    Q_PROPERTY(larko::ObservableValue* navigationState READ navigationStateObservable CONSTANT)

public:
    static constexpr QSizeF compactHomeSize{320, 120};
    static constexpr QSizeF pageSize{450, 600};

    // Resizes the window for the home page at once.
    NavigationBloc(AppSettingsBloc& appSettingsBloc, DesktopWindowUtils& window,
                   QObject* parent = nullptr);

    static NavigationBloc* of(const QObject* context) {
        return larko::MultiBlocProvider::of<NavigationBloc>(context);
    }

    larko::DataSubject<NavigationState> navigationState{NavigationState::home()};

    Q_INVOKABLE void changeState(senvo::NavigationState state, bool addToHistory = true);
    Q_INVOKABLE void goBack();

    const QList<NavigationState>& history() const { return history_; }
    HomePageType homePageType() const { return homePageType_; }
    larko::ObservableValue* navigationStateObservable() const {
        return navigationState.observable();
    }

private:
    void updateWindowSize();

    AppSettingsBloc& appSettingsBloc_;
    DesktopWindowUtils& window_;
    HomePageType homePageType_ = HomePageType::expanded;
    QList<NavigationState> history_;
    larko::Subscription settingsSubscription_;
};

} // namespace senvo
