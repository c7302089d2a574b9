#pragma once

#include "tables.h"

#include <SQLiteCpp/Statement.h>

#include <functional>
#include <string>
#include <vector>

namespace senvo::detail {

// A present column of a change record: its name and how to bind its value. Names come from this
// table only; values are always bound, never spliced into SQL.
struct BoundColumn {
    const char* name;
    std::function<void(SQLite::Statement&, int)> bind;
};

std::vector<BoundColumn> presentColumns(const RecordingsTableCompanion& entry);
std::vector<BoundColumn> presentColumns(const AppSessionsTableCompanion& entry);

// "a, b, c" and "?, ?, ?" / "a = ?, b = ?" for the given columns.
std::string columnList(const std::vector<BoundColumn>& columns);
std::string placeholders(const std::vector<BoundColumn>& columns);
std::string assignments(const std::vector<BoundColumn>& columns);
void bindAll(SQLite::Statement& statement, const std::vector<BoundColumn>& columns,
             int firstIndex = 1);

} // namespace senvo::detail
