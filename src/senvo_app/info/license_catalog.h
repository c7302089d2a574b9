#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QString>
#include <QStringList>
#include <qqmlintegration.h>

#include <vector>

namespace senvo {

// The licences of every library in the client, from the list the build writes beside the
// binary ("senvo-licenses.json", made from what the binary and its plug-ins link; a package
// installs it to <prefix>/share/senvo). One row per source package, with the libraries it
// provides and its licence text.
class LicenseCatalog : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString path READ path WRITE setPath NOTIFY pathChanged)
    Q_PROPERTY(QString applicationName READ applicationName NOTIFY loadedChanged)
    Q_PROPERTY(bool loaded READ isLoaded NOTIFY loadedChanged)
    Q_PROPERTY(int count READ count NOTIFY loadedChanged)

public:
    static constexpr auto fileName = "senvo-licenses.json";

    enum Role { NameRole = Qt::UserRole + 1, VersionRole, LibrariesRole, LicenseTextRole };

    struct Entry {
        QString name;
        QString version;
        QStringList libraries;
        QString text;
        QStringList commonLicenses;
    };

    // Reads the list beside the running binary, else the installed one.
    explicit LicenseCatalog(QObject* parent = nullptr);

    QString path() const { return path_; }
    void setPath(const QString& path);
    QString applicationName() const { return applicationName_; }
    bool isLoaded() const { return loaded_; }
    int count() const { return static_cast<int>(entries_.size()); }
    const std::vector<Entry>& entries() const { return entries_; }
    // The entry's own text followed by the full texts of the common licences it refers to.
    QString licenseText(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void pathChanged();
    void loadedChanged();

private:
    void load();

    QString path_;
    QString applicationName_;
    bool loaded_ = false;
    std::vector<Entry> entries_;
    QHash<QString, QString> commonLicenseTexts_;
};

} // namespace senvo
