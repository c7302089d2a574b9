/*
 * Holds the current page and its back history, and sizes the window to match. Page changes and
 * changes of the home page type both end in updateWindowSize, which derives the size from the two
 * together.
 */
#include "blocs/navigation_bloc.h"

#include "larko_utils/data_subject/property_feed.h"
#include "senvo_db/src/db/app_settings/app_settings_bloc.h"
#include "senvo_native_tools/desktop_window_utils/desktop_window_utils.h"

namespace senvo {

NavigationBloc::NavigationBloc(AppSettingsBloc& appSettingsBloc, DesktopWindowUtils& window,
                               QObject* parent)
    : larko::BlocBase(parent)
    , appSettingsBloc_(appSettingsBloc)
    , window_(window) {
    if (const auto& settings = appSettingsBloc_.appSettings.value())
        homePageType_ = settings->homePageType;
    settingsSubscription_ =
        appSettingsBloc_.appSettings.listen([this](const std::optional<AppSettings>& settings) {
            // Missing settings count as the expanded home page. An unchanged type returns early,
            // so other settings changes don't resize the window.
            const HomePageType type = settings ? settings->homePageType : HomePageType::expanded;
            if (type == homePageType_)
                return;
            homePageType_ = type;
            updateWindowSize();
        });
    pageFeed_ = larko::notifyOnEach(navigationState, this, &NavigationBloc::pageChanged);
    updateWindowSize();
}

void NavigationBloc::changeState(NavigationState state, bool addToHistory) {
    navigationState.add(state);
    updateWindowSize();
    if (addToHistory)
        history_.append(state);
}

// After visiting A and B the history is [A, B]: going back drops B and shows A without appending
// it again. The next call empties the history and falls back to home, as does a call on an empty
// one.
void NavigationBloc::goBack() {
    if (!history_.isEmpty()) {
        history_.removeLast();
        if (!history_.isEmpty()) {
            changeState(history_.constLast(), false);
            return;
        }
    }
    changeState(NavigationState::home(), false);
}

void NavigationBloc::updateWindowSize() {
    const bool compact = navigationState.value().kind() == NavigationState::Kind::Home &&
                         homePageType_ == HomePageType::small;
    const QSizeF size = compact ? compactHomeSize : pageSize;
    window_.resize(size.width(), size.height());
}

} // namespace senvo
