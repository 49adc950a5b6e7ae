/*
 * Test entry point: parses the gtest flags, sets up the HTTP layer once before any test runs, and
 * registers the simulator environment, which gtest then owns.
 */
#include "net/http_get.h"
#include "relay_test_fixture.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    liaison::httpGlobalInit();
    ::testing::AddGlobalTestEnvironment(new liaison::test::SimulatorEnvironment);
    return RUN_ALL_TESTS();
}
