/*
 * Keeps the standing toasts in a vector and presents them to QML as a list model, with
 * ToastBuilder as a thin C++ entry to the shared instance. show appends a toast and, for an
 * auto-close one, prepares a timer that startCountdown later starts. A timeout, an action button
 * and a direct call all end in dismiss, which erases the row. Toasts are addressed by id because
 * rows shift when an earlier toast goes. Changes to the vector sit between the model's begin and
 * end calls, followed by countChanged.
 */
#include "toast_center.h"
#include "toast_builder.h"

#include <QCoreApplication>
#include <QQmlEngine>

#include <algorithm>

namespace larko {

ToastCenter& ToastCenter::shared() {
    // The static initialiser runs once even if several threads arrive together. The object is not
    // deleted here, so its destructor does not run during static teardown, when the application
    // object may be gone.
    static auto* center = [] {
        auto* c = new ToastCenter();
        // A first call from a worker thread would otherwise leave the model living on that thread.
        // The move works because the object was just created on the calling thread.
        if (auto* app = QCoreApplication::instance())
            c->moveToThread(app->thread());
        return c;
    }();
    return *center;
}

ToastCenter* ToastCenter::create(QQmlEngine*, QJSEngine*) {
    auto* center = &shared();
    // Without this the QML engine would own the singleton and delete it on shutdown, leaving
    // shared() with a dangling pointer.
    QQmlEngine::setObjectOwnership(center, QQmlEngine::CppOwnership);
    return center;
}

int ToastCenter::show(const QString& title, const std::optional<QString>& subtitle, ToastType type,
                      std::optional<std::chrono::milliseconds> autoClose,
                      std::vector<ToastAction> actions) {
    if (autoClose && autoClose->count() <= 0)
        autoClose.reset();
    const int id = nextId_++;
    std::unique_ptr<QTimer> timer;
    if (autoClose) {
        timer = std::make_unique<QTimer>();
        timer->setSingleShot(true);
        timer->setInterval(*autoClose);
        // The id is captured, not the row or an iterator, since both can go stale while the timer
        // runs.
        QObject::connect(timer.get(), &QTimer::timeout, this, [this, id] { dismiss(id); });
    }
    // The count before the insertion is the new row: with two toasts standing, the third becomes
    // row 2.
    const int row = count();
    beginInsertRows({}, row, row);
    toasts_.push_back(
        Toast{id, title, subtitle, type, autoClose, std::move(timer), std::move(actions)});
    endInsertRows();
    emit countChanged();
    return id;
}

int ToastCenter::showToast(const QString& title, const QString& subtitle, ToastType type,
                           int autoCloseMs) {
    return show(title, subtitle.isEmpty() ? std::nullopt : std::optional<QString>(subtitle), type,
                autoCloseMs > 0 ? std::optional<std::chrono::milliseconds>(autoCloseMs)
                                : std::nullopt);
}

std::vector<ToastCenter::Toast>::iterator ToastCenter::find(int id) {
    return std::find_if(toasts_.begin(), toasts_.end(),
                        [id](const Toast& t) { return t.id == id; });
}

void ToastCenter::startCountdown(int id) {
    const auto it = find(id);
    if (it == toasts_.end() || !it->timer || it->countdownStarted)
        return;
    // Starting a running QTimer again restarts it, so without this flag a view calling twice would
    // lengthen the toast's time.
    it->countdownStarted = true;
    it->timer->start();
}

void ToastCenter::runAction(int id, int index) {
    const auto it = find(id);
    if (it == toasts_.end() || index < 0 || index >= static_cast<int>(it->actions.size()))
        return;
    // Taken before the toast goes; the action may show further toasts.
    const std::function<void()> run = it->actions[static_cast<std::size_t>(index)].run;
    // This invalidates `it`, so only the copied function may be used afterwards. A later press
    // with the same id finds no toast and does nothing.
    dismiss(id);
    if (run)
        run();
}

void ToastCenter::dismiss(int id) {
    const auto it = find(id);
    if (it == toasts_.end())
        return;
    const int row = static_cast<int>(it - toasts_.begin());
    beginRemoveRows({}, row, row);
    // Erasing the toast also destroys its timer, so a toast closed early gets no later timeout.
    toasts_.erase(it);
    endRemoveRows();
    emit countChanged();
}

void ToastCenter::dismissAll() {
    if (toasts_.empty())
        return;
    // One reset replaces a removal per row, so views get no row-removal signals here.
    beginResetModel();
    toasts_.clear();
    endResetModel();
    emit countChanged();
}

int ToastCenter::rowCount(const QModelIndex& parent) const {
    // A valid parent asks for the children of a toast, and a flat list has none.
    return parent.isValid() ? 0 : count();
}

QVariant ToastCenter::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= count())
        return {};
    const Toast& t = toasts_[static_cast<size_t>(index.row())];
    switch (role) {
    case IdRole:
        return t.id;
    case Qt::DisplayRole:
    case TitleRole:
        return t.title;
    case SubtitleRole:
        // An absent subtitle becomes an invalid QVariant, which QML sees as undefined and not as
        // an empty string.
        return t.subtitle ? QVariant(*t.subtitle) : QVariant();
    case TypeRole:
        return QVariant::fromValue(t.type);
    case AutoCloseMsRole:
        return t.autoClose ? static_cast<int>(t.autoClose->count()) : 0;
    case ActionLabelRole:
        return t.actions.empty() ? QString() : t.actions.front().label;
    case ActionLabelsRole: {
        QStringList labels;
        for (const auto& action : t.actions)
            labels << action.label;
        return labels;
    }
    default:
        return {};
    }
}

QHash<int, QByteArray> ToastCenter::roleNames() const {
    return {{IdRole, "toastId"},
            {TitleRole, "title"},
            {SubtitleRole, "subtitle"},
            {TypeRole, "toastType"},
            {AutoCloseMsRole, "autoCloseMs"},
            {ActionLabelRole, "actionLabel"},
            {ActionLabelsRole, "actionLabels"}};
}

ToastReference ToastBuilder::showAutoCloseToast(const QString& title,
                                                std::optional<QString> subtitle, ToastType type,
                                                std::chrono::milliseconds autoClose,
                                                std::optional<ToastAction> action) {
    // The optional action becomes a list of none or one, so both overloads use the same show call.
    std::vector<ToastAction> actions;
    if (action)
        actions.push_back(std::move(*action));
    ToastCenter::shared().show(title, subtitle, type, autoClose, std::move(actions));
    return {};
}

ToastReference ToastBuilder::showAutoCloseToast(const QString& title,
                                                std::optional<QString> subtitle, ToastType type,
                                                std::chrono::milliseconds autoClose,
                                                std::vector<ToastAction> actions) {
    ToastCenter::shared().show(title, subtitle, type, autoClose, std::move(actions));
    return {};
}

ToastReference ToastBuilder::showSimpleToast(const QString& title, std::optional<QString> subtitle,
                                             ToastType type) {
    // With no duration, show creates no timer, and startCountdown returns early for this toast.
    ToastCenter::shared().show(title, subtitle, type, std::nullopt);
    return {};
}

} // namespace larko
