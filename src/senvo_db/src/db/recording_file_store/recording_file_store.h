#pragma once

#include "db/app/tables.h"
#include "larko_utils/store/io_file_store.h"

#include <QCoro/QCoroTask>

#include <memory>

namespace senvo {

// Where the audio of a recording lives: "recordings/<id>.<extension>" inside the file store.
class RecordingFileStore {
public:
    static constexpr auto recordingsFolder = "recordings";

    explicit RecordingFileStore(std::shared_ptr<larko::IOFileStore> fileStore)
        : fileStore_(std::move(fileStore)) {}

    larko::IOFileStore& fileStore() const { return *fileStore_; }

    static QString relativePath(const RecordingFileReference& reference);

    // The absolute path of the recording's file, whether it exists or not.
    [[nodiscard]] QCoro::Task<QString> getRecordingPath(RecordingFileReference reference) const;
    [[nodiscard]] QCoro::Task<QByteArray> readFileBinary(RecordingFileReference reference) const;
    [[nodiscard]] QCoro::Task<> deleteRecording(RecordingFileReference reference) const;
    // Deletes the folder of audio files; never fails (a missing folder included).
    [[nodiscard]] QCoro::Task<> deleteAllFiles() const;
    // Creates the folder of audio files with its parents; an existing folder is no error.
    [[nodiscard]] QCoro::Task<> createDirectory() const;

private:
    std::shared_ptr<larko::IOFileStore> fileStore_;
};

} // namespace senvo
