import QtQuick
import Larko.Components

// A section header with the usual room around it.
SectionPadding {
    id: padded
    property string text
    SectionHeader { text: padded.text; width: parent.width }
}
