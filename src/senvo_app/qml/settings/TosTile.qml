import QtQuick
import Senvo.App

InformationTile {
    kind: "tos"
    title: "Nutzungsbedingungen"
}
