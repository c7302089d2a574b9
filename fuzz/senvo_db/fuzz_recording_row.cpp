// Arbitrary column values (any storage class) handed to the row readers: a row is either read
// or rejected with an exception; nothing else may happen.
#include "db/app/tables.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// A cursor over the fuzzer's bytes, which it does not own. Reading past the end gives zeros or
// shorter strings, so any input length is enough to fill a row.
struct Input {
    const std::uint8_t* data;
    std::size_t size;
    std::uint8_t byte() {
        if (!size)
            return 0;
        --size;
        return *data++;
    }
    std::string bytes(std::size_t n) {
        n = std::min(n, size);
        std::string out(reinterpret_cast<const char*>(data), n);
        data += n;
        size -= n;
        return out;
    }
};

// The first byte picks the storage class. Once the input is used up it reads 0, so the remaining
// columns become NULL.
void bindColumn(SQLite::Statement& row, int index, Input& in) {
    switch (in.byte() % 5) {
    case 0:
        row.bind(index);
        break;
    case 1: {
        // Builds the value from eight bytes, highest first, shifting as unsigned to avoid signed
        // overflow.
        std::int64_t v = 0;
        for (int i = 0; i < 8; ++i)
            v = static_cast<std::int64_t>((static_cast<std::uint64_t>(v) << 8) | in.byte());
        row.bind(index, static_cast<int64_t>(v));
        break;
    }
    case 2:
        row.bind(index, static_cast<double>(static_cast<std::int8_t>(in.byte())) / 3.0);
        break;
    case 3:
        // One byte gives the length, at most 47, and bytes() cuts that to what remains.
        row.bind(index, in.bytes(in.byte() % 48));
        break;
    default: {
        const std::string blob = in.bytes(in.byte() % 16);
        row.bind(index, blob.data(), static_cast<int>(blob.size()));
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Kept across calls to avoid reopening it. The query only echoes its parameters, so no table
    // is needed.
    static SQLite::Database db(":memory:", SQLite::OPEN_READWRITE);
    Input in{data, size};
    SQLite::Statement row(db, "SELECT ?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11");
    for (int i = 1; i <= 11; ++i)
        bindColumn(row, i, in);
    row.executeStep();
    try {
        (void)senvo::readRecording(row).toJson().dump();
    } catch (const std::exception&) {
    }
    // A separate try, so this reader also runs when the first one rejected the row.
    try {
        (void)senvo::readAppSession(row).toString();
    } catch (const std::exception&) {
    }
    return 0;
}
