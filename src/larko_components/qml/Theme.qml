pragma Singleton
import QtQuick
import Larko.Components

// The colours of the light and the dark theme. The scheme derives from one blue seed colour;
// cards, backgrounds, texts and destructive reds are fixed.
QtObject {
    id: theme

    readonly property bool isDark: ComponentsContext.isDark
    readonly property color seed: "#1E63E9"

    // A tone of the seed: same hue and saturation, the given lightness.
    function tone(lightness: real): color {
        return Qt.hsla(theme.seed.hslHue, theme.seed.hslSaturation, lightness, 1)
    }
    // Takes a colour or a colour text ("#9E9E9E"): a text handed to a `color` parameter would
    // arrive as black.
    function withAlpha(c: var, alpha: real): color {
        const opaque = Qt.lighter(c, 1.0)
        return Qt.rgba(opaque.r, opaque.g, opaque.b, alpha)
    }

    readonly property color background: isDark ? "#09090B" : "#FFFFFF"
    readonly property color text: isDark ? "#FAFAFA" : "#09090B"
    readonly property color secondaryText: withAlpha(text, 0.6)
    readonly property color card: isDark ? "#1C1C1E" : "#F2F2F7"
    readonly property real cardRadius: 8
    readonly property color primary: isDark ? tone(0.72) : tone(0.45)
    // Not "onPrimary": QML takes a name of "on" and a capital for a signal handler.
    readonly property color textOnPrimary: isDark ? "#0A1A33" : "#FFFFFF"
    readonly property color primaryContainer: isDark ? tone(0.30) : tone(0.90)
    readonly property color secondaryContainer: isDark ? "#27272A" : "#E4E4E7"
    // White text on it reaches 4.5:1 in both themes.
    readonly property color destructive: isDark ? "#7F1D1D" : "#DC2626"
    // Error texts on the background and on cards: 4.5:1 in both themes.
    readonly property color errorText: isDark ? "#FCA5A5" : "#B91C1C"
    readonly property color divider: isDark ? "#3F3F46" : "#D4D4D8"
    // The edge of a control (outline buttons, text fields, switches off): 3:1 against the
    // background and the cards in both themes. Dividers only separate and may be fainter.
    readonly property color outline: "#71717A"
    // Hover, focus and press overlay of every tappable element.
    readonly property color overlayGrey: isDark ? "#9E9E9E" : "#BDBDBD"
    readonly property color barrier: Qt.rgba(0, 0, 0, 0.5)
}
