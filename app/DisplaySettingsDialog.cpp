/*
 * Ties the dialog's properties to the main window, the application model and the own-ship
 * settings, so the dialog keeps no copy of the current values. A setter does nothing for an equal
 * value, otherwise it stores the new one and then emits its signal. The setters of the theme,
 * brightness and time-out also remember what they found at the first change, and OnClose writes
 * that back through the same setters, so the signals follow the way back too.
 */
#include "app/DisplaySettingsDialog.h"

#include "app/VeltropeAppModel.h"
#include "app/dialogs/DialogSettingsPage.h"
#include "instruments/ownship/OwnShipSettings.h"
#include "platform/KeepAwake.h"

#include <QQuickWindow>

namespace {

constexpr const char* kThemeProperty = "material_theme";
constexpr int kSystemTheme = 2;

const DialogSettingsPage<CDlg_display_settings> g_displaySettings("Display Options", 30);

// Stores an own-ship setting that differs and saves the settings; true
// when it differed.
bool StoreOwnShipSetting(bool& setting, bool value)
{
    if (setting == value)
        return false;
    setting = value;
    // A failed save is only logged: the new value stays in force in memory and the caller still
    // announces the change.
    if (!SaveOwnShipSettings())
        qWarning("The display settings could not be saved");
    return true;
}

} // namespace

CDlg_display_settings::CDlg_display_settings(QQuickItem* parent)
    : CVTDialog(parent)
{ }

int CDlg_display_settings::theme() const
{
    const QQuickWindow* mainWindow = window();
    // An item that is in no window yet has a null window(), hence the default.
    return mainWindow ? mainWindow->property(kThemeProperty).toInt() : kSystemTheme;
}

void CDlg_display_settings::setTheme(int theme)
{
    QQuickWindow* mainWindow = window();
    if (!mainWindow || theme == this->theme())
        return;
    // Has to be read before the property is written, and only once: going from 0 over 1 to 2 still
    // leaves 0 to return to.
    if (!m_themeBefore)
        m_themeBefore = this->theme();
    mainWindow->setProperty(kThemeProperty, theme);
    emit themeChanged();
}

double CDlg_display_settings::brightness() const
{
    const CVeltropeAppModel* model = CVeltropeAppModel::Instance();
    // A dimmer of 0.3 reads as a brightness of 0.7; setBrightness turns the value round the same
    // way.
    return model ? 1.0 - model->screenDimmer() : 1.0;
}

void CDlg_display_settings::setBrightness(double brightness)
{
    CVeltropeAppModel* model = CVeltropeAppModel::Instance();
    if (!model || brightness == this->brightness())
        return;
    if (!m_brightnessBefore)
        m_brightnessBefore = this->brightness();
    model->setScreenDimmer(1.0 - brightness);
    emit brightnessChanged();
}

bool CDlg_display_settings::keepAlive() const
{
    return OwnShipSettings().screenKeepAlive;
}

void CDlg_display_settings::setKeepAlive(bool keepAlive)
{
    if (!StoreOwnShipSetting(OwnShipSettings().screenKeepAlive, keepAlive))
        return;
    // Takes no argument, so the setting has to be stored before this call.
    UpdateKeepAwake();
    emit keepAliveChanged();
}

bool CDlg_display_settings::fullScreen() const
{
    const CVeltropeAppModel* model = CVeltropeAppModel::Instance();
    return model && model->fullScreen();
}

void CDlg_display_settings::setFullScreen(bool fullScreen)
{
    CVeltropeAppModel* model = CVeltropeAppModel::Instance();
    if (!model || fullScreen == model->fullScreen())
        return;
    model->setFullScreen(fullScreen);
    emit fullScreenChanged();
}

int CDlg_display_settings::uiTimeout() const
{
    const CVeltropeAppModel* model = CVeltropeAppModel::Instance();
    return model ? model->uiControlsTimeout_ms() : CVeltropeAppModel::kDefaultUiControlsTimeoutMs;
}

void CDlg_display_settings::setUiTimeout(int timeoutMs)
{
    CVeltropeAppModel* model = CVeltropeAppModel::Instance();
    if (!model || timeoutMs == model->uiControlsTimeout_ms())
        return;
    if (!m_uiTimeoutBefore)
        m_uiTimeoutBefore = model->uiControlsTimeout_ms();
    model->setUiControlsTimeout_ms(timeoutMs);
    emit uiTimeoutChanged();
}

bool CDlg_display_settings::showWhenLocked() const
{
    return OwnShipSettings().showOnLockScreen;
}

void CDlg_display_settings::setShowWhenLocked(bool show)
{
    if (StoreOwnShipSetting(OwnShipSettings().showOnLockScreen, show))
        emit showWhenLockedChanged();
}

void CDlg_display_settings::OnClose(int code)
{
    if (code == 0)
        return;
    // An empty optional means the setting was not changed here, and nothing is written. The
    // setters find the optional filled and so leave the remembered value alone while it is put
    // back.
    if (m_themeBefore)
        setTheme(*m_themeBefore);
    if (m_brightnessBefore)
        setBrightness(*m_brightnessBefore);
    if (m_uiTimeoutBefore)
        setUiTimeout(*m_uiTimeoutBefore);
}
