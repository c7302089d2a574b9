// Any query string on the callback path gets one of the contract's answers, never a crash, and
// an error text never reaches the page unescaped.
#include "redirect_request.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using Effect = senvo::RedirectRequestOutcome::Effect;
    // fromUtf8 puts replacement characters in place of invalid sequences, so any bytes yield a
    // string to parse.
    const QString query =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const senvo::RedirectRequestOutcome outcome =
        senvo::handleRedirectRequest(QStringLiteral("/callback"), QUrlQuery(query));

    switch (outcome.effect) {
    case Effect::None:
        if (outcome.status != 400 || outcome.body != "Missing code or state")
            std::abort();
        break;
    case Effect::Fail: {
        const QByteArray prefix = "<h2>Login failed</h2><p>";
        if (outcome.status != 200 || !outcome.body.startsWith(prefix) ||
            !outcome.body.endsWith("</p>"))
            std::abort();
        // Cuts out the text between the prefix and the closing tag, whose length is the 4. For the
        // text `no` the body has 24 + 2 + 4 = 30 bytes, and 30 - 24 - 4 leaves 2. The checks above
        // guarantee both ends are present.
        const QByteArray text =
            outcome.body.mid(prefix.size(), outcome.body.size() - prefix.size() - 4);
        // With no angle bracket left in the text, it cannot open or close a tag in the page.
        if (text.contains('<') || text.contains('>') ||
            !outcome.failure.startsWith(QStringLiteral("OAuth2 error: ")))
            std::abort();
        break;
    }
    case Effect::Complete:
        if (outcome.status != 200 || !outcome.session ||
            outcome.body != senvo::redirectSuccessPage())
            std::abort();
        break;
    }
    return 0;
}
