#pragma once

#include "senvo_db/src/db/app_settings/paste_rule.h"

#include "larko_utils/data_subject/subscription.h"
#include "larko_utils/models/keyed_list_model.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <qqmlintegration.h>

#include <functional>
#include <memory>
#include <vector>

namespace senvo {

class AppSettingsBloc;

// The user's own paste rules as a list model, in the order they are asked, following the
// settings. Keyed by the application name in lower case (the rules match any case), so a changed
// profile updates its row and the row keeps the focus.
class PasteRulesModel : public larko::KeyedListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by PasteRulesSetting")

public:
    enum Role {
        ApplicationRole = Qt::UserRole + 1, // "application"
        ProfileRole,                        // "profile": the profile's name, e.g. "typing"
    };

    explicit PasteRulesModel(QObject* parent = nullptr);

    void show(const std::vector<PasteRule>& rules) { rows_.apply(rules); }

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    larko::KeyedRows<PasteRule, QString> rows_;
};

// The settings screen's face of the paste rules: the user's own (added, changed and removed
// here, stored with the settings) and the built-in ones after them. Profiles are named as they
// are stored ("standard", "terminal", "typing").
class PasteRulesSetting : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the app-wide root")
    Q_PROPERTY(senvo::PasteRulesModel* ownRules READ ownRules CONSTANT)

public:
    static constexpr auto nameMissing = "Gib den Namen der Anwendung ein.";
    static constexpr auto alreadyRuled = "Für diese Anwendung gibt es schon eine eigene Regel.";

    explicit PasteRulesSetting(AppSettingsBloc& settings, QObject* parent = nullptr);

    PasteRulesModel* ownRules() const { return ownRules_.get(); }
    // The applications the built-in rules give `profile`, in the order they are asked.
    Q_INVOKABLE QStringList builtInApplications(const QString& profile) const;

    // Why a rule for `application` cannot be added (a plain sentence), or empty when it can.
    Q_INVOKABLE QString refusalFor(const QString& application) const;
    // Adds a rule at the end of the user's own (the name trimmed) unless refusalFor refuses it;
    // returns the refusal, empty when added. Each change is published at once and stored
    // without waiting; a failed write goes to the uncaught-error handler.
    Q_INVOKABLE QString add(const QString& application, const QString& profile);
    Q_INVOKABLE void changeProfile(const QString& application, const QString& profile);
    Q_INVOKABLE void remove(const QString& application);

private:
    void change(std::function<void(std::vector<PasteRule>&)> edit);

    AppSettingsBloc& settings_;
    std::unique_ptr<PasteRulesModel> ownRules_;
    larko::Subscription subscription_;
};

} // namespace senvo
