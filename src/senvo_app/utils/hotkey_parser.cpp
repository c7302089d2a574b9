/*
 * Turns a hotkey's logical keys into display text and classifies single keys. One table of
 * modifier ids both supplies the symbols and decides what counts as a modifier; other keys get
 * their text from keyLabel.
 */
#include "hotkey_parser.h"

#include "utils/key_event_mapping.h"
#include "utils/key_events.h"

#include <QStringList>

#include <array>
#include <optional>
#include <utility>

namespace senvo {

namespace {

using namespace LogicalKeyIds;

constexpr std::array<std::pair<std::int64_t, const char*>, 12> modifierSymbols{{
    {meta, "Win"},
    {metaLeft, "Win (Links)"},
    {metaRight, "Win (Rechts)"},
    {control, "Ctrl"},
    {controlLeft, "Ctrl (Links)"},
    {controlRight, "Ctrl (Rechts)"},
    {shift, "Shift"},
    {shiftLeft, "Shift (Links)"},
    {shiftRight, "Shift (Rechts)"},
    {alt, "Alt"},
    {altLeft, "Alt (Links)"},
    {altRight, "Alt (Rechts)"},
}};

std::optional<QString> modifierSymbol(LogicalKey key) {
    for (const auto& [id, symbol] : modifierSymbols)
        if (id == key.keyId)
            return QString::fromUtf8(symbol);
    return std::nullopt;
}

// Compares the ranges directly because QChar's own letter test would also accept characters such
// as "é".
bool isAsciiLetterOrDigit(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9');
}

} // namespace

bool isModifierKey(LogicalKey key) {
    return modifierSymbol(key).has_value();
}

bool isLetterOrNumberKey(LogicalKey key) {
    const QString label = keyLabel(key);
    return label.size() == 1 && isAsciiLetterOrDigit(label.front());
}

QString parseHotkey(const std::vector<LogicalKey>& hotkey) {
    QStringList modifiers;
    QStringList keys;
    for (const auto& key : hotkey) {
        if (auto symbol = modifierSymbol(key)) {
            modifiers << *symbol;
            continue;
        }
        const QString label = keyLabel(key);
        if (label.isEmpty())
            continue;
        // Letter ids carry lower-case labels, so id 97 gives "a" and shows as "A"; longer labels
        // such as "Enter" keep their case.
        keys << (isLetterOrNumberKey(key) ? label.toUpper() : label);
    }
    // Two lists keep modifiers in front: K followed by Left Control still gives "Ctrl (Links) +
    // K".
    return (modifiers + keys).join(QStringLiteral(" + "));
}

} // namespace senvo
