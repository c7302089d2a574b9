#pragma once

#include "http_transport.h"
#include "json_converter.h"
#include "wire_models.h"

#include <QUrl>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <vector>

namespace senvo {

// A hook run on every JSON request before it is sent, in the order given to the client. It may
// change the request or fail it (then nothing is sent).
class RequestInterceptor {
public:
    virtual ~RequestInterceptor() = default;
    [[nodiscard]] virtual QCoro::Task<HttpRequest> intercept(HttpRequest request) = 0;
};

// What an operation yields: the status, and for a status from 200 to 299 the converted body (none
// for an empty body); for any other status no body and the raw response body as error text.
template <typename T> struct Response {
    int statusCode = 0;
    QByteArray reasonPhrase;
    std::optional<T> body;
    QString error;

    bool isSuccessful() const { return statusCode >= 200 && statusCode < 300; }
};

// The backend's JSON operations.
class SenvoBackendApi {
public:
    using Interceptors = std::vector<std::shared_ptr<RequestInterceptor>>;

    static std::unique_ptr<SenvoBackendApi> create(QUrl baseUrl, Interceptors interceptors);

    const QUrl& baseUrl() const { return baseUrl_; }
    // Also carries the multipart uploads, which build their own requests, over the same kept
    // connections.
    HttpTransport& transport() { return transport_; }
    JsonSerializableConverter& converter() { return converter_; }
    // The limits of every request to the backend (uploads grow theirs with the body).
    const HttpTimeLimits& timeLimits() const { return timeLimits_; }
    void setTimeLimits(HttpTimeLimits limits) { timeLimits_ = limits; }

    [[nodiscard]] QCoro::Task<Response<AuthV1SignInEmailPost::Response>>
    authV1SignInEmailPost(AuthV1SignInEmailPost::RequestBody body);
    [[nodiscard]] QCoro::Task<Response<AuthV1SignUpEmailPost::Response>>
    authV1SignUpEmailPost(AuthV1SignUpEmailPost::RequestBody body);
    [[nodiscard]] QCoro::Task<Response<AuthV1SignInSsoPost::Response>>
    authV1SignInSsoPost(AuthV1SignInSsoPost::RequestBody body);
    [[nodiscard]] QCoro::Task<Response<bool>>
    authV1RequestPasswordResetPost(AuthV1RequestPasswordResetPost::RequestBody body);
    [[nodiscard]] QCoro::Task<Response<AuthV1UserGet::Response>> authV1UserGet();
    [[nodiscard]] QCoro::Task<Response<UserV1GetUserSettingsGet::Response>>
    userV1GetUserSettingsGet();
    [[nodiscard]] QCoro::Task<Response<Json>>
    userV1UpdateUserSettingsPost(UserV1UpdateUserSettingsPost::RequestBody body);
    [[nodiscard]] QCoro::Task<Response<MainV1SubmitFeedbackPost::Response>>
    mainV1SubmitFeedbackPost(MainV1SubmitFeedbackPost::RequestBody body);

private:
    SenvoBackendApi(QUrl baseUrl, Interceptors interceptors);

    template <typename Result>
    [[nodiscard]] QCoro::Task<Response<Result>> send(QByteArray method, QString path,
                                                     std::optional<QByteArray> body);

    QUrl baseUrl_;
    Interceptors interceptors_;
    JsonSerializableConverter converter_;
    HttpTransport transport_;
    HttpTimeLimits timeLimits_;
};

} // namespace senvo
