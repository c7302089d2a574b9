import QtQuick
import Senvo.App

InformationTile {
    kind: "privacy"
    title: "Datenschutzerklärung"
}
