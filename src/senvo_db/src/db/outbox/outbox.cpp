#include "outbox.h"

#include "larko_utils/log/log.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace senvo {

namespace {

using Json = nlohmann::json;

constexpr auto temporarySuffix = ".tmp";
constexpr QFileDevice::Permissions ownerOnlyFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions ownerOnlyFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

[[noreturn]] void fail(const QString& what, const QString& path, const QString& reason) {
    throw OutboxError(QStringLiteral("%1 %2: %3").arg(what, path, reason).toStdString());
}

std::filesystem::path fsPath(const QString& path) {
#ifdef _WIN32
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

// Has the file's data reach the disk. Throws when the system says it could not.
void syncFile(const QString& path) {
#ifdef _WIN32
    const HANDLE file = CreateFileW(reinterpret_cast<const wchar_t*>(path.utf16()), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    const bool synced = file != INVALID_HANDLE_VALUE && FlushFileBuffers(file);
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    if (!synced)
        fail(QStringLiteral("Cannot sync"), path, QStringLiteral("error %1").arg(GetLastError()));
#else
    const int file = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    const bool synced = file >= 0 && ::fsync(file) == 0;
    const int error = errno;
    if (file >= 0)
        ::close(file);
    if (!synced)
        fail(QStringLiteral("Cannot sync"), path, QString::fromLocal8Bit(strerror(error)));
#endif
}

// Has a rename or removal in the folder reach the disk (POSIX keeps the names of a folder apart
// from the files' data; Windows writes them through with the rename).
void syncFolder([[maybe_unused]] const QString& folder) {
#ifndef _WIN32
    const int dir =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
#endif
}

// Writes `bytes` to `path` so that a crash leaves either the old file or the new one whole.
void writeAtomically(const QString& path, const QByteArray& bytes) {
    const QString temporary = path + QLatin1String(temporarySuffix);
    {
        QFile file(temporary);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            fail(QStringLiteral("Cannot write"), temporary, file.errorString());
        file.setPermissions(ownerOnlyFile);
        if (file.write(bytes) != bytes.size() || !file.flush())
            fail(QStringLiteral("Cannot write"), temporary, file.errorString());
        file.close();
    }
    syncFile(temporary);
    std::error_code error;
    std::filesystem::rename(fsPath(temporary), fsPath(path), error);
    if (error) {
        QFile::remove(temporary);
        fail(QStringLiteral("Cannot replace"), path, QString::fromStdString(error.message()));
    }
    syncFolder(QFileInfo(path).absolutePath());
}

Json toJson(const OutboxEntry& entry) {
    Json json = {{"id", entry.id.value.toStdString()},
                 {"recorded_at_ms", entry.recordedAt.toMSecsSinceEpoch()}};
    if (entry.rejection)
        json["rejection"] = {{"status", entry.rejection->status},
                             {"reason", entry.rejection->reason.toStdString()}};
    if (entry.answer)
        json["answer"] = {{"model", entry.answer->model.toStdString()},
                          {"generated_text", entry.answer->generatedText.toStdString()}};
    return json;
}

QString text(const Json& json, const char* key) {
    const Json& value = json.at(key);
    if (!value.is_string())
        throw std::invalid_argument(std::string(key) + " is not a text");
    return QString::fromStdString(value.get<std::string>());
}

OutboxEntry fromJson(const Json& json) {
    OutboxEntry entry;
    entry.id = RecordingId{text(json, "id")};
    const Json& recordedAt = json.at("recorded_at_ms");
    if (!recordedAt.is_number_integer())
        throw std::invalid_argument("recorded_at_ms is not a whole number");
    entry.recordedAt = QDateTime::fromMSecsSinceEpoch(recordedAt.get<qint64>(), Qt::UTC);
    if (json.contains("rejection")) {
        const Json& rejection = json.at("rejection");
        const Json& status = rejection.at("status");
        if (!status.is_number_integer())
            throw std::invalid_argument("status is not a whole number");
        entry.rejection = OutboxRejection{status.get<int>(), text(rejection, "reason")};
    }
    if (json.contains("answer")) {
        const Json& answer = json.at("answer");
        entry.answer = OutboxAnswer{text(answer, "model"), text(answer, "generated_text")};
    }
    return entry;
}

bool isRecordingId(const QString& text) {
    const QUuid uuid(text);
    return !uuid.isNull() && uuid.toString(QUuid::WithoutBraces) == text;
}

} // namespace

Outbox::Outbox(QString folder)
    : folder_(std::move(folder)) {
    if (!QDir().mkpath(folder_))
        fail(QStringLiteral("Cannot create the outbox"), folder_,
             QStringLiteral("the folder cannot be made"));
    QFile::setPermissions(folder_, ownerOnlyFolder);
}

QString Outbox::accountFolder(const QString& base, const QString& accountId) {
    const QByteArray hash =
        QCryptographicHash::hash(accountId.toUtf8(), QCryptographicHash::Sha256).toHex();
    return QDir(base).filePath(QString::fromLatin1(hash));
}

QString Outbox::audioPath(const RecordingId& id) const {
    return QDir(folder_).filePath(id.value + QLatin1String(audioSuffix));
}

QString Outbox::entryPath(const RecordingId& id) const {
    return QDir(folder_).filePath(id.value + QLatin1String(entrySuffix));
}

OutboxEntry Outbox::keep(const RecordingId& id, const QString& recordingPath,
                         const QDateTime& recordedAt) {
    if (!isRecordingId(id.value))
        throw std::invalid_argument("Not a dictation id: " + id.value.toStdString());
    syncFile(recordingPath);
    const QString audio = audioPath(id);
    QFile::remove(audio);
    // A link costs nothing and survives the emptying of the recordings folder; a copy where
    // the two folders are on different file systems.
    std::error_code linkError;
    std::filesystem::create_hard_link(fsPath(recordingPath), fsPath(audio), linkError);
    if (linkError) {
        const QString temporary = audio + QLatin1String(temporarySuffix);
        QFile::remove(temporary);
        QFile source(recordingPath);
        if (!source.copy(temporary))
            fail(QStringLiteral("Cannot copy the recording into"), folder_, source.errorString());
        syncFile(temporary);
        std::error_code renameError;
        std::filesystem::rename(fsPath(temporary), fsPath(audio), renameError);
        if (renameError)
            fail(QStringLiteral("Cannot keep"), audio,
                 QString::fromStdString(renameError.message()));
    }
    QFile::setPermissions(audio, ownerOnlyFile);
    OutboxEntry entry{id, recordedAt.toUTC(), std::nullopt, std::nullopt};
    write(entry);
    return entry;
}

void Outbox::update(const OutboxEntry& entry) {
    if (!QFile::exists(entryPath(entry.id)))
        fail(QStringLiteral("Cannot update"), entryPath(entry.id),
             QStringLiteral("the entry is not in the outbox"));
    write(entry);
}

void Outbox::write(const OutboxEntry& entry) {
    writeAtomically(entryPath(entry.id), QByteArray::fromStdString(toJson(entry).dump()));
}

void Outbox::remove(const RecordingId& id) {
    const QString entry = entryPath(id);
    if (QFile::exists(entry) && !QFile::remove(entry))
        fail(QStringLiteral("Cannot remove"), entry, QStringLiteral("the file stays"));
    syncFolder(folder_);
    QFile::remove(audioPath(id));
}

QList<OutboxEntry> Outbox::entries() const {
    const QDir dir(folder_);
    for (const QString& leftover :
         dir.entryList({QStringLiteral("*") + QLatin1String(temporarySuffix)}, QDir::Files))
        QFile::remove(dir.filePath(leftover));

    QList<OutboxEntry> result;
    for (const QString& name :
         dir.entryList({QStringLiteral("*") + QLatin1String(entrySuffix)}, QDir::Files)) {
        const QString path = dir.filePath(name);
        const QString idText = name.chopped(int(qstrlen(entrySuffix)));
        QFile file(path);
        try {
            if (!file.open(QIODevice::ReadOnly))
                fail(QStringLiteral("Cannot read"), path, file.errorString());
            const QByteArray bytes = file.readAll();
            OutboxEntry entry =
                fromJson(Json::parse(bytes.constData(), bytes.constData() + bytes.size()));
            if (entry.id.value != idText)
                throw std::invalid_argument("the entry names another dictation");
            if (!QFile::exists(audioPath(entry.id)))
                throw std::invalid_argument("its audio is missing");
            result.append(std::move(entry));
        } catch (const std::exception& error) {
            larko::logLine(QStringLiteral("Outbox entry %1 is left alone: %2")
                               .arg(path, QString::fromUtf8(error.what())));
        }
    }
    std::stable_sort(result.begin(), result.end(), [](const OutboxEntry& a, const OutboxEntry& b) {
        return std::pair(a.recordedAt, a.id.value) < std::pair(b.recordedAt, b.id.value);
    });
    return result;
}

} // namespace senvo
