/*
 * Reads a JSON licence list and serves it as a flat list model. load() runs on construction and
 * after each change of path; it replaces the whole state within one model reset and then emits
 * loadedChanged, which also announces the count and the application name. Entries name their
 * common licences only, and licenseText looks up those texts when asked.
 */
#include "license_catalog.h"

#include "installed_data.h"

#include "larko_utils/log/log.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace senvo {

LicenseCatalog::LicenseCatalog(QObject* parent)
    : QAbstractListModel(parent)
    , path_(findDataFile(QLatin1String(fileName))) {
    load();
}

void LicenseCatalog::setPath(const QString& path) {
    if (path == path_)
        return;
    path_ = path;
    emit pathChanged();
    load();
}

void LicenseCatalog::load() {
    // Everything is cleared inside the reset and before reading, so a failed read leaves an empty,
    // unloaded catalogue instead of the previous file's rows.
    beginResetModel();
    entries_.clear();
    commonLicenseTexts_.clear();
    applicationName_.clear();
    loaded_ = false;

    QFile file(path_);
    QJsonParseError error{};
    // A file that does not open yields a null document, so the one isObject check below covers a
    // missing file, broken JSON and a root that is not an object.
    const auto document = file.open(QIODevice::ReadOnly)
                              ? QJsonDocument::fromJson(file.readAll(), &error)
                              : QJsonDocument();
    if (!document.isObject()) {
        larko::logLine(QStringLiteral("Could not read the licence list ") + path_ +
                       (file.isOpen() ? QStringLiteral(": ") + error.errorString()
                                      : QStringLiteral(": ") + file.errorString()));
    } else {
        const auto root = document.object();
        applicationName_ = root.value(QLatin1String("applicationName")).toString();
        const auto texts = root.value(QLatin1String("commonLicenseTexts")).toObject();
        for (auto it = texts.begin(); it != texts.end(); ++it)
            commonLicenseTexts_.insert(it.key(), it.value().toString());
        // Missing or mistyped values turn into empty strings and arrays in Qt's JSON classes, so a
        // malformed entry gets empty fields and does not stop the load.
        for (const auto& value : root.value(QLatin1String("entries")).toArray()) {
            const auto object = value.toObject();
            Entry entry;
            entry.name = object.value(QLatin1String("name")).toString();
            entry.version = object.value(QLatin1String("version")).toString();
            entry.text = object.value(QLatin1String("text")).toString();
            for (const auto& fileValue : object.value(QLatin1String("files")).toArray())
                entry.libraries << fileValue.toObject().value(QLatin1String("name")).toString();
            // A package may list the same name for several files; the first occurrence keeps its
            // place.
            entry.libraries.removeDuplicates();
            for (const auto& name : object.value(QLatin1String("commonLicenses")).toArray())
                entry.commonLicenses << name.toString();
            if (!entry.name.isEmpty())
                entries_.push_back(std::move(entry));
        }
        loaded_ = true;
    }
    endResetModel();
    // Emitted after a failure too, and only after the reset has ended, so that listeners find the
    // rows and properties in step.
    emit loadedChanged();
}

QString LicenseCatalog::licenseText(int row) const {
    if (row < 0 || row >= count())
        return {};
    const auto& entry = entries_[static_cast<std::size_t>(row)];
    QString text = entry.text.trimmed();
    // A name without a text in the list is skipped together with its heading. An entry with text
    // "A" and the common licence "GPL-3" gives "A", a heading line with GPL-3, then that licence's
    // text, with blank lines between.
    for (const auto& name : entry.commonLicenses) {
        const auto it = commonLicenseTexts_.constFind(name);
        if (it == commonLicenseTexts_.constEnd())
            continue;
        text += QStringLiteral("\n\n———— ") + name + QStringLiteral(" ————\n\n") + it->trimmed();
    }
    return text;
}

int LicenseCatalog::rowCount(const QModelIndex& parent) const {
    // The rows have no children, so a valid parent must report none; otherwise a view could take
    // the list for a tree.
    return parent.isValid() ? 0 : count();
}

QVariant LicenseCatalog::data(const QModelIndex& index, int role) const {
    // Turns away indexes of other models and rows out of range, which keeps the access to entries_
    // below within bounds.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const auto& entry = entries_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case NameRole:
        return entry.name;
    case VersionRole:
        return entry.version;
    case LibrariesRole:
        return entry.libraries.join(QStringLiteral(", "));
    case LicenseTextRole:
        return licenseText(index.row());
    default:
        return {};
    }
}

QHash<int, QByteArray> LicenseCatalog::roleNames() const {
    return {{NameRole, QByteArrayLiteral("name")},
            {VersionRole, QByteArrayLiteral("version")},
            {LibrariesRole, QByteArrayLiteral("libraries")},
            {LicenseTextRole, QByteArrayLiteral("licenseText")}};
}

} // namespace senvo
