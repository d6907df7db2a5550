// The recycle kiosk from the command line, as a customer takes it: `kestrelvale --recycle`
// against a loopback partner and kiosk. The whole way (the Trade-In page's link, the kiosk's
// pages, its check, the SIM card, the code) ends with the results posted with the kiosk's token
// and a picture per step; a kiosk or a Trade-In page that does not come, a kiosk that will not
// take the results, or a code that cannot be made, ends the run with status 14 and says where
// and why.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cctype>
#include <cmath>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "AppCommand.h"
#include "ScoreTableRows.h"
#include "TestEnvironment.h"
#include "core/CheckTypes.h"
#include "gfx/Color.h"
#include "gfx/Image.h"
#include "os/Format.h"
#include "os/Sandbox.h"

namespace fs = std::filesystem;

namespace {

using kvtest::LoopbackServer;
using namespace kvtest::e2e;

constexpr const char* kToken = "KIOSK-e2e-51c0";
constexpr const char* kExamsPath = "/kiosk/api/app/send/exams";

std::string page(const std::string& body) {
    return "<html><head><title>Kiosk</title></head><body>" + body + "</body></html>";
}

// The partner's trade-in page with its recycle link, and the kiosk under "/kiosk": its pages
// with the links that go on (the grading page's finish link with `token`), and its post of the
// results answered with `exams`.
void serveKiosk(LoopbackServer& server, const LoopbackServer::Reply& exams,
                const std::string& token = kToken) {
    server.route("POST", "/partner/app/phone/price",
                 LoopbackServer::Reply::with(200, page(R"(<h1>Trade in your phone</h1>
                          <a href="tarnex://?action=ATM_Recycle">Recycle this phone at a kiosk</a>)"),
                                             "text/html"));
    server.route(
        "GET", "/kiosk/webview/app/ad",
        LoopbackServer::Reply::with(
            200, page(R"(<a href="atm://?action=ad_close">Start the check</a>)"), "text/html"));
    server.route(
        "GET", "/kiosk/webview/app/cosmetic",
        LoopbackServer::Reply::with(
            200,
            page(os::format(R"(<a href="atm://?action=finish&token=%@">Finish the grading</a>)",
                            token)),
            "text/html"));
    server.route("POST", kExamsPath, exams);
}

struct KioskRun {
    std::unique_ptr<LoopbackServer> server;
    std::string down;  // the address where nothing listens, when one was named
    fs::path errors, pictures;
    std::future<AppRun> run;
};

class RecycleCommandTest : public kvtest::EnvironmentTest {
  protected:
    // Starts `--recycle` on `device` against a loopback maker, partner and kiosk; `setUp` changes
    // what they serve or where the app looks for them.
    KioskRun start(const std::string& name, const std::string& device,
                   const LoopbackServer::Reply& exams,
                   const std::function<void(KioskRun&, os::Value&)>& setUp = nullptr,
                   const std::string& token = kToken) {
        KioskRun kiosk;
        kiosk.server = std::make_unique<LoopbackServer>();
        LoopbackServer& server = *kiosk.server;
        serveMaker(server);
        servePartner(server, "kiosk@example.com");
        serveKiosk(server, exams, token);
        os::Value config = loopbackConfig(server);
        config["deployment"]["atmServerURL"] = server.url("/kiosk");
        if (setUp) setUp(kiosk, config);
        const fs::path folder = env.home() / name;
        kiosk.pictures = folder / "pictures";
        fs::create_directories(kiosk.pictures);
        const fs::path configFile = folder / "config.json";
        os::file::writeAtomically(configFile, config.dump());
        kiosk.errors = folder / "errors.txt";
        const std::string arguments = os::format(
            "--recycle --device %@ --data '%@' --config '%@' --lang en --verbose --screenshots "
            "'%@'",
            device, (folder / "data").string(), configFile.string(), kiosk.pictures.string());
        kiosk.run = std::async(std::launch::async, [arguments, errors = kiosk.errors] {
            return runApp(arguments, errors);
        });
        return kiosk;
    }
    // An address where nothing listens, once its server has gone.
    static std::string nowhere() {
        LoopbackServer gone;
        return gone.url("");
    }
    static std::vector<LoopbackServer::Request> examPosts(const LoopbackServer& server) {
        std::vector<LoopbackServer::Request> posts;
        for (const auto& r : server.requests())
            if (r.method == "POST" && r.path == kExamsPath) posts.push_back(r);
        return posts;
    }
    // The numbered steps under "What the user did:".
    static size_t journalSteps(const std::string& output) {
        const size_t start = output.find("What the user did:");
        if (start == std::string::npos) return 0;
        size_t steps = 0;
        size_t line = output.find('\n', start);
        while (line != std::string::npos && line + 1 < output.size()) {
            const size_t end = output.find('\n', line + 1);
            const std::string text = output.substr(line + 1, end - line - 1);
            const size_t digit = text.find_first_not_of(' ');
            if (digit == std::string::npos ||
                !std::isdigit(static_cast<unsigned char>(text[digit])))
                break;
            ++steps;
            line = end;
        }
        return steps;
    }
    // A run keeps its pictures in a folder of its own in the one given: the first is run-001.
    static size_t pictureCount(const fs::path& folder) {
        size_t n = 0;
        for (const auto& entry : fs::directory_iterator(folder / "run-001"))
            if (entry.path().extension() == ".png") ++n;
        return n;
    }
};

struct WholeWayCase {
    const char* device;
    // Tests of parts the model lacks: skipped in the run, they hold up no grading and are left out
    // of the results.
    std::set<CheckType> absent;
    bool sim;  // the SIM step asks for the card
};

// The whole way on a healthy device: every step in the journal and pictured, the results posted
// once with the grading page's token, every check of the kiosk's list passed but those of parts
// the model lacks. A tablet and an iPod reach the code as a phone does.
TEST_F(RecycleCommandTest, FromTheTradeInLinkToTheKioskCode) {
    const WholeWayCase cases[] = {
        {"iphone-15-pro", {}, true},
        {"ipad-air-wifi", {CheckTypeGPS}, false},
        {"ipod-touch-7", {CheckTypeFlashlight, CheckTypeGPS}, false},
    };
    std::vector<KioskRun> runs;
    for (const auto& c : cases)
        runs.push_back(start(std::string("whole-way-") + c.device, c.device,
                             LoopbackServer::Reply::with(200, R"({"result": 0})")));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const WholeWayCase& c = cases[i];
        KioskRun& kiosk = runs[i];
        SCOPED_TRACE(c.device);
        const AppRun run = kiosk.run.get();
        const std::string errors = os::file::read(kiosk.errors).value_or("");
        ASSERT_TRUE(WIFEXITED(run.status)) << run.output << errors;
        EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.output << errors;

        // The journal, in the order the person went.
        std::vector<const char*> steps = {"opened the Trade-In tab",
                                          "tapped the link \"Recycle this phone at a kiosk\"",
                                          "tapped the link \"Start the check\"",
                                          "answered \"OK\" to \"Checks not finished\"",
                                          "tapped \"One-Tap\"",
                                          "started the one-tap run",
                                          "saw the run end",
                                          "tapped \"Next\"",
                                          "answered \"OK\" to \"All checks passed\"",
                                          "tapped the link \"Finish the grading\""};
        if (c.sim) steps.push_back("took the SIM card out, as asked");
        for (const char* step :
             {"tapped \"Next\"", "held the code on the screen to the kiosk's scanner",
              "closed the code screen"})
            steps.push_back(step);
        size_t at = 0;
        for (const char* step : steps) {
            const size_t found = run.output.find(step, at);
            ASSERT_NE(found, std::string::npos)
                << "no \"" << step << "\" after the steps before it\n"
                << run.output;
            at = found;
        }
        EXPECT_EQ(contains(run.output, "took the SIM card out"), c.sim) << run.output;
        EXPECT_TRUE(contains(run.output, "Recycle kiosk: the kiosk took the results"))
            << run.output;
        // The kiosk's run: every test of its list passed, but those of parts the model lacks.
        const auto rows = tableRows(run.output);
        ASSERT_FALSE(rows.empty()) << run.output;
        for (const auto& [id, row] : rows)
            EXPECT_EQ(row.outcome, c.absent.contains(id) ? "skipped" : "passed") << id;
        for (CheckType id : c.absent) EXPECT_TRUE(rows.contains(id)) << id;
        // The kiosk leaves out the model-facts test, NFC and wireless charging.
        for (CheckType left : {13, 49, 70}) EXPECT_FALSE(rows.contains(left)) << left;

        // The results posted once, with the grading page's token: each test of the run as passed,
        // none of a part the model lacks.
        const auto posts = examPosts(*kiosk.server);
        ASSERT_EQ(posts.size(), 1u);
        const os::Value body = os::parseJSON(posts[0].body);
        EXPECT_EQ(body["token"], kToken);
        const os::Value exams = os::parseJSON(body["exams"].get<std::string>());
        ASSERT_TRUE(exams.is_object()) << body;
        for (const auto& [id, row] : rows) {
            if (c.absent.contains(id))
                EXPECT_FALSE(exams.contains(std::to_string(id))) << id;
            else
                EXPECT_EQ(exams[std::to_string(id)], true) << id;
        }
        for (const char* left : {"13", "49", "70"}) EXPECT_FALSE(exams.contains(left)) << left;

        // A picture per step of the journal, the code's among them.
        const size_t journal = journalSteps(run.output);
        EXPECT_GT(journal, 10u);
        EXPECT_EQ(pictureCount(kiosk.pictures), journal);
        bool codePictured = false;
        for (const auto& entry : fs::directory_iterator(kiosk.pictures / "run-001")) {
            const std::string name = entry.path().filename().string();
            codePictured |= contains(name, "held-the-code-on-the-screen");
            // The wipe ends the test with its last block: its picture is the blocks the finger
            // went over, pale blue across the screen, not the kiosk's list that came after.
            if (contains(name, "wiped-the-blocks-off-the-screen")) {
                const gfx::Image shot = gfx::Image::fromFile(entry.path());
                size_t blocks = 0, all = 0;
                for (int y = 0; y < shot.pixelHeight(); y += 4)
                    for (int x = 0; x < shot.pixelWidth(); x += 4, ++all) {
                        const gfx::Color colour = shot.pixel(x, y);
                        blocks += std::abs(colour.r - 0.788) < 0.05 &&
                                  std::abs(colour.g - 0.855) < 0.05 &&
                                  std::abs(colour.b - 0.914) < 0.05;
                    }
                EXPECT_GT(static_cast<double>(blocks), 0.3 * static_cast<double>(all)) << name;
            }
        }
        EXPECT_TRUE(codePictured);
    }
}

// A second visit on the folder of the first: the kiosk says every check passed already and goes on
// to the grading at once, and the visit ends with the code as the first did.
TEST_F(RecycleCommandTest, ASecondVisitOnTheSameFolderEndsWithTheCode) {
    const auto ok = LoopbackServer::Reply::with(200, R"({"result": 0})");
    for (const bool second : {false, true}) {
        SCOPED_TRACE(second ? "second visit" : "first visit");
        KioskRun kiosk = start("two-visits", "iphone-8", ok);
        const AppRun run = kiosk.run.get();
        const std::string errors = os::file::read(kiosk.errors).value_or("");
        ASSERT_TRUE(WIFEXITED(run.status)) << run.output << errors;
        EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.output << errors;
        EXPECT_EQ(contains(run.output, "started the one-tap run"), !second) << run.output;
        size_t at = 0;
        for (const char* step :
             {"tapped the link \"Start the check\"", "answered \"OK\" to \"All checks passed\"",
              "tapped the link \"Finish the grading\"",
              "held the code on the screen to the kiosk's scanner", "closed the code screen"}) {
            at = run.output.find(step, at);
            ASSERT_NE(at, std::string::npos) << step << "\n" << run.output;
        }
        EXPECT_FALSE(contains(run.output, "waited for the kiosk's check")) << run.output;
        const auto posts = examPosts(*kiosk.server);
        ASSERT_EQ(posts.size(), 1u);
        EXPECT_EQ(os::parseJSON(posts[0].body)["token"], kToken);
    }
}

class RecycleStopsTest : public RecycleCommandTest {};

// The kiosk's page led elsewhere: its command came from a page that is not the kiosk's and was
// not carried out. The run ends with 14 and says where the command came from, rather than that
// the page showed nothing.
TEST_F(RecycleStopsTest, AKioskCommandFromAPageTheAppDoesNotTrustIsSaidToBe) {
    LoopbackServer elsewhere;
    elsewhere.route(
        "GET", "/ad",
        LoopbackServer::Reply::with(
            200, page(R"(<a href="atm://?action=ad_close">Start the check</a>)"), "text/html"));
    KioskRun kiosk = start("untrusted-page", "iphone-15-pro",
                           LoopbackServer::Reply::with(200, R"({"result": 0})"),
                           [&elsewhere](KioskRun& run, os::Value&) {
                               auto moved = LoopbackServer::Reply::with(302, "");
                               moved.headers.emplace_back("Location", elsewhere.url("/ad"));
                               run.server->route("GET", "/kiosk/webview/app/ad", moved);
                           });
    const AppRun run = kiosk.run.get();
    const std::string errors = os::file::read(kiosk.errors).value_or("");
    ASSERT_TRUE(WIFEXITED(run.status)) << run.output << errors;
    EXPECT_EQ(WEXITSTATUS(run.status), 14) << run.output << errors;
    EXPECT_TRUE(contains(errors,
                         "--recycle: the kiosk stopped before its code: a kiosk command "
                         "was not carried out: it came from a page the app does not "
                         "trust (" +
                             elsewhere.url("/ad")))
        << errors;
    EXPECT_FALSE(contains(errors, "nothing to go on with")) << errors;
    EXPECT_TRUE(contains(run.output, "tapped the link \"Start the check\"")) << run.output;
    EXPECT_TRUE(examPosts(*kiosk.server).empty());
}

struct StopCase {
    const char* name;
    const char* device;
    LoopbackServer::Reply exams;
    // Where the app looks for the partner ("tarnexURL") or the kiosk ("atmServerURL"), when it
    // is to find nothing there.
    const char* missing;
    int status;
    const char* said;            // part of standard error's line, before the failed request
    const char* failedPath;      // the request standard error names as failed, if any
    const char* journal;         // the person's last steps
    size_t posts;                // the results posted
    std::string token = kToken;  // the grading page's
    // What the Trade-In page's server answers instead of the page, and what standard error then
    // says came of the request.
    std::optional<LoopbackServer::Reply> tradeInPage = std::nullopt;
    const char* failure = "cannot connect to host";
};

// Each stop ends the run with its status and says where the kiosk stopped and why; what the
// person saw is in the journal.
TEST_F(RecycleStopsTest, AKioskThatDoesNotComeOrGoOnSaysWhere) {
    const auto ok = LoopbackServer::Reply::with(200, R"({"result": 0})");
    const std::vector<StopCase> cases = {
        {"trade-in-down", "iphone-15-pro", ok, "tarnexURL", 14,
         "the Trade-In page showed no link to recycle the phone, saying \"The page cannot be "
         "reached\"",
         "/partner/app/phone/price",
         "found no link to recycle the phone; the page said \"The page cannot be reached\"", 0},
        // A page whose head came, and then no more: said as a reply that did not end, not as a
        // page that had no answer.
        {"trade-in-stops", "iphone-15-pro", ok, nullptr, 14,
         "the Trade-In page showed no link to recycle the phone", "/partner/app/phone/price",
         "found no link to recycle the phone", 0, kToken,
         LoopbackServer::Reply::trickle(1000, 3600, "text/html"), "reply did not end"},
        {"kiosk-down", "iphone-15-pro", ok, "atmServerURL", 14,
         "a page of the kiosk showed nothing to go on with", "/kiosk/webview/app/ad",
         "waited for the kiosk's page, but it showed nothing to tap", 0},
        {"results-refused", "iphone-15-pro", LoopbackServer::Reply::with(200, R"({"result": 1})"),
         nullptr, 14,
         "the kiosk server did not take the results, saying \"Results not sent: The kiosk could "
         "not take this phone's results.",
         nullptr, "answered \"OK\" to \"Results not sent\"", 5},
        // A result that the lenient reader would take as 0 is no 0: the kiosk did not take them,
        // and standard error says what its server answered.
        {"results-not-zero", "iphone-15-pro",
         LoopbackServer::Reply::with(200, R"({"result": "abc"})"), nullptr, 14,
         "the kiosk server did not take the results, saying \"Results not sent: The kiosk could "
         "not take this phone's results. Please try again later. (result: \"abc\")\"",
         nullptr, "answered \"OK\" to \"Results not sent\"", 5},
        {"worn-phone", "iphone-8-worn", ok, nullptr, 15,
         "not every check passed, so the kiosk did not go on to the grading, saying \"Some "
         "checks did not pass",
         nullptr, "answered \"OK\" to \"Some checks did not pass\"\n", 0},
        // A token of a few KB makes a text too long for any code symbol: the screen shows its
        // picture of no code, which the person sees and does not hold up.
        {"token-too-long", "iphone-15-pro", ok, nullptr, 14,
         "the kiosk took the results, but the code for its scanner could not be made: the code "
         "screen showed no code",
         nullptr, "saw the code screen, but it showed no code to hold to the kiosk's scanner", 1,
         std::string(4000, 'K')},
    };
    std::vector<KioskRun> runs;
    for (const auto& c : cases) {
        runs.push_back(start(
            c.name, c.device, c.exams,
            [&c](KioskRun& kiosk, os::Value& config) {
                if (c.tradeInPage)
                    kiosk.server->route("POST", "/partner/app/phone/price", *c.tradeInPage);
                if (!c.missing) return;
                kiosk.down = nowhere();
                const bool partner = std::string(c.missing) == "tarnexURL";
                config["deployment"][c.missing] = kiosk.down + (partner ? "/partner/" : "/kiosk");
            },
            c.token));
    }
    for (size_t i = 0; i < cases.size(); ++i) {
        const StopCase& c = cases[i];
        SCOPED_TRACE(c.name);
        const AppRun run = runs[i].run.get();
        const std::string errors = os::file::read(runs[i].errors).value_or("");
        ASSERT_TRUE(WIFEXITED(run.status)) << run.output << errors;
        EXPECT_EQ(WEXITSTATUS(run.status), c.status) << run.output << errors;
        EXPECT_TRUE(contains(errors, c.said)) << errors;
        if (c.failedPath) {
            const std::string at = runs[i].down.empty() ? runs[i].server->url("") : runs[i].down;
            EXPECT_TRUE(contains(
                errors, "; the request to " + at + c.failedPath + " failed (" + c.failure + ")"))
                << errors;
        }
        EXPECT_TRUE(contains(run.output, c.journal)) << run.output;
        EXPECT_FALSE(contains(run.output, "held the code on the screen")) << run.output;
        EXPECT_FALSE(contains(run.output, "Recycle kiosk: the kiosk took the results"));
        const auto posts = examPosts(*runs[i].server);
        EXPECT_EQ(posts.size(), c.posts);
        for (const auto& post : posts) EXPECT_EQ(os::parseJSON(post.body)["token"], c.token);
        // The person's steps are pictured however far they went.
        EXPECT_EQ(pictureCount(runs[i].pictures), journalSteps(run.output));
    }
}

}  // namespace
