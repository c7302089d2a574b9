#pragma once

#include "larko_utils/bloc/bloc_base.h"
#include "larko_utils/data_subject/data_subject.h"
#include "larko_utils/data_subject/subscription.h"
#include "senvo_db/src/models/logical_key.h"
#include "utils/logical_key_listener.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <qqmlintegration.h>

#include <memory>
#include <vector>

namespace senvo {

// Records a new hotkey from the key presses the hotkey setup modal receives. Only modifiers and
// ASCII letters or digits count; a combination is published once it holds a modifier. Key-ups
// never remove keys, so keys pressed one after the other count as held together, and a third
// key starts a new recording. Lives as long as one modal; nothing reaches the settings unless
// the modal is saved with the published `hotkeys`.
class SetupHotkeysListenerBloc : public larko::BlocBase {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isListening READ listening NOTIFY isListeningChanged)
    // Logical-key ids as numbers, in the order they were pressed. Writing it starts over from
    // that hotkey (the modal hands in the current one this way).
    Q_PROPERTY(QVariantList hotkeys READ hotkeyList WRITE setHotkeyList NOTIFY hotkeysChanged)
    // The published hotkey as the user reads it ("Ctrl (Links) + K").
    Q_PROPERTY(QString hotkeyText READ hotkeyText NOTIFY hotkeysChanged)

public:
    enum class KeyEventKind { down, up, repeat };

    explicit SetupHotkeysListenerBloc(QObject* parent = nullptr);
    static std::unique_ptr<SetupHotkeysListenerBloc> create(std::vector<LogicalKey> hotkeys);

    larko::DataSubject<bool> isListening{false};
    larko::DataSubject<std::vector<LogicalKey>> hotkeys;

    Q_INVOKABLE void startListening();
    Q_INVOKABLE void stopListening();
    // Back to the right Windows key, not listening.
    Q_INVOKABLE void resetToDefault();

    void handleRawKeyEvent(KeyEventKind kind, LogicalKey key);
    // From LogicalKeyListener; the events are left unaccepted so that they go on to the window.
    Q_INVOKABLE void handlePressed(senvo::LogicalKeyEvent* event);
    Q_INVOKABLE void handleReleased(senvo::LogicalKeyEvent* event);

    const std::vector<LogicalKey>& pressedKeys() const { return pressedKeys_; }

    bool listening() const { return isListening.value(); }
    QVariantList hotkeyList() const;
    void setHotkeyList(const QVariantList& ids);
    QString hotkeyText() const;

signals:
    void isListeningChanged();
    void hotkeysChanged();

private:
    void updateKeyCombination();

    // Insertion-ordered, without repeats.
    std::vector<LogicalKey> pressedKeys_;
    larko::Subscription listeningFeed_;
    larko::Subscription hotkeysFeed_;
};

} // namespace senvo
