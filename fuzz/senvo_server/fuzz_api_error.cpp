// SenvoApiError::parse reads whatever error body a server sends: it must never fail, and it
// falls back to the whole text whenever it does not find both texts.
#include "api/senvo_api_error.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const senvo::SenvoApiError error = senvo::SenvoApiError::parse(text);
    if (error.errorCode == QLatin1String(senvo::SenvoApiError::unknownErrorCode) &&
        error.message != text && !text.contains(QLatin1String("UNKNOWN_ERROR")))
        std::abort();
    (void)error.toString();
    return 0;
}
