/*
 * Offers a method per backend operation, each a thin call into the send template, which does the
 * shared work: it registers the result's reader, builds the request, passes it through the
 * interceptors one after another, hands it to the transport and converts the answer. The
 * operations are not coroutines themselves; they serialise the record at once and return send's
 * task. That task uses the client's members after its waits, so the client has to outlive it.
 */
#include "senvo_backend_api.h"

namespace senvo {

std::unique_ptr<SenvoBackendApi> SenvoBackendApi::create(QUrl baseUrl, Interceptors interceptors) {
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<SenvoBackendApi>(
        new SenvoBackendApi(std::move(baseUrl), std::move(interceptors)));
}

SenvoBackendApi::SenvoBackendApi(QUrl baseUrl, Interceptors interceptors)
    : baseUrl_(std::move(baseUrl))
    , interceptors_(std::move(interceptors)) {}

template <typename Result>
QCoro::Task<Response<Result>> SenvoBackendApi::send(QByteArray method, QString path,
                                                    std::optional<QByteArray> body) {
    // Must come before decoding, which looks the reader up by type; bool and Json results register
    // none.
    if constexpr (WireModel<Result>)
        converter_.decoder().registerModel<Result>();

    // Plain concatenation: a base path of /api and the path /auth/v1/user give /api/auth/v1/user.
    HttpRequest request{std::move(method), QUrl(baseUrl_.toString() + path), {}, {}};
    // Filled in before the interceptors run, so they see the body and its content type and can
    // replace them.
    if (body) {
        request.body = std::move(*body);
        if (!request.hasHeader("content-type"))
            request.setHeader("content-type", "application/json");
    }
    // Each hook gets the request that the one before it returned; an exception leaves here before
    // the transport is reached.
    for (const auto& interceptor : interceptors_)
        request = co_await interceptor->intercept(std::move(request));

    // The limits are read after the hooks have finished, so time spent in the hooks does not count
    // against them.
    const HttpResponse answer = co_await transport_.send(std::move(request), timeLimits_);
    Response<Result> response{answer.statusCode, answer.reasonPhrase, std::nullopt, {}};
    // An empty 2xx body leaves response.body unset; a malformed one throws through the task and
    // does not fill error.
    if (response.isSuccessful())
        response.body = converter_.convertResponse<Result>(answer.body);
    else
        response.error = QString::fromUtf8(answer.body);
    co_return response;
}

QCoro::Task<Response<AuthV1SignInEmailPost::Response>>
SenvoBackendApi::authV1SignInEmailPost(AuthV1SignInEmailPost::RequestBody body) {
    return send<AuthV1SignInEmailPost::Response>("POST", QStringLiteral("/auth/v1/sign_in_email"),
                                                 converter_.convertRequest(body));
}

QCoro::Task<Response<AuthV1SignUpEmailPost::Response>>
SenvoBackendApi::authV1SignUpEmailPost(AuthV1SignUpEmailPost::RequestBody body) {
    return send<AuthV1SignUpEmailPost::Response>("POST", QStringLiteral("/auth/v1/sign_up_email"),
                                                 converter_.convertRequest(body));
}

QCoro::Task<Response<AuthV1SignInSsoPost::Response>>
SenvoBackendApi::authV1SignInSsoPost(AuthV1SignInSsoPost::RequestBody body) {
    return send<AuthV1SignInSsoPost::Response>("POST", QStringLiteral("/auth/v1/sign_in_sso"),
                                               converter_.convertRequest(body));
}

QCoro::Task<Response<bool>>
SenvoBackendApi::authV1RequestPasswordResetPost(AuthV1RequestPasswordResetPost::RequestBody body) {
    // The answer must be a bare true or false; an object would need a reader for bool.
    return send<bool>("POST", QStringLiteral("/auth/v1/request_password_reset"),
                      converter_.convertRequest(body));
}

QCoro::Task<Response<AuthV1UserGet::Response>> SenvoBackendApi::authV1UserGet() {
    return send<AuthV1UserGet::Response>("GET", QStringLiteral("/auth/v1/user"), std::nullopt);
}

QCoro::Task<Response<UserV1GetUserSettingsGet::Response>>
SenvoBackendApi::userV1GetUserSettingsGet() {
    return send<UserV1GetUserSettingsGet::Response>(
        "GET", QStringLiteral("/user/v1/get_user_settings"), std::nullopt);
}

QCoro::Task<Response<Json>>
SenvoBackendApi::userV1UpdateUserSettingsPost(UserV1UpdateUserSettingsPost::RequestBody body) {
    // A Json result accepts whatever valid JSON the backend returns.
    return send<Json>("POST", QStringLiteral("/user/v1/update_user_settings"),
                      converter_.convertRequest(body));
}

QCoro::Task<Response<MainV1SubmitFeedbackPost::Response>>
SenvoBackendApi::mainV1SubmitFeedbackPost(MainV1SubmitFeedbackPost::RequestBody body) {
    return send<MainV1SubmitFeedbackPost::Response>(
        "POST", QStringLiteral("/main/v1/submit_feedback"), converter_.convertRequest(body));
}

} // namespace senvo
