#pragma once

#include <QObject>
#include <QString>
#include <qqmlintegration.h>

#include <optional>

namespace senvo {

// One of the client's markdown documents, loaded as text by its asset path ("assets/tos.md").
// A file of that path beside the binary, or in the installed data folder (installed_data.h),
// replaces the built-in one, so an operator can ship their own texts without a rebuild. The text
// arrives after the current event has been handled; a document that cannot be read never becomes
// `loaded`.
class MarkdownAsset : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString assetPath READ assetPath WRITE setAssetPath NOTIFY assetPathChanged)
    Q_PROPERTY(QString text READ text NOTIFY loadedChanged)
    Q_PROPERTY(bool loaded READ isLoaded NOTIFY loadedChanged)

public:
    explicit MarkdownAsset(QObject* parent = nullptr);

    QString assetPath() const { return assetPath_; }
    void setAssetPath(const QString& path);
    QString text() const { return text_; }
    bool isLoaded() const { return loaded_; }

    // The document's text: the file beside the binary or in the installed data folder, else
    // the built-in resource. Empty when none exists or the path is not a plain relative path
    // below the assets.
    static std::optional<QString> read(const QString& assetPath);

signals:
    void assetPathChanged();
    void loadedChanged();

private:
    void load();

    QString assetPath_;
    QString text_;
    bool loaded_ = false;
    int generation_ = 0;
};

} // namespace senvo
