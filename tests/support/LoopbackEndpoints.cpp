// Points every remote service of a test program at 127.0.0.1 before its
// tests run: a test that reaches a service without serving it itself gets a
// refused connection, never a lookup of the maker's hosts. Tests with a
// server of their own point the service at it.

#include "core/web/Endpoints.h"

#include <gtest/gtest.h>

namespace {

// Nothing listens on the discard port of the loopback interface.
const WebEndpoint kUnserved { false, "127.0.0.1", 9 };

class LoopbackEndpoints final : public ::testing::Environment {
public:
    void SetUp() override
    {
        for (WebService service : WebServices())
            SetEndpoint(service, kUnserved);
    }
};

[[maybe_unused]] const ::testing::Environment* const g_environment
    = ::testing::AddGlobalTestEnvironment(new LoopbackEndpoints);

} // namespace
