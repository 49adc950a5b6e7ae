// relay-sim: the local chat relay, profile server, customer page and demo
// translators, on 127.0.0.1, until interrupted.

#include "relay_sim.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Prints the routes and the control interface to stdout; main calls it for --help or -h, then
// exits 0.
void printUsage()
{
    std::puts("Usage: relay-sim [--port N] [--mangle KIND]\n"
              "\n"
              "A local chat relay for Liaison on 127.0.0.1 (default port 8920):\n"
              "  /                         accounts and a link to each customer page\n"
              "  /chat/<account>           type as the customer, see the operator's replies\n"
              "  /user/<account>.txt       the account's profile (any account works)\n"
              "  /relay/<account>/api.asp  the operator's latest message\n"
              "  /relay/<account>/api2.asp the customer's latest message\n"
              "  /relay/<account>/send.asp?id=admin&key=...  a reply from the operator\n"
              "  /about                    the about page");
    // The default keys, never ones set later.
    const relaysim::EngineKeys keys;
    // The keys shown come from a default-constructed EngineKeys.
    std::printf("Offline demo translators, all with the same small phrasebook (English <-> Chinese):\n"
                "  GET  /translate_a/single           the Google web interface (no key)\n"
                "  POST /translate                    LibreTranslate (no key unless one is set)\n"
                "  POST /v2/translate                 DeepL, key %s\n"
                "  GET|POST /api/trans/vip/translate  Baidu, appid %s, key %s\n",
        keys.deepl.c_str(), keys.baiduAppid.c_str(), keys.baiduKey.c_str());
    std::puts("Control interface for tests (a POST needs a body, even an empty one: curl -d ''):\n"
              "  POST /control/reset                                     (the engine keys too)\n"
              "  POST /control/answer?account=A&page=api.asp|api2.asp   (body: the raw answer)\n"
              "  GET  /control/requests                                  (every request, JSON)\n"
              "  POST /control/engine-keys?deepl=K&baidu.appid=A&baidu.key=K&libretranslate=K\n"
              "       (any of them; an empty libretranslate= asks for no key)\n"
              "  POST /control/fault?path=/relay/A/api2.asp&kind=K[&status=N][&mb=N][&ms=N][&retry-after=N]\n"
              "       K: none hang status garbage invalid-utf8 huge no-marker delay\n"
              "          body (body: the raw answer)\n"
              "          rate-limit quota bad-key captcha: a refusal in the shape of the translator\n"
              "          at that path; rate-limit with retry-after=N sends Retry-After: N\n"
              "  POST /control/mangle?kind=K   (or --mangle K at start)\n"
              "       what every translator does to the placeholders {1} or <x id=\"1\"/> of its answers\n"
              "       K: none reorder spaces full-width letters drop double");
}

} // namespace

int main(int argc, char** argv)
{
    int port = 8920;
    relaysim::Mangling mangling = relaysim::Mangling::None;
    // Options are read left to right. Of two --port or two --mangle options, the later wins, and
    // --help stops at once even after other options.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            printUsage();
            return 0;
        }
        // An option given as the last argument, with no value after it, falls through to "unknown
        // argument" and exit 2.
        if (std::strcmp(argv[i], "--port") == 0 && i + 1 < argc) {
            char* end = nullptr;
            const long value = std::strtol(argv[++i], &end, 10);
            // end must reach the terminator, so "80x" is rejected. The range check keeps the cast
            // to int within 0..65535.
            if (*end != '\0' || value < 0 || value > 65535) {
                std::fprintf(stderr, "relay-sim: not a port: %s\n", argv[i]);
                return 2;
            }
            port = static_cast<int>(value);
            continue;
        }
        if (std::strcmp(argv[i], "--mangle") == 0 && i + 1 < argc) {
            // A null result means the name matched no kind; the message points to --help, which
            // lists the kinds.
            const auto kind = relaysim::manglingByName(argv[++i]);
            if (!kind) {
                std::fprintf(stderr, "relay-sim: not a way to mangle placeholders: %s (try --help)\n", argv[i]);
                return 2;
            }
            mangling = *kind;
            continue;
        }
        std::fprintf(stderr, "relay-sim: unknown argument: %s (try --help)\n", argv[i]);
        return 2;
    }

    // Blocked here, before the server threads exist, so only sigwait sees them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // Threads started later inherit this mask, so a SIGINT or SIGTERM stays pending for sigwait
    // below instead of ending the process at once.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    relaysim::RelaySimulator simulator;
    // Exit status 1 when the port cannot be bound, 2 for bad arguments, 0 after a signal or
    // --help.
    if (!simulator.start(port)) {
        std::fprintf(stderr, "relay-sim: cannot listen on 127.0.0.1:%d (in use?)\n", port);
        return 1;
    }
    simulator.setMangling(mangling);
    std::printf("relay-sim: listening on %s (customer page: %schat/test)\n", simulator.baseUrl().c_str(),
        simulator.baseUrl().c_str());
    // Flushed so that a caller reading a pipe sees the address as soon as the server listens; when
    // stdout is not a terminal, it is otherwise block-buffered.
    std::fflush(stdout);

    int received = 0;
    // Blocks until SIGINT or SIGTERM arrives; which of the two arrived is not used.
    sigwait(&signals, &received);
    // The servers are stopped before main returns 0.
    simulator.stop();
    return 0;
}
