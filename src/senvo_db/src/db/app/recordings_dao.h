#pragma once

#include "database_connection.h"
#include "tables.h"

#include <QCoro/QCoroTask>

#include <optional>
#include <vector>

namespace senvo {

// Data access to `recordings`. Every write notifies the watched queries after commit.
class RecordingsDao {
public:
    explicit RecordingsDao(DatabaseConnection& connection)
        : connection_(connection) {}

    // Inserts one row (an absent id gets a fresh UUID) and returns it as stored, SQL defaults
    // filled in. A missing required column fails before any SQL runs.
    [[nodiscard]] QCoro::Task<Recording> insertRecording(RecordingsTableCompanion entry);
    // Writes the present columns of the row with entry.id; updated_at is always set to now.
    // Returns the number of rows changed.
    [[nodiscard]] QCoro::Task<int> updateRecording(RecordingsTableCompanion entry);
    // Deletes the row with entry.id; returns the number of rows deleted.
    [[nodiscard]] QCoro::Task<int> deleteRecording(RecordingsTableCompanion entry);
    [[nodiscard]] QCoro::Task<int> deleteAllRecordings();
    [[nodiscard]] QCoro::Task<std::optional<Recording>> getRecording(RecordingId id);

    larko::Stream<std::optional<Recording>> streamRecording(RecordingId id);
    // All rows, or those of one session, oldest first.
    larko::Stream<std::vector<Recording>>
    streamRecordings(std::optional<AppSessionId> sessionId = std::nullopt);

private:
    DatabaseConnection& connection_;
};

} // namespace senvo
