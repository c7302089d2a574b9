// senvo-devserver: a local stand-in of the Senvo backend for tests and for running the client
// on this machine. Listens on 127.0.0.1 only and prints the URL it serves.
#include "account_store.h"
#include "dev_server.h"
#include "recogniser.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QHostAddress>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>

#include <cstdio>
#include <stdexcept>

namespace {

// An unreadable path ends in an exception that main turns into exit code 1; an empty path fails
// here too.
QByteArray readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return file.readAll();
}

// A listener that serves TLS with the given certificate; clients present none.
QTcpServer* makeTlsListener(const QString& certificatePath, const QString& keyPath,
                            QObject* parent) {
    // fromData reads every PEM certificate in the file, so intermediates can follow the server's
    // own certificate, which must come first. Data without a PEM certificate gives an empty list,
    // not an error.
    const QList<QSslCertificate> chain = QSslCertificate::fromData(readFile(certificatePath));
    if (chain.isEmpty())
        throw std::runtime_error("no PEM certificate in " + certificatePath.toStdString());
    const QByteArray keyBytes = readFile(keyPath);
    // QSslKey has to be told the algorithm and is null when the data doesn't fit it, so an EC key
    // fails here and is picked up by the second attempt.
    QSslKey key(keyBytes, QSsl::Rsa);
    if (key.isNull())
        key = QSslKey(keyBytes, QSsl::Ec);
    if (key.isNull())
        throw std::runtime_error("no RSA or EC private key in " + keyPath.toStdString());
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificateChain(chain);
    configuration.setPrivateKey(key);
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    auto* listener = new QSslServer(parent);
    listener->setSslConfiguration(configuration);
    return listener;
}

} // namespace

// Exit code 2 means a malformed --user value, 1 a failed listen or an exception during setup;
// otherwise the event loop's result is returned.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("senvo-devserver"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Local stand-in of the Senvo backend"));
    parser.addHelpOption();
    QCommandLineOption port(QStringLiteral("port"),
                            QStringLiteral("Port on 127.0.0.1 (0: chosen by the system)."),
                            QStringLiteral("port"), QStringLiteral("0"));
    QCommandLineOption database(QStringLiteral("db"),
                                QStringLiteral("SQLite file (default: in memory)."),
                                QStringLiteral("path"), QStringLiteral(":memory:"));
    QCommandLineOption recogniser(
        QStringLiteral("recogniser"),
        QStringLiteral("duration (deterministic, default) or pocketsphinx (English)."),
        QStringLiteral("kind"), QStringLiteral("duration"));
    QCommandLineOption user(
        QStringLiteral("user"),
        QStringLiteral("Create a user at start: e-mail:password (password at least 8 characters)."),
        QStringLiteral("email:password"));
    QCommandLineOption sessionHours(QStringLiteral("session-hours"),
                                    QStringLiteral("Lifetime of new sessions."),
                                    QStringLiteral("hours"), QStringLiteral("24"));
    QCommandLineOption tlsCertificate(
        QStringLiteral("tls-cert"),
        QStringLiteral("Serve https with this certificate (PEM; with --tls-key)."),
        QStringLiteral("file"));
    QCommandLineOption tlsKey(QStringLiteral("tls-key"),
                              QStringLiteral("The certificate's private key (PEM, RSA or EC)."),
                              QStringLiteral("file"));
    parser.addOptions({port, database, recogniser, user, sessionHours, tlsCertificate, tlsKey});
    // Prints and exits by itself for --help or an unknown option, so nothing below runs in those
    // cases.
    parser.process(app);

    try {
        // Declared before the recogniser and the server because the server keeps references to
        // both; locals are destroyed in reverse order, so the server goes first.
        AccountStore store(parser.value(database), parser.value(sessionHours).toInt());
        for (const QString& entry : parser.values(user)) {
            const qsizetype colon = entry.indexOf(QLatin1Char(':'));
            if (colon < 1 || entry.size() - colon - 1 < 8) {
                std::fprintf(
                    stderr,
                    "--user needs e-mail:password with a password of at least 8 characters\n");
                // The check runs entry by entry, so users from earlier --user options have already
                // been created by now.
                return 2;
            }
            store.createUser(entry.left(colon).section(QLatin1Char('@'), 0, 0), entry.left(colon),
                             entry.mid(colon + 1));
        }
        // Only the exact text "pocketsphinx" selects that recogniser; every other value gets the
        // duration one.
        std::unique_ptr<Recogniser> recogniserImpl =
            parser.value(recogniser) == QLatin1String("pocketsphinx") ? makePocketsphinxRecogniser()
                                                                      : makeDurationRecogniser();
        DevServer server(store, *recogniserImpl);
        // Either option alone switches to TLS. The one left out then reads as an empty path, which
        // makes readFile throw, so the program stops instead of falling back to plain http.
        const bool tls = parser.isSet(tlsCertificate) || parser.isSet(tlsKey);
        QTcpServer* listener =
            tls ? makeTlsListener(parser.value(tlsCertificate), parser.value(tlsKey), &server)
                : new QTcpServer(&server);
        // Must come before bind, which expects a server that is already listening.
        if (!listener->listen(QHostAddress::LocalHost,
                              static_cast<quint16>(parser.value(port).toUInt()))) {
            std::fprintf(stderr, "senvo-devserver: cannot listen on 127.0.0.1:%s\n",
                         qPrintable(parser.value(port)));
            return 1;
        }
        server.bind(listener);
        // serverPort() gives the real port, which differs from the option when --port is 0.
        std::printf("senvo-devserver listening on %s://127.0.0.1:%u\n", tls ? "https" : "http",
                    listener->serverPort());
        // Stdout is usually buffered in full when it goes to a pipe, so without the flush a
        // process waiting for the URL could see nothing while the event loop runs.
        std::fflush(stdout);
        return app.exec();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "senvo-devserver: %s\n", e.what());
        return 1;
    }
}
