#pragma once

#include "senvo_db/src/db/app/tables.h"

#include <QByteArray>
#include <QDateTime>

#include <QCoro/QCoroTask>

#include <optional>

namespace senvo {

class AppDatabase;
struct MainCreateTranscriptResult;

// Measures a transcribed dictation's audio and stores its row in the history, once: a row of the
// same id already there is kept as it is (a dictation sent again after its row was committed).
// `recordedAt` replaces the time of creation for a dictation that arrives late.
[[nodiscard]] QCoro::Task<> storeDictationRow(std::shared_ptr<AppDatabase> database,
                                              AppSessionId sessionId, RecordingId id,
                                              MainCreateTranscriptResult result, QByteArray bytes,
                                              std::optional<QDateTime> recordedAt);

} // namespace senvo
