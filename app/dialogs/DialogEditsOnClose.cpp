/*
 * Decides whether the main window may close while dialogs hold unaccepted edits. readyToClose
 * first sorts the open dialogs and accepts edits only when nothing stands in the way; otherwise it
 * refuses, and AskToCloseWithout puts the question. A Yes sets a flag and closes the window again,
 * so that the next readyToClose lets it through.
 */
#include "app/dialogs/DialogEditsOnClose.h"

#include "app/dialogs/VTDialog.h"
#include "shell/MessageBoxes.h"

#include <QCoreApplication>
#include <QQuickWindow>

#include <vector>

CDialogEditsOnClose::CDialogEditsOnClose(QObject* parent)
    : QObject(parent)
{
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] { m_leaving = true; });
}

bool CDialogEditsOnClose::readyToClose()
{
    // Accepting one dialog may destroy another in the list, so they are watched.
    std::vector<QPointer<CVTDialog>> acceptable;
    CVTDialog* unacceptable = nullptr;
    const QList<QQuickItem*> items = m_dialogs ? m_dialogs->childItems() : QList<QQuickItem*>();
    // Later children lie on top, so the walk runs backwards and the first unacceptable dialog
    // found is the topmost.
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        auto* dialog = qobject_cast<CVTDialog*>(*it);
        const CVTDialog::Edits edits = dialog ? dialog->UnacceptedEdits() : CVTDialog::Edits::kNone;
        if (edits == CVTDialog::Edits::kAcceptable)
            acceptable.emplace_back(dialog);
        else if (edits == CVTDialog::Edits::kUnacceptable && !unacceptable)
            unacceptable = dialog;
    }
    // This comes before any Accept, so answering No leaves the other dialogs with their edits
    // still open.
    if (unacceptable && !m_closeWithout && !m_leaving) {
        if (!m_asking)
            AskToCloseWithout(*unacceptable);
        return false;
    }
    for (const QPointer<CVTDialog>& dialog : acceptable) {
        if (dialog)
            dialog->Accept();
    }
    return true;
}

void CDialogEditsOnClose::AskToCloseWithout(CVTDialog& dialog)
{
    m_asking = true;
    // The answer can arrive after this object or the window is gone.
    const QPointer<CDialogEditsOnClose> self(this);
    const QPointer<QQuickWindow> window(dialog.window());
    const std::string text
        = "The changes in \"" + dialog.Title().toStdString() + "\" cannot be kept as they are.\n\nClose without them?";
    MessageBoxYesNo(
        VT_HWND { &dialog, 0.0, 0.0 }, "Unsaved changes", text,
        [self, window] {
            if (!self)
                return;
            self->m_asking = false;
            self->m_closeWithout = true;
            // Not inside the close being answered.
            if (QQuickWindow* closing = window)
                QMetaObject::invokeMethod(
                    closing, [closing] { closing->close(); }, Qt::QueuedConnection);
        },
        [self] {
            if (self)
                self->m_asking = false;
        });
}
