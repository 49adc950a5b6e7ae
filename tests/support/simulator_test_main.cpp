// The main() of the programs whose tests share one relay simulator: it is
// started once before the first test and reset by each fixture.

#include "net/http_get.h"
#include "support/simulator_fixture.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    liaison::httpGlobalInit();
    ::testing::AddGlobalTestEnvironment(new liaison::test::SimulatorEnvironment);
    return RUN_ALL_TESTS();
}
