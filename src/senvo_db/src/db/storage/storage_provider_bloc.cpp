/*
 * Builds the bloc from two injected factories; its getters call them on each request and cache
 * nothing themselves, while `create` supplies the client's own pair.
 */
#include "storage_provider_bloc.h"

#include "db/app/db_utils.h"

#include <QDir>

namespace senvo {

StorageProviderBloc::StorageProviderBloc(DatabaseConnectionFactory getDatabaseConnection,
                                         FileStoreFactory getFileStore, QObject* parent)
    : larko::BlocBase(parent)
    , getDatabaseConnection_(std::move(getDatabaseConnection))
    , getFileStore_(std::move(getFileStore)) {}

std::unique_ptr<StorageProviderBloc>
StorageProviderBloc::create(const QString& applicationSupportFolder, QObject* parent) {
    return std::make_unique<StorageProviderBloc>(
        [](const QString& name) { return DbUtils::openDatabase(name); },
        [applicationSupportFolder](const QString& basePath) {
            // QDir::filePath puts a relative `basePath` under the folder and returns an absolute
            // one unchanged.
            return larko::getCommonFileStore({QDir(applicationSupportFolder).filePath(basePath)});
        },
        parent);
}

} // namespace senvo
