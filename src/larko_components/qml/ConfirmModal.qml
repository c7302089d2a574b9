pragma ComponentBehavior: Bound
import QtQuick
import Larko.Components

// Asks to confirm an action: true from the confirm button, false from cancel and from every
// other way of closing it.
Modal {
    id: confirmModal

    property string message
    // { actionType, icon, label }, e.g. ComponentsContext.deleteAction()
    property var confirmAction: ({ actionType: ConfirmActionType.ConfirmActionType.primary, icon: "check", label: "OK" })

    modalType: ModalType.ModalType.dialog
    title: ComponentsContext.cl.confirmAction
    dismissValue: false

    InfoModalBody {
        message: confirmModal.message
        actionsBar: Component {
            CancelConfirmModalActionsBar {
                onCancel: function() { confirmModal.done(false) }
                confirm: Component {
                    Button {
                        objectName: "confirmModalButton"
                        label: confirmModal.confirmAction.label
                        icon: confirmModal.confirmAction.icon ?? ""
                        buttonType: confirmModal.confirmAction.actionType === ConfirmActionType.ConfirmActionType.destructive
                                    ? ButtonType.ButtonType.destructive : ButtonType.ButtonType.primary
                        action: function() { confirmModal.done(true) }
                    }
                }
            }
        }
    }
}
