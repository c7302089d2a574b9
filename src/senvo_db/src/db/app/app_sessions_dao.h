#pragma once

#include "database_connection.h"
#include "tables.h"

#include <QCoro/QCoroTask>

namespace senvo {

// Data access to `app_sessions`: rows are only ever added.
class AppSessionsDao {
public:
    explicit AppSessionsDao(DatabaseConnection& connection)
        : connection_(connection) {}

    // Inserts the present columns (none: a row of defaults) and returns the stored row.
    [[nodiscard]] QCoro::Task<AppSession> insertAppSession(AppSessionsTableCompanion entry = {});

private:
    DatabaseConnection& connection_;
};

} // namespace senvo
