#include "models/recordings_model.h"

#include "larko_utils/async/uncaught_errors.h"

#include <ranges>

namespace senvo {

namespace {

QList<int> changedRoles(const Recording& before, const Recording& after) {
    using Role = RecordingsModel::Role;
    QList<int> roles;
    if (before.displayText() != after.displayText())
        roles << Role::DisplayTextRole;
    if (before.generatedText != after.generatedText)
        roles << Role::GeneratedTextRole;
    if (before.editedText != after.editedText)
        roles << Role::EditedTextRole;
    if (before.status != after.status)
        roles << Role::StatusRole;
    if (before.model != after.model)
        roles << Role::ModelNameRole;
    if (before.duration != after.duration)
        roles << Role::DurationMsRole;
    if (before.createdAt != after.createdAt)
        roles << Role::CreatedAtRole;
    if (before.updatedAt != after.updatedAt)
        roles << Role::UpdatedAtRole;
    if (before.fileType != after.fileType)
        roles << Role::FileTypeRole << Role::ExtensionRole;
    return roles;
}

} // namespace

RecordingsModel::RecordingsModel(larko::Stream<std::vector<Recording>> recordings, Order order,
                                 QObject* parent)
    : KeyedListModel(parent)
    , rows_(
          *this, [](const Recording& r) { return r.id; }, changedRoles) {
    subscription_ = recordings.listen(
        [this, order](const std::vector<Recording>& rows) {
            if (order == Order::queryOrder)
                rows_.apply(rows);
            else
                rows_.apply(std::views::reverse(rows));
        },
        [](std::exception_ptr error) {
            larko::UncaughtErrors::report(QStringLiteral("Recordings list"), error);
        });
}

QVariant RecordingsModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Recording& r = rows_.at(index.row());
    switch (role) {
    case RecordingIdRole:
        return r.id.value;
    case DisplayTextRole:
        return r.displayText();
    case GeneratedTextRole:
        return r.generatedText;
    case EditedTextRole:
        return r.editedText ? QVariant(*r.editedText) : QVariant::fromValue(nullptr);
    case StatusRole:
        return static_cast<int>(r.status);
    case ModelNameRole:
        return r.model;
    case DurationMsRole:
        return static_cast<qint64>(
            std::chrono::duration_cast<std::chrono::milliseconds>(r.duration).count());
    case CreatedAtRole:
        return r.createdAt;
    case UpdatedAtRole:
        return r.updatedAt;
    case FileTypeRole:
        return name(r.fileType);
    case ExtensionRole:
        return extension(r.fileType);
    default:
        return {};
    }
}

QHash<int, QByteArray> RecordingsModel::roleNames() const {
    return {
        {RecordingIdRole, QByteArrayLiteral("recordingId")},
        {DisplayTextRole, QByteArrayLiteral("displayText")},
        {GeneratedTextRole, QByteArrayLiteral("generatedText")},
        {EditedTextRole, QByteArrayLiteral("editedText")},
        {StatusRole, QByteArrayLiteral("status")},
        {ModelNameRole, QByteArrayLiteral("modelName")},
        {DurationMsRole, QByteArrayLiteral("durationMs")},
        {CreatedAtRole, QByteArrayLiteral("createdAt")},
        {UpdatedAtRole, QByteArrayLiteral("updatedAt")},
        {FileTypeRole, QByteArrayLiteral("fileType")},
        {ExtensionRole, QByteArrayLiteral("extension")},
    };
}

int RecordingsModel::indexOfId(const QString& id) const {
    return rows_.indexOf(RecordingId{id});
}

} // namespace senvo
