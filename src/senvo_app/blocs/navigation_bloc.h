#pragma once

#include "larko_utils/bloc/bloc_base.h"
#include "larko_utils/bloc/bloc_provider.h"
#include "larko_utils/data_subject/data_subject.h"
#include "senvo_db/src/db/app_settings/app_settings.h"

#include <QList>
#include <QObject>
#include <QString>
#include <qqmlintegration.h>

namespace senvo {

class AppSettingsBloc;
class DesktopWindowUtils;

// The pages of the signed-in app; views name them NavigationPage.NavigationPage.Home.
namespace NavigationPageNs {
Q_NAMESPACE
QML_NAMED_ELEMENT(NavigationPage)
enum class NavigationPage { Home, History, Settings, Account, Feedback, RecordingDetails };
Q_ENUM_NS(NavigationPage)
} // namespace NavigationPageNs
using NavigationPageNs::NavigationPage;

// The page the signed-in app shows, told apart by its kind. The recording details also name the
// recording they show, so that going back to them shows the same one.
class NavigationState {
public:
    using Kind = NavigationPage;

    NavigationState() = default;
    explicit NavigationState(Kind kind)
        : kind_(kind) {}
    static NavigationState home() { return NavigationState(Kind::Home); }
    static NavigationState recordingDetails(QString recordingId) {
        NavigationState state(Kind::RecordingDetails);
        state.recordingId_ = std::move(recordingId);
        return state;
    }

    Kind kind() const { return kind_; }
    // The recording of a details state; empty for every other kind.
    const QString& recordingId() const { return recordingId_; }
    bool operator==(const NavigationState&) const = default;
    // The hotkey and the dictation microphone act only on these pages.
    bool allowsDictationTriggers() const { return kind_ == Kind::Home || kind_ == Kind::History; }

private:
    Kind kind_ = Kind::Home;
    QString recordingId_;
};

// Holds the page shown, the way back, and sizes the window for the page and the home view type.
class NavigationBloc : public larko::BlocBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Provided by the signed-in core")
    Q_PROPERTY(senvo::NavigationPageNs::NavigationPage page READ page NOTIFY pageChanged)
    // The recording the details page shows; empty on every other page.
    Q_PROPERTY(QString recordingId READ recordingId NOTIFY pageChanged)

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

    void changeState(NavigationState state, bool addToHistory = true);
    Q_INVOKABLE void changePage(senvo::NavigationPageNs::NavigationPage page) {
        changeState(NavigationState(page));
    }
    // Shows the details of one recording; loading it is RecordingDetailsBloc's.
    Q_INVOKABLE void openRecordingDetails(const QString& recordingId) {
        changeState(NavigationState::recordingDetails(recordingId));
    }
    Q_INVOKABLE void goBack();

    NavigationPage page() const { return navigationState.value().kind(); }
    QString recordingId() const { return navigationState.value().recordingId(); }

    const QList<NavigationState>& history() const { return history_; }
    HomePageType homePageType() const { return homePageType_; }

signals:
    void pageChanged();

private:
    void updateWindowSize();

    AppSettingsBloc& appSettingsBloc_;
    DesktopWindowUtils& window_;
    HomePageType homePageType_ = HomePageType::expanded;
    QList<NavigationState> history_;
    larko::Subscription settingsSubscription_;
    larko::Subscription pageFeed_;
};

} // namespace senvo
