#pragma once
// A relay simulator shared by the tests of one executable, started once,
// and reset before every test.

#include "relay_sim.h"

#include <gtest/gtest.h>

#include <memory>

namespace liaison::test {

class SimulatorEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        s_simulator = std::make_unique<relaysim::RelaySimulator>();
        ASSERT_TRUE(s_simulator->start(0));
    }
    void TearDown() override { s_simulator.reset(); }

    static relaysim::RelaySimulator& simulator() { return *s_simulator; }

private:
    static inline std::unique_ptr<relaysim::RelaySimulator> s_simulator;
};

inline relaysim::RelaySimulator& simulator()
{
    return SimulatorEnvironment::simulator();
}

inline relaysim::Fault fault(relaysim::FaultKind kind, int status = 500, std::size_t megabytes = 1)
{
    relaysim::Fault f;
    f.kind = kind;
    f.status = status;
    f.megabytes = megabytes;
    return f;
}

} // namespace liaison::test
