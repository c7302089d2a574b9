import QtQuick
import Senvo.App

InformationTile {
    kind: "about"
    title: "Über uns"
}
