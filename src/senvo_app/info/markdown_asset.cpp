/*
 * Loads a document's text by asset path, outside the call that sets the path. setAssetPath drops
 * the old text at once and queues load(), which fetches the text through read() and announces it.
 * generation_ ties each queued call to the path it was made for.
 */
#include "markdown_asset.h"

#include "installed_data.h"

#include "larko_utils/log/log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMetaObject>

#include <algorithm>

#include <optional>

namespace senvo {

namespace {

// Only documents of the assets folder, named without a way out of it.
bool isAssetPath(const QString& path) {
    if (!path.startsWith(QLatin1String("assets/")) || QDir::isAbsolutePath(path))
        return false;
    // "assets/tos.md" passes; "assets/../tos.md" and "assets//tos.md" fail on a part that is ".."
    // or empty.
    const auto parts = path.split(u'/');
    return std::none_of(parts.begin(), parts.end(), [](const QString& part) {
        return part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..");
    });
}

std::optional<QString> readUtf8(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // An empty file gives an empty string, not nullopt, and so counts as loaded.
    return QString::fromUtf8(file.readAll());
}

} // namespace

MarkdownAsset::MarkdownAsset(QObject* parent)
    : QObject(parent) {}

void MarkdownAsset::setAssetPath(const QString& path) {
    if (path == assetPath_)
        return;
    assetPath_ = path;
    emit assetPathChanged();
    if (loaded_) {
        loaded_ = false;
        text_.clear();
        emit loadedChanged();
    }
    // Queued, so the page shows its progress indicator first and a path set twice during
    // creation is read once.
    const int generation = ++generation_;
    // Two paths set in a row queue calls 1 and 2; generation_ is then 2, so call 1 does nothing
    // and only the second path is read.
    QMetaObject::invokeMethod(
        this,
        [this, generation] {
            if (generation == generation_)
                load();
        },
        Qt::QueuedConnection);
}

std::optional<QString> MarkdownAsset::read(const QString& assetPath) {
    if (!isAssetPath(assetPath))
        return std::nullopt;
    for (const QString& installed :
         dataFileCandidates(QCoreApplication::applicationDirPath(), assetPath)) {
        // A file that exists but cannot be opened is passed over like a missing one, and the next
        // place is tried.
        if (auto text = readUtf8(installed))
            return text;
    }
    return readUtf8(QStringLiteral(":/senvo/") + assetPath);
}

void MarkdownAsset::load() {
    auto text = read(assetPath_);
    if (!text) {
        larko::logLine(QStringLiteral("Could not load the document ") + assetPath_);
        // loaded_ and text_ were already reset by setAssetPath, so no signal is due here.
        return;
    }
    text_ = *text;
    loaded_ = true;
    emit loadedChanged();
}

} // namespace senvo
