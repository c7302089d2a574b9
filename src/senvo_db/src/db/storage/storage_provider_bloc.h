#pragma once

#include "db/app/database_connection.h"
#include "larko_utils/bloc/bloc_base.h"
#include "larko_utils/store/io_file_store.h"

#include <functional>
#include <memory>

namespace senvo {

// Hands out database connections and file stores to the signed-in composition root.
class StorageProviderBloc : public larko::BlocBase {
    Q_OBJECT

public:
    using DatabaseConnectionFactory =
        std::function<std::shared_ptr<DatabaseConnection>(const QString& name)>;
    using FileStoreFactory =
        std::function<std::shared_ptr<larko::IOFileStore>(const QString& basePath)>;

    StorageProviderBloc(DatabaseConnectionFactory getDatabaseConnection,
                        FileStoreFactory getFileStore, QObject* parent = nullptr);

    // The client's own factories: databases in the documents folder (DbUtils::openDatabase),
    // file stores under `applicationSupportFolder`, resolved once by the caller.
    static std::unique_ptr<StorageProviderBloc> create(const QString& applicationSupportFolder,
                                                       QObject* parent = nullptr);

    std::shared_ptr<DatabaseConnection> getDatabaseConnection(const QString& name) const {
        return getDatabaseConnection_(name);
    }
    std::shared_ptr<larko::IOFileStore> getFileStore(const QString& basePath) const {
        return getFileStore_(basePath);
    }

private:
    DatabaseConnectionFactory getDatabaseConnection_;
    FileStoreFactory getFileStore_;
};

} // namespace senvo
