#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QVariantMap>
#include <qqmlintegration.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <ranges>
#include <unordered_map>
#include <utility>
#include <vector>

namespace larko {

namespace detail {
class KeyedRowsBase {
public:
    virtual ~KeyedRowsBase() = default;
    virtual int size() const = 0;
};
} // namespace detail

template <typename Row, typename Key, typename Hash> class KeyedRows;

// Base of the list models whose source hands over whole lists (a watched query, a subject).
// Each new list reaches views as row removals, row insertions and data changes, never as a
// reset, so a view keeps its scroll position, hover and focus. The rows are held by a
// `KeyedRows` member of the subclass; the subclass gives `data` and `roleNames`.
class KeyedListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Base of the list models that C++ creates")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    int rowCount(const QModelIndex& parent = {}) const final {
        return parent.isValid() ? 0 : count();
    }
    int count() const { return rows_ ? rows_->size() : 0; }

    // One row's roles by name; an empty map for a row that does not exist.
    Q_INVOKABLE QVariantMap get(int row) const;

signals:
    void countChanged();

protected:
    explicit KeyedListModel(QObject* parent = nullptr)
        : QAbstractListModel(parent) {}

private:
    template <typename Row, typename Key, typename Hash> friend class KeyedRows;
    const detail::KeyedRowsBase* rows_ = nullptr;
};

// The rows of a KeyedListModel, identified by a key. `apply` turns the current rows into a new
// list: the rows that kept their place at the front and at the end are only compared; in the
// part between, keys are hashed (linear time) and rows whose key is gone are removed, one removal
// per contiguous run, new keys are inserted, one insertion per contiguous run, and rows that
// changed places are removed and inserted again, as few as possible (the longest run of rows in
// their old order stays). A row whose key stayed but whose value changed gets `dataChanged`.
// Keys are meant to be unique; a repeated key shows as a further row of its own.
template <typename Row, typename Key, typename Hash = std::hash<Key>>
class KeyedRows final : public detail::KeyedRowsBase {
public:
    using KeyOf = std::function<Key(const Row&)>;
    // The roles in which two values of one row differ. An empty list means the change shows in
    // no role and is not announced. Without this function every change is announced for all
    // roles.
    using ChangedRoles = std::function<QList<int>(const Row& before, const Row& after)>;

    KeyedRows(KeyedListModel& model, KeyOf keyOf, ChangedRoles changedRoles = {})
        : model_(model)
        , keyOf_(std::move(keyOf))
        , changedRoles_(std::move(changedRoles)) {
        model_.rows_ = this;
    }
    ~KeyedRows() override { model_.rows_ = nullptr; }
    KeyedRows(const KeyedRows&) = delete;
    KeyedRows& operator=(const KeyedRows&) = delete;

    int size() const override { return static_cast<int>(rows_.size()); }
    const std::vector<Row>& rows() const { return rows_; }
    const Row& at(int row) const { return rows_.at(static_cast<std::size_t>(row)); }
    // The first row with this key, or -1. The lookup table is built on the first call after a
    // change, so it is also right inside the signals of an `apply`.
    int indexOf(const Key& key) const {
        if (!indexValid_) {
            index_.clear();
            index_.reserve(rows_.size());
            for (std::size_t i = 0; i < rows_.size(); ++i)
                index_.try_emplace(keyOf_(rows_[i]), static_cast<int>(i));
            indexValid_ = true;
        }
        const auto found = index_.find(key);
        return found == index_.end() ? -1 : found->second;
    }

    // Makes the rows equal to `next` (a vector, or a view such as a reversed one), copying only
    // the rows that are new or changed.
    template <std::ranges::random_access_range Rows>
    requires std::ranges::sized_range<const Rows>
    void apply(const Rows& next) {
        const int countBefore = size();
        indexValid_ = false;
        const std::size_t oldSize = rows_.size();
        const std::size_t newSize = next.size();
        std::vector<Change> changes;

        std::size_t prefix = 0;
        for (bool changed = false;
             prefix < oldSize && prefix < newSize && sameKey(rows_[prefix], next[prefix], changed);
             ++prefix)
            if (changed)
                update(prefix, next[prefix], changes);
        std::vector<std::size_t> changedAtEnd; // counted from the end
        std::size_t suffix = 0;
        for (bool changed = false;
             suffix < oldSize - prefix && suffix < newSize - prefix &&
             sameKey(rows_[oldSize - 1 - suffix], next[newSize - 1 - suffix], changed);
             ++suffix)
            if (changed)
                changedAtEnd.push_back(suffix);

        replaceMiddle(next, prefix, oldSize - suffix - prefix, newSize - suffix - prefix, changes);
        for (auto k = changedAtEnd.rbegin(); k != changedAtEnd.rend(); ++k)
            update(newSize - 1 - *k, next[newSize - 1 - *k], changes);

        announceChanges(changes);
        if (size() != countBefore)
            emit model_.countChanged();
    }

private:
    struct Change {
        int row;
        QList<int> roles;
    };

    bool sameKey(const Row& current, const Row& incoming, bool& changed) const {
        changed = false;
        if (current == incoming)
            return true;
        changed = keyOf_(current) == keyOf_(incoming);
        return changed;
    }

    void update(std::size_t row, const Row& incoming, std::vector<Change>& changes) {
        Row& current = rows_[row];
        QList<int> roles;
        if (changedRoles_)
            roles = changedRoles_(current, incoming);
        if (!changedRoles_ || !roles.isEmpty())
            changes.push_back({static_cast<int>(row), std::move(roles)});
        current = incoming;
    }

    // Rows [offset, offset + oldCount) become next[offset, offset + newCount).
    template <typename Rows>
    void replaceMiddle(const Rows& next, std::size_t offset, std::size_t oldCount,
                       std::size_t newCount, std::vector<Change>& changes) {
        if (oldCount == 0 && newCount == 0)
            return;
        // Where each current row goes (relative to offset), -1 when its key is gone.
        std::vector<int> target(oldCount, -1);
        if (oldCount > 0 && newCount > 0) {
            std::unordered_map<Key, int, Hash> nextIndex;
            nextIndex.reserve(newCount);
            for (std::size_t i = 0; i < newCount; ++i)
                nextIndex.try_emplace(keyOf_(next[offset + i]), static_cast<int>(i));
            for (std::size_t i = 0; i < oldCount; ++i) {
                const auto found = nextIndex.find(keyOf_(rows_[offset + i]));
                if (found != nextIndex.end())
                    target[i] = found->second;
            }
        }
        const std::vector<bool> keep = rowsThatKeepTheirOrder(target);
        removeRows(keep, offset);

        std::vector<int> keptTargets;
        for (std::size_t i = 0; i < oldCount; ++i)
            if (keep[i])
                keptTargets.push_back(target[i]);
        // Front to back: once a position is handled, the rows up to it equal `next`.
        std::size_t kept = 0;
        int position = 0;
        const int total = static_cast<int>(newCount);
        while (position < total) {
            const std::size_t row = offset + static_cast<std::size_t>(position);
            if (kept < keptTargets.size() && keptTargets[kept] == position) {
                if (!(rows_[row] == next[row]))
                    update(row, next[row], changes);
                ++kept;
                ++position;
                continue;
            }
            const int end = kept < keptTargets.size() ? keptTargets[kept] : total;
            const int first = static_cast<int>(row);
            model_.beginInsertRows({}, first, first + end - position - 1);
            const auto from = std::ranges::begin(next) + first;
            rows_.insert(rows_.begin() + first, from, from + (end - position));
            model_.endInsertRows();
            position = end;
        }
    }

    // The surviving rows whose targets rise, as many as possible; the others move.
    static std::vector<bool> rowsThatKeepTheirOrder(const std::vector<int>& target) {
        std::vector<bool> keep(target.size(), false);
        std::vector<std::size_t> survivors;
        bool rising = true;
        for (std::size_t i = 0; i < target.size(); ++i) {
            if (target[i] < 0)
                continue;
            if (!survivors.empty() && target[survivors.back()] >= target[i])
                rising = false;
            survivors.push_back(i);
        }
        if (rising) {
            for (const auto i : survivors)
                keep[i] = true;
            return keep;
        }
        // Longest strictly rising subsequence of the survivors' targets (patience sorting).
        std::vector<std::size_t> tails; // position in survivors of the smallest tail per length
        std::vector<std::ptrdiff_t> previous(survivors.size(), -1);
        for (std::size_t s = 0; s < survivors.size(); ++s) {
            const int value = target[survivors[s]];
            const auto slot =
                std::lower_bound(tails.begin(), tails.end(), value,
                                 [&](std::size_t t, int v) { return target[survivors[t]] < v; });
            if (slot != tails.begin())
                previous[s] = static_cast<std::ptrdiff_t>(*std::prev(slot));
            if (slot == tails.end())
                tails.push_back(s);
            else
                *slot = s;
        }
        for (auto s = tails.empty() ? -1 : static_cast<std::ptrdiff_t>(tails.back()); s >= 0;
             s = previous[static_cast<std::size_t>(s)])
            keep[survivors[static_cast<std::size_t>(s)]] = true;
        return keep;
    }

    // Back to front, so the rows of a run are where the view expects them.
    void removeRows(const std::vector<bool>& keep, std::size_t offset) {
        int last = static_cast<int>(keep.size()) - 1;
        while (last >= 0) {
            if (keep[static_cast<std::size_t>(last)]) {
                --last;
                continue;
            }
            int first = last;
            while (first > 0 && !keep[static_cast<std::size_t>(first - 1)])
                --first;
            const int base = static_cast<int>(offset);
            model_.beginRemoveRows({}, base + first, base + last);
            rows_.erase(rows_.begin() + base + first, rows_.begin() + base + last + 1);
            model_.endRemoveRows();
            last = first - 1;
        }
    }

    // Neighbouring rows that changed in the same roles go as one range.
    void announceChanges(const std::vector<Change>& changes) {
        std::size_t i = 0;
        while (i < changes.size()) {
            std::size_t j = i;
            while (j + 1 < changes.size() && changes[j + 1].row == changes[j].row + 1 &&
                   changes[j + 1].roles == changes[i].roles)
                ++j;
            emit model_.dataChanged(model_.index(changes[i].row), model_.index(changes[j].row),
                                    changes[i].roles);
            i = j + 1;
        }
    }

    KeyedListModel& model_;
    KeyOf keyOf_;
    ChangedRoles changedRoles_;
    std::vector<Row> rows_;
    mutable std::unordered_map<Key, int, Hash> index_;
    mutable bool indexValid_ = false;
};

} // namespace larko
