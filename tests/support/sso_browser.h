#pragma once

#include <QNetworkAccessManager>
#include <QObject>
#include <QUrl>

namespace senvo::testing {

// Plays the system browser for the single sign-on: loads each page it is asked to open and
// follows the redirects, back to the client's loopback server. Installed as the handler of
// http links for as long as it lives.
class SsoBrowser : public QObject {
    Q_OBJECT

public:
    SsoBrowser();
    ~SsoBrowser() override;

public slots:
    void openUrl(const QUrl& url);

private:
    QNetworkAccessManager network_;
};

} // namespace senvo::testing
