/*
 * Runs a senvo-devserver process for a test and talks to it over HTTP. Construction waits until
 * the server has printed its address, and the rest builds on that address. Control requests under
 * /_devserver script faults and read back what the server recorded, and they pass through the same
 * blocking call as ordinary requests. The other helpers produce input for such tests: a throwaway
 * certificate authority with a server certificate, and short audio files generated in memory.
 */
#include "devserver_fixture.h"

#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryFile>

#include <sndfile.h>

#include <cmath>
#include <stdexcept>
#include <vector>

namespace senvo::testing {

// Header names are compared without regard to case, as HTTP requires. This method tells an absent
// header from one with an empty value, which header() cannot do.
bool RecordedRequest::hasHeader(const QByteArray& name) const {
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// When a header was sent more than once, the first one recorded is returned.
QByteArray RecordedRequest::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

namespace {

// Runs inside the given folder, so the relative file names in the arguments end up there. A
// timeout, a crash and a non-zero exit code all throw, with the subcommand and openssl's own error
// text in the message.
void runOpenssl(const QString& folder, const QStringList& arguments) {
    QProcess openssl;
    openssl.setWorkingDirectory(folder);
    openssl.start(QStringLiteral("openssl"), arguments);
    if (!openssl.waitForFinished(30000) || openssl.exitStatus() != QProcess::NormalExit ||
        openssl.exitCode() != 0)
        throw std::runtime_error("openssl " + arguments.value(0).toStdString() +
                                 " failed: " + openssl.readAllStandardError().toStdString());
}

} // namespace

// The order matters: the authority comes first, then the server's key and signing request, then
// the extensions, and last the signature that needs all of them.
TestCertificates::TestCertificates() {
    if (!dir_.isValid())
        throw std::runtime_error("no temporary folder for the test certificates");
    const QString folder = dir_.path();
    // Shared by both key pairs. With -nodes the private keys are written without a passphrase, so
    // neither openssl nor the server has to ask for one.
    const QStringList ecKey{"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
    // With -x509 the result is a self-signed certificate instead of a request. The CA:TRUE and
    // keyCertSign extensions allow it to sign the server's certificate.
    runOpenssl(folder, QStringList{"req", "-x509", "-days", "2", "-subj", "/CN=Senvo Test CA",
                                   "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
                                   "keyUsage=critical,keyCertSign,cRLSign", "-keyout", "ca.key",
                                   "-out", "ca.pem"} +
                           ecKey);
    // Creates only a key and a request; the certificate itself comes from the x509 step at the
    // end.
    runOpenssl(folder, QStringList{"req", "-new", "-subj", "/CN=127.0.0.1", "-keyout", "server.key",
                                   "-out", "server.csr"} +
                           ecKey);
    // Clients check the host against subjectAltName, so the loopback address is listed there as an
    // IP entry and not just in the subject's CN.
    QFile extensions(dir_.filePath(QStringLiteral("server.ext")));
    if (!extensions.open(QIODevice::WriteOnly) ||
        extensions.write("subjectAltName=IP:127.0.0.1,DNS:localhost\n"
                         "basicConstraints=CA:FALSE\n"
                         "keyUsage=critical,digitalSignature\n"
                         "extendedKeyUsage=serverAuth\n") < 0)
        throw std::runtime_error("cannot write the certificate extensions");
    // Closing flushes the buffered text to disk; openssl opens the file by name and could
    // otherwise find it empty.
    extensions.close();
    runOpenssl(folder,
               {"x509", "-req", "-days", "2", "-in", "server.csr", "-CA", "ca.pem", "-CAkey",
                "ca.key", "-CAcreateserial", "-extfile", "server.ext", "-out", "server.pem"});
}

DevServerFixture::DevServerFixture(QStringList extraArguments) {
    start(extraArguments);
}

// Remembers the authority's file as well as starting the server with TLS, because call() needs it
// to accept the certificate.
DevServerFixture::DevServerFixture(const TestCertificates& tls, QStringList extraArguments)
    : trustedAuthority_(tls.authority()) {
    start(QStringList{QStringLiteral("--tls-cert"), tls.serverCertificate(),
                      QStringLiteral("--tls-key"), tls.serverKey()} +
          extraArguments);
}

// Port 0 lets the system pick a free port, so several servers can run side by side. The real port
// is then learned from the first line the server prints.
void DevServerFixture::start(const QStringList& arguments) {
    process_.setProgram(QStringLiteral(SENVO_DEVSERVER_BINARY));
    process_.setArguments(QStringList{QStringLiteral("--port"), QStringLiteral("0")} + arguments);
    // Error output goes straight to the test's own stderr, while standard output stays readable
    // here for the address.
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start();
    if (!process_.waitForStarted(10000))
        throw std::runtime_error("senvo-devserver did not start");
    // The first line may arrive in pieces, so reading goes on until a line break is there. The
    // limit of 10 seconds applies to each wait, not to the whole loop.
    while (!output_.contains('\n')) {
        if (!process_.waitForReadyRead(10000))
            throw std::runtime_error("senvo-devserver printed no address");
        output_ += process_.readAllStandardOutput();
    }
    const QByteArray first = output_.left(output_.indexOf('\n'));
    qsizetype at = first.indexOf("https://");
    if (at < 0)
        at = first.indexOf("http://");
    if (at < 0)
        throw std::runtime_error("unexpected first line of senvo-devserver: " +
                                 first.toStdString());
    baseUrl_ = QUrl(QString::fromLatin1(first.mid(at)));
}

// Asks the process to end first and kills it only if it is still running after 5 seconds, so no
// server is left behind by a test.
DevServerFixture::~DevServerFixture() {
    process_.terminate();
    if (!process_.waitForFinished(5000)) {
        process_.kill();
        process_.waitForFinished(2000);
    }
}

// Returns everything printed so far, the address line included, because the text is collected and
// never cleared.
QByteArray DevServerFixture::output() {
    output_ += process_.readAllStandardOutput();
    return output_;
}

// Blocks the caller but not the thread's events: a local event loop runs until the reply has
// finished, so other objects of the test keep working meanwhile.
DevServerFixture::Answer
DevServerFixture::call(const QByteArray& method, const QString& path, const QByteArray& body,
                       const QList<QPair<QByteArray, QByteArray>>& headers) {
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(baseUrl_.toString() + path));
    // Redirects are returned as they are, so a test can look at the status and the Location header
    // itself.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value);
    // JSON is assumed only when there is a body and the caller named no type; a multipart body,
    // for example, keeps the type passed in headers.
    if (!body.isEmpty() && !request.hasRawHeader("Content-Type"))
        request.setRawHeader("Content-Type", "application/json");
    if (!trustedAuthority_.isEmpty()) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        // Replaces the list of authorities instead of adding to it, so for this request just the
        // test's own authority counts.
        tls.setCaCertificates(QSslCertificate::fromPath(trustedAuthority_));
        request.setSslConfiguration(tls);
    }
    QNetworkReply* reply = network.sendCustomRequest(request, method, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    Answer answer;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Without an HTTP response, as after a dropped connection, there is no status attribute. Then
    // failed is true and status is 0, which keeps this case apart from an HTTP error such as 500.
    answer.failed = !status.isValid();
    answer.status = status.toInt();
    answer.reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
    answer.body = reply->readAll();
    answer.headers = reply->rawHeaderPairs();
    // The answer holds its own copies by now, so the reply can be deleted before the manager that
    // owns it goes out of scope.
    delete reply;
    return answer;
}

// Path, delay, drop and times are sent with each fault; the other keys are added only when set.
// The body is optional, so an empty body can be scripted and still differs from no body at all.
void DevServerFixture::script(const Fault& fault) {
    QJsonObject o{{"path", fault.path},
                  {"delay_ms", fault.delayMs},
                  {"drop", fault.drop},
                  {"times", fault.times}};
    if (fault.status)
        o.insert("status", *fault.status);
    if (!fault.reason.isEmpty())
        o.insert("reason", fault.reason);
    if (fault.body)
        o.insert("body", QString::fromUtf8(*fault.body));
    if (!fault.bodyKind.isEmpty())
        o.insert("body_kind", fault.bodyKind);
    if (fault.hugeBytes > 0)
        o.insert("huge_bytes", fault.hugeBytes);
    if (!fault.location.isEmpty())
        o.insert("location", fault.location);
    if (fault.chunked)
        o.insert("chunked", true);
    // The server confirms a fault with 204. Another status throws here, so a test does not go on
    // without the fault it relies on.
    if (call("POST", QStringLiteral("/_devserver/faults"), QJsonDocument(o).toJson()).status != 204)
        throw std::runtime_error("senvo-devserver refused the fault");
}

void DevServerFixture::clearFaults() {
    call("DELETE", QStringLiteral("/_devserver/faults"));
}

void DevServerFixture::failNextSingleSignOn(const QString& error) {
    call("POST", QStringLiteral("/_devserver/sso"),
         QJsonDocument(QJsonObject{{"error", error}}).toJson());
}

// Rebuilds the server's JSON record of the requests it received. Bodies travel as base64 because
// uploads are binary and could not be put into a JSON string unchanged.
QList<RecordedRequest> DevServerFixture::requests() {
    const Answer answer = call("GET", QStringLiteral("/_devserver/requests"));
    QList<RecordedRequest> list;
    for (const QJsonValue& v : QJsonDocument::fromJson(answer.body).array()) {
        const QJsonObject o = v.toObject();
        RecordedRequest r;
        r.method = o["method"].toString().toLatin1();
        r.path = o["path"].toString();
        r.query = o["query"].toString();
        for (const QJsonValue& h : o["headers"].toArray())
            r.headers.append(
                {h.toArray()[0].toString().toLatin1(), h.toArray()[1].toString().toLatin1()});
        r.body = QByteArray::fromBase64(o["body_base64"].toString().toLatin1());
        r.handlingMicros = o["handling_us"].toInteger();
        r.connection = o["connection"].toInt();
        for (const QJsonValue& p : o["parts"].toArray()) {
            const QJsonObject part = p.toObject();
            RecordedPart recorded{part["name"].toString(), std::nullopt,
                                  part["content_type"].toString(), part["size"].toInteger(),
                                  part["value"].toString()};
            // The file name is set only if the key is present, so a plain form field differs from
            // a file sent with an empty name.
            if (part.contains("filename"))
                recorded.fileName = part["filename"].toString();
            r.parts.append(recorded);
        }
        list.append(r);
    }
    return list;
}

// Lists the requests grouped by connection, which shows whether a client reused a connection or
// opened a new one.
QList<ServedConnection> DevServerFixture::connections() {
    QList<ServedConnection> list;
    const Answer answer = call("GET", QStringLiteral("/_devserver/connections"));
    for (const QJsonValue& v : QJsonDocument::fromJson(answer.body).array()) {
        const QJsonObject o = v.toObject();
        ServedConnection connection{o["number"].toInt(), o["tls"].toBool(), {}};
        for (const QJsonValue& request : o["requests"].toArray())
            connection.requests << request.toString();
        list.append(connection);
    }
    return list;
}

// The path must match exactly. The query is recorded in a field of its own and plays no part in
// the comparison.
QList<RecordedRequest> DevServerFixture::requestsTo(const QString& path) {
    QList<RecordedRequest> matching;
    for (const RecordedRequest& r : requests())
        if (r.path == path)
            matching.append(r);
    return matching;
}

void DevServerFixture::clearRequests() {
    call("DELETE", QStringLiteral("/_devserver/requests"));
}

// Creates the account through the public endpoint and returns the session from its answer.
// Requests recorded before this call are cleared along with the sign-up itself, so call it before
// the steps to be examined.
IssuedSession DevServerFixture::signUp(const QString& email, const QString& password,
                                       const QString& name) {
    const QJsonObject body{{"name", name}, {"email", email}, {"password", password}};
    const Answer answer =
        call("POST", QStringLiteral("/auth/v1/sign_up_email"), QJsonDocument(body).toJson());
    if (answer.status != 200)
        throw std::runtime_error("sign-up failed: " + answer.body.toStdString());
    const QJsonObject o = QJsonDocument::fromJson(answer.body).object();
    clearRequests(); // tests look only at the requests of the code under test
    return {o["session_id"].toString(), o["token"].toString(), o["expires_at"].toString()};
}

namespace {

// Writes 16-bit mono audio at 16 kHz with a 440 Hz tone. Each stretch sets its own length and
// loudness, and amplitude 0 gives silence. Amplitudes are sample values and must fit a short, so
// at most 32767.
QByteArray makeAudio(const QList<ToneStretch>& stretches, int format) {
    QTemporaryFile file;
    if (!file.open())
        throw std::runtime_error("no temporary file");
    SF_INFO info{};
    info.samplerate = 16000;
    info.channels = 1;
    info.format = format | SF_FORMAT_PCM_16;
    // libsndfile opens the file by name on its own, next to the handle of QTemporaryFile, which
    // exists to reserve the name and delete the file afterwards.
    SNDFILE* sf = sf_open(file.fileName().toLocal8Bit().constData(), SFM_WRITE, &info);
    if (!sf)
        throw std::runtime_error(sf_strerror(nullptr));
    std::vector<short> samples;
    for (const ToneStretch& stretch : stretches) {
        // Fractions of a sample are cut off: 0.5 seconds give 8000 samples.
        const auto count = static_cast<size_t>(stretch.seconds * 16000);
        for (size_t i = 0; i < count; ++i) {
            // Time is counted from the start of the whole recording and not of the stretch, so the
            // wave keeps its phase where two stretches meet.
            const double t = double(samples.size()) / 16000;
            samples.push_back(static_cast<short>(stretch.amplitude * std::sin(2 * M_PI * 440 * t)));
        }
    }
    sf_write_short(sf, samples.data(), static_cast<sf_count_t>(samples.size()));
    // Closing writes out what is buffered and completes the file's header, so it must happen
    // before the bytes are read back.
    sf_close(sf);
    file.seek(0);
    return file.readAll();
}

} // namespace

// A single stretch of the given length; its remaining fields keep their defaults.
QByteArray makeFlac(double seconds) {
    return makeAudio({{seconds}}, SF_FORMAT_FLAC);
}
QByteArray makeWav(double seconds) {
    return makeAudio({{seconds}}, SF_FORMAT_WAV);
}
// Lets a test combine stretches, for example a tone, a pause with amplitude 0 and another tone.
QByteArray makeFlac(const QList<ToneStretch>& stretches) {
    return makeAudio(stretches, SF_FORMAT_FLAC);
}

} // namespace senvo::testing
