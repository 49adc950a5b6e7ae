/*
 * Serves the account "acct" through the loopback relay: its profile, two empty API pages and a
 * send page that answers "ok". endpoints.ini points the program at the relay and the fake
 * translator. sends() reads back the key of each send request the relay recorded.
 */
#include "account_fixture.h"

#include "support/temp_program_dir.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QWidget>

namespace liaison::test {

void typeChinese(QWidget* editor, const QString& text)
{
    // Sends one QInputMethodEvent commit per character, not key events.
    for (const QChar ch : text) {
        QInputMethodEvent commit;
        commit.setCommitString(QString(ch));
        QCoreApplication::sendEvent(editor, &commit);
    }
}

void AccountProgramTest::SetUp()
{
    relay.respond("/user/acct.txt", profileText(relay.baseUrl() + "/relay/"));
    relay.respond("/relay/acct/api.asp", "");
    relay.respond("/relay/acct/api2.asp", "");
    relay.respond("/relay/acct/send.asp", "ok");
    TempProgramDir::writeNative(programDir.file("endpoints.ini"),
        "profile_base_url=" + relay.baseUrl() + "/user/\ntranslation_host=" + translator.host() + "\n");
}

void AccountProgramTest::TearDown()
{
    translator.release();
    ProgramTest::TearDown();
}

std::vector<std::string> AccountProgramTest::sends() const
{
    std::vector<std::string> keys;
    for (const RecordedRequest& r : relay.requests())
        if (r.path == "/relay/acct/send.asp")
            keys.push_back(r.target.substr(r.target.find("key=") + 4));
    return keys;
}

} // namespace liaison::test
