#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

namespace senvo {

// One running client per user and data folder. The first start listens on a local socket; a
// later start connects to it, asks the running client to show its window and ends. Claiming
// happens before the client does anything else, so a second start never touches the keyring,
// the database or the key hook.
//
// Starts race safely: deciding who runs is done under a lock file beside the socket, so of two
// clients started at once one listens and the other hands over. A socket left by a client that
// crashed answers no connection: it is removed and the new start listens in its place.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    enum class Claim {
        // This process is the running client: it listens for later starts.
        running,
        // Another client runs and has been asked to show its window: this process should end.
        handedOver,
        // Another client holds the socket but did not answer: this process should end too, as
        // a second client would fight the first over the hotkey and the history.
        noAnswer,
    };

    // The socket of the given data folder: in the user's runtime folder on Unix (private to
    // the user), a pipe named after the folder on Windows. Different data folders (test runs,
    // other accounts) never share one.
    static QString serverNameFor(const QString& dataFolder);
    // The socket of this user's client: the application data folder's.
    static QString defaultServerName();

    explicit SingleInstance(QString serverName, QObject* parent = nullptr);

    // Decides, waiting at most a few seconds, whether this process is the running client.
    Claim claim();

    const QString& serverName() const { return serverName_; }

signals:
    // A later start asked for the window.
    void activationRequested();

private:
    enum class HandOver { nobodyListens, answered, noAnswer };
    HandOver handOver() const;
    void listen();
    void answer();

    QString serverName_;
    QLocalServer server_;
};

} // namespace senvo
