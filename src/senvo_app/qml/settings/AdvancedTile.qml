import QtQuick
import Senvo.App

InformationTile {
    kind: "log"
    title: "Erweiterte Einstellungen"
}
