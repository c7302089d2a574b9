/*
 * Checks how JSON and text from the backend become typed records and go back again, along with the
 * neighbouring parsers for errors, dates, sessions, backend addresses and media types. Most tests
 * come in pairs: a slot ending in _data fills a table, and Qt Test runs the slot of the same name
 * once for each row. Where a table covers both outcomes, the expected column also selects the
 * branch, either a comparison or a check for the exception. The slots share no state; each builds
 * its own converter, session or record, so they can run alone or in a different order.
 */
#include "api/json_converter.h"
#include "api/senvo_api_error.h"
#include "api/wire_models.h"
#include "src/auth/auth_session.h"
#include "src/gateway/multipart_form.h"
#include "src/models/backend_base_url.h"
#include "src/models/iso_date_time.h"

#include <QTest>

using namespace senvo;

namespace {

// The dates carry milliseconds and the keys stand in the order toJson writes them, so a user
// decoded from this text can be compared byte for byte after being written back.
const char* const fullUser =
    R"({"id":"u1","email":"a@b.de","emailVerified":true,"name":"Ann","image":"i.png","role":"admin",)"
    R"("createdAt":"2024-05-01T08:00:00.000Z","updatedAt":"2024-05-02T08:00:00.000Z"})";

// Builds the expected instants in UTC, so that the comparisons do not depend on the time zone of
// the machine running the tests.
QDateTime utc(int y, int mo, int d, int h, int mi, int s = 0, int ms = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

// Turns a decoding failure into text that a table row can hold. T appears only in the body and
// must be named by the caller, as in decodeError<AuthUser>(text). An exception other than
// WireFormatError is not caught here and leaves the helper.
template <typename T> QString decodeError(const char* text) {
    try {
        // The decoded value is dropped on purpose: what counts is whether this line throws.
        T::fromJson(Json::parse(text));
    } catch (const WireFormatError& e) {
        return QString::fromUtf8(e.what());
    }
    // Reached only when decoding succeeded, which is what the rows with an empty error column
    // expect.
    return {};
}

} // namespace

class WireModelsTest : public QObject {
    Q_OBJECT

private slots:
    // Each rejected row breaks one thing, so the expected text can name the record, the key and
    // the rule that was violated.
    void authUserDecodesStrictly_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("error"); // empty: decodes
        QTest::newRow("all keys") << QByteArray(fullUser) << QString();
        // Leaves out both optional keys and varies the date spelling: no milliseconds, then an
        // offset. 08:00+02:00 is 06:00 UTC, so updatedAt lies before createdAt here and the
        // decoder still accepts it; it does not relate the two dates.
        QTest::newRow("no image, no role")
            << QByteArray(
                   R"({"id":"u1","email":"a@b.de","emailVerified":false,"name":"Ann",)"
                   R"("createdAt":"2024-05-01T08:00:00Z","updatedAt":"2024-05-01T08:00:00+02:00"})")
            << QString();
        // The quoted "true" must not be converted to a boolean.
        QTest::newRow("emailVerified as string")
            << QByteArray(
                   R"({"id":"u1","email":"a@b.de","emailVerified":"true","name":"Ann",)"
                   R"("createdAt":"2024-05-01T08:00:00Z","updatedAt":"2024-05-01T08:00:00Z"})")
            << QString("AuthUser: \"emailVerified\" must be a boolean");
        // A required key that is absent has its own message, distinct from the one for a value of
        // the wrong type.
        QTest::newRow("missing name")
            << QByteArray(
                   R"({"id":"u1","email":"a@b.de","emailVerified":true,)"
                   R"("createdAt":"2024-05-01T08:00:00Z","updatedAt":"2024-05-01T08:00:00Z"})")
            << QString("AuthUser: missing key \"name\"");
        QTest::newRow("date not ISO")
            << QByteArray(R"({"id":"u1","email":"a@b.de","emailVerified":true,"name":"A",)"
                          R"("createdAt":"yesterday","updatedAt":"2024-05-01T08:00:00Z"})")
            << QString("AuthUser: \"createdAt\" must be an ISO 8601 date-time");
        // Valid JSON of the wrong shape is reported for the record as a whole, without a key.
        QTest::newRow("not an object")
            << QByteArray("[1]") << QString("AuthUser: expected a JSON object");
    }
    void authUserDecodesStrictly() {
        QFETCH(QByteArray, json);
        QFETCH(QString, error);
        QCOMPARE(decodeError<AuthUser>(json.constData()), error);
    }

    void authUserOptionalsAndDatesAreRead() {
        const AuthUser full = AuthUser::fromJson(Json::parse(fullUser));
        QCOMPARE(full.image, std::optional<QString>("i.png"));
        QCOMPARE(full.createdAt, utc(2024, 5, 1, 8, 0));
        // A separate parsed copy is edited, so the same user can be decoded once with and once
        // without its optional keys.
        Json j = Json::parse(fullUser);
        j.erase("image");
        j.erase("role");
        const AuthUser bare = AuthUser::fromJson(j);
        // An absent key must give an empty optional, not an optional holding an empty string.
        QVERIFY(!bare.image && !bare.role);
        // Written back without the absent keys, in the order of the contract.
        QCOMPARE(
            QByteArray::fromStdString(bare.toJson().dump()),
            QByteArray(
                R"({"id":"u1","email":"a@b.de","emailVerified":true,"name":"Ann",)"
                R"("createdAt":"2024-05-01T08:00:00.000Z","updatedAt":"2024-05-02T08:00:00.000Z"})"));
    }

    // JSON has one number type, so a rating sent as 4 has to decode to 4.0, while the quoted "4"
    // further down is refused.
    void feedbackRatingAcceptsIntegerAsReal() {
        const auto r = MainV1SubmitFeedbackPost::Response::fromJson(Json::parse(
            R"({"success":true,"message":"ok","feedback":{"id":"f","category":"bug","rating":4,"feedback":"x","created_at":"whenever"}})"));
        QCOMPARE(r.feedback.rating, 4.0);
        // Despite its name this field is plain text and is not parsed as a date, so "whenever"
        // passes through unchanged.
        QCOMPARE(r.feedback.createdAt, QString("whenever"));
        // The nested record is decoded directly here, and its name in the message joins the
        // enclosing types with a dollar sign.
        QCOMPARE(
            decodeError<MainV1SubmitFeedbackPost::Response::Feedback>(
                R"({"id":"f","category":"bug","rating":"4","feedback":"x","created_at":"t"})"),
            QString("MainV1SubmitFeedbackPost$Response$Feedback: \"rating\" must be a number"));
    }

    // The bodies are compared as bytes, so key order, spacing and escaping all count. The braces
    // fill the fields by position, which ties these rows to the declaration order of each request
    // body.
    void requestBodiesKeepKeyOrder_data() {
        QTest::addColumn<QByteArray>("written");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("sign-in") << JsonSerializableConverter::convertRequest(
                                        AuthV1SignInEmailPost::RequestBody{"a@b.de", "pw"})
                                 << QByteArray(R"({"email":"a@b.de","password":"pw"})");
        QTest::newRow("sign-up") << JsonSerializableConverter::convertRequest(
                                        AuthV1SignUpEmailPost::RequestBody{"Ann", "a@b.de", "pw"})
                                 << QByteArray(
                                        R"({"name":"Ann","email":"a@b.de","password":"pw"})");
        // The slashes of the address must be written as they are, without a backslash before them.
        QTest::newRow("sso")
            << JsonSerializableConverter::convertRequest(
                   AuthV1SignInSsoPost::RequestBody{"vel", "http://127.0.0.1:1/callback"})
            << QByteArray(
                   "{\"provider_id\":\"vel\",\"success_url\":\"http://127.0.0.1:1/callback\"}");
        QTest::newRow("settings") << JsonSerializableConverter::convertRequest(
                                         UserV1UpdateUserSettingsPost::RequestBody{true})
                                  << QByteArray(R"({"use_recordings_for_training":true})");
        QTest::newRow("feedback")
            << JsonSerializableConverter::convertRequest(
                   MainV1SubmitFeedbackPost::RequestBody{"bug", 5, "Umlaute äöü"})
            << QByteArray(R"({"category":"bug","rating":5,"feedback":"Umlaute äöü"})");
    }
    // The conversion has already run while the table was filled; this slot only compares the two
    // byte strings.
    void requestBodiesKeepKeyOrder() {
        QFETCH(QByteArray, written);
        QFETCH(QByteArray, expected);
        QCOMPARE(written, expected);
    }

    // Both responses get identical field values, so a difference between their hashes can come
    // only from the record type.
    void recordsCompareAndHashByValueAndType() {
        const AuthUser user = AuthUser::fromJson(Json::parse(fullUser));
        AuthV1SignInEmailPost::Response in{{"s", "t", utc(2030, 1, 1, 10, 0), user}};
        AuthV1SignUpEmailPost::Response up{{"s", "t", utc(2030, 1, 1, 10, 0), user}};
        // A round trip through JSON must lose nothing that equality looks at, the nested user
        // included.
        QCOMPARE(AuthV1SignInEmailPost::Response::fromJson(in.toJson()), in);
        QCOMPARE(std::hash<AuthV1SignInEmailPost::Response>{}(in), in.hash());
        QVERIFY(in.hash() != up.hash()); // same fields, other record
        // Changes one optional field inside the nested user, from "admin" to nothing, to show that
        // equality and hash both reach that deep.
        auto changed = in;
        changed.user.role = std::nullopt;
        QVERIFY(!(changed == in));
        QVERIFY(changed.hash() != in.hash());
    }

    // The e-mail operations' session must keep what the single sign-on's redirect keeps.
    void sessionGrantKeepsTheMicroseconds() {
        // A valid response is written first and then only its expiry is replaced, so the other
        // keys are sure to be acceptable.
        Json json = AuthV1SignInEmailPost::Response{{"s", "t", utc(2030, 1, 1, 10, 0),
                                                     AuthUser::fromJson(Json::parse(fullUser))}}
                        .toJson();
        json["expires_at"] = "2030-01-01T10:00:00.123456Z";
        // Read back as the sign-up response although the sign-in response wrote it; the two share
        // one JSON form.
        const auto read = AuthV1SignUpEmailPost::Response::fromJson(json);
        // QDateTime stops at milliseconds. The fraction .123456 is therefore split: 123 ms go into
        // expiresAt and the remaining 456 microseconds into a field of their own.
        QCOMPARE(read.expiresAt, utc(2030, 1, 1, 10, 0).addMSecs(123));
        QCOMPARE(read.expiresAtExtraMicroseconds, 456);
        QCOMPARE(read.toJson().at("expires_at").get<std::string>(),
                 std::string("2030-01-01T10:00:00.123456Z"));
        // The two records now differ by just those 456 microseconds, which both hash and equality
        // must notice.
        auto millisecondsOnly = read;
        millisecondsOnly.expiresAtExtraMicroseconds = 0;
        QVERIFY(millisecondsOnly.hash() != read.hash());
        QVERIFY(!(millisecondsOnly == read));
    }

    // A body counts as a structured error when it is an object with text under both "error" and
    // "message". The other rows fall back to UNKNOWN_ERROR and keep the entire body as the
    // message.
    void apiErrorParse_data() {
        // Qt Test stores a streamed string literal as QString, so these columns need that type; a
        // QByteArray column needs explicit values, as in the tables above.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("known code") << R"({"error":"PASSWORD_TOO_SHORT","message":"too short"})"
                                    << "PASSWORD_TOO_SHORT"
                                    << "too short";
        QTest::newRow("plain text") << "Bad Gateway"
                                    << "UNKNOWN_ERROR"
                                    << "Bad Gateway";
        // The fallback shows the whole body, not the "m" it contains, although that key alone
        // would be readable.
        QTest::newRow("numeric error") << R"({"error":5,"message":"m"})"
                                       << "UNKNOWN_ERROR"
                                       << R"({"error":5,"message":"m"})";
        // The code X is dropped too: without a message, no part of the object is used on its own.
        QTest::newRow("no message") << R"({"error":"X"})"
                                    << "UNKNOWN_ERROR"
                                    << R"({"error":"X"})";
        QTest::newRow("array") << "[]"
                               << "UNKNOWN_ERROR"
                               << "[]";
        QTest::newRow("empty") << ""
                               << "UNKNOWN_ERROR"
                               << "";
    }
    void apiErrorParse() {
        QFETCH(QString, text);
        QFETCH(QString, code);
        QFETCH(QString, message);
        // parse must return a usable error for these inputs instead of throwing, even for text
        // that is not JSON.
        const SenvoApiError error = SenvoApiError::parse(text);
        QCOMPARE(error.errorCode, code);
        QCOMPARE(error.message, message);
    }

    // The requested type decides how a response body is read, and an empty body gives an empty
    // optional instead of an error.
    void converterFollowsTheBodyRules() {
        JsonSerializableConverter converter;
        QVERIFY(!converter.convertResponse<bool>(""));
        QCOMPARE(converter.convertResponse<bool>("true"), std::optional<bool>(true));
        // Text is handed over raw, quotes included, whereas the date below is read as a JSON
        // string and loses its quotes.
        QCOMPARE(converter.convertResponse<QString>("\"as is\""),
                 std::optional<QString>("\"as is\""));
        QCOMPARE(converter.convertResponse<QDateTime>("\"2030-01-01T10:00:00Z\""),
                 std::optional<QDateTime>(utc(2030, 1, 1, 10, 0)));
        QCOMPARE(converter.convertResponse<Json>(R"({"any":[1]})")->dump(),
                 std::string(R"({"any":[1]})"));
        // Well-formed JSON of the wrong kind is a runtime_error; the number 3 does not count as
        // true either.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, converter.convertResponse<bool>(R"({"a":1})"));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, converter.convertResponse<bool>("3"));
        QVERIFY_THROWS_EXCEPTION(WireFormatError, converter.convertResponse<bool>("{not json"));
        // The syntax is valid, but the number is far beyond the range of a double (about 1.8e308),
        // so it is reported like malformed JSON.
        QVERIFY_THROWS_EXCEPTION(WireFormatError, converter.convertResponse<bool>("1e99999"));
    }

    // The same converter and the same body are used twice, so the registration in between is the
    // only thing that can change the outcome.
    void converterNeedsARegisteredReader() {
        JsonSerializableConverter converter;
        const QByteArray body = R"({"use_recordings_for_training":true})";
        try {
            (void)converter.convertResponse<UserV1GetUserSettingsGet::Response>(body);
            QFAIL("decoded without a reader");
        } catch (const std::runtime_error& e) {
            // Only the beginning is compared, which leaves the rest of the message free to change.
            QVERIFY(QString(e.what()).startsWith(
                "Could not find factory for type UserV1GetUserSettingsGet$Response"));
        }
        converter.decoder().registerModel<UserV1GetUserSettingsGet::Response>();
        QVERIFY(converter.convertResponse<UserV1GetUserSettingsGet::Response>(body)
                    ->useRecordingsForTraining);
    }

    // Three elements with a null in the middle give a list of two, so positions in the result can
    // differ from those in the JSON.
    void listsSkipNulls() {
        JsonSerializableConverter converter;
        converter.decoder().registerModel<UserV1GetUserSettingsGet::Response>();
        const auto list = converter.convertResponse<
            std::vector<UserV1GetUserSettingsGet::Response>>(
            R"([{"use_recordings_for_training":true},null,{"use_recordings_for_training":false}])");
        // Has to come before the index access: a failed comparison leaves the slot, so element 1
        // is not touched when the list is shorter.
        QCOMPARE(list->size(), size_t(2));
        // Element 1 is the third one of the JSON, the one with false; it moved up into the place
        // of the null.
        QVERIFY(!(*list)[1].useRecordingsForTraining);
    }

    // Input with an offset is stored as UTC, while input without one stays local and is written
    // back without a Z.
    void isoDateTimes_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stored"); // formatted back; empty: rejected
        QTest::newRow("utc") << "2030-01-01T10:00:00Z"
                             << "2030-01-01T10:00:00.000Z";
        QTest::newRow("offset to utc") << "2030-01-01T10:00:00+02:00"
                                       << "2030-01-01T08:00:00.000Z";
        // An offset of -01:30 means UTC is ahead, so 22:30 becomes 24:00, which is midnight of the
        // next day. The offset is also accepted without a colon.
        QTest::newRow("negative offset") << "2030-01-01T22:30:00-0130"
                                         << "2030-01-02T00:00:00.000Z";
        QTest::newRow("micros kept") << "2030-01-01T10:00:00.123456Z"
                                     << "2030-01-01T10:00:00.123456Z";
        // The digits after the milliseconds are written only when they are not zero: .123000
        // shrinks to .123.
        QTest::newRow("zero micros dropped") << "2030-01-01T10:00:00.123000Z"
                                             << "2030-01-01T10:00:00.123Z";
        // The digit after the point is a fraction of a second, so .5 means 500 ms and not 5 ms.
        QTest::newRow("local stays local") << "2030-01-01T10:00:00.5"
                                           << "2030-01-01T10:00:00.500";
        QTest::newRow("date only") << "2030-01-01"
                                   << "2030-01-01T00:00:00.000";
        // The pattern fits but the calendar date does not exist, so matching the shape alone is
        // not enough.
        QTest::newRow("month 13") << "2030-13-01T00:00:00Z"
                                  << "";
        QTest::newRow("garbage") << "tomorrow"
                                 << "";
    }
    void isoDateTimes() {
        QFETCH(QString, text);
        QFETCH(QString, stored);
        if (stored.isEmpty()) {
            QVERIFY_THROWS_EXCEPTION(std::invalid_argument, parseIsoDateTime(text));
            return;
        }
        // Both parts have to be passed on to the formatter; with dateTime alone, the last three
        // digits of .123456 would be lost.
        const IsoDateTime parsed = parseIsoDateTime(text);
        QCOMPARE(formatIsoDateTime(parsed.dateTime, parsed.extraMicroseconds), stored);
    }

    // Encoding normalises the expiry: 10:00+02:00 is stored as 08:00 UTC with milliseconds.
    // Decoding the stored form must then give an equal session.
    void sessionStoredForm() {
        const AuthSession session = AuthSession::decode(
            R"({"id":"s1","token":"tok","expires_at":"2030-01-01T10:00:00+02:00"})");
        QCOMPARE(session.encode(),
                 QString(R"({"id":"s1","token":"tok","expires_at":"2030-01-01T08:00:00.000Z"})"));
        QCOMPARE(AuthSession::decode(session.encode()), session);
        // The search is for "tok" anywhere, so a label spelled "token" would fail the test just as
        // the token's value would.
        QVERIFY(!session.toString().contains("tok"));
    }

    // Syntax errors, missing keys, wrong types and bad dates must all surface as the same
    // exception type, so a caller needs one handler for an unreadable session.
    void sessionDecodeRejects_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("not json") << "{id:";
        QTest::newRow("no token") << R"({"id":"s","expires_at":"2030-01-01T00:00:00Z"})";
        QTest::newRow("token not text")
            << R"({"id":"s","token":1,"expires_at":"2030-01-01T00:00:00Z"})";
        QTest::newRow("bad date") << R"({"id":"s","token":"t","expires_at":"soon"})";
        QTest::newRow("array") << "[]";
    }
    void sessionDecodeRejects() {
        QFETCH(QString, text);
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, AuthSession::decode(text));
    }

    void sessionExpiryIsExactToTheMicrosecond() {
        const AuthSession session = AuthSession::decode(
            R"({"id":"s","token":"t","expires_at":"2030-01-01T10:00:00.000500Z"})");
        // The text's .000500 is 0 ms plus 500 microseconds. Leaving out the extra 500 would put
        // the limit half a millisecond too early and break the first check below.
        const qint64 expiry = toEpochMicroseconds(utc(2030, 1, 1, 10, 0)) + 500;
        QVERIFY(!session.isExpiredAt(expiry));    // equal: not expired
        QVERIFY(session.isExpiredAt(expiry + 1)); // one microsecond later: expired
        QVERIFY(!session.isExpiredAt(expiry - 1));
    }

    // Plain http is accepted for loopback hosts alone, while https may name another host. The
    // accepted form is scheme, host and optional port, and a single trailing slash is removed.
    void backendUrlOverride_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("accepted"); // empty: rejected
        QTest::newRow("https host") << "https://api.example.org"
                                    << "https://api.example.org";
        QTest::newRow("trailing slash") << "https://api.example.org/"
                                        << "https://api.example.org";
        QTest::newRow("http loopback") << "http://127.0.0.1:8080"
                                       << "http://127.0.0.1:8080";
        QTest::newRow("http localhost") << "http://localhost:1"
                                        << "http://localhost:1";
        QTest::newRow("http ipv6 loopback") << "http://[::1]:1"
                                            << "http://[::1]:1";
        QTest::newRow("http remote") << "http://api.example.org"
                                     << "";
        // The host merely begins with the loopback address and is really a domain name, so
        // comparing prefixes would wrongly accept it.
        QTest::newRow("http loopback lookalike") << "http://127.0.0.1.example.org"
                                                 << "";
        QTest::newRow("with path") << "https://api.example.org/v1"
                                   << "";
        QTest::newRow("user info") << "https://u:p@api.example.org"
                                   << "";
        // The host is loopback, so this row fails because of its scheme alone.
        QTest::newRow("other scheme") << "ftp://127.0.0.1"
                                      << "";
        QTest::newRow("no host") << "not a url"
                                 << "";
    }
    void backendUrlOverride() {
        QFETCH(QString, text);
        QFETCH(QString, accepted);
        if (accepted.isEmpty()) {
            QVERIFY_THROWS_EXCEPTION(std::invalid_argument, validatedBackendBaseUrl(text));
            return;
        }
        QCOMPARE(validatedBackendBaseUrl(text).toString(), accepted);
    }

    // Type and subtype are lower-cased, and a parameter such as charset is kept in the header
    // value.
    void mediaTypes_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("header"); // empty: rejected
        QTest::newRow("flac") << "audio/flac"
                              << "audio/flac";
        QTest::newRow("parameter") << "text/plain; charset=utf-8"
                                   << "text/plain; charset=utf-8";
        QTest::newRow("upper case") << "Audio/AAC"
                                    << "audio/aac";
        QTest::newRow("no subtype") << "audio"
                                    << "";
        QTest::newRow("space inside") << "audio/fl ac"
                                      << "";
        // A line break inside a header value would end that header and begin another, so the
        // parser has to refuse it.
        QTest::newRow("header injection") << "audio/flac\r\nX-Evil: 1"
                                          << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void mediaTypes() {
        QFETCH(QString, text);
        QFETCH(QString, header);
        if (header.isEmpty()) {
            QVERIFY_THROWS_EXCEPTION(std::invalid_argument, MediaType::parse(text));
            return;
        }
        QCOMPARE(QString::fromUtf8(MediaType::parse(text).toHeaderValue()), header);
    }
};

// Starts a QCoreApplication without a GUI, so no display is needed. The generated moc source is
// included below because the Q_OBJECT class lives in this source file and not in a header.
QTEST_GUILESS_MAIN(WireModelsTest)
#include "tst_wire_models.moc"
