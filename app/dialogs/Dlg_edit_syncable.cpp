/*
 * Edits the fields that marks, routes and tracks share, writing directly into an object it does
 * not own. A dialog attaches its object through AttachIn, and from then on this item reports back
 * by signals: objectGone to drop pointers, closeEditDlg to close. Two channels can tell that the
 * object went, and both lead to Forget, which detaches from it once. For a look previewed by a
 * picker, KeepLookBeforePreview, AcceptChanges and OnDialogClose together decide whether it stays
 * or is undone.
 */
#include "app/dialogs/Dlg_edit_syncable.h"

#include "app/dialogs/StoredText.h"
#include "app/dialogs/VTDialog.h"
#include "core/geometry/Bounds.h"
#include "overlays/marks/MarkManager.h"
#include "overlays/tools/ChartTools.h"
#include "overlays/tools/SheetActions.h"
#include "overlays/tracks/TrackManager.h"
#include "platform/Clock.h"
#include "shell/MainWindowHooks.h"
#include "shell/MessageBoxes.h"

#include <QPointer>

#include <utility>

namespace {

// The deletion the object's manager makes.
void DeleteObject(CSyncable& object)
{
    // The type id is what makes the downcasts valid, so it has to match the object's real class.
    // An object of another type is left alone.
    switch (object.GetTypeId()) {
    case CSyncable::kMarkTypeId:
        MarkManager().DeleteMark(static_cast<COverlayMark*>(&object));
        break;
    case CSyncable::kRouteTypeId:
        MarkManager().DeleteRoute(static_cast<COverlayRoute*>(&object));
        break;
    case CSyncable::kTrackTypeId:
        TrackManager().DeleteTrack(static_cast<COverlayTrack&>(object));
        break;
    default:
        break;
    }
}

// A box without extent on an axis gets some, so that the chart shows the
// object at a useful scale.
void WidenPointBox(CBounds& box, double margin)
{
    // Each axis is tested by itself and only for zero extent: a point at latitude 10 with margin
    // 0.01 becomes 9.99 to 10.01, while a very small but real extent is kept.
    if (box.minLat == box.maxLat) {
        box.minLat -= margin;
        box.maxLat += margin;
    }
    if (box.minLon == box.maxLon) {
        box.minLon -= margin;
        box.maxLon += margin;
    }
}

} // namespace

CDlg_edit_syncable::CDlg_edit_syncable(QQuickItem* parent)
    : QQuickItem(parent)
{ }

void CDlg_edit_syncable::Attach(CSyncable& object, bool waypoint, bool templateObject, Goes goes)
{
    m_object = &object;
    m_waypoint = waypoint;
    m_template = templateObject;
    // Needs a callable target, since OnUpdate calls it without a test once an object is attached.
    m_goes = std::move(goes);
    emit changed();
}

CDlg_edit_syncable* CDlg_edit_syncable::AttachIn(
    CVTDialog& dialog, CSyncable& object, bool waypoint, bool templateObject, Goes goes, std::function<void()> forget)
{
    // A null result is why the dialogs test their item pointer before each use.
    auto* item = dialog.findChild<CDlg_edit_syncable*>();
    if (!item)
        return nullptr;
    item->Attach(object, waypoint, templateObject, std::move(goes));
    // With the dialog as context, the connection ends when the dialog is destroyed, so `forget`
    // cannot run on a dead dialog.
    connect(item, &CDlg_edit_syncable::objectGone, &dialog, std::move(forget));
    connect(item, &CDlg_edit_syncable::closeEditDlg, &dialog, &CVTDialog::closeDialog);
    return item;
}

bool CDlg_edit_syncable::IsDeletion(
    const COverlayObject& published, const COverlayObject* object, const CSyncable* syncable)
{
    // A destroyed object is only the base by now: its state says it.
    return &published == object && (published.ChangeState() == COverlayObject::kDeleted || syncable->deleted);
}

bool CDlg_edit_syncable::PublishesOnClose(int code, bool dialogChanged) const
{
    return (code == 0 || code == 2) && (dialogChanged || IsChanged()) && m_object && !m_template;
}

void CDlg_edit_syncable::KeepLookBeforePreview(PutBack putBack)
{
    // Later previews keep the first undo: going from blue to red to green and then rejecting gives
    // blue, not red.
    if (m_putBackLook || !m_object)
        return;
    m_putBackLook = std::move(putBack);
    m_modifiedBeforePreview = m_object->modified;
}

void CDlg_edit_syncable::OnDialogClose(int code)
{
    // Taken out whatever the code is, so a second close cannot undo the look again.
    const PutBack putBack = std::exchange(m_putBackLook, nullptr);
    if (code != 1 || !putBack || !m_object)
        return;
    putBack(*m_object);
    // Restored after the look and published without a touch, so a rejected preview does not leave
    // the object looking newer.
    m_object->modified = m_modifiedBeforePreview;
    NotifySyncableChanged(*m_object, COverlayObject::kAttributesChanged);
}

void CDlg_edit_syncable::AcceptChanges()
{
    // Once accepted, the look survives a later reject: after "Save as..." a Cancel no longer
    // undoes it.
    m_putBackLook = nullptr;
    emit acceptChanges();
}

void CDlg_edit_syncable::OnUpdate(COverlayObject& published)
{
    if (!m_object)
        return;
    // The removal of all objects concerns this one whatever was published; otherwise the dialog's
    // own test decides.
    if (published.ChangeState() != COverlayObject::kAllRemoved && !m_goes(published))
        return;
    Forget();
}

void CDlg_edit_syncable::OnUpdate(SyncableDestroyed& gone)
{
    // Only the addresses are compared, as the object behind the pointer is being destroyed.
    if (m_object && gone.object == m_object)
        Forget();
}

void CDlg_edit_syncable::Forget()
{
    // The pointer is cleared and listening stops before any signal, so a handler cannot reach the
    // object or start this again. objectGone comes before the close, so that the dialog's OnClose
    // finds its own pointer already null.
    m_object = nullptr;
    Listener<COverlayObject>::StopListening();
    Listener<SyncableDestroyed>::StopListening();
    emit objectGone();
    emit closeEditDlg(m_deleting ? 0 : 1);
}

void CDlg_edit_syncable::StoreText(std::string CSyncable::*field, const QString& text)
{
    if (m_object)
        Store(m_object->*field, ObjectFileText(text));
}

void CDlg_edit_syncable::StoreFlag(bool CSyncable::*field, bool flag)
{
    if (m_object)
        Store(m_object->*field, flag);
}

QString CDlg_edit_syncable::name() const
{
    return m_object ? QString::fromStdString(m_object->name) : QString();
}

void CDlg_edit_syncable::setName(const QString& text)
{
    StoreText(&CSyncable::name, text);
}

QString CDlg_edit_syncable::category() const
{
    return m_object ? QString::fromStdString(m_object->category) : QString();
}

void CDlg_edit_syncable::setCategory(const QString& text)
{
    StoreText(&CSyncable::category, text);
}

QString CDlg_edit_syncable::comment() const
{
    return m_object ? QString::fromStdString(m_object->comment) : QString();
}

void CDlg_edit_syncable::setComment(const QString& text)
{
    StoreText(&CSyncable::comment, text);
}

bool CDlg_edit_syncable::isVisible() const
{
    return m_object && m_object->visible;
}

void CDlg_edit_syncable::setIsVisible(bool flag)
{
    StoreFlag(&CSyncable::visible, flag);
}

bool CDlg_edit_syncable::isLocked() const
{
    return m_object && m_object->locked;
}

void CDlg_edit_syncable::setIsLocked(bool flag)
{
    StoreFlag(&CSyncable::locked, flag);
}

bool CDlg_edit_syncable::doNotSync() const
{
    return m_object && m_object->doNotSync;
}

void CDlg_edit_syncable::setDoNotSync(bool flag)
{
    StoreFlag(&CSyncable::doNotSync, flag);
}

QString CDlg_edit_syncable::created() const
{
    return m_object ? QString::fromStdString(FormatDate(m_object->created)) : QString();
}

QString CDlg_edit_syncable::modified() const
{
    return m_object ? QString::fromStdString(FormatDate(m_object->modified)) : QString();
}

void CDlg_edit_syncable::onView()
{
    // The QML writes its fields first, so the visibility test and the bounds below see the edited
    // object.
    AcceptChanges();
    if (!m_object)
        return;
    if (!m_object->visible) {
        m_object->SetVisible(true);
        // Published here because the close publishes only after a recorded edit, and SetVisible
        // goes past the item's own setter.
        NotifySyncableChanged(*m_object, COverlayObject::kGeometryChanged);
    }
    CBounds box;
    // An object without bounds leaves the chart where it is, and the dialog still closes with 2.
    if (m_object->GrowBounds(box) && !box.IsEmpty()) {
        WidenPointBox(box, kViewMargin);
        ShowAreaOnChart(box.minLat, box.minLon, box.maxLat, box.maxLon);
    }
    emit closeEditDlg(2);
}

void CDlg_edit_syncable::onShare()
{
    AcceptChanges();
    if (!m_object)
        return;
    QPointer<CDlg_edit_syncable> self(this);
    // The object is looked up when the callback runs, not now; if it or this item has gone by
    // then, the list is empty.
    OfferGpxSave(VT_HWND { this, 0.0, 0.0 }, m_object->name, [self]() -> std::vector<const CSyncable*> {
        if (!self || !self->m_object)
            return {};
        return { self->m_object };
    });
}

void CDlg_edit_syncable::onDelete(QQuickItem* button)
{
    if (!m_object)
        return;
    QPointer<CDlg_edit_syncable> self(this);
    MessageBoxYes(VT_HWND { button, 0.0, 0.0 }, kDeleteTitle, m_object->locked ? kLockedQuestion : kQuestion, [self] {
        if (!self || !self->m_object)
            return;
        // Set before the deletion, whose notification can reach Forget while DeleteObject is still
        // running; Forget then closes with 0 instead of 1.
        self->m_deleting = true;
        DeleteObject(*self->m_object);
        // Tested again because the deletion may already have closed the dialog and taken this item
        // with it.
        if (self)
            emit self->closeEditDlg(0);
    });
}
