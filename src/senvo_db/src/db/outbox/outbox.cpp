/*
 * Turns dictations into files in one folder and back, so that a crash leaves something the next
 * start can read. JSON goes out through writeAtomically and comes back through readJson and the
 * fromJson helpers, which throw on a bad shape; the listing methods catch that for each file. A
 * recording normally runs through beginCapture, keep, perhaps update, and remove, while endCapture
 * drops one that is not kept. The state is the folder itself, so methods meet only through file
 * names built from the id. The order of steps matters: audio is in place before its entry is
 * written, and goes after it.
 */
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
// Owner read and write only, mode 0600 on POSIX.
constexpr QFileDevice::Permissions ownerOnlyFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
// The execute bit is what lets the owner reach the names inside the folder; without it the files
// could not be opened.
constexpr QFileDevice::Permissions ownerOnlyFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// The three texts go in with one arg() call, so a "%2" or "%3" inside a path is left as it is and
// not taken for a placeholder.
[[noreturn]] void fail(const QString& what, const QString& path, const QString& reason) {
    throw OutboxError(QStringLiteral("%1 %2: %3").arg(what, path, reason).toStdString());
}

// Gives std::filesystem the same file that QFile would open: wide characters on Windows, elsewhere
// the bytes QFile uses for names.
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
    // FlushFileBuffers needs a handle with write access. The share flags let the open succeed
    // beside other handles that allow it, and OPEN_EXISTING makes a missing file an error and does
    // not create an empty one.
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
    // Saved before close(), which may overwrite errno and so hide the reason the sync failed.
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
    // Best effort: a folder that cannot be opened or synced is passed over without an error,
    // unlike in syncFile.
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
        // The inner scope ends the QFile before the sync and the rename, since Windows may refuse
        // to rename a file that is still open.
        QFile file(temporary);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            fail(QStringLiteral("Cannot write"), temporary, file.errorString());
        // Narrowed while the file is still empty, so the content is not written under wider
        // permissions. The mode stays with the file through the rename.
        file.setPermissions(ownerOnlyFile);
        // QFile buffers, so a full disk may show up only in flush(); checking write() alone could
        // miss it.
        if (file.write(bytes) != bytes.size() || !file.flush())
            fail(QStringLiteral("Cannot write"), temporary, file.errorString());
        file.close();
    }
    // The data must be on the disk before the new name is: renaming first could leave, after a
    // crash, the final name on an empty or partial file.
    syncFile(temporary);
    std::error_code error;
    // std::filesystem::rename replaces an existing target, while QFile::rename refuses to.
    std::filesystem::rename(fsPath(temporary), fsPath(path), error);
    if (error) {
        QFile::remove(temporary);
        fail(QStringLiteral("Cannot replace"), path, QString::fromStdString(error.message()));
    }
    syncFolder(QFileInfo(path).absolutePath());
}

// The optional parts are written only when set, and fromJson reads a missing key as not set. An
// entry just kept has only the id, the time and perhaps cut_short.
Json toJson(const OutboxEntry& entry) {
    Json json = {{"id", entry.id.value.toStdString()},
                 {"recorded_at_ms", entry.recordedAt.toMSecsSinceEpoch()}};
    if (entry.rejection)
        json["rejection"] = {{"status", entry.rejection->status},
                             {"reason", entry.rejection->reason.toStdString()}};
    if (entry.answer)
        json["answer"] = {{"model", entry.answer->model.toStdString()},
                          {"generated_text", entry.answer->generatedText.toStdString()}};
    // Only where it holds: older clients read the entry the same way either way.
    if (entry.cutShort)
        json["cut_short"] = true;
    return json;
}

QDateTime utcTime(const Json& json, const char* key) {
    const Json& value = json.at(key);
    // Checked first because get<qint64>() would silently truncate a fraction: 1500.5 would become
    // 1500, which is 1.5 seconds after the start of 1970 UTC.
    if (!value.is_number_integer())
        throw std::invalid_argument(std::string(key) + " is not a whole number");
    return QDateTime::fromMSecsSinceEpoch(value.get<qint64>(), Qt::UTC);
}

// Throws for a missing key (through at()) as well as for a value of another type, so a required
// text cannot turn into an empty one unnoticed.
QString text(const Json& json, const char* key) {
    const Json& value = json.at(key);
    if (!value.is_string())
        throw std::invalid_argument(std::string(key) + " is not a text");
    return QString::fromStdString(value.get<std::string>());
}

// Strict about what is there, lenient about what is not: a missing "rejection", "answer" or
// "cut_short" keeps its default, but one present with a wrong type or a missing part throws and
// the whole entry counts as unreadable.
OutboxEntry fromJson(const Json& json) {
    OutboxEntry entry;
    entry.id = RecordingId{text(json, "id")};
    entry.recordedAt = utcTime(json, "recorded_at_ms");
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
    if (json.contains("cut_short")) {
        if (!json.at("cut_short").is_boolean())
            throw std::invalid_argument("cut_short is not true or false");
        entry.cutShort = json.at("cut_short").get<bool>();
    }
    return entry;
}

Json toJson(const OutboxCapture& capture) {
    return {{"id", capture.id.value.toStdString()},
            {"started_at_ms", capture.startedAt.toMSecsSinceEpoch()},
            {"recording_path", capture.recordingPath.toStdString()}};
}

OutboxCapture captureFromJson(const Json& json) {
    return {RecordingId{text(json, "id")}, utcTime(json, "started_at_ms"),
            text(json, "recording_path")};
}

// The whole file as JSON; throws with the reason when it cannot be read or parsed.
Json readJson(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("Cannot read"), path, file.errorString());
    const QByteArray bytes = file.readAll();
    // An empty file is a parse error too, and parse() throws it as an exception derived from
    // std::exception, which the listing methods catch.
    return Json::parse(bytes.constData(), bytes.constData() + bytes.size());
}

// Accepts only the spelling QUuid itself writes: lower case, with hyphens, without braces. An
// upper-case or braced id parses but does not compare equal, so one id has one file name, and text
// with a path separator is refused.
bool isRecordingId(const QString& text) {
    const QUuid uuid(text);
    return !uuid.isNull() && uuid.toString(QUuid::WithoutBraces) == text;
}

// Called before any file is touched. A refusal is std::invalid_argument, not OutboxError, because
// the caller's value is wrong and not the disk.
void requireRecordingId(const RecordingId& id) {
    if (!isRecordingId(id.value))
        throw std::invalid_argument("Not a dictation id: " + id.value.toStdString());
}

// Links `target` to the file at `source`, replacing whatever `target` was in one step.
void linkOver(const QString& source, const QString& target, std::error_code& error) {
    // A hard link cannot be made over an existing name, so the link is made under a temporary name
    // and renamed over the target. A leftover temporary file would block it in the same way and is
    // removed first.
    const QString temporary = target + QLatin1String(temporarySuffix);
    QFile::remove(temporary);
    std::filesystem::create_hard_link(fsPath(source), fsPath(temporary), error);
    if (!error)
        std::filesystem::rename(fsPath(temporary), fsPath(target), error);
    if (error)
        QFile::remove(temporary);
}

} // namespace

Outbox::Outbox(QString folder)
    : folder_(std::move(folder)) {
    // mkpath also succeeds when the folder is already there, so opening an existing outbox takes
    // the same path.
    if (!QDir().mkpath(folder_))
        fail(QStringLiteral("Cannot create the outbox"), folder_,
             QStringLiteral("the folder cannot be made"));
    QFile::setPermissions(folder_, ownerOnlyFolder);
}

QString Outbox::accountFolder(const QString& base, const QString& accountId) {
    // SHA-256 in hex is 64 characters from 0-9 and a-f, whatever the length or characters of the
    // account id.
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

QString Outbox::capturePath(const RecordingId& id) const {
    return QDir(folder_).filePath(id.value + QLatin1String(captureSuffix));
}

bool Outbox::hasEntry(const RecordingId& id) const {
    return QFile::exists(entryPath(id));
}

void Outbox::beginCapture(const OutboxCapture& capture) {
    requireRecordingId(capture.id);
    std::error_code linkError;
    // A hard link is a second name for the same file, so what the recorder goes on writing there
    // shows up under the outbox name too, and removing the recorder's name leaves the data in
    // place.
    linkOver(capture.recordingPath, audioPath(capture.id), linkError);
    if (linkError)
        larko::logLine(QStringLiteral("The capture %1 is noted by its path only: %2")
                           .arg(capture.id.value, QString::fromStdString(linkError.message())));
    else
        QFile::setPermissions(audioPath(capture.id), ownerOnlyFile);
    // Written after the link attempt, and also when it failed: the note holds the recording's own
    // path, which captureAudioPath falls back to.
    writeAtomically(capturePath(capture.id), QByteArray::fromStdString(toJson(capture).dump()));
}

void Outbox::endCapture(const RecordingId& id) {
    const QString note = capturePath(id);
    if (QFile::exists(note) && !QFile::remove(note))
        fail(QStringLiteral("Cannot remove"), note, QStringLiteral("the file stays"));
    // Has the note's removal reach the disk before the audio may go, so a crash does not bring
    // back a note whose audio is deleted.
    syncFolder(folder_);
    // The audio file name is shared by the capture and the entry of one id, so a kept dictation
    // must not lose its audio here.
    if (!hasEntry(id))
        QFile::remove(audioPath(id));
}

QList<OutboxCapture> Outbox::captures() const {
    const QDir dir(folder_);
    QList<OutboxCapture> result;
    for (const QString& name :
         dir.entryList({QStringLiteral("*") + QLatin1String(captureSuffix)}, QDir::Files)) {
        const QString path = dir.filePath(name);
        try {
            OutboxCapture capture = captureFromJson(readJson(path));
            // The file name without its suffix must be the id inside: "abc.capture" loses 8
            // characters and leaves "abc". Later calls build paths from the id, so a mismatch
            // would make them act on another dictation's files.
            if (capture.id.value != name.chopped(int(qstrlen(captureSuffix))))
                throw std::invalid_argument("the note names another dictation");
            result.append(std::move(capture));
        } catch (const std::exception& error) {
            larko::logLine(QStringLiteral("Outbox capture %1 is left alone: %2")
                               .arg(path, QString::fromUtf8(error.what())));
        }
    }
    return result;
}

QString Outbox::captureAudioPath(const OutboxCapture& capture) const {
    // Decided by whether the file exists at the time of the call, since the note does not record
    // if the link could be made.
    const QString linked = audioPath(capture.id);
    return QFile::exists(linked) ? linked : capture.recordingPath;
}

OutboxEntry Outbox::keep(const RecordingId& id, const QString& recordingPath,
                         const QDateTime& recordedAt, bool cutShort) {
    requireRecordingId(id);
    // Comes first so that no entry is written for audio that may not survive a crash; a missing
    // recording throws here, before anything in the outbox changes. A linked file shares this
    // data, so it needs no sync of its own.
    syncFile(recordingPath);
    const QString audio = audioPath(id);
    std::error_code sameError;
    // Linked at the capture's start already: the file is in place.
    const bool linked =
        std::filesystem::equivalent(fsPath(recordingPath), fsPath(audio), sameError);
    if (!linked) {
        // A link costs nothing and survives the emptying of the recordings folder; a copy where
        // the two folders are on different file systems.
        std::error_code linkError;
        linkOver(recordingPath, audio, linkError);
        if (linkError) {
            // Copied under the temporary name, synced and then renamed, so a crash halfway leaves
            // no partial file under the audio's name.
            const QString temporary = audio + QLatin1String(temporarySuffix);
            QFile::remove(temporary);
            QFile source(recordingPath);
            if (!source.copy(temporary))
                fail(QStringLiteral("Cannot copy the recording into"), folder_,
                     source.errorString());
            syncFile(temporary);
            std::error_code renameError;
            std::filesystem::rename(fsPath(temporary), fsPath(audio), renameError);
            if (renameError)
                fail(QStringLiteral("Cannot keep"), audio,
                     QString::fromStdString(renameError.message()));
        }
    }
    QFile::setPermissions(audio, ownerOnlyFile);
    // Starts with no rejection and no answer: keeping an id that already has an entry replaces it
    // and drops both.
    OutboxEntry entry{id, recordedAt.toUTC(), std::nullopt, std::nullopt, cutShort};
    write(entry);
    // Kept: the note of its capture has served. A crash before this leaves both, and the next
    // open drops the note of a capture that has an entry.
    QFile::remove(capturePath(id));
    syncFolder(folder_);
    return entry;
}

void Outbox::update(const OutboxEntry& entry) {
    // Without this check, an update arriving after remove() would bring back an entry whose audio
    // is gone.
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
    // The entry's removal is synced before the audio is deleted; otherwise a crash could leave an
    // entry without its audio, which entries() would log and skip at each call.
    syncFolder(folder_);
    QFile::remove(audioPath(id));
}

QList<OutboxEntry> Outbox::entries() const {
    const QDir dir(folder_);
    // A completed write has renamed its temporary file away, so a name ending in ".tmp" is taken
    // as an interrupted one. This runs although the method is const, so listing must not overlap
    // with a write to the same folder.
    for (const QString& leftover :
         dir.entryList({QStringLiteral("*") + QLatin1String(temporarySuffix)}, QDir::Files))
        QFile::remove(dir.filePath(leftover));

    QList<OutboxEntry> result;
    for (const QString& name :
         dir.entryList({QStringLiteral("*") + QLatin1String(entrySuffix)}, QDir::Files)) {
        const QString path = dir.filePath(name);
        const QString idText = name.chopped(int(qstrlen(entrySuffix)));
        // Caught for each file, so one damaged entry does not hide the others.
        try {
            OutboxEntry entry = fromJson(readJson(path));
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
        // The id decides between entries recorded in the same millisecond, so the order does not
        // depend on how the folder lists its files.
        return std::pair(a.recordedAt, a.id.value) < std::pair(b.recordedAt, b.id.value);
    });
    return result;
}

} // namespace senvo
