#pragma once

#include "senvo_db/src/models/logical_key.h"

#include <QString>

#include <vector>

namespace senvo {

// Meta, Control, Shift and Alt, side-less or with their side. One set for the display text and
// for recording a new hotkey.
bool isModifierKey(LogicalKey key);
// A key whose label is one ASCII letter or digit; the number pad's digits are not ("Numpad 0").
bool isLetterOrNumberKey(LogicalKey key);

// The text that shows a hotkey to the user: modifier symbols first, then the other keys, each
// part in list order, joined with " + " ("Ctrl (Links) + K"). Keys without a label are left out;
// an empty hotkey gives an empty text.
QString parseHotkey(const std::vector<LogicalKey>& hotkey);

} // namespace senvo
