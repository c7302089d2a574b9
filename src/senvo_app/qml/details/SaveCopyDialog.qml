pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Dialogs
import Larko.Components
import Senvo.App

// The save dialog of "save a copy": opens when the controller has read the audio file, with
// the suggested name in the documents folder. A file that exists is replaced only after the
// user confirms it.
Item {
    id: saver

    required property RecordingDetailsController controller

    function write(file: url): void {
        saver.controller.writeCopy(file)
    }

    Connections {
        target: saver.controller
        function onSaveDialogRequested(suggestedName: string, extension: string, mimeType: string): void {
            const folder = saver.controller.copyFolder()
            dialog.currentFolder = folder
            dialog.selectedFile = folder + "/" + suggestedName
            dialog.defaultSuffix = extension
            dialog.nameFilters = [mimeType + " (*." + extension + ")"]
            dialog.open()
        }
    }

    FileDialog {
        id: dialog
        objectName: "saveCopyDialog"
        title: "Kopie speichern"
        fileMode: FileDialog.SaveFile
        acceptLabel: "Speichern"
        onAccepted: {
            const file = dialog.selectedFile
            if (!saver.controller.fileExists(file)) {
                saver.write(file)
                return
            }
            Modals.confirm(saver, "Die Datei \"" + decodeURIComponent(file.toString().split("/").pop())
                                  + "\" gibt es schon. Möchtest du sie ersetzen?",
                           { actionType: ConfirmActionType.ConfirmActionType.destructive,
                             icon: "check", label: "Ersetzen" },
                           function(replace) {
                               if (replace)
                                   saver.write(file)
                               else
                                   saver.controller.discardCopy()
                           })
        }
        onRejected: saver.controller.discardCopy()
    }
}
