#pragma once

#include "api/senvo_backend_api.h"
#include "src/auth/senvo_auth_client.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>
#include <stdexcept>

namespace senvo {

struct MainCreateTranscriptBody {
    QString mimeType;
    QString fileExtension;
    QByteArray bytes;
};

// The backend answered a transcription with a status other than 200; the status tells a refusal
// that will not pass from one that may.
class TranscriptStatusError : public std::runtime_error {
public:
    TranscriptStatusError(int statusCode, const std::string& message)
        : std::runtime_error(message)
        , statusCode_(statusCode) {}
    int statusCode() const { return statusCode_; }

private:
    int statusCode_;
};

struct MainCreateTranscriptResult {
    QString model;
    QString generatedText;
    bool operator==(const MainCreateTranscriptResult&) const = default;
};

struct MainSubmitForTrainingBody {
    QString model;
    QString generatedText;
    std::optional<QString> userEditedText;
    QDateTime transcriptRequestedAt;
    QByteArray bytes;
    QString fileExtension;
    QString mimeType;
};

struct MainSubmitForTrainingResult {
    QString trainingId;
    bool operator==(const MainSubmitForTrainingResult&) const = default;
};

// Turns a recording's audio into text; the dictation depends on this, not on the backend client.
class TranscriptSource {
public:
    virtual ~TranscriptSource() = default;
    [[nodiscard]] virtual QCoro::Task<MainCreateTranscriptResult>
    createTranscript(MainCreateTranscriptBody body) = 0;
    // Opens (or checks) the connection the next transcription will use, so that its upload
    // starts on a ready one. Returns at once; a failure is quiet (the upload then connects).
    virtual void prepareConnection() = 0;
};

// The two uploads that carry an audio file, sent as multipart/form-data outside the JSON client
// and its hooks. Keeps no state: the token is read from the auth client for every request.
class BackendManualGateway final : public TranscriptSource {
public:
    BackendManualGateway(SenvoBackendApi& api, SenvoAuthClient& authClient)
        : api_(api)
        , authClient_(authClient) {}

    [[nodiscard]] QCoro::Task<MainCreateTranscriptResult>
    createTranscript(MainCreateTranscriptBody body) override;
    void prepareConnection() override;
    [[nodiscard]] QCoro::Task<MainSubmitForTrainingResult>
    submitForTraining(MainSubmitForTrainingBody body);

private:
    // The current session's token, expired or not.
    QByteArray token() const;

    SenvoBackendApi& api_;
    SenvoAuthClient& authClient_;
};

} // namespace senvo
