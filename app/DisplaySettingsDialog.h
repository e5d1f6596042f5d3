#pragma once

#include "app/dialogs/VTDialog.h"

#include <QtQml/qqmlregistration.h>

#include <optional>

// The display settings, from "qrc:/dlg_display_settings.qml", opened by the
// settings page "Display Options". Every property reads and writes where the
// setting lives: the theme is the main window's "material_theme" (0 light,
// 1 dark, 2 as the system), the brightness the complement of the
// application model's screen dimmer, the time-out of the on-screen controls
// the model's, full screen the model's; "Keep screen on" and "Show When
// Locked" are own-ship settings, saved at once when they change. The QML
// writes the theme, brightness and time-out as they are moved and the
// check boxes when accepted; rejecting puts the theme, brightness and
// time-out back as they were. Without a main window or model the
// properties read their defaults and writes do nothing.
class CDlg_display_settings : public CVTDialog {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int theme READ theme WRITE setTheme NOTIFY themeChanged)
    Q_PROPERTY(double brightness READ brightness WRITE setBrightness NOTIFY brightnessChanged)
    // No backlight control: the QML hides it while negative.
    Q_PROPERTY(double backlight READ backlight CONSTANT)
    Q_PROPERTY(bool hasKeepAlive READ hasKeepAlive CONSTANT)
    Q_PROPERTY(bool keepAlive READ keepAlive WRITE setKeepAlive NOTIFY keepAliveChanged)
    Q_PROPERTY(bool fullScreen READ fullScreen WRITE setFullScreen NOTIFY fullScreenChanged)
    Q_PROPERTY(bool hasFullScreen READ hasFullScreen CONSTANT)
    Q_PROPERTY(int uiTimeout READ uiTimeout WRITE setUiTimeout NOTIFY uiTimeoutChanged)
    Q_PROPERTY(bool canShowWhenLocked READ canShowWhenLocked CONSTANT)
    Q_PROPERTY(bool showWhenLocked READ showWhenLocked WRITE setShowWhenLocked NOTIFY showWhenLockedChanged)

public:
    static constexpr const char* kUrl = "qrc:/dlg_display_settings.qml";

    explicit CDlg_display_settings(QQuickItem* parent = nullptr);

    int theme() const;
    void setTheme(int theme);
    double brightness() const;
    void setBrightness(double brightness);
    double backlight() const { return -1.0; }
    bool hasKeepAlive() const { return true; }
    bool keepAlive() const;
    // A change is saved and the keep-awake state applied again.
    void setKeepAlive(bool keepAlive);
    bool fullScreen() const;
    void setFullScreen(bool fullScreen);
    bool hasFullScreen() const { return true; }
    // Milliseconds.
    int uiTimeout() const;
    void setUiTimeout(int timeoutMs);
    bool canShowWhenLocked() const { return false; }
    bool showWhenLocked() const;
    void setShowWhenLocked(bool show);

signals:
    void themeChanged();
    void brightnessChanged();
    void keepAliveChanged();
    void fullScreenChanged();
    void uiTimeoutChanged();
    void showWhenLockedChanged();

protected:
    void OnClose(int code) override;

private:
    // What the first change of each setting shown at once found.
    std::optional<int> m_themeBefore;
    std::optional<double> m_brightnessBefore;
    std::optional<int> m_uiTimeoutBefore;
};
