/*
 * Owns the current connection and, while the user sets up a replacement, a second one beside it.
 * At start the stored type id is looked up in the type table, and the connection made from it gets
 * its output filters and is opened. A choice from the menu builds a new connection and lets it be
 * configured; only on acceptance is the old one closed and the new one put in its place.
 * Completions can run after their connection is gone, so they test a life watch before touching
 * it.
 */
#include "instruments/connections/DataConnection.h"

#include "core/files/FileUtils.h"
#include "core/settings/PersistantData.h"
#include "instruments/connections/LocationServiceConnection.h"
#include "instruments/connections/NMEADebugLog.h"
#include "instruments/connections/NMEASimulation.h"
#include "instruments/connections/SerialConnection.h"
#include "instruments/connections/TCPIPConnection.h"
#include "instruments/connections/UDPConnection.h"
#include "instruments/feeds/GPSFeed.h"
#include "instruments/ownship/OverlayGPSPosition.h"
#include "shell/ActionSheetMenu.h"
#include "shell/FileChooser.h"
#include "shell/StatusText.h"

#include <QDateTime>
#include <QtGlobal>

#include <map>
#include <utility>

namespace {

class Persistant final : public PersistantData {
public:
    Persistant()
        : PersistantData("CDataConnection")
    { }

    void Transfer() override
    {
        CDataConnectionSettings& s = DataConnectionSettings();
        TransferInt("gps_connection_type", s.connectionType);
        TransferStringVector("output_filters", s.outputFilters);
    }
};

Persistant g_section;

std::unique_ptr<CDataConnection> g_current;
// The connection chosen and being set up; it replaces the current one only
// once its setup is accepted.
std::unique_ptr<CDataConnection> g_chosen;

template <typename Connection> std::unique_ptr<CDataConnection> Make()
{
    return std::make_unique<Connection>();
}

// In the order the chooser lists them.
constexpr CDataConnection::CConnectionType kTypes[] = {
    { "Serial", CDataConnection::kSerial, Make<CSerialConnection> },
    { "Location Service", CDataConnection::kLocationService, Make<CLocationServiceConnection> },
    { "UDP/IP", CDataConnection::kUDP, Make<CUDPConnection> },
    { "TCP/IP", CDataConnection::kTCPIP, Make<CTCPIPConnection> },
    { "Simulation File", CDataConnection::kSimulation, Make<CNMEASimulation> },
    { "None", CDataConnection::kNone, Make<CNoConnection> },
};

std::map<std::int32_t, CDataConnection::SetupDialogHandler>& SetupDialogs()
{
    static std::map<std::int32_t, CDataConnection::SetupDialogHandler> handlers;
    return handlers;
}

const char* TypeName(std::int32_t id)
{
    for (const CDataConnection::CConnectionType& type : kTypes) {
        if (type.id == id)
            return type.name;
    }
    return "unknown";
}

void LogLastFix()
{
    const COverlayGPSPosition& ship = OwnShip();
    if (!ship.HasPosition() || !ship.HasFixTime())
        return;
    // The fix time is in seconds since 1970 and Qt takes milliseconds: 1.5 becomes 1500.
    const QDateTime time = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(ship.fixTime * 1000.0), Qt::UTC);
    qInfo("Last fix: %.6f %.6f at %s", ship.latitude, ship.longitude,
        qPrintable(time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss 'UTC'"))));
}

// Reports the outcome of a choice to its completion once, and false when
// the choice ends without one.
class ChoiceOutcome {
public:
    explicit ChoiceOutcome(CDataConnection::Completion done)
        : m_done(std::move(done))
    { }
    ChoiceOutcome(const ChoiceOutcome&) = delete;
    ChoiceOutcome& operator=(const ChoiceOutcome&) = delete;
    ~ChoiceOutcome() { Report(false); }

    void Report(bool result)
    {
        // Moved out before it runs, so that a second report, even one made from within the call,
        // finds nothing to run. A moved-from std::function has no specified content, hence the
        // explicit null.
        CDataConnection::Completion done = std::move(m_done);
        m_done = nullptr;
        if (done)
            done(result);
    }

    // Set when a menu entry runs, so that the closing menu does not report false while a setup is
    // still open.
    bool chosen = false;

private:
    CDataConnection::Completion m_done;
};

} // namespace

CDataConnectionSettings& DataConnectionSettings()
{
    static CDataConnectionSettings settings;
    return settings;
}

CDataConnection::~CDataConnection()
{
    NMEADebugLog().Stop();
}

void CDataConnection::OnUpdate(CNMEA_Raw& raw)
{
    // Relaying its own input would send each sentence back to where it came from.
    if (raw.source == this)
        return;
    bool accept = false;
    ApplyNMEAFilter(outputFilter, raw.text, accept);
    if (accept)
        Write(raw.text);
}

void CDataConnection::LoadOutputFilters()
{
    const std::vector<std::string>& lines = DataConnectionSettings().outputFilters;
    if (lines.empty()) {
        // Leaving the channel is final for this object: filter lines stored later count only for a
        // connection made after that.
        StopRelaying();
        return;
    }
    for (const std::string& line : lines)
        AddNMEAFilter(outputFilter, line.c_str());
}

void CDataConnection::Configure(VT_HWND, Completion done)
{
    done(true);
}

bool CDataConnection::Write(const char*)
{
    return false;
}

void CDataConnection::ShowStatus() const
{
    SetStatusText(m_statusText);
    if (!m_statusText.empty())
        qInfo("%s", m_statusText.c_str());
}

void CDataConnection::ReportStatus(std::string text)
{
    // Compared before the move below empties the argument. A repeated status is shown again but
    // logged once.
    const bool changed = text != m_statusText;
    m_statusText = std::move(text);
    SetStatusText(m_statusText);
    if (changed && !m_statusText.empty())
        qInfo("%s", m_statusText.c_str());
}

void CDataConnection::ShowSetupDialog(VT_HWND window, Completion done)
{
    const auto handler = SetupDialogs().find(m_typeId);
    if (handler == SetupDialogs().end() || !handler->second) {
        done(true);
        return;
    }
    const LifeWatch life = m_life;
    // The dialog can finish after the connection is gone: destruction ends m_life first and then
    // closes the dialog, which reports here. In that case only the completion runs. Otherwise the
    // close function is dropped, so that the destructor does not close a dialog that has already
    // finished.
    m_setupDialog.close = handler->second(window, *this, [this, life, done = std::move(done)](bool accepted) {
        if (life.Lives())
            m_setupDialog.close = nullptr;
        done(accepted);
    });
}

void CDataConnection::SetSetupDialogHandler(std::int32_t typeId, SetupDialogHandler handler)
{
    SetupDialogs()[typeId] = std::move(handler);
}

std::span<const CDataConnection::CConnectionType> CDataConnection::Types()
{
    return kTypes;
}

std::unique_ptr<CDataConnection> CDataConnection::Create(std::int32_t id)
{
    for (const CConnectionType& type : kTypes) {
        if (type.id != id)
            continue;
        std::unique_ptr<CDataConnection> connection = type.create();
        // The constructors are not given their id. The setup dialog lookup and the log messages
        // depend on it being set here.
        connection->m_typeId = id;
        return connection;
    }
    return nullptr;
}

CDataConnection* CDataConnection::Current()
{
    return g_current.get();
}

void CDataConnection::OpenConnection()
{
    // An existing connection is never rebuilt here, and one that was closed stays closed.
    if (g_current) {
        if (!g_current->IsClosed())
            g_current->Reopen();
        return;
    }
    CDataConnectionSettings& settings = DataConnectionSettings();
    g_current = Create(settings.connectionType);
    // An id that is not in the table, such as 0, gives null. Location Service (71) is then stored
    // at once, so that the next start finds a valid id.
    if (!g_current && settings.connectionType != kLocationService) {
        settings.connectionType = kLocationService;
        g_section.MarkChanged();
        PersistantData::SaveAll();
        g_current = Create(kLocationService);
    }
    if (!g_current) {
        SetStatusText("The GPS Connection Type is not available");
        qWarning("The GPS Connection Type is not available");
        return;
    }
    g_current->LoadOutputFilters();
    qInfo("Opening the %s connection", TypeName(g_current->m_typeId));
    g_current->Open();
    g_current->ShowStatus();
}

void CDataConnection::CloseConnection()
{
    g_chosen.reset(); // its setup closes unapplied
    CloseCurrent();
}

void CDataConnection::CloseCurrent()
{
    if (!g_current)
        return;
    // Taken out of g_current first, so that Current() is null for code that runs during Close. The
    // object lives to the end of this function, since the log line still reads its type id.
    std::unique_ptr<CDataConnection> connection = std::move(g_current);
    connection->Close();
    qInfo("Closed the %s connection", TypeName(connection->m_typeId));
    LogLastFix();
    ForgetRMCReceiver();
}

void CDataConnection::SelectConnectionType(VT_HWND window, Completion done)
{
    auto menu = std::make_unique<CMenuTree>("GPS Connection", nullptr);
    auto outcome = std::make_shared<ChoiceOutcome>(std::move(done));
    const std::int32_t current = DataConnectionSettings().connectionType;
    for (const CConnectionType& type : kTypes) {
        if (type.id <= 0)
            continue;
        const int appearance = type.id == current ? Appearance::kCurrent : Appearance::kPlain;
        // The type can be captured by reference because kTypes is static. The outcome is shared,
        // and lives until the menu's callbacks and a pending setup have released it.
        menu->AddFunc(type.name, appearance, [window, &type, outcome] {
            outcome->chosen = true;
            onConnectionSelected(window, type, [outcome](bool result) { outcome->Report(result); });
        });
    }
    menu->closeCallback = [outcome] {
        if (!outcome->chosen)
            outcome->Report(false);
    };
    CMenuTree::ShowPopup(std::move(menu), window);
}

// The running connection and the stored type stay as they are until the
// chosen connection's setup is accepted: a cancel leaves them.
void CDataConnection::onConnectionSelected(VT_HWND window, const CConnectionType& type, Completion done)
{
    // An earlier choice still being set up is deleted by this assignment. Its completion can run
    // at that moment, with g_chosen already pointing to the new connection, so the life check
    // below has to come before g_chosen is touched.
    g_chosen = Create(type.id);
    if (!g_chosen) {
        done(false);
        return;
    }
    g_chosen->LoadOutputFilters();
    CDataConnection* connection = g_chosen.get();
    const std::int32_t id = type.id;
    const LifeWatch life = connection->m_life;
    connection->Configure(window, [connection, life, id, done = std::move(done)](bool configured) {
        // A connection replaced while its setup was open is gone.
        if (!life.Lives()) {
            done(false);
            return;
        }
        // Leaves g_chosen in either case; after a cancel the local owner deletes the connection
        // when this completion returns.
        std::unique_ptr<CDataConnection> chosen = std::move(g_chosen);
        if (!configured) {
            done(false);
            return;
        }
        // The old connection closes before the new one opens, so that a port both of them use is
        // free again.
        CloseCurrent();
        g_current = std::move(chosen);
        const bool opened = connection->Open();
        // A connection that fails to open stays current and shows its status, but the stored type
        // remains the former one, which the next start uses.
        if (opened) {
            DataConnectionSettings().connectionType = id;
            g_section.MarkChanged();
            PersistantData::SaveAll();
        }
        connection->ShowStatus();
        done(opened);
    });
}

void CDataConnection::startDebug()
{
    NMEADebugLog().Start();
}

void CDataConnection::stopDebug(VT_HWND window)
{
    // Closed before the file is offered for saving, because saving moves it away.
    NMEADebugLog().Stop();
    if (!window.item)
        return;
    ShowSaveFileDialog(window, "text/plain", CNMEADebugLog::kFileName, [](const std::string& path) {
        // An empty path means nothing was chosen; the log then stays in the temporary folder.
        if (!path.empty() && !MoveFileOrCopy(CNMEADebugLog::Path(), path))
            ReportSaveFailure("The file");
    });
}

bool CDataConnection::IsDebugging()
{
    return NMEADebugLog().IsOpen();
}

void CDataConnection::LogDebugLine(const char* text)
{
    NMEADebugLog().Write(text);
}
