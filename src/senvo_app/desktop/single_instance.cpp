#include "single_instance.h"

#include "larko_utils/log/log.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QTimer>

namespace senvo {

namespace {

// The one request and its answer; anything else on the socket is ignored.
constexpr char activateRequest[] = "activate\n";
constexpr char activatedAnswer[] = "activated\n";
constexpr qint64 longestLine = 64;
constexpr int connectTimeoutMs = 1000;
// The running client may be starting itself (it answers once its event loop runs).
constexpr int answerTimeoutMs = 15000;
// A caller that sends nothing useful for this long is dropped.
constexpr int requestTimeoutMs = 5000;
// Long enough for the running client to finish a start of its own and answer.
constexpr int electionTimeoutMs = 10000;

QString lockPathFor(const QString& serverName) {
#ifdef Q_OS_WIN
    return QDir(QDir::tempPath()).filePath(serverName + QStringLiteral(".lock"));
#else
    return serverName + QStringLiteral(".lock");
#endif
}

} // namespace

QString SingleInstance::serverNameFor(const QString& dataFolder) {
    // Short and free of path characters: a Unix socket path has about 100 bytes.
    const QByteArray key =
        QCryptographicHash::hash(QDir::cleanPath(dataFolder).toUtf8(), QCryptographicHash::Sha256)
            .toHex()
            .left(16);
    const QString name = QStringLiteral("senvo-") + QString::fromLatin1(key);
#ifdef Q_OS_WIN
    // Pipe names are per machine; the data folder is inside the user's profile.
    return name;
#else
    return QDir(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation))
        .filePath(name + QStringLiteral(".socket"));
#endif
}

QString SingleInstance::defaultServerName() {
    return serverNameFor(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
}

SingleInstance::SingleInstance(QString serverName, QObject* parent)
    : QObject(parent)
    , serverName_(std::move(serverName)) {
    connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::answer);
}

SingleInstance::Claim SingleInstance::claim() {
    QLockFile election(lockPathFor(serverName_));
    // A lock left by a crashed start is stale (its process is gone) and is taken over.
    if (!election.tryLock(electionTimeoutMs))
        larko::logLine(QStringLiteral("Could not lock the start of the client (error %1); "
                                      "starting without checking for a running one")
                           .arg(static_cast<int>(election.error())));
    switch (handOver()) {
    case HandOver::answered:
        larko::logLine(QStringLiteral("Senvo is already running: showing its window"));
        return Claim::handedOver;
    case HandOver::noAnswer:
        larko::logLine(QStringLiteral("Senvo is already running but does not answer"));
        return Claim::noAnswer;
    case HandOver::nobodyListens:
        break;
    }
    listen();
    return Claim::running;
}

SingleInstance::HandOver SingleInstance::handOver() const {
    QLocalSocket socket;
    socket.connectToServer(serverName_);
    if (!socket.waitForConnected(connectTimeoutMs))
        return HandOver::nobodyListens;
    socket.write(activateRequest);
    if (!socket.waitForBytesWritten(answerTimeoutMs))
        return HandOver::noAnswer;
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(answerTimeoutMs) || socket.bytesAvailable() > longestLine)
            return HandOver::noAnswer;
    }
    return socket.readLine(longestLine + 1) == activatedAnswer ? HandOver::answered
                                                               : HandOver::noAnswer;
}

void SingleInstance::listen() {
    // Nobody answered under the lock: whatever is left at the name is a crashed client's.
    QLocalServer::removeServer(serverName_);
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_.listen(serverName_))
        larko::logLine(QStringLiteral("Later starts cannot reach this client: ") +
                       server_.errorString());
}

void SingleInstance::answer() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // A caller that never finishes its request is dropped.
        QTimer::singleShot(requestTimeoutMs, socket, [socket] { socket->abort(); });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > longestLine)
                    socket->abort();
                return;
            }
            if (socket->readLine(longestLine + 1) != activateRequest) {
                socket->abort();
                return;
            }
            larko::logLine(QStringLiteral("Another start asked for the window"));
            emit activationRequested();
            socket->write(activatedAnswer);
            socket->disconnectFromServer();
        });
    }
}

} // namespace senvo
