#pragma once
// What every end-to-end test opens with: skipped without a display, the
// relay simulator running, the real program copied into a fresh program
// directory whose endpoints.ini points at the simulator. The test adds its
// own files, then starts the program with launch().

#include "relay_sim.h"
#include "support/desktop_driver.h"
#include "support/spawned_program.h"
#include "support/temp_program_dir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace liaison::test {

class EndToEndTest : public ::testing::Test {
protected:
    void SetUp() override;

    // A setting.ini that remembers the account "e2e" and sends the
    // translation (or the typed text).
    void rememberAccount(bool sendTranslation);
    // Starts the copied program and waits (up to 20 s) for its window,
    // then in `window`; false when none appeared.
    bool launch();

    relaysim::RelaySimulator simulator;
    TempProgramDir dir;
    std::unique_ptr<SpawnedProgram> program;
    WindowGeometry window;
};

// The requests the simulator has heard whose target starts with `start`,
// in the order they came.
std::vector<relaysim::RecordedRequest> requestsTo(const relaysim::RelaySimulator& simulator, const std::string& start);

// "%XX" for every byte, as the program sends text.
std::string percentEncoded(const std::string& bytes);

} // namespace liaison::test
