#pragma once

#include "app/dialogs/VTDialog.h"
#include "shell/VtHwnd.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <functional>

class CDisplayViewArrangementSet;
class CDisplayViewPageSet;

// "Edit Screen Layout", from "qrc:/dlg_screensettings.qml": the name of a
// screen (a page set) and the window size it is chosen for, shown in
// centimetres or inches with one decimal, and whether its pages are
// re-gridded to the size. On accept the QML writes the four fields back
// before the dialog closes; the close applies them:
// - a name other than the one shown becomes the screen's name (empty
//   unnames it);
// - a size left as shown keeps the stored one; an edited size is rounded to
//   whole hundredths of an inch and must lie within kMinSize to kMaxSize,
//   else the accept is refused: a message gives the range in the shown
//   unit, and the dialog stays open with every edit;
// - with "Adjust pages layout grids" ticked every page is re-gridded.
// The tick is kept for the rest of the run.
class CDlg_ScreenSettings : public CVTDialog {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name MEMBER name NOTIFY changed)
    Q_PROPERTY(QString units READ units CONSTANT)
    Q_PROPERTY(QString screenwidth MEMBER screenWidth NOTIFY changed_width)
    Q_PROPERTY(QString screenheight MEMBER screenHeight NOTIFY changed_height)
    Q_PROPERTY(bool adjustGrid READ adjustGrid WRITE setAdjustGrid NOTIFY changed)

public:
    static constexpr const char* kUrl = "qrc:/dlg_screensettings.qml";
    // Sizes a screen may be given, in hundredths of an inch.
    static constexpr std::int64_t kMinSize = 51;
    static constexpr std::int64_t kMaxSize = 12'500;

    explicit CDlg_ScreenSettings(QQuickItem* parent = nullptr);

    // Shows the page set of the arrangement set; the owner of the message
    // about a refused size.
    void Fill(CDisplayViewArrangementSet& arrangementSet, CDisplayViewPageSet& pageSet, VT_HWND owner);

    QString units() const;
    bool adjustGrid() const;
    void setAdjustGrid(bool adjust);

    QString name;
    QString screenWidth;
    QString screenHeight;
    // Runs once when the dialog closes, whatever the outcome.
    std::function<void()> onDone;

signals:
    void changed();
    void changed_width();
    void changed_height();

protected:
    void OnClose(int code) override;
    // A size field that does not give a size in range is refused.
    bool AcceptsFields() const override;
    // Gives the range of the sizes.
    void OnAcceptRefused() override;

private:
    void Apply();
    // The text of the QML field of that name.
    QString FieldText(const char* fieldName) const;
    // The hundredths of an inch of a field's text: the stored size when the
    // text is the one shown, -1 for no number or a size out of range.
    std::int64_t EditedSize(const QString& text, const QString& shown, std::uint32_t stored) const;

    CDisplayViewArrangementSet* m_arrangementSet = nullptr;
    // Found again when the dialog closes.
    std::uint64_t m_pageSet = 0;
    VT_HWND m_owner;
    bool m_centimetres = false;
    QString m_shownName;
    QString m_shownWidth;
    QString m_shownHeight;
};

// Opens "Edit Screen Layout" over `window` for a page set of the arrangement
// set; `done` runs when it closes, whatever the outcome. A page set gone from
// the arrangement set by then is left alone.
CDlg_ScreenSettings* ShowScreenSettings(CDisplayViewArrangementSet& arrangementSet, CDisplayViewPageSet& pageSet,
    VT_HWND window, std::function<void()> done);
