/*
 * Starts the publisher site with python3 on port 0 as a child process and learns the address it
 * listens on from the first line of its standard output. Get then fetches paths below that
 * address, and the destructor stops the child and waits for it. The two loopback helpers give a
 * listening socket or a port number. Each of them reports the kernel-chosen port.
 */
#include "LocalSite.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

#include "platform/HttpClient.h"
#include "platform/UniqueFd.h"

extern char** environ;

LocalSite::LocalSite(const std::vector<std::string>& arguments) {
    int pipeFds[2];
    // O_CLOEXEC keeps the original pipe ends out of the child, so after the dup2 only its standard
    // output holds the write end.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    platform::UniqueFd readEnd(pipeFds[0]);
    platform::UniqueFd writeEnd(pipeFds[1]);
    std::vector<std::string> args = {"python3", PUBLISHER_SITE, "--port", "0"};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, writeEnd.Get(), STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const int error = ::posix_spawnp(&m_pid, "python3", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        throw std::runtime_error("cannot start the publisher site");
    }
    // Once the parent's write end is closed, a site that dies before printing gives EOF, so the
    // read loop below ends instead of blocking.
    writeEnd.Close();
    // The first line names the address: "publisher site listening on http://127.0.0.1:PORT".
    std::string line;
    char c = 0;
    // Reads one byte at a time, up to the first newline or EOF, so nothing after the first line is
    // taken from the pipe.
    while (::read(readEnd.Get(), &c, 1) == 1 && c != '\n') {
        line += c;
    }
    const auto at = line.find("http://");
    if (at == std::string::npos) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        throw std::runtime_error("the publisher site did not come up: " + line);
    }
    m_base = line.substr(at);
}

LocalSite::~LocalSite() {
    ::kill(m_pid, SIGTERM);
    ::waitpid(m_pid, nullptr, 0);
}

std::string LocalSite::Get(const std::string& path) const {
    const auto got = platform::HttpGet(m_base + path, {"tests", 10});
    // A failed request gives an empty string. The body is read with a 16 MiB limit passed to
    // ReadAll.
    return got ? got.value->ReadAll(16 * 1024 * 1024).value : std::string();
}

platform::UniqueFd ListenOnLoopback(int backlog, int& port) {
    platform::UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // Binding with port 0 lets the kernel choose a port, and getsockname reads the chosen port
    // back into address.
    if (!fd || ::bind(fd.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd.Get(), backlog) != 0 ||
        ::getsockname(fd.Get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("no loopback port to listen on");
    }
    port = ntohs(address.sin_port);
    return fd;
}

int UnusedPort() {
    // Closed again at once: the kernel hands out ports in order, so it stays unused for the
    // test's short life.
    int port = 0;
    // The returned descriptor is a temporary, so the socket closes at the end of this statement.
    ListenOnLoopback(1, port);
    return port;
}
