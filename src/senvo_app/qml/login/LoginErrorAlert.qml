import QtQuick
import Larko.Components
import Senvo.App

// The error under a form, shown only while there is one. Its text comes from the backend or the
// user's own input, so it is never read as markup.
Alert {
    id: alert

    required property string errorText

    objectName: "loginErrorAlert"
    visible: alert.errorText.length > 0
    title: "Ein Fehler ist aufgetreten"
    subtitle: errorText
    alertStyle: AlertStyle.AlertStyle.destructive
    Accessible.role: Accessible.AlertMessage
    Accessible.name: alert.title + ": " + alert.errorText
}
