/*
 * Runs HTTP requests on libcurl's multi interface, driven by Qt's event loop. start() sets up a
 * Transfer and hands it to libcurl, which asks through CurlCallbacks for socket watches and a
 * timer; their signals go back in through curl_multi_socket_action. After each such step
 * collectFinished() passes completed transfers to finish(), which the total and stall timers also
 * call, and the first call decides the outcome. send() is a coroutine waiting on its Transfer,
 * which it shares with the transport so that the result outlives it.
 */
#include "http_transport.h"

#include "larko_utils/log/log.h"

#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>

#include <curl/curl.h>

#include <coroutine>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <vector>

namespace senvo {

// Tells a header with an empty value from a missing one, which header() cannot: it answers empty
// for both.
bool HttpRequest::hasHeader(const QByteArray& name) const {
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QByteArray HttpRequest::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

// Replaces the first match and keeps the spelling its name already had; a name not found is
// appended.
void HttpRequest::setHeader(const QByteArray& name, const QByteArray& value) {
    for (auto& [key, existing] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            existing = value;
            return;
        }
    headers.append({name, value});
}

// Drops the parts of a URL that can carry credentials or personal data; scheme, host, port and
// path remain.
QString loggableUrl(const QUrl& url) {
    return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveUserInfo | QUrl::RemoveFragment).toString();
}

HttpTimeLimits HttpTimeLimits::forUpload(qsizetype bodyBytes) const {
    constexpr qint64 uplinkBytesPerSecond = 8 * 1024;
    // Allows one extra second per 8 KiB: a body of 1 MiB adds 1048576 * 1000 / 8192 = 128000 ms.
    // The 64-bit product matters where qsizetype has 32 bits, since about 2 MB times 1000 would
    // overflow. The stall limit stays, as it does not depend on the size.
    return {total + std::chrono::milliseconds(qint64(bodyBytes) * 1000 / uplinkBytesPerSecond),
            stall};
}

namespace {

QString seconds(std::chrono::milliseconds limit) {
    return QString::number(double(limit.count()) / 1000.0);
}

void initialiseCurlOnce() {
    // The static runs the initialisation once, even with several threads, and keeps its result:
    // after a failure each later call throws again.
    static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (initialised != CURLE_OK)
        throw std::runtime_error(std::string("libcurl could not be initialised: ") +
                                 curl_easy_strerror(initialised));
}

// A warm-up only opens or checks a connection; it never holds one up for long.
constexpr HttpTimeLimits warmUpLimits{std::chrono::seconds(15), std::chrono::seconds(15)};

} // namespace

// One request from start to result. `transfers_` owns it while it runs and a waiting send() holds
// a second reference; libcurl and the timer slots know it by plain address.
struct HttpTransport::Transfer {
    HttpRequest request;
    HttpTimeLimits limits;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    char errorText[CURL_ERROR_SIZE] = {};
    int statusCode = 0;
    QByteArray reasonPhrase;
    QByteArray body;
    // Bytes moved in both directions so far, for the stall limit.
    curl_off_t moved = 0;
    QTimer totalTimer;
    QTimer stallTimer;
    bool isWarmUp = false;
    bool done = false;
    // Empty once `done` is set means that an HTTP answer arrived, whatever its status.
    std::optional<QString> failure;
    // Null until a coroutine suspends on the transfer; it stays null for a warm-up.
    std::coroutine_handle<> waiter;

    Transfer() = default;
    // A copy would free the same libcurl handles twice, and libcurl would go on writing to the
    // first object's address.
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;
    ~Transfer() {
        // finish() and the transport's destructor leave `easy` null after closing it. The header
        // list goes last because libcurl uses it without copying.
        if (easy)
            curl_easy_cleanup(easy);
        curl_slist_free_all(headers);
    }

    // Needs `easy` still open, so it has to be called before finish(). The error buffer holds the
    // specific text; when it is empty, the general text for the code is used.
    QString failureText(CURLcode code) const {
        QString detail = errorText[0] != '\0' ? QString::fromUtf8(errorText)
                                              : QString::fromUtf8(curl_easy_strerror(code));
        // libcurl names the step that failed; the system names the reason ("Connection refused").
        long systemError = 0;
        curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &systemError);
        if (systemError != 0) {
            const QString reason = QString::fromLocal8Bit(std::strerror(int(systemError)));
            // libcurl's text may already include the system's reason; it is then not repeated.
            if (!detail.contains(reason))
                detail += QStringLiteral(" (") + reason + QLatin1Char(')');
        }
        return QStringLiteral("Request to ") + loggableUrl(request.url) +
               QStringLiteral(" failed: ") + detail;
    }
};

namespace {

// The transfer's await: resumed (on the Qt thread) once the transfer has finished.
struct TransferFinished {
    HttpTransport::Transfer& transfer;
    // A transfer that is already done is not waited for: nobody would resume a waiter stored after
    // the end.
    bool await_ready() const noexcept { return transfer.done; }
    void await_suspend(std::coroutine_handle<> waiter) noexcept { transfer.waiter = waiter; }
    void await_resume() const noexcept {}
};

// Resumes the waiting request from the event loop rather than from inside the transport, which
// the request's caller may destroy once it has its answer.
void resumeLater(std::shared_ptr<HttpTransport::Transfer> transfer) {
    if (!transfer->waiter)
        return;
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application object there is no event loop to post to, so the waiter runs at once,
    // inside this call.
    if (!app) {
        transfer->waiter.resume();
        return;
    }
    // The lambda holds its own reference, so the Transfer survives until the waiter has run, even
    // if the transport is destroyed before that.
    QMetaObject::invokeMethod(
        app, [transfer = std::move(transfer)] { transfer->waiter.resume(); }, Qt::QueuedConnection);
}

} // namespace

// Bridges from libcurl's C callbacks to the objects behind their user pointers: the transport for
// socket and timer, a single Transfer for the others.
struct CurlCallbacks {
    static int socket(CURL*, curl_socket_t socket, int what, void* self, void*) {
        static_cast<HttpTransport*>(self)->watchSocket(socket, what);
        return 0;
    }

    static int timer(CURLM*, long timeoutMs, void* self) {
        QTimer& timer = static_cast<HttpTransport*>(self)->curlTimer_;
        // A negative timeout means that no timer is wanted. Zero asks for action at once, but goes
        // through the event loop too, because curl_multi_socket_action must not be called from
        // inside a callback.
        if (timeoutMs < 0)
            timer.stop();
        else
            timer.start(int(timeoutMs));
        return 0;
    }

    static size_t header(char* data, size_t size, size_t count, void* userData) {
        auto& transfer = *static_cast<HttpTransport::Transfer*>(userData);
        const size_t length = size * count;
        const QByteArray line = QByteArray(data, qsizetype(length)).trimmed();
        // "HTTP/1.1 200 OK": a new answer (after a redirect or an interim 1xx) replaces the last.
        if (line.startsWith("HTTP/")) {
            // In "HTTP/1.1 404 Not Found" the spaces are at 8 and 12, so the phrase starts at 13.
            // With no second space the phrase is empty.
            const qsizetype code = line.indexOf(' ');
            const qsizetype reason = code < 0 ? -1 : line.indexOf(' ', code + 1);
            transfer.reasonPhrase = reason < 0 ? QByteArray() : line.mid(reason + 1);
            transfer.body.clear();
        }
        // Header lines count as movement, so they restart the stall limit.
        transfer.stallTimer.start();
        // Any other number than the one received would make libcurl abort the transfer; the same
        // holds for write().
        return length;
    }

    static size_t write(char* data, size_t size, size_t count, void* userData) {
        auto& transfer = *static_cast<HttpTransport::Transfer*>(userData);
        transfer.body.append(data, qsizetype(size * count));
        return size * count;
    }

    static int progress(void* userData, curl_off_t, curl_off_t received, curl_off_t,
                        curl_off_t sent) {
        auto& transfer = *static_cast<HttpTransport::Transfer*>(userData);
        // libcurl calls this repeatedly even when nothing moves, so only a changed sum restarts
        // the stall timer. Uploaded bytes count as well: a long upload with no answer yet is not a
        // stall.
        if (received + sent != transfer.moved) {
            transfer.moved = received + sent;
            transfer.stallTimer.start();
        }
        // Zero lets the transfer go on; the limits are enforced by the timers instead.
        return 0;
    }
};

HttpTransport::HttpTransport() {
    // Has to come before any other libcurl call here, and throws before there is a handle to
    // release.
    initialiseCurlOnce();
    multi_ = curl_multi_init();
    if (!multi_)
        throw std::runtime_error("libcurl could not create a connection pool");
    curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, &CurlCallbacks::socket);
    curl_multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, &CurlCallbacks::timer);
    curl_multi_setopt(multi_, CURLMOPT_TIMERDATA, this);
    // Idle connections kept for reuse, beyond those of running transfers.
    curl_multi_setopt(multi_, CURLMOPT_MAXCONNECTS, 8L);
    // libcurl asks for each further timeout through the timer callback, so the timer must not
    // repeat by itself.
    curlTimer_.setSingleShot(true);
    curlTimer_.setTimerType(Qt::PreciseTimer);
    connect(&curlTimer_, &QTimer::timeout, this, &HttpTransport::onCurlTimer);
}

HttpTransport::~HttpTransport() {
    curlTimer_.stop();
    // Emptied first, so that nothing still finds these transfers through `transfers_`; the local
    // map keeps them alive to the end.
    auto pending = std::move(transfers_);
    transfers_.clear();
    for (auto& [easy, transfer] : pending) {
        transfer->done = true;
        transfer->failure = QStringLiteral("Request to ") + loggableUrl(transfer->request.url) +
                            QStringLiteral(" cancelled: the client was closed");
        transfer->totalTimer.stop();
        transfer->stallTimer.stop();
        // libcurl's order of teardown: take each handle out of the pool, close it, and only then
        // clean up the pool.
        curl_multi_remove_handle(multi_, transfer->easy);
        curl_easy_cleanup(std::exchange(transfer->easy, nullptr));
    }
    curl_multi_cleanup(multi_);
    // Waiters are resumed last, when each transfer has its failure set and libcurl is done with
    // it. A warm-up has no waiter and is passed over.
    for (auto& [easy, transfer] : pending)
        resumeLater(transfer);
}

std::shared_ptr<HttpTransport::Transfer>
HttpTransport::start(HttpRequest request, HttpTimeLimits limits, bool isWarmUp) {
    // Until the transfer enters `transfers_` this pointer is its only owner, so an exception below
    // frees the handle and the header list.
    auto shared = std::make_shared<Transfer>();
    Transfer& transfer = *shared;
    transfer.isWarmUp = isWarmUp;
    transfer.request = std::move(request);
    transfer.limits = limits;
    const HttpRequest& r = transfer.request;
    transfer.easy = curl_easy_init();
    if (!transfer.easy)
        throw std::runtime_error(
            ("Request to " + loggableUrl(r.url) + " failed: libcurl could not start a transfer")
                .toStdString());
    CURL* easy = transfer.easy;
    // libcurl copies string options such as this one, so a temporary will do.
    curl_easy_setopt(easy, CURLOPT_URL, r.url.toEncoded().constData());
    // This buffer is not copied: libcurl writes into it later, which is why it is a member of the
    // Transfer.
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer.errorText);
    // Keeps libcurl from using signals, which would affect the whole process.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // The last segment of an upload goes out at once instead of waiting for the server's
    // delayed acknowledgement (about 40 ms on Linux).
    curl_easy_setopt(easy, CURLOPT_TCP_NODELAY, 1L);
    // HTTP/1.1 keeps the status line's reason phrase, which the error texts quote.
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // A warm-up is for the backend's own connection: it follows no redirect elsewhere.
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, isWarmUp ? 0L : 1L);
    // Ends a redirect loop: the eleventh redirect fails the request.
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
    // Never from https to http; plain http (the loopback devserver) may go to https.
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR,
                     r.url.scheme() == QLatin1String("http") ? "http,https" : "https");
    // Without a path of its own, libcurl's default certificate authorities stay in force.
    if (!certificateAuthorities_.isEmpty())
        curl_easy_setopt(easy, CURLOPT_CAINFO,
                         QFile::encodeName(certificateAuthorities_).constData());

    for (const auto& [name, value] : r.headers)
        transfer.headers = curl_slist_append(transfer.headers, (name + ": " + value).constData());
    // "Expect: 100-continue", which libcurl adds to large bodies, would wait up to a second for
    // a server that does not answer it.
    transfer.headers = curl_slist_append(transfer.headers, "Expect:");

    // GET and HEAD send no body, even if the request has one. For HEAD, NOBODY also tells libcurl
    // not to wait for a body in the answer.
    if (r.method == "GET") {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else if (r.method == "HEAD") {
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else {
        // PUT, DELETE and the like run as a POST with another method name, so they carry the body
        // in the same way.
        if (r.method != "POST")
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, r.method.constData());
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        // The body stays in the transfer, so a 307 or 308 can send it again.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, r.body.constData());
        // The explicit size lets a body contain zero bytes; without it libcurl would measure the
        // data as a C string.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(r.body.size()));
        // libcurl would announce a form otherwise.
        if (!r.hasHeader("Content-Type"))
            transfer.headers = curl_slist_append(transfer.headers, "Content-Type:");
    }
    // Set after the last append, because the first one creates the list's head. libcurl keeps the
    // pointer, so the list stays with the Transfer.
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer.headers);

    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &CurlCallbacks::header);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &CurlCallbacks::write);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &CurlCallbacks::progress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &transfer);
    // Progress callbacks are off by default, and the stall limit depends on them.
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);

    transfer.totalTimer.setSingleShot(true);
    transfer.stallTimer.setSingleShot(true);
    transfer.stallTimer.setInterval(limits.stall);
    // Captures a plain reference to the transfer, so the timer must not run on past it; finish()
    // and the destructor stop both timers.
    connect(&transfer.totalTimer, &QTimer::timeout, this, [this, &transfer] {
        finish(transfer, QStringLiteral("Request to ") + loggableUrl(transfer.request.url) +
                             QStringLiteral(" timed out after ") + seconds(transfer.limits.total) +
                             QStringLiteral(" s"));
    });
    connect(&transfer.stallTimer, &QTimer::timeout, this, [this, &transfer] {
        finish(transfer, QStringLiteral("Request to ") + loggableUrl(transfer.request.url) +
                             QStringLiteral(" timed out: nothing moved for ") +
                             seconds(transfer.limits.stall) + QStringLiteral(" s"));
    });

    // Only queues the transfer: the network work happens in later steps from the event loop, so
    // start() returns before there is a result.
    if (curl_multi_add_handle(multi_, easy) != CURLM_OK)
        throw std::runtime_error(
            ("Request to " + loggableUrl(r.url) + " failed: libcurl could not queue the transfer")
                .toStdString());
    // Keyed by the easy handle because libcurl's completion messages name nothing else.
    transfers_.emplace(easy, shared);
    transfer.totalTimer.start(limits.total);
    transfer.stallTimer.start();
    return shared;
}

QCoro::Task<HttpResponse> HttpTransport::send(HttpRequest request, HttpTimeLimits limits) {
    // Everything after the await reads only the transfer: the transport may be gone by then.
    const std::shared_ptr<Transfer> transfer = start(std::move(request), limits);
    co_await TransferFinished{*transfer};
    // Only a transfer without a usable answer throws; a 404 or 500 is returned as a response for
    // the caller to judge.
    if (transfer->failure)
        throw std::runtime_error(transfer->failure->toStdString());
    co_return HttpResponse{transfer->statusCode, std::move(transfer->reasonPhrase),
                           std::move(transfer->body)};
}

// Sends a HEAD for the root path so that a connection to the host is ready in the pool for the
// next request. One runs at a time, and further calls meanwhile do nothing. Failures are logged,
// not thrown.
void HttpTransport::warmUp(const QUrl& url) {
    if (warmingUp_)
        return;
    QUrl origin = url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment |
                               QUrl::RemoveUserInfo);
    origin.setPath(QStringLiteral("/"));
    try {
        // The returned pointer can be dropped, since `transfers_` keeps the transfer. The flag is
        // set afterwards, so an exception leaves it false and a later call can try again.
        start({"HEAD", origin, {}, {}}, warmUpLimits, true);
        warmingUp_ = true;
    } catch (const std::exception& e) {
        larko::logLine(QStringLiteral("Warming up the connection failed: ") +
                       QString::fromUtf8(e.what()));
    }
}

void HttpTransport::finish(Transfer& transfer, std::optional<QString> failure) {
    // A timer and a completion can both report the same transfer; the first one counts.
    if (transfer.done)
        return;
    transfer.done = true;
    transfer.failure = std::move(failure);
    transfer.totalTimer.stop();
    transfer.stallTimer.stop();
    // Removing a transfer cut short closes its connection; a finished one stays in the pool.
    curl_multi_remove_handle(multi_, transfer.easy);
    const auto found = transfers_.find(transfer.easy);
    if (found == transfers_.end())
        return;
    // Moved out before the erase, which would otherwise drop the map's reference while `transfer`
    // is still in use below.
    std::shared_ptr<Transfer> kept = std::move(found->second);
    transfers_.erase(found);
    // Leaves null behind, so that the Transfer's destructor does not close the handle again.
    curl_easy_cleanup(std::exchange(kept->easy, nullptr));
    if (kept->isWarmUp) {
        // Cleared after success and failure alike, or no later warm-up would start.
        warmingUp_ = false;
        if (kept->failure)
            larko::logLine(QStringLiteral("Warming up the connection failed: ") + *kept->failure);
        return;
    }
    resumeLater(std::move(kept));
}

// Follows libcurl's wishes for one socket. `what` is a set of bits: CURL_POLL_INOUT asks for both
// notifiers, CURL_POLL_IN for reading alone, and CURL_POLL_REMOVE ends the watch.
void HttpTransport::watchSocket(qintptr socket, int what) {
    const auto retire = [](QSocketNotifier* notifier) {
        if (notifier) {
            notifier->setEnabled(false);
            notifier->deleteLater(); // it may be the one whose signal is running
        }
    };
    if (what == CURL_POLL_REMOVE) {
        const auto found = sockets_.find(socket);
        if (found != sockets_.end()) {
            retire(found->read);
            retire(found->write);
            sockets_.erase(found);
        }
        return;
    }
    // Creates an entry for a socket seen for the first time.
    SocketWatch& watch = sockets_[socket];
    const auto want = [&](QSocketNotifier*& notifier, QSocketNotifier::Type type, bool wanted,
                          int event) {
        // A notifier is made when first wanted and afterwards only switched on and off. After
        // CURL_POLL_IN and then CURL_POLL_OUT, the read notifier exists but is disabled.
        if (wanted && !notifier) {
            notifier = new QSocketNotifier(socket, type, this);
            connect(notifier, &QSocketNotifier::activated, this,
                    [this, socket, event] { onSocketReady(socket, event); });
        } else if (notifier) {
            notifier->setEnabled(wanted);
        }
    };
    want(watch.read, QSocketNotifier::Read, (what & CURL_POLL_IN) != 0, CURL_CSELECT_IN);
    want(watch.write, QSocketNotifier::Write, (what & CURL_POLL_OUT) != 0, CURL_CSELECT_OUT);
}

void HttpTransport::onSocketReady(qintptr socket, int event) {
    int running = 0;
    // May call back into watchSocket() and the timer callback before it returns. The count of
    // running transfers is not used; completions are read from the message queue.
    curl_multi_socket_action(multi_, curl_socket_t(socket), event, &running);
    collectFinished();
}

void HttpTransport::onCurlTimer() {
    int running = 0;
    // Tells libcurl that its own timeout expired, which moves on transfers that wait for time
    // rather than for a socket.
    curl_multi_socket_action(multi_, CURL_SOCKET_TIMEOUT, 0, &running);
    collectFinished();
}

void HttpTransport::collectFinished() {
    // Read every message first: removing a handle invalidates them.
    std::vector<std::pair<CURL*, CURLcode>> finished;
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &left))
        if (message->msg == CURLMSG_DONE)
            finished.emplace_back(message->easy_handle, message->data.result);
    for (const auto& [easy, code] : finished) {
        const auto found = transfers_.find(easy);
        // Looked up by handle, so a transfer that has been settled in the meantime is skipped.
        if (found == transfers_.end())
            continue;
        Transfer& transfer = *found->second;
        if (code != CURLE_OK) {
            // The text is built before finish() runs, which closes the handle it reads from.
            finish(transfer, transfer.failureText(code));
            continue;
        }
        long status = 0;
        // Also has to be read while the handle is open. After redirects this is the status of the
        // last answer.
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        transfer.statusCode = int(status);
        finish(transfer, std::nullopt);
    }
}

} // namespace senvo
