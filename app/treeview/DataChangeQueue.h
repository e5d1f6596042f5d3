#pragma once

#include <QList>
#include <QModelIndex>

// Changes of a flat model's rows collected while one source operation runs,
// sent merged once it ends: a change joins the first earlier one whose
// first or last row it covers (widening it and adding its roles); a change
// lying strictly inside another stays apart.
class CDataChangeQueue {
public:
    struct Change {
        QModelIndex topLeft;
        QModelIndex bottomRight;
        QList<int> roles;
    };

    void Append(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles);

    // The merged changes in order; the queue is empty after.
    QList<Change> TakeMerged();

private:
    QList<Change> m_changes;
};
