import QtQuick
import QtQuick.Window

Window {
    width: 450
    height: 600
    visible: true
    title: ""
}
