#pragma once

#include <QAbstractListModel>
#include <QTimer>
#include <qqmlintegration.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QQmlEngine;
class QJSEngine;

namespace larko {

namespace ToastTypeNs {
Q_NAMESPACE
QML_NAMED_ELEMENT(ToastType)
// The order decides the look: success, info, warning, error.
enum class ToastType { success, info, warning, error };
Q_ENUM_NS(ToastType)
} // namespace ToastTypeNs
using ToastTypeNs::ToastType;

// A button on a toast: pressing it runs `run` and closes the toast.
struct ToastAction {
    QString label;
    std::function<void()> run;
};

// The toasts standing at the moment, newest last. An auto-close toast is removed when its time
// is up, counted from the moment a view first shows it (a toast raised during start-up, before
// the overlay exists, keeps its full time); simple toasts stay until dismissed. Process-wide
// (created on first use) so that toasts survive page and app switches; the QML overlay shows it
// as the `ToastCenter` singleton.
class ToastCenter : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        TitleRole,
        SubtitleRole,
        TypeRole,
        AutoCloseMsRole,
        ActionLabelRole,  // the first action's label; empty without an action
        ActionLabelsRole, // every action's label, in order
    };

    static ToastCenter& shared();
    static ToastCenter* create(QQmlEngine*, QJSEngine*);

    // Returns the new toast's id. A zero or absent duration makes a toast that stays.
    int show(const QString& title, const std::optional<QString>& subtitle, ToastType type,
             std::optional<std::chrono::milliseconds> autoClose,
             std::vector<ToastAction> actions = {});
    // For views: an empty subtitle shows none, a zero duration makes a toast that stays.
    Q_INVOKABLE int showToast(const QString& title, const QString& subtitle, larko::ToastType type,
                              int autoCloseMs);
    // Called by the view that shows the toast: starts its time once. Unknown ids are ignored.
    Q_INVOKABLE void startCountdown(int id);
    // An action button of the toast (the first by default): closes the toast, then runs the
    // action. Unknown ids (a toast already gone) and indexes are ignored.
    Q_INVOKABLE void runAction(int id, int index = 0);
    Q_INVOKABLE void dismiss(int id);
    Q_INVOKABLE void dismissAll();

    int count() const { return static_cast<int>(toasts_.size()); }
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    ToastCenter() = default;
    struct Toast {
        int id;
        QString title;
        std::optional<QString> subtitle;
        ToastType type;
        std::optional<std::chrono::milliseconds> autoClose;
        std::unique_ptr<QTimer> timer;
        std::vector<ToastAction> actions;
        bool countdownStarted = false;
    };
    std::vector<Toast>::iterator find(int id);
    std::vector<Toast> toasts_;
    int nextId_ = 1;
};

} // namespace larko
