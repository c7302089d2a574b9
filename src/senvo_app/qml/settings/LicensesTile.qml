import QtQuick
import Senvo.App

InformationTile {
    kind: "licenses"
    title: "Lizenzen"
}
