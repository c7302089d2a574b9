#pragma once

#include "account_store.h"
#include "recogniser.h"

#include <QAbstractHttpServer>
#include <QHash>
#include <QJsonArray>
#include <QPointer>
#include <QTcpSocket>

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>

// A fault a test scripts for one path: answer with a forced status and body, answer late, answer
// with a malformed or huge body, or drop the connection. It applies to the next `times` requests
// (-1: until cleared).
struct ScriptedFault {
    std::optional<int> status;
    QByteArray reason;
    std::optional<QByteArray> body;
    QByteArray bodyKind; // "", "malformed", "huge"
    qint64 hugeBytes = 32 * 1024 * 1024;
    int delayMs = 0;
    bool drop = false;
    int times = 1;
    QByteArray location;  // sent as the Location header (with a scripted 3xx status)
    bool chunked = false; // the answer in several chunks (Transfer-Encoding: chunked)
};

// The backend's side of the client's contract on a loopback port, with a control API under
// "/_devserver/" for tests: scripted faults, the log of received requests, the outcome of the
// next single sign-on.
class DevServer : public QAbstractHttpServer {
public:
    DevServer(AccountStore& store, Recogniser& recogniser, QObject* parent = nullptr);

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    struct Reply {
        int status = 200;
        QByteArray reason;
        QByteArray contentType = "application/json";
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
    };

    Reply dispatch(const QHttpServerRequest& request, const QByteArray& method,
                   const QString& path);
    Reply control(const QHttpServerRequest& request, const QByteArray& method, const QString& path);
    Reply signInEmail(const nlohmann::json& body);
    Reply signUpEmail(const nlohmann::json& body);
    Reply signInSso(const nlohmann::json& body);
    Reply ssoAuthorize(const QHttpServerRequest& request);
    Reply transcribe(const QHttpServerRequest& request, const AccountStore::Session& session);
    Reply submitForTraining(const QHttpServerRequest& request,
                            const AccountStore::Session& session);
    Reply sessionAnswer(const AccountStore::User& user);
    // The number of the connection that carried the request (from 1, in the order first seen),
    // with the request noted on it.
    int noteOnConnection(QTcpSocket* socket, const QByteArray& method, const QString& path);

    void record(const QHttpServerRequest& request, const QByteArray& method, int connection);
    // "https" when listening with TLS.
    QString scheme() const;
    std::optional<ScriptedFault> takeFault(const QString& path);
    // Writes the reply unless the client has gone; a late write to a closed socket would crash.
    static void send(const QPointer<QTcpSocket>& socket, const Reply& reply, bool chunked = false,
                     bool headOnly = false);

    AccountStore& store_;
    Recogniser& recogniser_;
    QHash<QString, ScriptedFault> faults_;
    QJsonArray requestLog_;
    // Every connection that carried a request outside the control API: number, TLS, requests.
    QJsonArray connectionLog_;
    QHash<QString, QString> pendingSso_; // sign-on request id -> success_url
    std::optional<QString> nextSsoError_;
};
