// The wire-model readers take any JSON a server sends: each either fails with WireFormatError
// or gives a record whose written form reads back to the same record.
#include "api/wire_models.h"

#include <cstdlib>

namespace {

template <typename T> void check(const senvo::Json& json) {
    T first;
    try {
        first = T::fromJson(json);
    } catch (const senvo::WireFormatError&) {
        return;
    }
    const senvo::Json written = first.toJson();
    const T second = T::fromJson(written);
    if (second.toJson() != written || second.hash() != T::fromJson(second.toJson()).hash())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const auto json =
        senvo::Json::parse(data + 1, data + size, nullptr, /*allow_exceptions=*/false);
    if (json.is_discarded())
        return 0;
    using namespace senvo;
    switch (data[0] % 8) {
    case 0:
        check<AuthUser>(json);
        break;
    case 1:
        check<AuthV1SignInEmailPost::Response>(json);
        break;
    case 2:
        check<AuthV1SignUpEmailPost::Response>(json);
        break;
    case 3:
        check<AuthV1SignInSsoPost::Response>(json);
        break;
    case 4:
        check<AuthV1UserGet::Response>(json);
        break;
    case 5:
        check<UserV1GetUserSettingsGet::Response>(json);
        break;
    case 6:
        check<MainV1SubmitFeedbackPost::Response>(json);
        break;
    default:
        check<MainV1SubmitFeedbackPost::RequestBody>(json);
        break;
    }
    return 0;
}
