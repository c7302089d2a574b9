import QtQuick
import Larko.Components

// The window background behind the whole view tree: the theme's background, which the app
// shown sets. The translucent look comes with the window chrome.
Rectangle {
    color: Theme.background
}
