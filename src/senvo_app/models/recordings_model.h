#pragma once

#include "blocs/outbox_bloc.h"
#include "db/app/tables.h"

#include "larko_utils/data_subject/stream.h"
#include "larko_utils/data_subject/subscription.h"
#include "larko_utils/models/keyed_list_model.h"

#include <qqmlintegration.h>

#include <variant>
#include <vector>

namespace senvo {

// The rows of a watched recordings query as a list model: in the query's order (oldest first,
// the newest recording the last row), or reversed so the newest is row 0 for the history lists
// that are laid out bottom to top. Each result of the query reaches views as row insertions,
// removals and data changes (see KeyedRows). Follows the stream until destroyed; before its
// first result the model is empty.
//
// With the outbox's pending dictations, those not stored yet stand among the rows at their
// recording time: once each, not while their own flow still shows them in the recording bar,
// and not once a row of their id is stored (the stored row then takes their place and key).
class RecordingsModel : public larko::KeyedListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by C++ over a recordings query")

public:
    // Role names as delegates declare them; "id" and "model" are taken in QML, hence
    // "recordingId" and "modelName".
    enum Role {
        RecordingIdRole = Qt::UserRole + 1,
        DisplayTextRole,   // the edit when there is one, else the recognised text
        GeneratedTextRole, // the recognised text
        EditedTextRole,    // the edit, null when there is none (an empty edit is "")
        StatusRole,        // Status as a number
        ModelNameRole,     // the recognition model
        DurationMsRole,    // length of the audio in milliseconds
        CreatedAtRole,     // date-time, whole seconds
        UpdatedAtRole,     // date-time, whole seconds
        FileTypeRole,      // the stored name of the audio format ("flac")
        ExtensionRole,     // the audio file's extension ("flac")
        PendingStateRole,  // PendingState as a number: none for a stored row
        PendingTextRole,   // what a pending dictation is doing, empty for a stored row
        NextTryTextRole,   // when a waiting one is tried again, else empty
    };

    // The training status, with the values of RecordingStatus. QML writes it scoped
    // (RecordingsModel.Status.submitted): Qt 6.4 resolves lower-case values only that way.
    enum class Status {
        waiting = static_cast<int>(RecordingStatus::waiting),
        submitted = static_cast<int>(RecordingStatus::submitted),
        cancelled = static_cast<int>(RecordingStatus::cancelled),
    };
    Q_ENUM(Status)

    // Where a dictation of the outbox stands; `none` for a stored row.
    enum class PendingState { none, awaitingRetry, sending, rejected };
    Q_ENUM(PendingState)

    static constexpr auto waitingText = "Wartet auf Verbindung";
    static constexpr auto sendingText = "Wird gesendet…";
    static constexpr auto rejectedText = "Abgelehnt: %1";
    static constexpr auto nextTryLabel = "Nächster Versuch um %1";
    // After the state of a dictation whose recording was cut off by a crash or a lost microphone.
    static constexpr auto cutShortText = " (Aufnahme vorzeitig beendet)";

    // A stored row or a dictation of the outbox not stored yet.
    using Row = std::variant<Recording, PendingDictation>;

    enum class Order {
        queryOrder,  // as the query yields them: oldest first
        newestFirst, // the query's rows last to first
    };
    Q_ENUM(Order)

    // Usually RecordingsDao::streamRecordings(). Failed query results are reported to
    // UncaughtErrors and leave the rows as they were.
    explicit RecordingsModel(larko::Stream<std::vector<Recording>> recordings,
                             Order order = Order::queryOrder, QObject* parent = nullptr);
    // The same with the outbox's pending dictations (oldest first) among the rows.
    RecordingsModel(larko::Stream<std::vector<Recording>> recordings,
                    larko::Stream<QList<PendingDictation>> pending, Order order,
                    QObject* parent = nullptr);

    // The state line and the next try's time as a pending tile shows them.
    static QString pendingText(const PendingDictation& pending);
    static QString nextTryText(const PendingDictation& pending);

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The row at 0 <= row < count.
    const Row& at(int row) const { return rows_.at(row); }
    RecordingId idAt(int row) const;
    // The row of the recording with this id, or -1.
    Q_INVOKABLE int indexOfId(const QString& id) const;

private:
    void show();
    static QVariant pendingData(const PendingDictation& pending, int role);

    Order order_;
    larko::KeyedRows<Row, RecordingId> rows_;
    std::vector<Recording> stored_;
    QList<PendingDictation> pending_;
    larko::Subscription subscription_;
    larko::Subscription pendingSubscription_;
};

} // namespace senvo
