#pragma once

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <optional>

namespace senvo::testing {

// One part of a multipart request as the devserver read it.
struct RecordedPart {
    QString name;
    std::optional<QString> fileName;
    QString contentType;
    qint64 size = 0;
    QString value; // text parts only
};

// One request the devserver received, in the order received.
struct RecordedRequest {
    QByteArray method;
    QString path;
    QString query;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QList<RecordedPart> parts;
    // How long the devserver took to answer, from the whole request read to its reply ready.
    qint64 handlingMicros = 0;
    // The number of the connection that carried it (see DevServerFixture::connections).
    int connection = 0;

    bool hasHeader(const QByteArray& name) const;
    QByteArray header(const QByteArray& name) const;
};

// What the devserver does instead of answering normally, for the next `times` requests to `path`
// (-1: until cleared): force a status (with reason phrase and body), wait, send a malformed or
// huge body, or drop the connection.
// Every field has a default so that designated initializers may name only what they script.
struct Fault {
    QString path{};
    std::optional<int> status{};
    QString reason{};
    std::optional<QByteArray> body{};
    QString bodyKind{}; // "malformed" or "huge"
    qint64 hugeBytes = 0;
    int delayMs = 0;
    bool drop = false;
    int times = 1;
    QString location{};   // the Location header, with a scripted 3xx status
    bool chunked = false; // the answer (scripted or normal) in chunks
};

// A connection that carried requests outside the control API, numbered from 1 in the order
// the devserver first saw it, with those requests ("POST /main/v1/transcribe", "HEAD /").
struct ServedConnection {
    int number = 0;
    bool tls = false;
    QStringList requests;
};

// A certificate authority and a server certificate it signed for 127.0.0.1 and localhost, made
// with openssl in a temporary folder (nothing is kept).
class TestCertificates {
public:
    TestCertificates();
    QString authority() const { return dir_.filePath(QStringLiteral("ca.pem")); }
    QString serverCertificate() const { return dir_.filePath(QStringLiteral("server.pem")); }
    QString serverKey() const { return dir_.filePath(QStringLiteral("server.key")); }

private:
    QTemporaryDir dir_;
};

// A session the devserver issued.
struct IssuedSession {
    QString sessionId;
    QString token;
    QString expiresAt;
};

// Runs tools/senvo-devserver on an OS-chosen loopback port for the lifetime of the object.
// The control calls block in a local event loop; call them from the test body only.
class DevServerFixture {
public:
    explicit DevServerFixture(QStringList extraArguments = {});
    // Serves https with the server certificate of `tls`; the control calls trust its authority.
    explicit DevServerFixture(const TestCertificates& tls, QStringList extraArguments = {});
    ~DevServerFixture();
    DevServerFixture(const DevServerFixture&) = delete;
    DevServerFixture& operator=(const DevServerFixture&) = delete;

    QUrl baseUrl() const { return baseUrl_; }
    bool isRunning() const { return process_.state() == QProcess::Running; }

    void script(const Fault& fault);
    void clearFaults();
    // The next single sign-on redirects with "error" instead of a session.
    void failNextSingleSignOn(const QString& error);

    QList<RecordedRequest> requests();
    QList<ServedConnection> connections();
    QList<RecordedRequest> requestsTo(const QString& path);
    void clearRequests();

    // Registers a user through the public operation and returns the session it was given.
    IssuedSession signUp(const QString& email,
                         const QString& password = QStringLiteral("correct-horse"),
                         const QString& name = QStringLiteral("Test User"));

    // What the devserver printed so far.
    QByteArray output();

    // A plain HTTP call, for tests of the devserver itself.
    struct Answer {
        int status = 0;
        QByteArray reason;
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
        bool failed = false;
    };
    Answer call(const QByteArray& method, const QString& path, const QByteArray& body = {},
                const QList<QPair<QByteArray, QByteArray>>& headers = {});

private:
    void start(const QStringList& arguments);

    QProcess process_;
    QUrl baseUrl_;
    QByteArray output_;
    QString trustedAuthority_;
};

// Audio in memory, written by libsndfile: a sine tone of the given length, 16 kHz mono 16-bit.
QByteArray makeFlac(double seconds);
QByteArray makeWav(double seconds);

// A stretch of a tone and its loudness (peak sample value), for audio whose parts a listener
// can tell apart.
struct ToneStretch {
    double seconds = 0;
    int amplitude = 8000;
};
QByteArray makeFlac(const QList<ToneStretch>& stretches);

} // namespace senvo::testing

Q_DECLARE_METATYPE(senvo::testing::Fault)
