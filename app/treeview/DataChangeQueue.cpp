/*
 * Collects row ranges in arrival order and folds related ones together when they are taken, so a
 * listener gets fewer signals.
 */
#include "app/treeview/DataChangeQueue.h"

#include <algorithm>
#include <utility>

void CDataChangeQueue::Append(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles)
{
    m_changes.append({ topLeft, bottomRight, roles });
}

QList<CDataChangeQueue::Change> CDataChangeQueue::TakeMerged()
{
    QList<Change> merged;
    for (const Change& change : std::as_const(m_changes)) {
        const int start = change.topLeft.row();
        const int end = change.bottomRight.row();
        const auto covers = [&](int row) { return row >= start && row <= end; };
        // Only the first match is widened. An earlier range 4 to 8 followed by 2 to 5 becomes 2 to
        // 8, because the new one covers row 4; an earlier 2 to 8 followed by 4 to 5 stays as two.
        const auto entry = std::find_if(merged.begin(), merged.end(),
            [&](const Change& earlier) { return covers(earlier.topLeft.row()) || covers(earlier.bottomRight.row()); });
        if (entry == merged.end()) {
            merged.append(change);
            continue;
        }
        if (start < entry->topLeft.row())
            entry->topLeft = change.topLeft;
        if (end > entry->bottomRight.row())
            entry->bottomRight = change.bottomRight;
        for (int role : change.roles) {
            if (!entry->roles.contains(role))
                entry->roles.append(role);
        }
    }
    m_changes.clear();
    return merged;
}
