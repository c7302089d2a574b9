// Arbitrary stored settings text: either a record that survives a round trip, or
// AppSettingsFormatError. Anything else (another exception, a crash) is a finding.
#include "db/app_settings/app_settings.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        const senvo::AppSettings settings = senvo::AppSettings::fromJsonText(text);
        if (senvo::AppSettings::fromJsonText(settings.toJsonText()) != settings)
            std::abort();
    } catch (const senvo::AppSettingsFormatError&) {
    }
    return 0;
}
