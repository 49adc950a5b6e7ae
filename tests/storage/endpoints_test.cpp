// "endpoints.ini": key=value lines over the defaults.

#include "storage/endpoints.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

using namespace liaison;
using liaison::test::TempProgramDir;
using liaison::test::TempProgramDirTest;

// Found by argument-dependent lookup, so beside the type.
namespace liaison {

// Equality compares only these three fields, and PrintTo prints the same three when an EXPECT_EQ
// fails.
bool operator==(const Endpoints& a, const Endpoints& b)
{
    return a.profileBaseUrl == b.profileBaseUrl && a.translationHost == b.translationHost
        && a.makerPageUrl == b.makerPageUrl;
}

void PrintTo(const Endpoints& e, std::ostream* os)
{
    *os << "{" << e.profileBaseUrl << ", " << e.translationHost << ", " << e.makerPageUrl << "}";
}

} // namespace liaison

namespace {

Endpoints withHost(std::string host)
{
    Endpoints e = defaultEndpoints();
    e.translationHost = std::move(host);
    return e;
}

// name becomes the test's suffix; a nullopt file means no endpoints.ini is written, and expected
// is compared as a whole.
struct EndpointsCase {
    const char* name;
    std::optional<std::string> file;
    Endpoints expected;
};

// Test names in CTest show the case name, not its bytes.
void PrintTo(const EndpointsCase& c, std::ostream* os)
{
    *os << c.name;
}

class EndpointsTest : public TempProgramDirTest, public ::testing::WithParamInterface<EndpointsCase> {};

TEST_P(EndpointsTest, ReadsKeysOverDefaults)
{
    const EndpointsCase& c = GetParam();
    // Skipping the write is what lets the NoFile case read with no file present.
    if (c.file)
        TempProgramDir::writeNative("endpoints.ini", *c.file);
    EXPECT_EQ(readEndpoints(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Files, EndpointsTest,
    ::testing::Values(
        EndpointsCase{"NoFile", std::nullopt,
            Endpoints{"http://127.0.0.1:8920/user/", "translate.googleapis.com", "http://127.0.0.1:8920/about"}},
        EndpointsCase{"AllKeysCrLf",
            "profile_base_url=http://127.0.0.1:1/u/\r\ntranslation_host=127.0.0.1:2\r\n"
            "maker_page_url=http://127.0.0.1:3/m\r\n",
            Endpoints{"http://127.0.0.1:1/u/", "127.0.0.1:2", "http://127.0.0.1:3/m"}},
        EndpointsCase{
            "WhitespaceTrimmedLfNoFinalEnd", "  translation_host =\t127.0.0.1:9 \nx", withHost("127.0.0.1:9")},
        EndpointsCase{"UnknownAndMalformedIgnored",
            "colour=red\nno equals sign\n=127.0.0.1:5\ntranslation_host=127.0.0.1:7\n", withHost("127.0.0.1:7")},
        EndpointsCase{"ValueMayHoldEquals", "maker_page_url=http://127.0.0.1/a?b=c\n",
            Endpoints{"http://127.0.0.1:8920/user/", "translate.googleapis.com", "http://127.0.0.1/a?b=c"}},
        EndpointsCase{"ByteOrderMark", "\xEF\xBB\xBFtranslation_host=127.0.0.1:4\n", withHost("127.0.0.1:4")},
        EndpointsCase{"EmptyValueKeepsDefault", "translation_host=\n", defaultEndpoints()}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

// An installed copy: the user's own file in the working folder over the one
// shipped beside the program over the defaults, key by key.
TEST_F(TempProgramDirTest, UsersFileOverTheShippedOne)
{
    const std::string shipped = programDir.file("shipped");
    std::filesystem::create_directory(shipped);
    TempProgramDir::writeNative(
        shipped + "/endpoints.ini", "translation_host=127.0.0.1:1\nmaker_page_url=http://127.0.0.1:1/about\n");
    // With only the shipped file present, the profile URL, which that file never sets, stays at
    // its default.
    EXPECT_EQ(readEndpointsFor(shipped),
        (Endpoints{"http://127.0.0.1:8920/user/", "127.0.0.1:1", "http://127.0.0.1:1/about"}));
    TempProgramDir::writeNative("endpoints.ini", "translation_host=127.0.0.1:2\n");
    // The user's file sets only translation_host, so the maker URL still comes from the shipped
    // file: the files merge key by key.
    EXPECT_EQ(readEndpointsFor(shipped),
        (Endpoints{"http://127.0.0.1:8920/user/", "127.0.0.1:2", "http://127.0.0.1:1/about"}));
    // No shipped folder, or none there: the user's file over the defaults.
    EXPECT_EQ(readEndpointsFor(""), withHost("127.0.0.1:2"));
    // A shipped folder that does not exist reads the same as the empty path.
    EXPECT_EQ(readEndpointsFor(programDir.file("missing")), withHost("127.0.0.1:2"));
}
