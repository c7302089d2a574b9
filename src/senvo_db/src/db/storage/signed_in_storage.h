#pragma once

#include "db/app/app_database.h"
#include "db/app/tables.h"
#include "db/recording_file_store/recording_file_store.h"
#include "storage_provider_bloc.h"

#include <QCoro/QCoroTask>

#include <memory>

namespace senvo {

// The storage of one signed-in run: an empty history, its own app session, an empty folder of
// recording files.
struct SignedInStorage {
    static constexpr auto databaseName = "app_db_v1";
    static constexpr auto recordingFileStoreFolder = "recording_file_store";

    std::shared_ptr<AppDatabase> database;
    AppSession appSession;
    std::shared_ptr<RecordingFileStore> recordingFileStore;
};

// Opens "app_db_v1", deletes every recording, inserts a fresh app session, then empties and
// recreates the folder of recording files under "recording_file_store". Any failure but the
// (never failing) file deletion reaches the caller.
[[nodiscard]] QCoro::Task<SignedInStorage>
prepareSignedInStorage(const StorageProviderBloc& storage);

} // namespace senvo
