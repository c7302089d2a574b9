import QtQuick
import Larko.Components

// A tappable around a plain child, sized by it.
Tappable {
}
