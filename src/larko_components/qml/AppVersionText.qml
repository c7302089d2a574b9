import QtQuick
import QtQuick.Controls
import Larko.Components

// "Version: 1.2.3 (45)" of the running application, followed by a line break.
Label {
    text: PackageInfo.version.length > 0
          ? "Version: " + PackageInfo.version + " (" + PackageInfo.buildNumber + ")\n" : ""
    color: Theme.secondaryText
    font.pixelSize: 12
}
