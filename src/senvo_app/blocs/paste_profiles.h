#pragma once

#include "senvo_db/src/db/app_settings/paste_rule.h"
#include "senvo_native_tools/native/native_models.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace senvo {

// The rules the client knows: terminals and remote desktop clients on X11 and Windows.
const std::vector<PasteRule>& builtInPasteRules();

// The rules in the order they are asked: the user's own first (they may turn a terminal back to
// standard), then the built-in ones.
std::vector<PasteRule> pasteRulesInForce(const std::vector<PasteRule>& ownRules);

// The profile of the first rule naming one of `applicationNames`; standard when none does.
PasteProfile profileFor(const QStringList& applicationNames, const std::vector<PasteRule>& rules);

// The way and the delays of a profile.
PasteOptions pasteOptionsOf(PasteProfile profile);

} // namespace senvo
