/*
 * Shows the user's paste rules to QML and edits them by way of the settings. The edits never touch
 * the model: add, changeProfile and remove pass a function to change(), which applies it to a copy
 * of the rules and submits the new settings. The subscription then brings the published settings
 * back and refreshes the rows, so the model follows the settings alone.
 */
#include "paste_rules_setting.h"

#include "blocs/paste_profiles.h"

#include "larko_utils/async/detached.h"
#include "larko_utils/log/log.h"
#include "senvo_db/src/db/app_settings/app_settings_bloc.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace senvo {

namespace {

// Views offer only the profiles there are; anything else is a fault of the view, logged and
// left alone (an exception would end the process on its way back into QML).
std::optional<PasteProfile> profileNamed(const QString& profile) {
    const auto known = pasteProfileNamed(profile);
    if (!known)
        larko::logLine(QStringLiteral("No paste profile named ") + profile);
    return known;
}

// The predicate holds its own copy of the name, so it can outlive the argument. Like the model's
// lower-case key it ignores case: "Editor" matches "EDITOR".
auto naming(const QString& application) {
    return [application](const PasteRule& rule) {
        return rule.applicationName.compare(application, Qt::CaseInsensitive) == 0;
    };
}

} // namespace

PasteRulesModel::PasteRulesModel(QObject* parent)
    : KeyedListModel(parent)
    , rows_(*this, [](const PasteRule& rule) { return rule.applicationName.toLower(); }) {}

QVariant PasteRulesModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const PasteRule& rule = rows_.at(index.row());
    switch (role) {
    case ApplicationRole:
        return rule.applicationName;
    case ProfileRole:
        return name(rule.profile);
    default:
        return {};
    }
}

QHash<int, QByteArray> PasteRulesModel::roleNames() const {
    return {{ApplicationRole, QByteArrayLiteral("application")},
            {ProfileRole, QByteArrayLiteral("profile")}};
}

PasteRulesSetting::PasteRulesSetting(AppSettingsBloc& settings, QObject* parent)
    : QObject(parent)
    , settings_(settings)
    , ownRules_(std::make_unique<PasteRulesModel>()) {
    subscription_ = settings_.appSettings.listen([this](const std::optional<AppSettings>& s) {
        // While there are no settings the rows stay as they are.
        if (s)
            ownRules_->show(s->pasteRules);
    });
}

QStringList PasteRulesSetting::builtInApplications(const QString& profile) const {
    QStringList applications;
    // The profile name must match exactly; an unknown one gives an empty list.
    for (const auto& rule : builtInPasteRules())
        if (name(rule.profile) == profile)
            applications << rule.applicationName;
    return applications;
}

QString PasteRulesSetting::refusalFor(const QString& application) const {
    const QString trimmed = application.trimmed();
    if (trimmed.isEmpty())
        return QString::fromUtf8(nameMissing);
    // Only the user's own rules count, so an application with a built-in rule is accepted. With
    // "editor" in the list, " Editor " is refused.
    if (std::ranges::any_of(settings_.currentAppSettings().pasteRules, naming(trimmed)))
        return QString::fromUtf8(alreadyRuled);
    return {};
}

QString PasteRulesSetting::add(const QString& application, const QString& profile) {
    const QString refusal = refusalFor(application);
    const auto known = profileNamed(profile);
    if (!refusal.isEmpty() || !known)
        return refusal;
    // The function owns the finished rule, since the change is not awaited and the arguments may
    // be gone when it runs.
    change(
        [rule = PasteRule{application.trimmed(), *known}](auto& rules) { rules.push_back(rule); });
    return {};
}

void PasteRulesSetting::changeProfile(const QString& application, const QString& profile) {
    const auto known = profileNamed(profile);
    if (!known)
        return;
    // Rules are changed in place, which keeps their order. A name without a rule leaves the list
    // as it was.
    change([application, known](auto& rules) {
        for (auto& rule : rules)
            if (naming(application)(rule))
                rule.profile = *known;
    });
}

void PasteRulesSetting::remove(const QString& application) {
    // The name is compared without trimming, so it should be passed as ApplicationRole gives it.
    change([application](auto& rules) { std::erase_if(rules, naming(application)); });
}

void PasteRulesSetting::change(std::function<void(std::vector<PasteRule>&)> edit) {
    larko::runDetached(
        settings_.updateAppSettingsBuilder([edit = std::move(edit)](const AppSettings& current) {
            // The settings handed in are const, so the edit works on a copy that is then moved
            // into the new settings.
            auto rules = current.pasteRules;
            edit(rules);
            return current.copyWith({.pasteRules = std::move(rules)});
        }),
        QStringLiteral("Changing the paste rules"));
}

} // namespace senvo
