#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <stdexcept>

namespace senvo::testing {

// curl's times for one upload, in milliseconds: the whole request and the part until the
// connection (TLS included) was ready.
struct CurlTimes {
    double totalMs = 0;
    double connectedMs = 0;
};

// curl sending `file` to the backend's transcription endpoint on a new connection: the floor
// that no client can go below for the same upload (`authority`: the CA file for TLS).
inline CurlTimes curlUpload(const QUrl& baseUrl, const QString& token, const QString& file,
                            const QString& authority = {}) {
    QStringList arguments{"-s",
                          "-o",
                          "/dev/null",
                          "-w",
                          "%{time_total} %{time_appconnect} %{time_connect}",
                          "-H",
                          "Authorization: Bearer " + token,
                          "-F",
                          "file=@" + file + ";type=audio/flac",
                          baseUrl.toString() + QStringLiteral("/main/v1/transcribe")};
    if (!authority.isEmpty())
        arguments << "--cacert" << authority;
    QProcess curl;
    curl.start(QStringLiteral("curl"), arguments);
    if (!curl.waitForFinished(30000) || curl.exitCode() != 0)
        throw std::runtime_error("curl failed");
    const QList<QByteArray> times = curl.readAllStandardOutput().split(' ');
    // time_appconnect is 0 without TLS; then the TCP connect is the set-up.
    const double appConnect = times.value(1).toDouble();
    return {times.value(0).toDouble() * 1000.0,
            (appConnect > 0 ? appConnect : times.value(2).toDouble()) * 1000.0};
}

} // namespace senvo::testing
