#include "app/dialogs/SaveNameKeeper.h"

#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QQuickWindow>

namespace {

// The drawn file dialog that shows in the window; null when none does.
QObject* DrawnFileDialog(QQuickWindow& window)
{
    for (QObject* object : window.findChildren<QObject*>()) {
        if (object->inherits("QQuickFileDialogImpl") && object->property("visible").toBool())
            return object;
    }
    return nullptr;
}

// The drawn dialog's accept button, "Open" whatever it reads; null when it
// has none. It sits in a button box inside the dialog's footer, which the
// dialog's own standardButton() does not look into.
QObject* AcceptButton(QObject& drawnDialog)
{
    constexpr int kOpen = 0x00002000; // QPlatformDialogHelper::Open
    for (QObject* box : drawnDialog.findChildren<QObject*>()) {
        if (!box->inherits("QQuickDialogButtonBox"))
            continue;
        QObject* button = nullptr;
        QMetaObject::invokeMethod(box, "standardButton", QReturnArgument<QObject*>("QQuickAbstractButton*", button),
            QArgument<int>("QPlatformDialogHelper::StandardButton", kOpen));
        if (button)
            return button;
    }
    return nullptr;
}

} // namespace

void CSaveNameKeeper::Attach(QQuickWindow* window, const QString& suggestedName)
{
    QObject* dialog = window ? DrawnFileDialog(*window) : nullptr;
    auto* field = dialog ? dialog->findChild<QQuickItem*>(QStringLiteral("fileNameTextField")) : nullptr;
    if (field)
        new CSaveNameKeeper(dialog, field, suggestedName);
}

CSaveNameKeeper::CSaveNameKeeper(QObject* drawnDialog, QQuickItem* nameField, const QString& name)
    : QObject(drawnDialog)
    , m_dialog(drawnDialog)
    , m_field(nameField)
    , m_name(name)
{
    connect(nameField, SIGNAL(textEdited()), this, SLOT(OnTyped()));
    nameField->installEventFilter(this);
    connect(drawnDialog, SIGNAL(selectedFileChanged(QUrl)), this, SLOT(OnSelectedFileChanged()));
    connect(drawnDialog, SIGNAL(currentFolderChanged(QUrl)), this, SLOT(OnSelectedFileChanged()));
    OnSelectedFileChanged();
}

void CSaveNameKeeper::OnTyped()
{
    if (m_field)
        m_name = m_field->property("text").toString();
    Keep(false);
}

void CSaveNameKeeper::OnSelectedFileChanged()
{
    Keep(true);
}

bool CSaveNameKeeper::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_field || event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    if (!key->isAutoRepeat())
        Save();
    return true;
}

void CSaveNameKeeper::Save()
{
    // Not while it closes: the press that saved has been answered.
    if (!m_dialog || !m_dialog->property("opened").toBool())
        return;
    if (QObject* save = AcceptButton(*m_dialog))
        QMetaObject::invokeMethod(save, "clicked");
}

void CSaveNameKeeper::Keep(bool adoptChosenFile)
{
    if (m_setting || !m_dialog || !m_field)
        return;
    m_setting = true;
    const QUrl selected = m_dialog->property("selectedFile").toUrl();
    // A file chosen in the list is the answer; a folder, no entry or a name
    // without the file scheme give way to the kept name.
    const bool chosenFile = adoptChosenFile && selected.isLocalFile() && !QFileInfo(selected.toLocalFile()).isDir();
    if (chosenFile)
        m_name = selected.fileName();
    const QString folder = m_dialog->property("currentFolder").toUrl().toLocalFile();
    if (!chosenFile && !m_name.isEmpty() && !folder.isEmpty()) {
        const QUrl kept = QUrl::fromLocalFile(QDir(folder).filePath(m_name));
        if (selected != kept)
            m_dialog->setProperty("selectedFile", kept);
    }
    if (m_field->property("text").toString() != m_name)
        m_field->setProperty("text", m_name);
    m_setting = false;
}
