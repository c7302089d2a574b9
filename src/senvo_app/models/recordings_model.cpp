/*
 * Merges stored recordings and the outbox's pending dictations into one list ordered by time. Each
 * stream's listener keeps the latest list in a member and calls show(), which builds all rows anew
 * from both members and hands them to the keyed rows. Those match rows by idOf and learn from
 * changedRoles what differs, while data() answers according to which kind of row it finds. Since
 * show() reads only the kept lists, the streams may deliver in any order, and a list that has not
 * arrived counts as empty.
 */
#include "models/recordings_model.h"

#include "larko_utils/async/uncaught_errors.h"

#include <ranges>
#include <unordered_set>

namespace senvo {

namespace {

// The id is not compared because rows are matched by it. A role that data() derives from a further
// Recording field needs its comparison here too, or a change of that field goes unreported.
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
    // data() derives both the format name and the extension from the file type, so they change
    // together.
    if (before.fileType != after.fileType)
        roles << Role::FileTypeRole << Role::ExtensionRole;
    return roles;
}

QList<int> changedRoles(const PendingDictation& before, const PendingDictation& after) {
    using Role = RecordingsModel::Role;
    QList<int> roles;
    if (before.recordedAt != after.recordedAt)
        roles << Role::CreatedAtRole;
    if (before.state != after.state)
        roles << Role::PendingStateRole;
    // Comparing the finished text covers everything it is built from: a new rejection reason or a
    // changed cutShort counts as well as a new state.
    if (RecordingsModel::pendingText(before) != RecordingsModel::pendingText(after))
        roles << Role::PendingTextRole;
    // Compared as displayed, to the second: a next try moved from 12:00:05.200 to 12:00:05.700
    // reports nothing.
    if (RecordingsModel::nextTryText(before) != RecordingsModel::nextTryText(after))
        roles << Role::NextTryTextRole;
    return roles;
}

QList<int> changedRoles(const RecordingsModel::Row& before, const RecordingsModel::Row& after) {
    using Role = RecordingsModel::Role;
    // Every role except the id is reported here, as the two kinds of row answer them from
    // different sources. Returning early also ensures that the std::get calls below find the same
    // alternative in both rows.
    if (before.index() != after.index()) // a pending dictation became its stored row
        return {Role::DisplayTextRole, Role::GeneratedTextRole, Role::EditedTextRole,
                Role::StatusRole,      Role::ModelNameRole,     Role::DurationMsRole,
                Role::CreatedAtRole,   Role::UpdatedAtRole,     Role::FileTypeRole,
                Role::ExtensionRole,   Role::PendingStateRole,  Role::PendingTextRole,
                Role::NextTryTextRole};
    if (const auto* stored = std::get_if<Recording>(&before))
        return changedRoles(*stored, std::get<Recording>(after));
    return changedRoles(std::get<PendingDictation>(before), std::get<PendingDictation>(after));
}

// Both alternatives carry a RecordingId, and this shared key lets a stored row replace its pending
// dictation as a change of the same row.
RecordingId idOf(const RecordingsModel::Row& row) {
    return std::visit([](const auto& r) { return r.id; }, row);
}

RecordingsModel::PendingState pendingStateOf(PendingDictation::State state) {
    // Without a default, compilers can warn when a state is added but not mapped here.
    switch (state) {
    case PendingDictation::State::waiting:
        return RecordingsModel::PendingState::awaitingRetry;
    case PendingDictation::State::sending:
        return RecordingsModel::PendingState::sending;
    case PendingDictation::State::rejected:
        return RecordingsModel::PendingState::rejected;
    }
    return RecordingsModel::PendingState::none;
}

} // namespace

RecordingsModel::RecordingsModel(larko::Stream<std::vector<Recording>> recordings, Order order,
                                 QObject* parent)
    : KeyedListModel(parent)
    , order_(order)
    , rows_(*this, idOf,
            [](const Row& before, const Row& after) { return changedRoles(before, after); }) {
    subscription_ = recordings.listen(
        [this](const std::vector<Recording>& rows) {
            // Kept because a change in the outbox rebuilds the rows without a new query result.
            stored_ = rows;
            show();
        },
        [](std::exception_ptr error) {
            larko::UncaughtErrors::report(QStringLiteral("Recordings list"), error);
        });
}

RecordingsModel::RecordingsModel(larko::Stream<std::vector<Recording>> recordings,
                                 larko::Stream<QList<PendingDictation>> pending, Order order,
                                 QObject* parent)
    : RecordingsModel(std::move(recordings), order, parent) {
    // The delegated constructor has already subscribed to the query, so the stored rows may have
    // been shown once with pending_ still empty.
    pendingSubscription_ = pending.listen([this](const QList<PendingDictation>& list) {
        pending_ = list;
        show();
    });
}

// Merges two sorted lists in one pass. With stored rows at 10:00:00 and 10:05:00 and pending ones
// at 10:00:00 and 10:03:00, the result is stored 10:00:00, pending 10:00:00, pending 10:03:00,
// stored 10:05:00.
void RecordingsModel::show() {
    // Collected before merging, because a pending dictation may come up before the stored row with
    // its id; both would otherwise be added under one key.
    std::unordered_set<RecordingId> storedIds;
    storedIds.reserve(stored_.size());
    for (const Recording& r : stored_)
        storedIds.insert(r.id);
    // Both oldest first: merged by time, a stored row before a pending one of the same second.
    std::vector<Row> rows;
    rows.reserve(stored_.size() + std::size_t(pending_.size()));
    auto next = pending_.begin();
    // The iterator is shared between calls and also moves past skipped entries, so each pending
    // dictation is examined once. A null limit takes all that remain.
    const auto takePendingUpTo = [&](const QDateTime* limit) {
        for (; next != pending_.end() && (!limit || next->recordedAt < *limit); ++next)
            if (!next->inOwnFlow && !storedIds.count(next->id))
                rows.emplace_back(*next);
    };
    for (const Recording& r : stored_) {
        takePendingUpTo(&r.createdAt);
        rows.emplace_back(r);
    }
    // Takes the pending dictations not older than the last stored row, or all of them when nothing
    // is stored.
    takePendingUpTo(nullptr);
    // Reversing the merged list also reverses ties: with newestFirst, a pending dictation stands
    // before a stored row of the same time.
    if (order_ == Order::queryOrder)
        rows_.apply(rows);
    else
        rows_.apply(std::views::reverse(rows));
}

QString RecordingsModel::pendingText(const PendingDictation& pending) {
    QString text;
    switch (pending.state) {
    case PendingDictation::State::waiting:
        text = QString::fromUtf8(waitingText);
        break;
    case PendingDictation::State::sending:
        text = QString::fromUtf8(sendingText);
        break;
    case PendingDictation::State::rejected:
        // The rejection may be absent; the placeholder is then filled with an empty string.
        text = QString::fromUtf8(rejectedText)
                   .arg(pending.rejection ? pending.rejection->reason : QString());
        break;
    }
    // The suffix can follow any state, for example "Wartet auf Verbindung (Aufnahme vorzeitig
    // beendet)".
    return pending.cutShort ? text + QString::fromUtf8(cutShortText) : text;
}

QString RecordingsModel::nextTryText(const PendingDictation& pending) {
    // A next-try time that is still set while the dictation is being sent or was rejected is not
    // shown.
    if (pending.state != PendingDictation::State::waiting || !pending.nextTryAt)
        return {};
    // To the second: the waits are seconds long at first.
    return QString::fromUtf8(nextTryLabel)
        .arg(pending.nextTryAt->toLocalTime().toString(QStringLiteral("HH:mm:ss")));
}

// The row must exist, as for at(); there is no result that means "not found".
RecordingId RecordingsModel::idAt(int row) const {
    return idOf(rows_.at(row));
}

QVariant RecordingsModel::data(const QModelIndex& index, int role) const {
    // Ensures that the row lies within this model before it is used to access rows_.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    if (const auto* pending = std::get_if<PendingDictation>(&rows_.at(index.row())))
        return pendingData(*pending, role);
    const Recording& r = std::get<Recording>(rows_.at(index.row()));
    switch (role) {
    case RecordingIdRole:
        return r.id.value;
    case DisplayTextRole:
        return r.displayText();
    case GeneratedTextRole:
        return r.generatedText;
    case EditedTextRole:
        // A null pointer reaches QML as null, whereas an invalid QVariant would be undefined. An
        // edit cleared to "" therefore stays distinct from no edit.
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
    case PendingStateRole:
        return static_cast<int>(PendingState::none);
    // Stored rows answer the pending roles with empty strings, so one delegate can bind the same
    // roles for both kinds of row.
    case PendingTextRole:
    case NextTryTextRole:
        return QString();
    default:
        return {};
    }
}

// Stands in for the fields a dictation lacks until it is stored, so that each role data() knows
// has a value here too.
QVariant RecordingsModel::pendingData(const PendingDictation& pending, int role) {
    switch (role) {
    case RecordingIdRole:
        return pending.id.value;
    case DisplayTextRole:
    case GeneratedTextRole:
    case ModelNameRole:
        return QString();
    case EditedTextRole:
        return QVariant::fromValue(nullptr);
    // This is the training status and is independent of the outbox's own waiting state, which
    // PendingStateRole carries.
    case StatusRole:
        return static_cast<int>(RecordingStatus::waiting);
    case DurationMsRole:
        return qint64(0);
    case CreatedAtRole:
    case UpdatedAtRole:
        return pending.recordedAt;
    case FileTypeRole:
        return name(RecordingFileType::flac);
    case ExtensionRole:
        return extension(RecordingFileType::flac);
    case PendingStateRole:
        return static_cast<int>(pendingStateOf(pending.state));
    case PendingTextRole:
        return pendingText(pending);
    case NextTryTextRole:
        return nextTryText(pending);
    default:
        return {};
    }
}

// A role left out here would still be answered by data() but could not be reached by name from a
// delegate.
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
        {PendingStateRole, QByteArrayLiteral("pendingState")},
        {PendingTextRole, QByteArrayLiteral("pendingText")},
        {NextTryTextRole, QByteArrayLiteral("nextTryText")},
    };
}

int RecordingsModel::indexOfId(const QString& id) const {
    return rows_.indexOf(RecordingId{id});
}

} // namespace senvo
