/*
 * Serves a small HTTP API for accounts, settings, feedback and audio, and lets a test script
 * faults and read back what clients sent. Each request goes through handleRequest: control paths
 * are answered at once, others are noted on their connection, logged, matched against a scripted
 * fault, and then either answered by the fault or passed to dispatch. Handlers return a Reply, and
 * send writes it to the socket by hand, which is what makes odd reasons, chunking and dropped
 * connections possible. The fault table, both logs and the pending sign-ons are held in memory and
 * shared by all connections.
 */
#include "dev_server.h"

#include "multipart_reader.h"

#include <QElapsedTimer>
#include <QHttpServerRequest>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSslServer>
#include <QSslSocket>
#include <QTimer>
#include <QUrlQuery>
#include <QUuid>

#include <algorithm>
#include <cstdio>

using nlohmann::json;

namespace {

// The result is compared with literals in the routing and written to the logs. A method not listed
// becomes "OTHER", which matches no route.
QByteArray methodName(QHttpServerRequest::Method method) {
    switch (method) {
    case QHttpServerRequest::Method::Get:
        return "GET";
    case QHttpServerRequest::Method::Post:
        return "POST";
    case QHttpServerRequest::Method::Put:
        return "PUT";
    case QHttpServerRequest::Method::Delete:
        return "DELETE";
    case QHttpServerRequest::Method::Patch:
        return "PATCH";
    case QHttpServerRequest::Method::Head:
        return "HEAD";
    case QHttpServerRequest::Method::Options:
        return "OPTIONS";
    default:
        return "OTHER";
    }
}

// Fills in the reason phrase when a fault or reply gives none. A status not listed still gets a
// word, "Status", so the status line keeps its shape.
QByteArray standardReason(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 302:
        return "Found";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 409:
        return "Conflict";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

QByteArray dump(const json& value) {
    return QByteArray::fromStdString(value.dump());
}

// JSON strings must hold UTF-8, and nlohmann's dump() throws on anything else; toStdString()
// delivers UTF-8.
std::string utf8(const QString& text) {
    return text.toStdString();
}

// Writes exactly three digits of milliseconds and a literal Z, so 5 ms ends in ".005Z". The
// conversion to UTC comes first because the Z is fixed text and would otherwise mislabel a local
// time.
QString isoUtc(const QDateTime& t) {
    return t.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
}

json errorBody(const char* code, const QString& message) {
    return {{"error", code}, {"message", utf8(message)}};
}

// Reads a JSON object body; a body the contract does not allow is a 400.
std::optional<json> jsonObject(const QByteArray& body) {
    // The last argument turns exceptions off, so broken text comes back as a discarded value.
    // Valid JSON that is not an object, such as an array or a number, is refused as well, because
    // the callers look up keys.
    json value = json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
    if (value.is_discarded() || !value.is_object())
        return std::nullopt;
    return value;
}

// A missing key and a value of another type both give nullopt, so callers need one check. An empty
// string is a value and is returned.
std::optional<QString> stringKey(const json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

// Compares the whole host, so a longer name that merely starts with "localhost" fails. The port
// and path are free, while https is refused.
bool isLoopbackHttpUrl(const QUrl& url) {
    return url.isValid() && url.scheme() == QLatin1String("http") &&
           (url.host() == QLatin1String("127.0.0.1") || url.host() == QLatin1String("localhost"));
}

} // namespace

DevServer::DevServer(AccountStore& store, Recogniser& recogniser, QObject* parent)
    : QAbstractHttpServer(parent)
    , store_(store)
    , recogniser_(recogniser) {}

// The base class calls this when handleRequest declines a request. handleRequest returns true on
// each of its paths, so unknown paths normally get their 404 from dispatch or control instead.
void DevServer::missingHandler(const QHttpServerRequest&, QTcpSocket* socket) {
    send(socket, Reply{404, "Not Found", "text/plain", "Not Found", {}});
}

bool DevServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
    const QByteArray method = methodName(request.method());
    const QString path = request.url().path();
    // The socket may be deleted while a delayed reply waits; the QPointer then turns null, and
    // send can see it.
    const QPointer<QTcpSocket> guarded(socket);

    // Control requests leave before any logging or fault lookup, so a test can read or reset the
    // state without showing up in it.
    if (path.startsWith(QLatin1String("/_devserver/"))) {
        send(guarded, control(request, method, path));
        return true;
    }

    // Runs ahead of the HEAD check below, so such a probe still appears in the connection log.
    const int connection = noteOnConnection(socket, method, path);
    // A client opening or checking its connection ahead of a request: outside the contract,
    // so it stays out of the request log.
    if (method == "HEAD" && path == QLatin1String("/")) {
        std::printf("HEAD / -> 204\n");
        std::fflush(stdout);
        send(guarded, Reply{204, "No Content", {}, {}, {}}, false, true);
        return true;
    }

    QElapsedTimer handling;
    handling.start();
    // The entry has to be appended before the reply is made: the handling time is added further
    // down to the last entry in the log.
    record(request, method, connection);
    // Taking the fault uses up one of its times, so this must happen once per request, and the
    // copy serves all later steps.
    const std::optional<ScriptedFault> fault = takeFault(path);
    Reply reply;
    // A status wins over a body kind, and either one replaces dispatch, so the request then has no
    // effect on the store. A fault with only a delay, a drop, a location or chunking still runs
    // dispatch: a dropped sign-up, for example, can create the user although the client gets no
    // answer.
    if (fault && fault->status) {
        reply = Reply{*fault->status,
                      fault->reason.isEmpty() ? standardReason(*fault->status) : fault->reason,
                      "application/json",
                      fault->body.value_or(QByteArray()),
                      {}};
    } else if (fault && fault->bodyKind == "malformed") {
        // The string and the object are never closed, so a client gets a good status with JSON it
        // cannot parse.
        reply = Reply{200, "OK", "application/json", R"({"generated_text": "cut off)", {}};
    } else if (fault && fault->bodyKind == "huge") {
        // Valid JSON whose size is the padding plus 14 bytes of framing: hugeBytes = 1000 gives a
        // body of 1014 bytes.
        reply = Reply{200,
                      "OK",
                      "application/json",
                      R"({"padding":")" + QByteArray(fault->hugeBytes, 'x') + R"("})",
                      {}};
    } else {
        reply = dispatch(request, method, path);
    }
    // Added to whatever reply was chosen, so a redirect can be scripted by giving a 3xx status
    // together with a location.
    if (fault && !fault->location.isEmpty())
        reply.headers.append(qMakePair(QByteArray("Location"), fault->location));
    const bool chunked = fault && fault->chunked;
    const bool headOnly = method == "HEAD";
    // The server's own time for the request (scripted delays excluded), so that measurements
    // of the client can take it out.
    QJsonObject logged = requestLog_.last().toObject();
    // last() gave a copy, so the changed object is put back below. It is this request's entry only
    // as long as nothing has returned to the event loop since record, where another request could
    // append to or clear the log. Nanoseconds divided by 1000 give microseconds: 2500000 becomes
    // 2500.
    logged.insert("handling_us", handling.nsecsElapsed() / 1000);
    requestLog_[requestLog_.size() - 1] = logged;
    std::printf("%s %s -> %d\n", method.constData(), qPrintable(path),
                fault && fault->drop ? 0 : reply.status);
    std::fflush(stdout);

    // A timer rather than a sleep, so other connections are served during the delay. The lambda
    // holds copies, because `reply` and `fault` are gone when it runs, and with `this` as context
    // it does not run once the server is destroyed.
    if (fault && fault->delayMs > 0) {
        QTimer::singleShot(fault->delayMs, this,
                           [guarded, reply, drop = fault->drop, chunked, headOnly] {
                               if (drop) {
                                   if (guarded)
                                       guarded->abort();
                               } else {
                                   send(guarded, reply, chunked, headOnly);
                               }
                           });
    } else if (fault && fault->drop) {
        // Closes the connection without a byte of reply, which the client sees as a lost
        // connection rather than an HTTP error.
        socket->abort();
    } else {
        send(guarded, reply, chunked, headOnly);
    }
    // True means the request is taken care of, even when the reply is still waiting on a timer.
    return true;
}

int DevServer::noteOnConnection(QTcpSocket* socket, const QByteArray& method, const QString& path) {
    // The number lives on the socket as a dynamic property. An unset property reads as 0, so
    // numbers start at 1 and 0 means a connection not seen before.
    int number = socket->property("devserverConnection").toInt();
    if (number == 0) {
        number = int(connectionLog_.size()) + 1;
        socket->setProperty("devserverConnection", number);
        // The cast gives null for a plain TCP socket, which is then logged as not encrypted.
        const auto* tls = qobject_cast<QSslSocket*>(socket);
        connectionLog_.append(QJsonObject{{"number", number},
                                          {"tls", tls != nullptr && tls->isEncrypted()},
                                          {"requests", QJsonArray{}}});
    }
    // Connection n sits at index n - 1, so entries must not be removed from this log while sockets
    // carry their numbers. The JSON values are copies; the longer array goes back into the entry
    // and the entry into the log.
    QJsonObject entry = connectionLog_[number - 1].toObject();
    QJsonArray requests = entry["requests"].toArray();
    requests.append(QString::fromLatin1(method) + QLatin1Char(' ') + path);
    entry["requests"] = requests;
    connectionLog_[number - 1] = entry;
    return number;
}

QString DevServer::scheme() const {
    // Only the first server is looked at, the same one whose port signInSso uses. With no server
    // bound, value(0) is null and the answer is "http".
    return qobject_cast<QSslServer*>(servers().value(0)) ? QStringLiteral("https")
                                                         : QStringLiteral("http");
}

void DevServer::send(const QPointer<QTcpSocket>& socket, const Reply& reply, bool chunked,
                     bool headOnly) {
    // Covers both a deleted socket and one that is closing. After a scripted delay the client may
    // well have given up, so this is reported and not treated as an error.
    if (!socket || socket->state() != QAbstractSocket::ConnectedState) {
        std::printf("reply not sent: the client has gone\n");
        std::fflush(stdout);
        return;
    }
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' +
                      (reply.reason.isEmpty() ? standardReason(reply.status) : reply.reason) +
                      "\r\n";
    // The type is left out only for a 204 without a body.
    if (!reply.body.isEmpty() || reply.status != 204)
        head += "Content-Type: " + reply.contentType + "\r\n";
    for (const auto& [name, value] : reply.headers)
        head += name + ": " + value + "\r\n";
    if (!chunked) {
        // The length is that of the full body even for HEAD, where the body itself is withheld.
        head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n\r\n";
        socket->write(head);
        if (!headOnly)
            socket->write(reply.body);
        return;
    }
    head += "Transfer-Encoding: chunked\r\n\r\n";
    socket->write(head);
    if (headOnly)
        return;
    // Three chunks, each written on its own, then the last (empty) chunk.
    const qsizetype step = std::max<qsizetype>(1, (reply.body.size() + 2) / 3);
    // The step is a third of the body, rounded up: 10 bytes go out as 4, 4 and 2. A very short
    // body gives fewer chunks, 4 bytes making two of 2, and an empty one goes straight to the end
    // marker.
    for (qsizetype at = 0; at < reply.body.size(); at += step) {
        const QByteArray chunk = reply.body.mid(at, step);
        // Chunk sizes are hexadecimal in HTTP, so a chunk of 26 bytes is announced as "1a".
        socket->write(QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n");
        // Hands each chunk to the system before the next is written, instead of letting the
        // socket's buffer gather them into one write.
        socket->flush();
    }
    socket->write("0\r\n\r\n");
}

void DevServer::record(const QHttpServerRequest& request, const QByteArray& method,
                       int connection) {
    // An array of pairs keeps the order of the headers and any repeated names, which a JSON object
    // keyed by name would lose.
    QJsonArray headers;
    QByteArray contentType;
    for (const auto& [name, value] : request.headers()) {
        headers.append(QJsonArray{QString::fromLatin1(name), QString::fromLatin1(value)});
        // Header names are case-insensitive in HTTP. If the header is repeated, the last value is
        // used for reading the form.
        if (name.compare("content-type", Qt::CaseInsensitive) == 0)
            contentType = value;
    }
    // The body may hold arbitrary bytes, such as audio, which a JSON string cannot carry, hence
    // Base64.
    QJsonObject entry{{"method", QString::fromLatin1(method)},
                      {"path", request.url().path()},
                      {"query", request.url().query()},
                      {"headers", headers},
                      {"body_base64", QString::fromLatin1(request.body().toBase64())},
                      {"connection", connection}};
    // A body that does not read as a multipart form simply gets no "parts" key; the raw body is
    // logged either way.
    if (const auto parts = readMultipartForm(contentType, request.body())) {
        QJsonArray list;
        for (const FormPart& part : *parts) {
            QJsonObject p{{"name", part.name},
                          {"content_type", QString::fromLatin1(part.contentType)},
                          {"size", part.data.size()}};
            // A file part is listed by name and size only, since its bytes are already in
            // body_base64; a plain field shows its value as text.
            if (part.fileName)
                p.insert("filename", *part.fileName);
            else
                p.insert("value", QString::fromUtf8(part.data));
            list.append(p);
        }
        entry.insert("parts", list);
    }
    requestLog_.append(entry);
}

std::optional<ScriptedFault> DevServer::takeFault(const QString& path) {
    auto it = faults_.find(path);
    if (it == faults_.end())
        return std::nullopt;
    // Copied first, because the entry may be erased on the next line. With times = 2 the first
    // request lowers it to 1 and the second to 0, which removes the fault. A count of 0 or less is
    // never lowered, so that fault stays until it is cleared or replaced.
    ScriptedFault fault = *it;
    if (it->times > 0 && --it->times == 0)
        faults_.erase(it);
    return fault;
}

// Answers the test's own endpoints. These need no session, and a known path with the wrong method
// ends in the same 404 as an unknown path.
DevServer::Reply DevServer::control(const QHttpServerRequest& request, const QByteArray& method,
                                    const QString& path) {
    if (path == QLatin1String("/_devserver/requests") && method == "GET")
        return {200,
                "OK",
                "application/json",
                QJsonDocument(requestLog_).toJson(QJsonDocument::Compact),
                {}};
    if (path == QLatin1String("/_devserver/connections") && method == "GET")
        return {200,
                "OK",
                "application/json",
                QJsonDocument(connectionLog_).toJson(QJsonDocument::Compact),
                {}};
    if (path == QLatin1String("/_devserver/requests") && method == "DELETE") {
        // Only the request log is emptied. The connection log stays, because open sockets still
        // use their numbers as positions in it.
        requestLog_ = {};
        return {204, "No Content", {}, {}, {}};
    }
    if (path == QLatin1String("/_devserver/faults") && method == "DELETE") {
        faults_.clear();
        return {204, "No Content", {}, {}, {}};
    }
    if (path == QLatin1String("/_devserver/faults") && method == "POST") {
        const auto body = jsonObject(request.body());
        // A body that is not an object and one without a text "path" both end up as nullopt and
        // share the 400 below.
        const auto target = body ? stringKey(*body, "path") : std::nullopt;
        if (!target)
            return {400,
                    "Bad Request",
                    "application/json",
                    dump(errorBody("BAD_FAULT", "a fault needs a path")),
                    {}};
        ScriptedFault fault;
        const json& b = *body;
        // Each optional field is taken only if it has the expected type. A value of another type
        // is passed over without an error and the default of ScriptedFault stands, so a mistyped
        // field shows up as a fault that does less than intended.
        if (b.contains("status") && b["status"].is_number_integer())
            fault.status = b["status"].get<int>();
        if (auto reason = stringKey(b, "reason"))
            fault.reason = reason->toUtf8();
        if (auto text = stringKey(b, "body"))
            fault.body = text->toUtf8();
        if (auto kind = stringKey(b, "body_kind"))
            fault.bodyKind = kind->toUtf8();
        if (b.contains("huge_bytes") && b["huge_bytes"].is_number_integer())
            fault.hugeBytes = b["huge_bytes"].get<qint64>();
        if (b.contains("delay_ms") && b["delay_ms"].is_number_integer())
            fault.delayMs = b["delay_ms"].get<int>();
        if (b.contains("drop") && b["drop"].is_boolean())
            fault.drop = b["drop"].get<bool>();
        if (b.contains("times") && b["times"].is_number_integer())
            fault.times = b["times"].get<int>();
        if (auto location = stringKey(b, "location"))
            fault.location = location->toUtf8();
        if (b.contains("chunked") && b["chunked"].is_boolean())
            fault.chunked = b["chunked"].get<bool>();
        // There is one fault per path, whatever the request method; a second one for the same path
        // replaces the first.
        faults_.insert(*target, fault);
        return {204, "No Content", {}, {}, {}};
    }
    if (path == QLatin1String("/_devserver/sso") && method == "POST") {
        const auto body = jsonObject(request.body());
        // Sets the error for the next sign-on only. A body without a text "error" clears one that
        // was set earlier and not yet used.
        nextSsoError_ = body ? stringKey(*body, "error") : std::nullopt;
        return {204, "No Content", {}, {}, {}};
    }
    return {404, "Not Found", "text/plain", "Not Found", {}};
}

DevServer::Reply DevServer::dispatch(const QHttpServerRequest& request, const QByteArray& method,
                                     const QString& path) {
    // Both refusals are built up front because several routes below return them.
    const Reply badRequest{
        400,
        "Bad Request",
        "application/json",
        dump(errorBody("BAD_REQUEST", QStringLiteral("The request body does not match ") + path)),
        {}};
    const Reply unauthorized{
        401,
        "Unauthorized",
        "application/json",
        dump(errorBody("UNAUTHORIZED", QStringLiteral("A valid bearer token is required"))),
        {}};

    // A browser following the redirect URL sends no bearer token, so this route has to come before
    // the session check.
    if (path == QLatin1String("/sso/authorize") && method == "GET")
        return ssoAuthorize(request);

    // The body is checked before the path, so a broken body gives 400 for any POST under this
    // prefix. A path that matches none of the four falls through to the session check: 401 without
    // a valid token, 404 with one.
    if (method == "POST" && path.startsWith(QLatin1String("/auth/v1/"))) {
        const auto body = jsonObject(request.body());
        if (!body)
            return badRequest;
        if (path == QLatin1String("/auth/v1/sign_in_email"))
            return signInEmail(*body);
        if (path == QLatin1String("/auth/v1/sign_up_email"))
            return signUpEmail(*body);
        if (path == QLatin1String("/auth/v1/sign_in_sso"))
            return signInSso(*body);
        // Answers true for any text in "email" without asking the store, so the reply does not
        // tell whether the address is registered.
        if (path == QLatin1String("/auth/v1/request_password_reset"))
            return stringKey(*body, "email") ? Reply{200, "OK", "application/json", "true", {}}
                                             : badRequest;
    }

    // Everything else needs a session.
    const QByteArray authorization = request.value("Authorization");
    if (!authorization.startsWith("Bearer "))
        return unauthorized;
    // Skips the seven characters of "Bearer ", including the space. Unknown and expired tokens
    // both come back as nullopt and get the same 401.
    const auto session = store_.sessionByToken(QString::fromUtf8(authorization.mid(7)));
    if (!session)
        return unauthorized;

    if (path == QLatin1String("/auth/v1/user") && method == "GET") {
        const auto user = store_.userById(session->userId);
        json u = {{"id", utf8(user->id)},
                  {"email", utf8(user->email)},
                  {"emailVerified", user->emailVerified},
                  {"name", utf8(user->name)},
                  {"createdAt", utf8(isoUtc(user->createdAt))},
                  {"updatedAt", utf8(isoUtc(user->updatedAt))}};
        return {200, "OK", "application/json", dump(json{{"user", u}}), {}};
    }
    if (path == QLatin1String("/user/v1/get_user_settings") && method == "GET")
        return {200,
                "OK",
                "application/json",
                dump(json{{"use_recordings_for_training",
                           store_.useRecordingsForTraining(session->userId)}}),
                {}};
    if (path == QLatin1String("/user/v1/update_user_settings") && method == "POST") {
        const auto body = jsonObject(request.body());
        // contains() must come before the subscript: reading a missing key of a const JSON object
        // with [] is undefined behaviour in nlohmann's library.
        if (!body || !(*body).contains("use_recordings_for_training") ||
            !(*body)["use_recordings_for_training"].is_boolean())
            return badRequest;
        const bool value = (*body)["use_recordings_for_training"].get<bool>();
        store_.setUseRecordingsForTraining(session->userId, value);
        return {
            200, "OK", "application/json", dump(json{{"use_recordings_for_training", value}}), {}};
    }
    if (path == QLatin1String("/main/v1/submit_feedback") && method == "POST") {
        const auto body = jsonObject(request.body());
        const auto category = body ? stringKey(*body, "category") : std::nullopt;
        const auto feedback = body ? stringKey(*body, "feedback") : std::nullopt;
        // The order matters: without a body `category` is empty, so the test ends there and *body
        // is not touched.
        if (!category || !feedback || !(*body).contains("rating") ||
            !(*body)["rating"].is_number_integer())
            return badRequest;
        const qint64 rating = (*body)["rating"].get<qint64>();
        QString createdAt;
        const QString id =
            store_.addFeedback(session->userId, *category, rating, *feedback, &createdAt);
        // The time comes from addFeedback through `createdAt`, so the answer shows the very string
        // that was stored.
        json answer = {{"success", true},
                       {"message", "Feedback received"},
                       {"feedback",
                        {{"id", utf8(id)},
                         {"category", utf8(*category)},
                         {"rating", rating},
                         {"feedback", utf8(*feedback)},
                         {"created_at", utf8(createdAt)}}}};
        return {200, "OK", "application/json", dump(answer), {}};
    }
    if (path == QLatin1String("/main/v1/transcribe") && method == "POST")
        return transcribe(request, *session);
    if (path == QLatin1String("/main/v1/submit_for_training") && method == "POST")
        return submitForTraining(request, *session);
    return {404, "Not Found", "text/plain", "Not Found", {}};
}

DevServer::Reply DevServer::sessionAnswer(const AccountStore::User& user) {
    // Each sign-in adds a session and leaves the user's earlier ones valid.
    const AccountStore::Session session = store_.createSession(user.id);
    // ordered_json keeps the keys in the order written here, whereas plain json sorts them by
    // name. For the same reason the answer is dumped directly below: the dump helper takes plain
    // json and would lose the order.
    nlohmann::ordered_json u = {{"id", utf8(user.id)},
                                {"email", utf8(user.email)},
                                {"emailVerified", user.emailVerified},
                                {"name", utf8(user.name)},
                                {"createdAt", utf8(isoUtc(user.createdAt))},
                                {"updatedAt", utf8(isoUtc(user.updatedAt))}};
    nlohmann::ordered_json answer = {{"session_id", utf8(session.id)},
                                     {"token", utf8(session.token)},
                                     {"expires_at", utf8(isoUtc(session.expiresAt))},
                                     {"user", u}};
    return {200, "OK", "application/json", QByteArray::fromStdString(answer.dump()), {}};
}

DevServer::Reply DevServer::signInEmail(const json& body) {
    const auto email = stringKey(body, "email");
    const auto password = stringKey(body, "password");
    if (!email || !password)
        return {400,
                "Bad Request",
                "application/json",
                dump(errorBody("BAD_REQUEST", "email and password required")),
                {}};
    const auto user = store_.checkPassword(*email, *password);
    // The store gives the same nullopt for an unknown e-mail and a wrong password, and the answer
    // keeps it that way.
    if (!user)
        return {401,
                "Unauthorized",
                "application/json",
                dump(errorBody("INVALID_EMAIL_OR_PASSWORD",
                               QStringLiteral("Invalid email or password"))),
                {}};
    return sessionAnswer(*user);
}

DevServer::Reply DevServer::signUpEmail(const json& body) {
    const auto name = stringKey(body, "name");
    const auto email = stringKey(body, "email");
    const auto password = stringKey(body, "password");
    // The address is only checked for an @ sign. The checks run from shape to password length to
    // duplicate, so a short password is reported even when the e-mail is already taken.
    if (!name || !email || !password || !email->contains(QLatin1Char('@')))
        return {400,
                "Bad Request",
                "application/json",
                dump(errorBody("BAD_REQUEST", "name, email and password required")),
                {}};
    // size() counts UTF-16 units, so a character outside the basic plane, such as most emoji,
    // counts as two.
    if (password->size() < 8)
        return {400,
                "Bad Request",
                "application/json",
                dump(errorBody("PASSWORD_TOO_SHORT",
                               QStringLiteral("Password must be at least 8 characters"))),
                {}};
    const auto user = store_.createUser(*name, *email, *password);
    if (!user)
        return {409,
                "Conflict",
                "application/json",
                dump(errorBody("USER_ALREADY_EXISTS",
                               QStringLiteral("This email is already registered"))),
                {}};
    // A new user is signed in at once, although the e-mail is still marked as not verified.
    return sessionAnswer(*user);
}

DevServer::Reply DevServer::signInSso(const json& body) {
    const auto provider = stringKey(body, "provider_id");
    const auto successUrl = stringKey(body, "success_url");
    if (!provider || !successUrl)
        return {400,
                "Bad Request",
                "application/json",
                dump(errorBody("BAD_REQUEST", "provider_id and success_url required")),
                {}};
    // The session travels in the redirect: only the client's own loopback server may receive it.
    if (!isLoopbackHttpUrl(QUrl(*successUrl)))
        return {400,
                "Bad Request",
                "application/json",
                dump(errorBody("INVALID_SUCCESS_URL",
                               QStringLiteral("success_url must be an http URL on 127.0.0.1"))),
                {}};
    // The success URL stays on the server under this id and the redirect carries only the id, so
    // ssoAuthorize goes to the address checked above.
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    pendingSso_.insert(id, *successUrl);
    // The redirect leads back to this server's own first port. value(0) gives 0 if the server is
    // not listening, which would make the URL useless.
    const quint16 port = serverPorts().value(0);
    const QString redirect = QStringLiteral("%1://127.0.0.1:%2/sso/authorize?request=%3")
                                 .arg(scheme())
                                 .arg(port)
                                 .arg(id);
    // The provider id is handed back as it came; it selects nothing here.
    nlohmann::ordered_json answer = {
        {"success", true},
        {"data", {{"redirectUrl", utf8(redirect)}, {"providerId", utf8(*provider)}}}};
    return {200, "OK", "application/json", QByteArray::fromStdString(answer.dump()), {}};
}

DevServer::Reply DevServer::ssoAuthorize(const QHttpServerRequest& request) {
    const QString id = request.query().queryItemValue(QStringLiteral("request"));
    if (!pendingSso_.contains(id))
        return {400, "Bad Request", "text/plain", "Unknown or used sign-on request", {}};
    // take() removes the entry, so an id works once; loading the same page again gives the 400
    // above.
    QUrl target(pendingSso_.take(id));
    // Starts from the query the success URL already has, so the client's own parameters survive:
    // "?state=7" becomes "?state=7&session_id=..." and so on.
    QUrlQuery query(target);
    if (nextSsoError_) {
        // exchange() reads the scripted error and clears it in one step, so one sign-on fails and
        // the next succeeds again. No session is created in the failing case.
        query.addQueryItem(QStringLiteral("error"), *std::exchange(nextSsoError_, std::nullopt));
    } else {
        // All sign-ons share one fixed account, created on the first use. Its password is a random
        // UUID that is not kept or returned, so in practice the account is reached through this
        // route.
        auto user = store_.userByEmail(QStringLiteral("sso@senvo.test"));
        if (!user)
            user = store_.createUser(QStringLiteral("SSO Nutzer"), QStringLiteral("sso@senvo.test"),
                                     QUuid::createUuid().toString());
        const AccountStore::Session session = store_.createSession(user->id);
        query.addQueryItem(QStringLiteral("session_id"), session.id);
        query.addQueryItem(QStringLiteral("token"), session.token);
        query.addQueryItem(QStringLiteral("expires_at"), isoUtc(session.expiresAt));
    }
    target.setQuery(query);
    // A header needs plain ASCII, so the URL is written in its percent-encoded form.
    return {302, "Found", "text/plain", {}, {{"Location", target.toEncoded()}}};
}

namespace {

// The pointer leads into the given list, so it is valid only while that list lives and stays
// unchanged. If a name occurs twice, the first part wins.
const FormPart* findPart(const QList<FormPart>& parts, const char* name) {
    for (const FormPart& part : parts)
        if (part.name == QLatin1String(name))
            return &part;
    return nullptr;
}

} // namespace

// The session is not used here, but taking it shows that dispatch has already checked the token.
DevServer::Reply DevServer::transcribe(const QHttpServerRequest& request,
                                       const AccountStore::Session&) {
    const auto parts = readMultipartForm(request.value("Content-Type"), request.body());
    const FormPart* file = parts ? findPart(*parts, "file") : nullptr;
    // The request time only has to be present; its value is neither read nor checked. A "file"
    // part without a file name is a plain form field and is refused.
    if (!parts || !findPart(*parts, "transcript_requested_at") || !file || !file->fileName)
        return {
            400,
            "Bad Request",
            "application/json",
            dump(errorBody("BAD_REQUEST",
                           QStringLiteral("transcript_requested_at and a file part are required"))),
            {}};
    // Only AudioRejected becomes a 400, with its own text as the message. Any other exception
    // leaves this method.
    try {
        const DecodedAudio audio = decodeAudio(file->data);
        const QString text = recogniser_.transcribe(audio);
        nlohmann::ordered_json answer = {{"generated_text", utf8(text)},
                                         {"model", utf8(recogniser_.model())}};
        return {200, "OK", "application/json", QByteArray::fromStdString(answer.dump()), {}};
    } catch (const AudioRejected& e) {
        return {400,
                "Bad Request",
                "application/json",
                dump(errorBody("INVALID_AUDIO", QString::fromUtf8(e.what()))),
                {}};
    }
}

DevServer::Reply DevServer::submitForTraining(const QHttpServerRequest& request,
                                              const AccountStore::Session& session) {
    const auto parts = readMultipartForm(request.value("Content-Type"), request.body());
    const FormPart* file = parts ? findPart(*parts, "file") : nullptr;
    const FormPart* model = parts ? findPart(*parts, "model") : nullptr;
    const FormPart* generated = parts ? findPart(*parts, "generated_text") : nullptr;
    const FormPart* requestedAt = parts ? findPart(*parts, "transcript_requested_at") : nullptr;
    // Without a readable form all the pointers are null, so this one check also covers `parts`,
    // which is dereferenced further down.
    if (!file || !file->fileName || !model || !generated || !requestedAt)
        return {400,
                "Bad Request",
                "application/json",
                dump(errorBody("BAD_REQUEST",
                               QStringLiteral("model, generated_text, transcript_requested_at and "
                                              "a file part are required"))),
                {}};
    try {
        // The decoded audio is thrown away; the call is there only to refuse a file that cannot be
        // decoded before it reaches the store. What is stored is the file as received.
        decodeAudio(file->data);
    } catch (const AudioRejected& e) {
        return {400,
                "Bad Request",
                "application/json",
                dump(errorBody("INVALID_AUDIO", QString::fromUtf8(e.what()))),
                {}};
    }
    // The values follow the order of the fields in Training. Several neighbours are strings, so
    // two swapped values would still compile.
    AccountStore::Training training{QString::fromUtf8(model->data),
                                    QString::fromUtf8(generated->data),
                                    std::nullopt,
                                    QString::fromUtf8(requestedAt->data),
                                    *file->fileName,
                                    QString::fromLatin1(file->contentType),
                                    file->data};
    // Optional: a missing part leaves the field unset and is stored as NULL, while a part with no
    // content is stored as an empty text.
    if (const FormPart* edited = findPart(*parts, "user_edited_text"))
        training.userEditedText = QString::fromUtf8(edited->data);
    const QString id = store_.addTraining(session.userId, training);
    return {200, "OK", "application/json", dump(json{{"training_id", utf8(id)}}), {}};
}
