/*
 * Checks that a service address survives its text form and the settings file. The first test
 * parses texts into a scheme flag, host and port; the second loads a settings file, changes one
 * endpoint, saves, and reads the file back with KeyValueFile. Endpoints live outside the tests, so
 * the second sets its starting values before loading.
 */
#include "core/web/Endpoints.h"

#include "core/settings/KeyValueFile.h"
#include "core/settings/PersistantData.h"
#include "platform/Folders.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

TEST(Endpoints, TextFormRoundTrips)
{
    struct Case {
        const char* text;
        bool ok;
        WebEndpoint endpoint;
    };
    // A port of 0 means that the text names none. A lone slash after the port is accepted, a
    // longer path is not.
    const Case cases[] = {
        { "https://store.veltrope.example", true, { true, "store.veltrope.example", 0 } },
        { "http://127.0.0.1:8123", true, { false, "127.0.0.1", 8123 } },
        { "http://127.0.0.1:8123/", true, { false, "127.0.0.1", 8123 } },
        { "ftp://host", false, {} },
        { "https://", false, {} },
        { "https://host/path", false, {} },
        { "host:80", false, {} },
        { "", false, {} },
    };
    for (const Case& c : cases) {
        // Starts with values that no row yields, so a failed parse that still wrote to the
        // endpoint would show.
        WebEndpoint endpoint { true, "unchanged", 1 };
        EXPECT_EQ(ParseEndpointText(c.text, endpoint), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(endpoint, c.endpoint) << c.text;
            EXPECT_EQ(ParseEndpointText(EndpointText(endpoint), endpoint), true);
        } else {
            EXPECT_EQ(endpoint, (WebEndpoint { true, "unchanged", 1 })) << c.text;
        }
    }
}

TEST(Endpoints, AreKeptInTheSettingsFile)
{
    for (WebService service : WebServices())
        SetEndpoint(service, DefaultEndpoint(service)); // the test programs start on loopback
    const std::string settings = GetAppDataPath() + "/veltrope.ini";
    ostrel::test::WriteFile(settings,
        "CWebEndpoints:terrain_tiles=http%3a%2f%2f127.0.0.1%3a9000\n"
        "CWebEndpoints:cloud_sync=not+a+url\n");
    PersistantData::LoadAll("veltrope");
    EXPECT_EQ(GetEndpoint(WebService::TerrainTiles), (WebEndpoint { false, "127.0.0.1", 9000 }));
    EXPECT_EQ(GetEndpoint(WebService::CloudSync), (WebEndpoint { true, "sync.veltrope.example", 0 }))
        << "an unreadable entry keeps the default";
    EXPECT_EQ(GetEndpoint(WebService::MapStore), (WebEndpoint { true, "store.veltrope.example", 0 }));

    SetEndpoint(WebService::MapStore, { false, "127.0.0.1", 8080 });
    ASSERT_TRUE(PersistantData::SaveAll());
    KeyValueFile saved;
    ASSERT_TRUE(saved.Load(settings));
    EXPECT_EQ(saved.GetString("CWebEndpoints:map_store"), "http://127.0.0.1:8080");
    // The save writes the endpoint in force, so the unreadable text loaded for this service is
    // replaced by its default.
    EXPECT_EQ(saved.GetString("CWebEndpoints:cloud_sync"), "https://sync.veltrope.example");
}

} // namespace
