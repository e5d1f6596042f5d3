/*
 * Shows a page set's name and size as editable text and writes the edits back on an accepted
 * close. Fill records the page set's serial, the unit and the texts shown. Before an accept,
 * AcceptsFields tests the live QML fields with EditedSize; after it, Apply finds the page set
 * again and converts the written-back properties with the same function, so both steps judge a
 * text alike.
 */
#include "app/dialogs/ScreenSettingsDialog.h"

#include "app/dialogs/CreateDialog.h"
#include "app/dialogs/DecimalText.h"
#include "app/dialogs/StoredText.h"
#include "displayviews/ArrangementSet.h"
#include "displayviews/PageSet.h"
#include "shell/MessageBoxes.h"

#include <cmath>
#include <utility>

namespace {

// "Adjust pages layout grids" as last chosen in this run.
bool g_adjustGrid = false;

} // namespace

CDlg_ScreenSettings::CDlg_ScreenSettings(QQuickItem* parent)
    : CVTDialog(parent)
{ }

void CDlg_ScreenSettings::Fill(CDisplayViewArrangementSet& arrangementSet, CDisplayViewPageSet& pageSet, VT_HWND owner)
{
    m_arrangementSet = &arrangementSet;
    // The serial is kept, not the address, so a page set deleted while the dialog is open is
    // simply not found later.
    m_pageSet = pageSet.Serial();
    m_owner = owner;
    // Read once, so the sizes are converted back with the unit they were shown in.
    m_centimetres = ScreenSizesInCentimetres();
    const double factor = ShownUnitsPerScaledUnit(m_centimetres);
    m_shownName = name = QString::fromStdString(pageSet.GetName());
    m_shownWidth = screenWidth = OneDecimal(pageSet.width * factor);
    m_shownHeight = screenHeight = OneDecimal(pageSet.height * factor);
}

QString CDlg_ScreenSettings::units() const
{
    return m_centimetres ? QStringLiteral("cm") : QStringLiteral("inch");
}

bool CDlg_ScreenSettings::adjustGrid() const
{
    return g_adjustGrid;
}

void CDlg_ScreenSettings::setAdjustGrid(bool adjust)
{
    if (std::exchange(g_adjustGrid, adjust) != adjust)
        emit changed();
}

std::int64_t CDlg_ScreenSettings::EditedSize(const QString& text, const QString& shown, std::uint32_t stored) const
{
    if (text == shown)
        return stored;
    bool number = false;
    const double value = text.trimmed().toDouble(&number);
    const double size = std::round(value / ShownUnitsPerScaledUnit(m_centimetres));
    // Written as a negated range test so that NaN, which fails both comparisons, is refused too,
    // and nothing too large reaches the cast.
    if (!number || !(size >= kMinSize && size <= kMaxSize))
        return -1;
    return static_cast<std::int64_t>(size);
}

void CDlg_ScreenSettings::Apply()
{
    CDisplayViewPageSet* pageSet = m_arrangementSet->FindPageSet(m_pageSet);
    if (!pageSet)
        return;
    // Checked before the close (AcceptsFields).
    const std::int64_t width = EditedSize(screenWidth, m_shownWidth, pageSet->width);
    const std::int64_t height = EditedSize(screenHeight, m_shownHeight, pageSet->height);
    // Both sizes are checked before anything is written, so the page set never takes half of the
    // edits.
    if (width < 0 || height < 0)
        return;
    if (name != m_shownName)
        pageSet->name = LayoutFileText(name);
    pageSet->width = static_cast<std::uint32_t>(width);
    pageSet->height = static_cast<std::uint32_t>(height);
    pageSet->MarkModified();
    // Comes after the new width and height are stored, as the pages are fitted to them.
    if (g_adjustGrid)
        pageSet->RegridAll();
}

QString CDlg_ScreenSettings::FieldText(const char* fieldName) const
{
    const auto* field = findChild<QQuickItem*>(QLatin1String(fieldName));
    return field ? field->property("text").toString() : QString();
}

// With no page set left there is nothing to refuse, so the dialog can still close.
bool CDlg_ScreenSettings::AcceptsFields() const
{
    const CDisplayViewPageSet* pageSet = m_arrangementSet ? m_arrangementSet->FindPageSet(m_pageSet) : nullptr;
    return !pageSet
        || (EditedSize(FieldText("widthField"), m_shownWidth, pageSet->width) >= 0
            && EditedSize(FieldText("heightField"), m_shownHeight, pageSet->height) >= 0);
}

void CDlg_ScreenSettings::OnAcceptRefused()
{
    const double factor = ShownUnitsPerScaledUnit(m_centimetres);
    const QString text
        = QStringLiteral("The width and height must be numbers from %1 to %2 %3.")
              .arg(QString::number(kMinSize * factor, 'g', 4), QString::number(kMaxSize * factor, 'g', 4), units());
    MessageBoxInfoStr(m_owner, "Edit Screen Layout", text.toStdString());
}

void CDlg_ScreenSettings::OnClose(int code)
{
    if (code == 0 && m_arrangementSet)
        Apply();
    // The callback may forget the dialog; it stays alive until deleted later.
    if (const std::function<void()> done = onDone)
        done();
}

CDlg_ScreenSettings* ShowScreenSettings(CDisplayViewArrangementSet& arrangementSet, CDisplayViewPageSet& pageSet,
    VT_HWND window, std::function<void()> done)
{
    return CreateDialog<CDlg_ScreenSettings>(window, [&](CDlg_ScreenSettings& dialog) {
        dialog.Fill(arrangementSet, pageSet, window);
        dialog.onDone = std::move(done);
    });
}
