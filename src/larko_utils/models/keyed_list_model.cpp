/*
 * Collects one row's values into a map by role name, asking the model's own roleNames and data for
 * them.
 */
#include "keyed_list_model.h"

namespace larko {

QVariantMap KeyedListModel::get(int row) const {
    QVariantMap values;
    if (row < 0 || row >= count())
        return values;
    const QModelIndex at = index(row);
    const auto roles = roleNames();
    for (auto role = roles.cbegin(); role != roles.cend(); ++role)
        values.insert(QString::fromUtf8(role.value()), data(at, role.key()));
    return values;
}

} // namespace larko
