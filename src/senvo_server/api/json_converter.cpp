#include "json_converter.h"

#include "src/models/iso_date_time.h"

namespace senvo {

Json JsonSerializableConverter::parseJson(const QByteArray& body) {
    try {
        return Json::parse(body.constData(), body.constData() + body.size());
    } catch (const Json::parse_error& e) {
        // The parser's own text quotes the body, which may hold a token: give the position only.
        throw WireFormatError("Response body is not valid JSON (at byte " + std::to_string(e.byte) +
                              ")");
    } catch (const Json::exception&) {
        // A number too large for any type fails the parse too, with a text that quotes it.
        throw WireFormatError("Response body is not valid JSON (a number is out of range)");
    }
}

QDateTime JsonSerializableConverter::parseDateTimeBody(const QByteArray& body) {
    return parseIsoDateTime(QString::fromUtf8(body).remove(QLatin1Char('"'))).dateTime;
}

} // namespace senvo
