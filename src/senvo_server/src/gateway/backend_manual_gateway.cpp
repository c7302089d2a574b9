/*
 * Uploads a recording as a multipart form, either to be transcribed or to be submitted for
 * training, and reads the result from the JSON answer. Both coroutines take the same path: text
 * fields into a form, uploadRequest for the file and headers, the send, a status check, then
 * readAnswer and the wire readers. They use the API's transport directly, so the token is set
 * here.
 */
#include "backend_manual_gateway.h"

#include "multipart_form.h"
#include "src/auth/authorization_token_request_interceptor.h"
#include "src/models/iso_date_time.h"

#include <stdexcept>

namespace senvo {

namespace {

// The file part comes last, after the text fields; the media type is checked before sending.
HttpRequest uploadRequest(const QUrl& baseUrl, const QString& path, MultipartForm& form,
                          const QString& mimeType, const QString& fileExtension,
                          const QByteArray& bytes, const QByteArray& token) {
    // The extension must come without its dot: "wav" gives recording.wav. A malformed media type
    // makes parse throw before a request exists.
    form.addFile(QStringLiteral("file"), QStringLiteral("recording.") + fileExtension,
                 MediaType::parse(mimeType), bytes);
    // The path is appended as text, not resolved, so a base path of /api is kept in front of it.
    // finish() copies the form, so all parts must have been added by now.
    HttpRequest request{"POST", QUrl(baseUrl.toString() + path), {}, form.finish()};
    request.setHeader("Content-Type", form.contentType());
    request.setHeader("Authorization", "Bearer " + token);
    return request;
}

Json readAnswer(const QByteArray& body, const char* what) {
    // With exceptions switched off, bad JSON comes back as a discarded value; the error then names
    // the upload and leaves out the body.
    const Json json = Json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
    if (json.is_discarded())
        throw WireFormatError(std::string(what) + ": the answer is not JSON");
    return json;
}

} // namespace

QByteArray BackendManualGateway::token() const {
    const std::optional<AuthSession> session = authClient_.currentSession();
    // Only the signed-in app uploads; without a session there is nothing worth sending.
    if (!session)
        throw MissingSessionError();
    return session->token.toUtf8();
}

void BackendManualGateway::prepareConnection() {
    api_.transport().warmUp(api_.baseUrl());
}

QCoro::Task<MainCreateTranscriptResult>
BackendManualGateway::createTranscript(MainCreateTranscriptBody body) {
    MultipartForm form;
    // The moment this request is built, in UTC; the training upload sends the time given in its
    // body instead.
    form.addText(QStringLiteral("transcript_requested_at"),
                 formatIsoDateTime(QDateTime::currentDateTimeUtc()));
    HttpRequest request = uploadRequest(api_.baseUrl(), QStringLiteral("/main/v1/transcribe"), form,
                                        body.mimeType, body.fileExtension, body.bytes, token());
    body.bytes.clear(); // the request holds its own copy

    // Must precede the send, which moves the request away. The size counts the whole form, not
    // just the audio.
    const HttpTimeLimits limits = api_.timeLimits().forUpload(request.body.size());
    const HttpResponse response = co_await api_.transport().send(std::move(request), limits);
    // Checked before parsing, so an error page is not read as JSON. Other success codes, such as
    // 201, count as failures too.
    if (response.statusCode != 200)
        throw TranscriptStatusError(response.statusCode, "Failed to create transcript: " +
                                                             response.reasonPhrase.toStdString());
    const Json answer = readAnswer(response.body, "Transcript");
    constexpr auto record = "MainCreateTranscriptResult";
    const Json& object = wire::object(answer, record);
    const QString generatedText = wire::string(object, "generated_text", record);
    co_return MainCreateTranscriptResult{wire::string(object, "model", record), generatedText};
}

QCoro::Task<MainSubmitForTrainingResult>
BackendManualGateway::submitForTraining(MainSubmitForTrainingBody body) {
    MultipartForm form;
    form.addText(QStringLiteral("model"), body.model);
    form.addText(QStringLiteral("generated_text"), body.generatedText);
    // An absent edit leaves the part out, while an empty edited text is still sent as an empty
    // part, so the two stay distinct.
    if (body.userEditedText)
        form.addText(QStringLiteral("user_edited_text"), *body.userEditedText);
    // As the time stands: a local time goes without zone designator.
    form.addText(QStringLiteral("transcript_requested_at"),
                 formatIsoDateTime(body.transcriptRequestedAt));
    HttpRequest request =
        uploadRequest(api_.baseUrl(), QStringLiteral("/main/v1/submit_for_training"), form,
                      body.mimeType, body.fileExtension, body.bytes, token());
    // Drops the coroutine's hold on the recording, which would otherwise last until the answer has
    // been read.
    body.bytes.clear();

    const HttpTimeLimits limits = api_.timeLimits().forUpload(request.body.size());
    const HttpResponse response = co_await api_.transport().send(std::move(request), limits);
    // Here the status survives only in the message text, for example "413, Payload Too Large";
    // there is no typed error as for transcripts.
    if (response.statusCode != 200)
        throw std::runtime_error(
            "Failed to submit recording for training: " + std::to_string(response.statusCode) +
            ", " + response.reasonPhrase.toStdString());
    const Json answer = readAnswer(response.body, "Training submission");
    constexpr auto record = "MainSubmitForTrainingResult";
    co_return MainSubmitForTrainingResult{
        wire::string(wire::object(answer, record), "training_id", record)};
}

} // namespace senvo
