#pragma once

#include "app/dialogs/Saveable.h"
#include "core/channels/Listener.h"
#include "core/sync/SyncableDestroyed.h"
#include "overlays/base/OverlayObject.h"

#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

class CSyncable;
class CVTDialog;

// The part of the mark, route and track dialogs that edits what every
// user object has ("Dlg_edit_syncable.qml"): name, notes, category, the
// visible, locked and do-not-sync flags, the dates, and the buttons View,
// "Save as..." and Delete. The writers store straight into the object,
// marking the item changed when a value differs, without touching the
// object's modification time and without a signal (the fields keep what the
// user typed); the owning dialog touches and publishes it
// when it closes. A look chosen in a picker shows at once (drawn, touched
// and published); a reject puts it back with the modification time it had,
// as a reject drops the fields' edits.
//
// The object may go while the dialog is open (deleted here or elsewhere, a
// waypoint with its route, every object removed, destroyed by any path such
// as the purge of tombstones and disposable tracks): the item watches the
// overlay channel and the destructions of objects, forgets the object and
// asks the dialog to close, with 0 after its own Delete, else 1.
class CDlg_edit_syncable : public QQuickItem,
                           public CSaveable,
                           public Listener<COverlayObject>,
                           public Listener<SyncableDestroyed> {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(QString category READ category WRITE setCategory NOTIFY changed)
    Q_PROPERTY(QString comment READ comment WRITE setComment NOTIFY changed)
    Q_PROPERTY(bool is_visible READ isVisible WRITE setIsVisible NOTIFY changed)
    Q_PROPERTY(bool is_locked READ isLocked WRITE setIsLocked NOTIFY changed)
    Q_PROPERTY(bool do_not_sync READ doNotSync WRITE setDoNotSync NOTIFY changed)
    Q_PROPERTY(QString created READ created NOTIFY changed)
    Q_PROPERTY(QString modified READ modified NOTIFY changed)
    Q_PROPERTY(bool isWaypoint READ isWaypoint NOTIFY changed)
    Q_PROPERTY(bool isTemplate READ isTemplate NOTIFY changed)
    Q_PROPERTY(bool isMobile READ isMobile CONSTANT)

public:
    static constexpr const char* kLockedQuestion = "WARNING: Object is locked!\n\nAre you sure you want to delete it?";
    static constexpr const char* kQuestion = "Are you sure?";
    static constexpr const char* kDeleteTitle = "Delete object";
    // View widens a box without extent by this much on each side.
    static constexpr double kViewMargin = 0.01; // degrees

    explicit CDlg_edit_syncable(QQuickItem* parent = nullptr);

    // Whether a publication on the overlay channel means that the edited
    // object goes: the object itself or one it belongs to (a waypoint's
    // route, a track's sections) was deleted.
    using Goes = std::function<bool(const COverlayObject& published)>;
    // The publication is of the object, destroyed or made a tombstone.
    static bool IsDeletion(const COverlayObject& published, const COverlayObject* object, const CSyncable* syncable);

    // The object to edit, not owned; the fields show it.
    void Attach(CSyncable& object, bool waypoint, bool templateObject, Goes goes);
    // The same for the item found in the dialog's QML, whose closes then
    // close the dialog; `forget` runs when the object goes. Null when the
    // dialog has no such item.
    static CDlg_edit_syncable* AttachIn(CVTDialog& dialog, CSyncable& object, bool waypoint, bool templateObject,
        Goes goes, std::function<void()> forget);
    // Whether a dialog closing with the code touches and publishes its
    // object: an accept or View after a change (of the dialog's own fields
    // or of this item's) to an object that is still there and no template.
    bool PublishesOnClose(int code, bool dialogChanged) const;
    // Null once the object went.
    CSyncable* Object() const { return m_object; }

    // Restores the object's look as it was before a picker changed it.
    using PutBack = std::function<void(CSyncable& object)>;
    // A picker is about to show a new look on the object at once: the first
    // call keeps `putBack` and the object's modification time. View and
    // "Save as..." accept the look shown.
    void KeepLookBeforePreview(PutBack putBack);
    // The owning dialog closes with the code: a reject (1) puts the look
    // and the modification time back and publishes the object, if the
    // object is still there.
    void OnDialogClose(int code);

    QString name() const;
    void setName(const QString& text);
    QString category() const;
    void setCategory(const QString& text);
    QString comment() const;
    void setComment(const QString& text);
    bool isVisible() const;
    void setIsVisible(bool flag);
    bool isLocked() const;
    void setIsLocked(bool flag);
    bool doNotSync() const;
    void setDoNotSync(bool flag);
    QString created() const;
    QString modified() const;
    bool isWaypoint() const { return m_waypoint; }
    bool isTemplate() const { return m_template; }
    bool isMobile() const { return false; }

public slots:
    // Accepts the edits, shows the object (made visible) on the chart and
    // closes the dialog with 2.
    void onView();
    // Accepts the edits and asks where to save the object as a GPX file.
    void onShare();
    // Asks at the button whether to delete the object; on Yes deletes it and
    // closes the dialog with 0.
    void onDelete(QQuickItem* button);

signals:
    void changed();
    void closeEditDlg(int code);
    // The dialog writes its fields into the object, staying open.
    void acceptChanges();
    // The object went; the dialog forgets its pointers.
    void objectGone();

private:
    void OnUpdate(COverlayObject& published) override;
    void OnUpdate(SyncableDestroyed& gone) override;
    // The fields written into the object, with the look shown.
    void AcceptChanges();
    // Forgets the object and closes the dialog.
    void Forget();
    // Stores the text's UTF-8 form into the field when it differs.
    void StoreText(std::string CSyncable::*field, const QString& text);
    void StoreFlag(bool CSyncable::*field, bool flag);

    CSyncable* m_object = nullptr;
    Goes m_goes;
    PutBack m_putBackLook;
    double m_modifiedBeforePreview = 0.0;
    bool m_waypoint = false;
    bool m_template = false;
    bool m_deleting = false;
};
