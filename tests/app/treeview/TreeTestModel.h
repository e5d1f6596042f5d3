/*
 * Stands in for the tree model behind the view and turns what the view does into text. Slots the
 * view calls, and four click signals the model connects to itself, all end in one private method
 * that appends a line to a shared log. Tests compare the whole log, so entries from earlier steps
 * must be cleared first.
 */
#pragma once

// An item model with the roles, slots and signals "CustomTreeView.qml" uses
// of the program's tree model, recording every call the view makes.

#include <QModelIndex>
#include <QStandardItemModel>

#include <string>
#include <vector>

namespace ostrel::test {

class TreeTestModel : public QStandardItemModel {
    Q_OBJECT
    Q_PROPERTY(double extraPadding MEMBER extraPadding CONSTANT)

public:
    enum Role { Text = Qt::UserRole, Subtext, Icon, Checkbox, CheckedState, Button, Appearance };

    TreeTestModel()
    {
        RecordSignal(&TreeTestModel::clickedItem, "clickedItem");
        RecordSignal(&TreeTestModel::doubleClickedItem, "doubleClickedItem");
        RecordSignal(&TreeTestModel::rightClickedItem, "rightClickedItem");
        RecordSignal(&TreeTestModel::clickedItemButton, "clickedItemButton");
    }

    QHash<int, QByteArray> roleNames() const override
    {
        return { { Text, "text" }, { Subtext, "subtext" }, { Icon, "icon" }, { Checkbox, "checkbox" },
            { CheckedState, "checkedState" }, { Button, "button" }, { Appearance, "appearance" } };
    }

    // A row with its text and nothing else.
    static QStandardItem* Row(const QString& text)
    {
        // The item has no owner until it is appended to a model or parent item. Each role gets a
        // value because an unset one would reach QML as undefined.
        auto* item = new QStandardItem;
        item->setData(text, Text);
        item->setData(QString(), Subtext);
        item->setData(QString(), Icon);
        item->setData(false, Checkbox);
        item->setData(0, CheckedState);
        item->setData(QString(), Button);
        item->setData(0, Appearance);
        return item;
    }

    QModelIndex Find(const char* text) const
    {
        // Searches depth first from the top row and stops at one hit; no match, or an empty model,
        // gives an invalid index.
        return match(index(0, 0), Text, QString::fromLatin1(text), 1, Qt::MatchExactly | Qt::MatchRecursive).value(0);
    }

    // The calls and signals so far, "onExpanded A true", "clickedItem b"...
    std::vector<std::string> calls;
    double extraPadding = 8;

public slots:
    void onExpanded(const QModelIndex& index, bool expanded)
    {
        Record("onExpanded", index, expanded ? " true" : " false");
    }
    void onCheckedItem(const QModelIndex& index, int state)
    {
        std::string detail = std::to_string(state);
        // State 2 becomes " 2", so the entry reads "onCheckedItem b 2".
        detail.insert(detail.begin(), ' ');
        Record("onCheckedItem", index, detail);
    }
    void onToggleCheckstate(const QModelIndex& index) { Record("onToggleCheckstate", index); }

signals:
    // This signal and the next two leave no entry in the log.
    void expandItem(const QModelIndex& idx);
    void setCurrentItem(const QModelIndex& idx);
    void scrollToTop();
    void clickedItem(const QModelIndex& index, QObject* item);
    void doubleClickedItem(const QModelIndex& index, QObject* item);
    void rightClickedItem(const QModelIndex& index, QObject* item);
    void clickedItemButton(const QModelIndex& index, QObject* item);

private:
    template <class Signal> void RecordSignal(Signal signal, const std::string& name)
    {
        // The name is captured by copy, as the constructor's temporary string is gone when the
        // signal fires.
        connect(this, signal, this, [this, name](const QModelIndex& index, QObject* item) {
            Record(name, index, item ? "" : " without item");
        });
    }

    void Record(const std::string& name, const QModelIndex& index, const std::string& rest = "")
    {
        // An invalid index gives an empty text, leaving just the space after the name.
        calls.push_back(name + " " + index.data(Text).toString().toStdString() + rest);
    }
};

} // namespace ostrel::test
