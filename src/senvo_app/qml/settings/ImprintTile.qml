import QtQuick
import Senvo.App

InformationTile {
    kind: "imprint"
    title: "Impressum"
}
