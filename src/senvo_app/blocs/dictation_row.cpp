/*
 * Turns a finished transcript and its FLAC bytes into a waiting history row: the length is read
 * from the bytes, a lookup by id rules out a second row, and only then is the entry inserted.
 */
#include "dictation_row.h"

#include "larko_utils/log/log.h"
#include "senvo_db/src/db/app/app_database.h"
#include "senvo_db/src/db/app/recordings_dao.h"
#include "senvo_native_tools/audio_recorder/media_data_reader.h"
#include "senvo_server/src/gateway/backend_manual_gateway.h"

namespace senvo {

namespace {

// "H:MM:SS.ffffff", the way durations appear in the log.
QString durationText(std::chrono::microseconds duration) {
    // Whole-number division splits the count: 3,725,000,042 microseconds are 3725 seconds, so 1
    // hour, 62 % 60 = 2 minutes, 5 seconds and a rest of 42, printed as "1:02:05.000042".
    const auto micros = duration.count();
    const auto seconds = micros / 1'000'000;
    return QStringLiteral("%1:%2:%3.%4")
        .arg(seconds / 3600)
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'))
        .arg(micros % 1'000'000, 6, 10, QLatin1Char('0'));
}

} // namespace

QCoro::Task<> storeDictationRow(std::shared_ptr<AppDatabase> database, AppSessionId sessionId,
                                RecordingId id, MainCreateTranscriptResult result, QByteArray bytes,
                                std::optional<QDateTime> recordedAt) {
    const std::chrono::microseconds duration =
        MediaDataReader::getMediaDurationFromBytes(RecordingFileType::flac, bytes);
    larko::logLine(QStringLiteral("Recording duration: ") + durationText(duration));

    // The cloud id takes the same value as the local id.
    auto entry = RecordingsTableCompanion::insert(
        CloudRecordingId{id.value}, sessionId, result.model, result.generatedText,
        RecordingStatus::waiting, RecordingFileType::flac, duration, id);
    if (recordedAt) {
        entry.createdAt = *recordedAt;
        entry.updatedAt = *recordedAt;
    }
    // The lookup must finish before the insert begins. The shared pointer is held by value in the
    // coroutine frame, which keeps the database alive across both awaits.
    auto looking = database->recordingsDao().getRecording(id);
    if (co_await std::move(looking)) {
        larko::logLine(QStringLiteral("Dictation %1 is stored already").arg(id.value));
        co_return;
    }
    auto inserting = database->recordingsDao().insertRecording(std::move(entry));
    co_await std::move(inserting);
}

} // namespace senvo
