// The stored session text comes from the secure store and may be damaged: decoding either
// fails with std::invalid_argument or gives a session whose stored form reads back the same.
#include "src/auth/auth_session.h"

#include <cstdlib>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    senvo::AuthSession session;
    try {
        session = senvo::AuthSession::decode(text);
    } catch (const std::invalid_argument&) {
        return 0;
    }
    const QString stored = session.encode();
    if (senvo::AuthSession::decode(stored).encode() != stored)
        std::abort();
    (void)session.isExpired();
    return 0;
}
