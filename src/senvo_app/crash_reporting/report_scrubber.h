#pragma once

#include <QString>

namespace senvo {

// Removes what must never leave the machine from a text that goes into a crash report: every
// secret registered with the log redaction (session token, typed passwords), bearer tokens,
// values of secret or transcript fields ("password=...", "\"text\": \"...\""), e-mail addresses.
QString scrubReportText(QString text);

} // namespace senvo
