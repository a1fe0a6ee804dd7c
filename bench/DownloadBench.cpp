// download_bench URL OUT_DIR: downloads the build at URL with the self-update's own download
// (DownloadUpdate: the GET, the file written in pieces, the length, the MD5 digest and the
// signature check against the build's trusted keys) into OUT_DIR/pxqvtmp.exe, its log in
// OUT_DIR/update.log, so that bench/run can time it against curl on the same file. Prints one
// line:
//
//   bytes=N transfer_s=T total_s=T2 rss_before_kb=A hwm_kb=B accepted=1
//
// transfer_s runs from the request to the last byte written (what compares with curl),
// total_s to the return of the download, digest and signature check included. rss_before_kb
// is this process's resident size just before the download, hwm_kb its peak after it. Exits
// with 1 when the build was not accepted, 2 on bad arguments.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "platform/FileSystem.h"
#include "update/UpdateDownload.h"
#include "update/UpdateJob.h"
#include "update/UpdateLog.h"
#include "update/UpdateSignature.h"

namespace {

using Clock = std::chrono::steady_clock;

// A "Name:  1234 kB" line of /proc/self/status, in KiB; -1 when it is missing.
long long StatusKilobytes(const std::string& name) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = name + ":";
    while (std::getline(status, line)) {
        if (line.compare(0, prefix.size(), prefix) == 0) {
            return std::stoll(line.substr(prefix.size()));
        }
    }
    return -1;
}

double SecondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: download_bench URL OUT_DIR\n");
        return 2;
    }
    const std::string url = argv[1];
    const std::string folder = argv[2];

    UpdateJob job;
    job.temporaryPath = folder + "/pxqvtmp.exe";
    job.targetPath = folder + "/orvenna";
    platform::DeleteFile(job.temporaryPath);
    platform::DeleteFile(SignaturePathFor(job.temporaryPath));
    const UpdateLog log(folder + "/update.log");

    UpdateSettings settings;
    settings.userAgent = "orvenna";
    settings.trustedKeys = TrustedUpdateKeys();
    std::int64_t bytes = 0;
    Clock::time_point lastByte{};
    settings.onProgress = [&](std::int64_t done, std::int64_t total) {
        bytes = done;
        if (done == total) {
            lastByte = Clock::now();
        }
    };

    const long long rssBefore = StatusKilobytes("VmRSS");
    const Clock::time_point start = Clock::now();
    const auto order = DownloadUpdate(job, url, settings, log);
    const Clock::time_point end = Clock::now();
    const long long hwm = StatusKilobytes("VmHWM");

    const bool complete = lastByte != Clock::time_point{};
    const bool accepted = order.has_value() && complete;
    std::printf(
        "bytes=%lld transfer_s=%.6f total_s=%.6f rss_before_kb=%lld hwm_kb=%lld "
        "accepted=%d\n",
        static_cast<long long>(bytes), complete ? SecondsBetween(start, lastByte) : 0.0,
        SecondsBetween(start, end), rssBefore, hwm, accepted ? 1 : 0);
    if (!accepted) {
        std::fprintf(stderr, "download_bench: the build was not accepted (see %s/update.log)\n",
                     folder.c_str());
        return 1;
    }
    return 0;
}
