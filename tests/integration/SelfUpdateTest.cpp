// The self-update against the local publisher site: the update check of an installed 1.0.0.9
// (through update_probe, which runs it as the launcher does and then starts the hand-off), the
// download's failures, the signature check, and the hand-off mode of the real program.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "LocalSite.h"
#include "platform/FileSystem.h"
#include "platform/UniqueFd.h"
#include "support/SmallDisk.h"
#include "support/TestSupport.h"
#include "update/FileDigest.h"
#include "update/UpdateDownload.h"
#include "update/UpdateLog.h"
#include "update/UpdateSignature.h"

namespace {

using testing_support::RunCommand;
using testing_support::ShellQuote;
using testing_support::SmallDisk;
using testing_support::TempDir;
using testing_support::UpdateLogMessages;
using testing_support::VersionNoteOf;

const std::string kSeparator = "=====================";
const std::string kBuild = "orvenna-1.0.1.0";

std::string Md5(const std::string& path) {
    std::string digest;
    ComputeFileMd5(path, digest);
    return digest;
}

void MustRun(const std::string& command) {
    const auto result = RunCommand(command + " 2>&1");
    ASSERT_EQ(result.exitCode, 0) << command << "\n" << result.output;
}

// Compares messages with expected; an expected entry that starts with "~" needs only to be
// contained in its message.
void ExpectMessages(const std::vector<std::string>& messages,
                    const std::vector<std::string>& expected) {
    ASSERT_EQ(messages.size(), expected.size()) << testing::PrintToString(messages);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (!expected[i].empty() && expected[i][0] == '~') {
            EXPECT_NE(messages[i].find(expected[i].substr(1)), std::string::npos)
                << i << ": " << messages[i];
        } else {
            EXPECT_EQ(messages[i], expected[i]) << i;
        }
    }
}

class SelfUpdateTest : public ::testing::Test {
protected:
    // The builds the site serves, made once: a 1.0.1.0 signed with the demo key, the same
    // build with one byte changed under the same signature, the same build signed by a key
    // the program does not trust, and the same build unsigned.
    static void SetUpTestSuite() {
        s_builds = std::make_unique<TempDir>();
        const TempDir& b = *s_builds;
        const std::string good = b / kBuild;
        MustRun(ShellQuote(STAMP_TOOL) + " " + ShellQuote(ORVENNA_EXE) + " " + ShellQuote(good) +
                " 1.0.1.0");
        MustRun("minisign -S -s " + ShellQuote(DEMO_SECRET_KEY) + " -m " + ShellQuote(good) +
                " -t 'orvenna 1.0.1.0' </dev/null");
        MustRun("cp " + ShellQuote(good) + " " + ShellQuote(b / "tampered") + " && cp " +
                ShellQuote(good + ".minisig") + " " + ShellQuote(b / "tampered.minisig") +
                " && printf 'X' | dd of=" + ShellQuote(b / "tampered") +
                " bs=1 seek=4096 conv=notrunc status=none");
        MustRun("minisign -G -W -p " + ShellQuote(b / "foreign.pub") + " -s " +
                ShellQuote(b / "foreign.key") + " </dev/null >/dev/null && cp " + ShellQuote(good) +
                " " + ShellQuote(b / "foreign") + " && minisign -S -s " +
                ShellQuote(b / "foreign.key") + " -m " + ShellQuote(b / "foreign") + " </dev/null");
        MustRun("cp " + ShellQuote(good) + " " + ShellQuote(b / "unsigned"));
        s_newDigest = Md5(good);
    }
    static void TearDownTestSuite() { s_builds.reset(); }

    void SetUp() override {
        ASSERT_TRUE(platform::MakeFolderWithParents(m_data + "/plexo/qv/res", 0755));
        ASSERT_TRUE(platform::CopyFileReplacing(ORVENNA_EXE, m_installed));
        m_oldDigest = Md5(m_installed);
    }

    static std::string Builds() { return s_builds->Path(); }
    std::string BuildUrl(const LocalSite& site, const std::string& name = kBuild) const {
        return site.Base() + "/builds/" + name;
    }

    std::string Environment(const std::string& publisher) const {
        return "env -u DISPLAY -u WAYLAND_DISPLAY HOME=" + ShellQuote(m_home.Path()) +
               " XDG_DATA_HOME=" + ShellQuote(m_data) +
               " XDG_CACHE_HOME=" + ShellQuote(m_home / "cache") +
               " ORVENNA_PUBLISHER=" + ShellQuote(publisher) + " ";
    }

    // The launcher's check for the installed program; returns the probe's output. When it
    // hands off, the output ends only once the hand-off and the launcher it starts have ended
    // (they hold the same pipe).
    std::string RunCheck(const std::string& publisher, unsigned stallSeconds = 30,
                         const std::string& moreEnvironment = "") const {
        return RunCommand(Environment(publisher) + moreEnvironment + " " +
                          ShellQuote(UPDATE_PROBE) + " " + ShellQuote(m_installed) + " " +
                          std::to_string(stallSeconds) + " 2>&1")
            .output;
    }

    // The installed program's log, without the check address that opens every check.
    std::vector<std::string> CheckLog(const std::string& publisher) const {
        auto messages = UpdateLogMessages(m_log);
        if (messages.empty()) {
            ADD_FAILURE() << "no update log";
            return messages;
        }
        EXPECT_EQ(messages.front(), publisher + "/getClientVersion.php?p=plexo&g=qv&v=1.0.0.9");
        messages.erase(messages.begin());
        return messages;
    }

    std::string Temporary() const { return m_data + "/cache/pxqvtmp.exe"; }

    // Moves the data folder onto a disk of its own, with room for two builds and more, and
    // sets up the test's files again there.
    std::unique_ptr<SmallDisk> DataOnSmallDisk() {
        auto disk = std::make_unique<SmallDisk>(
            m_data,
            4 * static_cast<std::uint64_t>(*platform::FileSizeOf(ORVENNA_EXE)) + (16 << 20));
        SetUp();
        return disk;
    }
    std::uint64_t BuildBytes() const {
        return static_cast<std::uint64_t>(*platform::FileSizeOf(Builds() + "/" + kBuild));
    }
    bool InstalledIsOld() const { return Md5(m_installed) == m_oldDigest; }

    static inline std::unique_ptr<TempDir> s_builds;
    static inline std::string s_newDigest;
    TempDir m_home;
    const std::string m_data = m_home / "my data";  // a blank in every path
    const std::string m_installed = m_data + "/plexo/qv/orvenna";
    const std::string m_log = m_data + "/plexo/qv/res/update.log";
    std::string m_oldDigest;
};

TEST_F(SelfUpdateTest, ASignedNewerBuildReplacesTheInstalledOneAndStartsIt) {
    LocalSite site({"--builds", Builds()});
    LocalSite answering({"--version-answer", BuildUrl(site)});
    const std::string output = RunCheck(answering.Base());
    EXPECT_NE(output.find("hand-off"), std::string::npos) << output;
    // The launcher the hand-off starts has no display here: it says so, which shows it ran.
    EXPECT_NE(output.find("cannot open the X display"), std::string::npos) << output;

    const auto size = std::to_string(*platform::FileSizeOf(Builds() + "/" + kBuild));
    ExpectMessages(
        CheckLog(answering.Base()),
        {"Http QueryInfoStatusCode:200", "Server response check version msg:" + BuildUrl(site),
         "ExcuUpdate,URL=" + BuildUrl(site), "Http QueryInfoStatusCode:200",
         "Content length:" + size, "Finish download,file size=" + size,
         "Finish download,file md5=" + s_newDigest,
         "Signature check passed,key id=B13A2609940FBD19",
         "Finish download,current file md5=" + s_newDigest,
         "Update success.Current Version:1.0.1.0", kSeparator});
    EXPECT_EQ(VersionNoteOf(m_installed), "1.0.1.0");
    EXPECT_EQ(Md5(m_installed), s_newDigest);
    struct stat st {};
    ASSERT_EQ(::stat(m_installed.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    // The version server was asked with the installed program's version.
    EXPECT_NE(answering.Get("/__control/versions").find("\"v\": \"1.0.0.9\""), std::string::npos)
        << answering.Get("/__control/versions");
}

TEST_F(SelfUpdateTest, AnswersThatMeanNoUpdateEndTheCheck) {
    // Lengths count characters: five Chinese characters are 15 bytes but still no update.
    for (const std::string answer : {"", "0", "-1", "12345", "-12345678", "一二三四五"}) {
        SCOPED_TRACE("answer \"" + answer + "\"");
        platform::DeleteFile(m_log);
        LocalSite site({"--version-answer", answer});
        EXPECT_NE(RunCheck(site.Base()).find("no update"), std::string::npos);
        ExpectMessages(CheckLog(site.Base()), {"Http QueryInfoStatusCode:200",
                                               "Server response check version msg:" + answer,
                                               "Finish Update.", kSeparator});
    }
}

TEST_F(SelfUpdateTest, SixCharactersAreAnAddressAndALineBreakStaysInIt) {
    {
        LocalSite site({"--version-answer", "123456"});
        EXPECT_NE(RunCheck(site.Base()).find("no update"), std::string::npos);
        // "123456" cannot be requested: the download ends before any status line.
        ExpectMessages(CheckLog(site.Base()),
                       {"Http QueryInfoStatusCode:200", "Server response check version msg:123456",
                        "ExcuUpdate,URL=123456"});
    }
    platform::DeleteFile(m_log);
    LocalSite builds({"--builds", Builds()});
    const std::string url = BuildUrl(builds) + "\n";
    LocalSite site({"--version-answer", url});
    EXPECT_NE(RunCheck(site.Base()).find("hand-off"), std::string::npos);
    const auto messages = CheckLog(site.Base());
    ASSERT_GE(messages.size(), 3u);
    EXPECT_EQ(messages[1], "Server response check version msg:" + url);
    EXPECT_EQ(messages[2], "ExcuUpdate,URL=" + url);
    EXPECT_EQ(messages.back(), kSeparator);
    EXPECT_EQ(VersionNoteOf(m_installed), "1.0.1.0");
}

TEST_F(SelfUpdateTest, TheRequestsGoThroughTheDesktopsProxy) {
    // The site stands in for a proxy: a name that resolves nowhere still gets its answer.
    LocalSite proxy({"--version-answer", "0"});
    const std::string publisher = "http://orvenna-through-proxy.invalid";
    EXPECT_NE(RunCheck(publisher, 30, "http_proxy=" + proxy.Base()).find("no update"),
              std::string::npos);
    ExpectMessages(CheckLog(publisher),
                   {"Http QueryInfoStatusCode:200", "Server response check version msg:0",
                    "Finish Update.", kSeparator});
    const std::string requests = proxy.Get("/__control/requests");
    EXPECT_NE(requests.find("http://orvenna-through-proxy.invalid/getClientVersion.php"),
              std::string::npos)
        << requests;
}

TEST_F(SelfUpdateTest, ALongAnswerIsOneAddress) {
    // Read whole however it arrives: not only its last kilobyte.
    LocalSite builds({"--builds", Builds()});
    const std::string url = builds.Base() + "/builds/" + std::string(1500, 'a');
    LocalSite site({"--version-answer", url});
    EXPECT_NE(RunCheck(site.Base()).find("no update"), std::string::npos);
    ExpectMessages(CheckLog(site.Base()),
                   {"Http QueryInfoStatusCode:200", "Server response check version msg:" + url,
                    "ExcuUpdate,URL=" + url, "Http QueryInfoStatusCode:404"});
}

TEST_F(SelfUpdateTest, AVersionServerThatCannotBeReachedMeansNoUpdate) {
    const struct {
        std::string publisher;
        std::string why;
    } cases[] = {
        {"http://127.0.0.1:" + std::to_string(UnusedPort()), "Connection refused"},
        {"http://orvenna-update-check.invalid", "orvenna-update-check.invalid"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.publisher);
        platform::DeleteFile(m_log);
        EXPECT_NE(RunCheck(c.publisher).find("no update"), std::string::npos);
        ExpectMessages(CheckLog(c.publisher),
                       {"Try Download File Exception", "~" + c.why,
                        "Server response check version msg:", "Finish Update.", kSeparator});
    }
    // A server whose queue of connections is full never accepts: the connection times out.
    {
        platform::DeleteFile(m_log);
        int port = 0;
        const platform::UniqueFd listener = ListenOnLoopback(0, port);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        std::vector<platform::UniqueFd> queued;
        for (int i = 0; i < 3; ++i) {
            queued.emplace_back(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
            ::connect(queued.back().Get(), reinterpret_cast<sockaddr*>(&address), sizeof address);
        }
        const std::string publisher = "http://127.0.0.1:" + std::to_string(port);
        EXPECT_NE(RunCheck(publisher).find("no update"), std::string::npos);
        ExpectMessages(CheckLog(publisher),
                       {"Try Download File Exception", "~timed out",
                        "Server response check version msg:", "Finish Update.", kSeparator});
    }
    // A status of 400 or more: its line, and no answer.
    platform::DeleteFile(m_log);
    LocalSite site({"--fault", "/getClientVersion.php=status,status=400", "--version-answer",
                    "http://127.0.0.1:1/builds/x"});
    EXPECT_NE(RunCheck(site.Base()).find("no update"), std::string::npos);
    ExpectMessages(CheckLog(site.Base()),
                   {"Http QueryInfoStatusCode:400",
                    "Server response check version msg:", "Finish Update.", kSeparator});
}

TEST_F(SelfUpdateTest, DownloadFailuresAbandonTheUpdateAndKeepTheInstalledBuild) {
    const auto size = *platform::FileSizeOf(Builds() + "/" + kBuild);
    const std::string total = std::to_string(size);
    constexpr std::int64_t kNone = -1;     // no temporary build
    constexpr std::int64_t kPartial = -2;  // some bytes, fewer than the build's
    const struct {
        const char* name;
        std::string fault;                  // on the build's path
        std::vector<std::string> expected;  // after "ExcuUpdate,URL="
        std::int64_t leftBytes;             // the temporary build's size afterwards
    } cases[] = {
        {"status 400", "status,status=400", {"Http QueryInfoStatusCode:400"}, kNone},
        // 399 is accepted: its short body is downloaded, and then refused by its signature.
        {"status 399",
         "status,status=399",
         {"Http QueryInfoStatusCode:399", "Content length:11", "Finish download,file size=11",
          "~Finish download,file md5=",
          "ERROR!Signature check failed:signature does not match the build,build deleted"},
         kNone},
        {"no Content-Length",
         "no-length",
         {"Http QueryInfoStatusCode:200", "Content length:0",
          "ERROR!Before download dwFileSize == dwToatlSize,exit"},
         0},
        {"short body",
         "short",
         {"Http QueryInfoStatusCode:200", "Content length:" + total},
         size / 2},
        {"reset in the body",
         "reset,after=body",
         {"Http QueryInfoStatusCode:200", "Content length:" + total, "Try Download File Exception",
          "~Connection reset by peer"},
         kPartial},
        {"stall in the body",
         "stall,after=body,seconds=20",
         {"Http QueryInfoStatusCode:200", "Content length:" + total, "Try Download File Exception",
          "~timed out"},
         size / 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::DeleteFile(m_log);
        LocalSite builds({"--builds", Builds(), "--fault", "/builds/" + kBuild + "=" + c.fault});
        LocalSite site({"--version-answer", BuildUrl(builds)});
        EXPECT_NE(RunCheck(site.Base(), /*stallSeconds=*/2).find("no update"), std::string::npos);
        std::vector<std::string> expected = {
            "Http QueryInfoStatusCode:200", "Server response check version msg:" + BuildUrl(builds),
            "ExcuUpdate,URL=" + BuildUrl(builds)};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        ExpectMessages(CheckLog(site.Base()), expected);
        const std::int64_t left = platform::FileSizeOf(Temporary()).value_or(kNone);
        if (c.leftBytes == kPartial) {
            EXPECT_GT(left, 0);
            EXPECT_LT(left, size);
        } else {
            EXPECT_EQ(left, c.leftBytes);
        }
        EXPECT_TRUE(InstalledIsOld());
    }
}

// Answers one canned response to every connection on a loopback port, for what the local
// site does not say: sizes past 2 GiB.
class CannedServer {
public:
    explicit CannedServer(std::string response) : m_response(std::move(response)) {
        m_listener = ListenOnLoopback(4, m_port);
        m_thread = std::thread([this] {
            while (true) {
                platform::UniqueFd client(
                    ::accept4(m_listener.Get(), nullptr, nullptr, SOCK_CLOEXEC));
                if (!client || m_stop) {
                    return;
                }
                char request[4096];
                [[maybe_unused]] const auto got = ::recv(client.Get(), request, sizeof request, 0);
                [[maybe_unused]] const auto sent =
                    ::send(client.Get(), m_response.data(), m_response.size(), MSG_NOSIGNAL);
            }
        });
    }
    ~CannedServer() {
        m_stop = true;
        ::shutdown(m_listener.Get(), SHUT_RDWR);
        m_thread.join();
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/build"; }

private:
    std::string m_response;
    platform::UniqueFd m_listener;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

TEST_F(SelfUpdateTest, AFullDiskAbandonsTheDownloadAndTheNextCheckWithRoomInstallsIt) {
    SKIP_WITHOUT_SMALL_DISKS();
    const auto disk = DataOnSmallDisk();
    disk->LeaveFree(BuildBytes() / 2);
    LocalSite builds({"--builds", Builds()});
    LocalSite site({"--version-answer", BuildUrl(builds)});
    EXPECT_NE(RunCheck(site.Base()).find("no update"), std::string::npos);
    // The partial build is deleted, which leaves room for the log's lines.
    ExpectMessages(
        CheckLog(site.Base()),
        {"Http QueryInfoStatusCode:200", "Server response check version msg:" + BuildUrl(builds),
         "ExcuUpdate,URL=" + BuildUrl(builds), "Http QueryInfoStatusCode:200",
         "Content length:" + std::to_string(BuildBytes()), "Try Download File Exception",
         "No space left on device"});
    EXPECT_FALSE(platform::PathExists(Temporary()));
    EXPECT_TRUE(InstalledIsOld());

    disk->Resize(4 * BuildBytes());
    platform::DeleteFile(m_log);
    EXPECT_NE(RunCheck(site.Base()).find("hand-off"), std::string::npos);
    EXPECT_EQ(UpdateLogMessages(m_log).back(), kSeparator);
    EXPECT_EQ(Md5(m_installed), s_newDigest);
}

TEST_F(SelfUpdateTest, TheDownloadStopsBeforeABuildThatIsAlreadyThereOrTooLarge) {
    ASSERT_TRUE(platform::MakeFolderWithParents(m_data + "/cache", 0755));
    const UpdateLog log(m_log);
    UpdateJob job;
    job.temporaryPath = Temporary();
    job.targetPath = m_installed;
    const UpdateSettings settings{.userAgent = "orvenna", .trustedKeys = TrustedUpdateKeys()};

    // A temporary build of the announced size is not downloaded again.
    LocalSite builds({"--builds", Builds()});
    const auto size = *platform::FileSizeOf(Builds() + "/" + kBuild);
    testing_support::WriteFile(Temporary(), std::string(static_cast<std::size_t>(size), 'x'));
    EXPECT_FALSE(DownloadUpdate(job, BuildUrl(builds), settings, log));
    ExpectMessages(UpdateLogMessages(m_log),
                   {"ExcuUpdate,URL=" + BuildUrl(builds), "Http QueryInfoStatusCode:200",
                    "Content length:" + std::to_string(size),
                    "ERROR!Before download dwFileSize == dwToatlSize,exit"});

    // One of another size gets the body after it, which then cannot match.
    platform::DeleteFile(m_log);
    testing_support::WriteFile(Temporary(), "partial");
    EXPECT_FALSE(DownloadUpdate(job, BuildUrl(builds), settings, log));
    ExpectMessages(UpdateLogMessages(m_log),
                   {"ExcuUpdate,URL=" + BuildUrl(builds), "Http QueryInfoStatusCode:200",
                    "Content length:" + std::to_string(size)});
    EXPECT_EQ(*platform::FileSizeOf(Temporary()), size + 7);

    // Sizes of 2 GiB and more are refused, not counted wrongly.
    platform::DeleteFile(Temporary());
    for (const std::string length : {"2147483648", "99999999999999999999"}) {
        SCOPED_TRACE(length);
        platform::DeleteFile(m_log);
        CannedServer server("HTTP/1.1 200 OK\r\nContent-Length: " + length +
                            "\r\nConnection: close\r\n\r\n");
        EXPECT_FALSE(DownloadUpdate(job, server.Url(), settings, log));
        const std::string shown = length == "2147483648" ? length : "9223372036854775807";
        ExpectMessages(UpdateLogMessages(m_log),
                       {"ExcuUpdate,URL=" + server.Url(), "Http QueryInfoStatusCode:200",
                        "Content length:" + shown, "ERROR!Content length of 2 GiB or more,exit"});
        EXPECT_FALSE(platform::PathExists(Temporary()));
    }
}

TEST_F(SelfUpdateTest, BytesPastTheAnnouncedLengthAreNotPartOfTheBuild) {
    // The body is framed by its Content-Length: what the server sends after it belongs to no
    // answer, and the announced build (signed) is installed.
    LocalSite builds({"--builds", Builds(), "--fault", "/builds/" + kBuild + "=long,extra=64"});
    LocalSite site({"--version-answer", BuildUrl(builds)});
    EXPECT_NE(RunCheck(site.Base()).find("hand-off"), std::string::npos);
    EXPECT_EQ(UpdateLogMessages(m_log).back(), kSeparator);
    EXPECT_EQ(Md5(m_installed), s_newDigest);
}

TEST_F(SelfUpdateTest, OnlyABuildSignedByATrustedKeyIsStarted) {
    const std::string foreignId = [] {
        // minisign writes the id in its public key's comment without leading zeros; the log
        // gives all 16 digits.
        const std::string pub = testing_support::ReadFile(Builds() + "/foreign.pub");
        const auto at = pub.find("public key ") + 11;
        const std::string id = pub.substr(at, pub.find('\n', at) - at);
        return std::string(16 - std::min<std::size_t>(id.size(), 16), '0') + id;
    }();
    const struct {
        const char* build;
        std::string why;
    } cases[] = {
        {"tampered", "signature does not match the build"},
        {"foreign", "untrusted key " + foreignId},
        {"unsigned", "no signature (status 404)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.build);
        platform::DeleteFile(m_log);
        LocalSite builds({"--builds", Builds()});
        LocalSite site({"--version-answer", BuildUrl(builds, c.build)});
        EXPECT_NE(RunCheck(site.Base()).find("no update"), std::string::npos);
        const auto messages = CheckLog(site.Base());
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages.back(), "ERROR!Signature check failed:" + c.why + ",build deleted");
        EXPECT_FALSE(platform::PathExists(Temporary()));
        EXPECT_FALSE(platform::PathExists(Temporary() + ".minisig"));
        EXPECT_TRUE(InstalledIsOld());
    }
}

TEST_F(SelfUpdateTest, EveryCheckStartsWithoutAnEarlierDownloadAndWithABoundedLog) {
    LocalSite site({"--version-answer", "0"});
    const std::string check = site.Base() + "/getClientVersion.php?p=plexo&g=qv&v=1.0.0.9";
    for (const std::int64_t size : {10485760LL, 10485761LL}) {
        SCOPED_TRACE(size);
        ASSERT_TRUE(platform::MakeFolderWithParents(m_data + "/cache", 0755));
        testing_support::WriteFile(Temporary(), "left by an earlier run");
        testing_support::WriteFile(Temporary() + ".minisig", "old signature");
        testing_support::WriteFile(m_log, std::string(size, 'A'));
        RunCheck(site.Base());
        EXPECT_FALSE(platform::PathExists(Temporary()));
        EXPECT_FALSE(platform::PathExists(Temporary() + ".minisig"));
        const auto grown = *platform::FileSizeOf(m_log);
        if (size == 10485760) {
            EXPECT_GT(grown, size);  // kept, with this check's lines after the old ones
        } else {
            EXPECT_LT(grown, 4096);  // deleted first: only this check's lines
            EXPECT_EQ(UpdateLogMessages(m_log).front(), check);
        }
    }
}

TEST_F(SelfUpdateTest, AProgramWithoutVersionSendsTheNoVersionTextEscaped) {
    ASSERT_TRUE(platform::CopyFileReplacing("/bin/true", m_installed));
    LocalSite site({"--version-answer", "0"});
    RunCheck(site.Base());
    EXPECT_EQ(UpdateLogMessages(m_log).front(),
              site.Base() + "/getClientVersion.php?p=plexo&g=qv&v=None VerSion Supprot");
    const std::string asked = site.Get("/__control/versions");
    EXPECT_NE(asked.find("\"v\": \"None VerSion Supprot\""), std::string::npos) << asked;
    const std::string requests = site.Get("/__control/requests");
    EXPECT_NE(requests.find("v=None%20VerSion%20Supprot"), std::string::npos) << requests;
}

// The hand-off mode of the real program, started as the downloaded build would be.
class HandOffTest : public SelfUpdateTest {
protected:
    void SetUp() override {
        SelfUpdateTest::SetUp();
        ASSERT_TRUE(platform::MakeFolderWithParents(m_data + "/cache", 0755));
        ASSERT_TRUE(platform::CopyFileReplacing(Builds() + "/" + kBuild, Temporary()));
        ASSERT_TRUE(platform::CopyFileReplacing(Builds() + "/" + kBuild + ".minisig",
                                                Temporary() + ".minisig"));
    }

    // The shell command that starts the temporary build with the raw line "-d <target>", as
    // the launcher starts it (the whole line is the one argument).
    std::string HandOffCommand(const std::string& target) const {
        return Environment("http://127.0.0.1:1") + "bash -c 'exec -a \"$1\" \"$0\"' " +
               ShellQuote(Temporary()) + " " + ShellQuote("-d " + target);
    }
    // Runs it; its combined output.
    std::string RunHandOff(const std::string& target) const {
        return RunCommand(HandOffCommand(target) + " 2>&1").output;
    }
};

TEST_F(HandOffTest, TargetsOutsideTheUserDataFolderChangeNothing) {
    const std::string outside = m_home / "victim";
    ASSERT_TRUE(platform::CopyFileReplacing(ORVENNA_EXE, outside));
    ASSERT_TRUE(platform::MakeFolderWithParents(m_data + "/plexo/qv/sub", 0755));
    ASSERT_TRUE(platform::CopyFileReplacing(ORVENNA_EXE, m_data + "/plexo/qv/sub/orvenna"));
    ASSERT_EQ(::symlink(m_home.Path().c_str(), (m_data + "/plexo/qv/link").c_str()), 0);
    for (const std::string& target :
         {outside, m_data + "/plexo/qv/../../../victim", m_data + "/plexo/qv/sub/orvenna",
          m_data + "/plexo/qv/link/victim", m_data + "/plexo/qv/", m_data + "/plexo/qv/.."}) {
        SCOPED_TRACE(target);
        platform::DeleteFile(m_log);
        RunHandOff(target);
        ExpectMessages(
            UpdateLogMessages(m_log),
            {"Update refused,target outside the user data folder:" + target, kSeparator});
        EXPECT_TRUE(InstalledIsOld());
        EXPECT_EQ(Md5(outside), m_oldDigest);
        EXPECT_EQ(Md5(m_data + "/plexo/qv/sub/orvenna"), m_oldDigest);
    }
}

TEST_F(HandOffTest, OnlyASignedBuildReplacesTheInstalledOne) {
    const struct {
        const char* name;
        std::string prepare;  // a shell command that spoils the temporary build
        std::string why;
    } cases[] = {
        {"no signature", "rm " + ShellQuote(Temporary() + ".minisig"),
         "no signature beside the build"},
        {"changed after the download",
         "printf X | dd of=" + ShellQuote(Temporary()) + " bs=1 seek=8192 conv=notrunc status=none",
         "signature does not match the build"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();  // a fresh installation and downloaded build for each case
        platform::DeleteFile(m_log);
        MustRun(c.prepare);
        const std::string output = RunHandOff(m_installed);
        ExpectMessages(UpdateLogMessages(m_log),
                       {"ERROR!Signature check failed:" + c.why + ",nothing replaced", kSeparator});
        EXPECT_TRUE(InstalledIsOld());
        // It carries on as the launcher of this run.
        EXPECT_NE(output.find("cannot open the X display"), std::string::npos) << output;
    }
}

TEST_F(HandOffTest, TheReplacedProgramKeepsItsPermissions) {
    ASSERT_EQ(::chmod(m_installed.c_str(), 0750), 0);
    RunHandOff(m_installed);
    EXPECT_EQ(UpdateLogMessages(m_log).back(), kSeparator);
    EXPECT_EQ(Md5(m_installed), s_newDigest);
    struct stat st {};
    ASSERT_EQ(::stat(m_installed.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0750u);
}

TEST_F(HandOffTest, AFailedCopyIsLoggedWithItsErrorNumber) {
    // A folder where the program should be: the rename onto it fails with EISDIR.
    platform::DeleteFile(m_installed);
    ASSERT_TRUE(platform::MakeFolderWithParents(m_installed + "/keep", 0755));
    const std::string output = RunHandOff(m_installed);
    ExpectMessages(UpdateLogMessages(m_log),
                   {"Update failure.Error Code:" + std::to_string(EISDIR), kSeparator});
    EXPECT_TRUE(platform::IsDirectory(m_installed + "/keep"));
    EXPECT_NE(output.find("cannot open the X display"), std::string::npos) << output;
}

TEST_F(HandOffTest, AFullDiskKeepsTheInstalledBuildRunnableAndLogsWhy) {
    SKIP_WITHOUT_SMALL_DISKS();
    const auto disk = DataOnSmallDisk();
    disk->LeaveFree(BuildBytes() / 2);
    const std::string output = RunHandOff(m_installed);
    ExpectMessages(UpdateLogMessages(m_log),
                   {"Update failure.Error Code:" + std::to_string(ENOSPC), kSeparator});
    EXPECT_TRUE(InstalledIsOld());
    EXPECT_EQ(platform::ListFolder(m_data + "/plexo/qv"),
              (std::vector<std::string>{"orvenna", "res"}))
        << "no part of the new build beside it";
    // It carries on as the launcher of this run, and the installed program still starts.
    EXPECT_NE(output.find("cannot open the X display"), std::string::npos) << output;
    const auto installed =
        RunCommand(Environment("http://127.0.0.1:1") + ShellQuote(m_installed) + " 1 2>&1");
    EXPECT_NE(installed.output.find("cannot open the X display"), std::string::npos)
        << installed.output;
}

TEST_F(HandOffTest, AKillAtAnyMomentLeavesTheOldOrTheNewBuild) {
    // How long a whole hand-off takes here, so that the kills fall all over it.
    const auto start = std::chrono::steady_clock::now();
    RunHandOff(m_installed);
    const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - start);
    ASSERT_EQ(Md5(m_installed), s_newDigest);

    constexpr int kPoints = 30;
    int sawOld = 0;
    int sawNew = 0;
    // Past the whole run too: a loaded machine may take longer than the measured run.
    for (int point = 0; point <= kPoints * 3 / 2; ++point) {
        const auto delay = whole * point / kPoints;
        SCOPED_TRACE(delay.count());
        ASSERT_TRUE(platform::CopyFileReplacing(ORVENNA_EXE, m_installed));
        const std::string command = "exec " + HandOffCommand(m_installed) + " >/dev/null 2>&1";
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::execl("/bin/sh", "sh", "-c", command.c_str(), nullptr);
            ::_exit(127);
        }
        std::this_thread::sleep_for(delay);
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        const std::string digest = Md5(m_installed);
        ASSERT_TRUE(digest == m_oldDigest || digest == s_newDigest) << digest;
        (digest == m_oldDigest ? sawOld : sawNew) += 1;
        // Whatever the moment, the installed program still runs.
        const auto started = RunCommand("env -u DISPLAY " + ShellQuote(m_installed) + " 2>&1");
        EXPECT_NE(started.output.find("cannot open the X display"), std::string::npos)
            << started.output;
    }
    // The kills fell before and after the replacement.
    EXPECT_GT(sawOld, 0);
    EXPECT_GT(sawNew, 0);
}

}  // namespace
