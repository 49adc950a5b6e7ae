#pragma once
// The program with the account "acct" served by a loopback relay and the
// fake translator behind it: what every test of typing, translating and
// sending in the window starts from.

#include "support/fake_translator.h"
#include "support/loopback_server.h"
#include "tests/app/program/program_fixture.h"

#include <QString>
#include <string>
#include <vector>

class QWidget;

namespace liaison::test {

// Chinese as an input method delivers it: one committed character at a time.
void typeChinese(QWidget* editor, const QString& text);

class AccountProgramTest : public ProgramTest {
protected:
    // The profile of "acct", its relay pages and an endpoints.ini that
    // points at both servers.
    void SetUp() override;
    void TearDown() override;

    // The keys of the replies the relay received, as sent (percent-encoded).
    std::vector<std::string> sends() const;

    LoopbackServer relay;
    LoopbackServer service;
    FakeTranslator translator{service};
};

} // namespace liaison::test
