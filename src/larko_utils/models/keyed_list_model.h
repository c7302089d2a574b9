#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QVariantMap>
#include <qqmlintegration.h>

#include <algorithm>
#include <functional>
#include <iterator>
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

// The rows of a KeyedListModel, identified by a key (unique within a list). `apply` compares a
// new list with the current rows by key in linear time (hashing the keys): rows whose key is
// gone are removed, one removal per contiguous run; new keys are inserted, one insertion per
// contiguous run; a row whose key stayed but whose value changed gets `dataChanged`. Rows that
// changed places are removed and inserted again, as few as possible (the longest run of rows
// that kept their order stays).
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
    bool contains(int row) const { return row >= 0 && row < size(); }
    // The row of this key, or -1. Inside the signals of an `apply` it may already answer for
    // the finished list.
    int indexOf(const Key& key) const {
        const auto found = index_.find(key);
        return found == index_.end() ? -1 : found->second;
    }

    // Makes the rows equal to `next`. A later row with a key seen earlier in `next` is dropped.
    void apply(std::vector<Row> next) {
        const int countBefore = size();
        Index nextIndex = indexOfUnique(next);

        // Where each current row goes, -1 when its key is gone.
        std::vector<int> target(rows_.size());
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            const auto found = nextIndex.find(keyOf_(rows_[i]));
            target[i] = found == nextIndex.end() ? -1 : found->second;
        }
        const std::vector<bool> keep = rowsThatKeepTheirOrder(target);

        removeRows(keep);
        std::vector<int> keptTargets;
        for (std::size_t i = 0; i < target.size(); ++i)
            if (keep[i])
                keptTargets.push_back(target[i]);
        const auto changes = insertRowsAndUpdate(next, keptTargets);
        index_ = std::move(nextIndex);
        announceChanges(changes);
        if (size() != countBefore)
            emit model_.countChanged();
    }

private:
    using Index = std::unordered_map<Key, int, Hash>;
    struct Change {
        int row;
        QList<int> roles;
    };

    Index indexOfUnique(std::vector<Row>& next) const {
        Index index;
        index.reserve(next.size());
        std::size_t write = 0;
        for (std::size_t read = 0; read < next.size(); ++read) {
            if (!index.try_emplace(keyOf_(next[read]), static_cast<int>(write)).second)
                continue;
            if (write != read)
                next[write] = std::move(next[read]);
            ++write;
        }
        next.erase(next.begin() + static_cast<std::ptrdiff_t>(write), next.end());
        return index;
    }

    // The surviving rows whose targets rise, as many as possible; the others move.
    static std::vector<bool> rowsThatKeepTheirOrder(const std::vector<int>& target) {
        std::vector<bool> keep(target.size(), false);
        std::vector<std::size_t> survivors;
        bool rising = true;
        for (std::size_t i = 0; i < target.size(); ++i) {
            if (target[i] < 0)
                continue;
            if (!survivors.empty() && target[survivors.back()] > target[i])
                rising = false;
            survivors.push_back(i);
        }
        if (rising) {
            for (const auto i : survivors)
                keep[i] = true;
            return keep;
        }
        // Longest rising subsequence of the survivors' targets (patience sorting).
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
    void removeRows(const std::vector<bool>& keep) {
        int last = static_cast<int>(keep.size()) - 1;
        while (last >= 0) {
            if (keep[static_cast<std::size_t>(last)]) {
                --last;
                continue;
            }
            int first = last;
            while (first > 0 && !keep[static_cast<std::size_t>(first - 1)])
                --first;
            model_.beginRemoveRows({}, first, last);
            rows_.erase(rows_.begin() + first, rows_.begin() + last + 1);
            model_.endRemoveRows();
            last = first - 1;
        }
    }

    // Front to back: once position p is handled, rows 0..p equal next[0..p].
    std::vector<Change> insertRowsAndUpdate(std::vector<Row>& next,
                                            const std::vector<int>& keptTargets) {
        std::vector<Change> changes;
        std::size_t kept = 0;
        int position = 0;
        const int total = static_cast<int>(next.size());
        while (position < total) {
            if (kept < keptTargets.size() && keptTargets[kept] == position) {
                auto& row = rows_[static_cast<std::size_t>(position)];
                auto& incoming = next[static_cast<std::size_t>(position)];
                if (!(row == incoming)) {
                    QList<int> roles;
                    if (changedRoles_)
                        roles = changedRoles_(row, incoming);
                    if (!changedRoles_ || !roles.isEmpty())
                        changes.push_back({position, std::move(roles)});
                    row = std::move(incoming);
                }
                ++kept;
                ++position;
                continue;
            }
            const int end = kept < keptTargets.size() ? keptTargets[kept] : total;
            model_.beginInsertRows({}, position, end - 1);
            rows_.insert(rows_.begin() + position, std::make_move_iterator(next.begin() + position),
                         std::make_move_iterator(next.begin() + end));
            model_.endInsertRows();
            position = end;
        }
        return changes;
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
    Index index_;
};

} // namespace larko
