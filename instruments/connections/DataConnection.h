#pragma once

#include "core/channels/Listener.h"
#include "instruments/sentences/NMEASentence.h"
#include "instruments/sentences/NMEASource.h"
#include "shell/OwnerLife.h"
#include "shell/VtHwnd.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

// The program's one source of NMEA data at a time: a serial port, a TCP
// server, UDP datagrams, a replayed recording or the operating system's
// location service. A connection hands every line it receives to the
// sentence dispatcher with itself as the source, and sends out the raw
// sentences of other sources and of the program that its output filter
// accepts (never its own input).
//
// The current connection is made from the settings when the main window
// exists (OpenConnection), replaced by the chooser, and closed first at
// exit (CloseConnection). User-interface thread only.
class CDataConnection : public CNMEASource, public Listener<CNMEA_Raw> {
public:
    using Completion = std::function<void(bool)>;

    // The ids of the connection types in "gps_connection_type".
    enum TypeId : std::int32_t {
        kNone = 70,
        kLocationService = 71,
        kTCPIP = 73,
        kSimulation = 74,
        kUDP = 79,
        kSerial = 83,
    };

    // A connection type as the chooser lists it.
    struct CConnectionType {
        const char* name;
        std::int32_t id;
        std::unique_ptr<CDataConnection> (*create)();
    };

    // Shows the setup dialog of a connection type for the connection and
    // returns a function that closes the dialog rejected. The dialog reports
    // whether it was accepted (and applied) to `done`, once.
    using SetupDialogHandler
        = std::function<std::function<void()>(VT_HWND window, CDataConnection& connection, Completion done)>;

    CDataConnection(const CDataConnection&) = delete;
    CDataConnection& operator=(const CDataConnection&) = delete;
    // Closes the NMEA debug log, and a setup dialog still open, rejected.
    virtual ~CDataConnection();

    // Relays a raw sentence that is not this connection's own input and that
    // the output filter accepts.
    void OnUpdate(CNMEA_Raw& raw) override;

    // Lets the user set the connection up, then reports whether to open it.
    // By default there is nothing to set up: true at once.
    virtual void Configure(VT_HWND window, Completion done);
    virtual bool Open() = 0;
    // Stops receiving and sending; IsClosed is true after it, so that
    // OpenConnection does not resume the connection.
    virtual void Close() = 0;
    // Sends one line ending in CR LF; false when it was not sent (this
    // default sends nothing).
    virtual bool Write(const char* text);
    // Called when the open connection is opened again.
    virtual void Reopen() { }

    bool IsClosed() const { return m_closed; }
    const std::string& StatusText() const { return m_statusText; }
    bool SupportsDebugLog() const { return m_supportsDebugLog; }
    std::int32_t TypeIdentifier() const { return m_typeId; }
    // Shows the status text in the status line (an empty one clears it) and
    // writes a non-empty one to the log.
    void ShowStatus() const;

    // Leaves the raw channel for good: the connection relays nothing.
    void StopRelaying() { StopListening(); }

    // Applied to raw sentences before relaying them, starting from reject.
    NMEAFilter outputFilter;

    // Every connection type, in the order the chooser lists them.
    static std::span<const CConnectionType> Types();
    // A new, closed connection of the type, or null for an unknown id.
    static std::unique_ptr<CDataConnection> Create(std::int32_t id);

    // Makes the connection of "gps_connection_type" (Location Service when
    // that type does not exist), gives it the output filters and opens it;
    // resumes the current connection when there is one.
    static void OpenConnection();
    // Closes and deletes the current connection, and the one being set up;
    // the GPS feed forgets its receiver.
    static void CloseConnection();
    // The current connection; null when none.
    static CDataConnection* Current();

    // Shows the pop-up menu of the connection types. `done` runs once: with
    // the outcome of the switch, or with false when the menu closes without
    // a choice.
    static void SelectConnectionType(VT_HWND window, Completion done);
    // Replaces the current connection by one of the type once its setup is
    // accepted: opened, and stored as the type to use once it opened. A
    // cancelled setup leaves the current connection and the stored type.
    static void onConnectionSelected(VT_HWND window, const CConnectionType& type, Completion done);

    // The NMEA debug log, "nmea_debug.txt" in the temporary folder.
    static void startDebug();
    // Closes the log and, given a window, offers it for saving elsewhere.
    static void stopDebug(VT_HWND window);
    static bool IsDebugging();
    static void LogDebugLine(const char* text);

    // Installed by the application shell for the types that have a setup
    // dialog; without one the settings file holds the setup.
    static void SetSetupDialogHandler(std::int32_t typeId, SetupDialogHandler handler);

protected:
    CDataConnection() = default;

    // The setup dialog of this connection's type, or true at once without
    // one.
    void ShowSetupDialog(VT_HWND window, Completion done);
    // Sets the status text and shows it.
    void ReportStatus(std::string text);

    bool m_closed = true;
    std::string m_statusText;
    bool m_supportsDebugLog = false;

private:
    static void CloseCurrent();

    // The output filter lines of the settings; without any the connection
    // stops relaying.
    void LoadOutputFilters();

    // Closes the setup dialog still open when the connection goes, once
    // m_life ended (declared before it, so destroyed after it).
    struct SetupDialogCloser {
        SetupDialogCloser() = default;
        SetupDialogCloser(const SetupDialogCloser&) = delete;
        SetupDialogCloser& operator=(const SetupDialogCloser&) = delete;
        ~SetupDialogCloser()
        {
            if (std::function<void()> closeDialog = std::move(close))
                closeDialog();
        }
        std::function<void()> close;
    };

    SetupDialogCloser m_setupDialog;
    // Alive exactly as long as the connection: completions that may outlive
    // it watch it before touching the connection.
    OwnerLife m_life;
    std::int32_t m_typeId = 0;
};

// The connection that never receives or sends ("None").
class CNoConnection final : public CDataConnection {
public:
    CNoConnection() = default;

    bool Open() override
    {
        m_closed = false;
        return true;
    }
    void Close() override { m_closed = true; }
};

// The settings section "CDataConnection".
struct CDataConnectionSettings {
    std::int32_t connectionType = CDataConnection::kLocationService; // "gps_connection_type"; 0 while choosing
    std::vector<std::string> outputFilters; // "output_filters": one filter line each, in order
};
CDataConnectionSettings& DataConnectionSettings();
