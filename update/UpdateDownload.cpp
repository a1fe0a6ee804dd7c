#include "update/UpdateDownload.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "app/DecimalText.h"
#include "platform/FileSystem.h"
#include "platform/HttpClient.h"
#include "platform/PieceIo.h"
#include "platform/UniqueFd.h"
#include "update/FileDigest.h"
#include "update/UpdateLog.h"

namespace {

// Pieces large enough for the disk and the network to run at full speed; one piece is all
// of the body that is ever held in memory.
constexpr std::size_t kPieceBytes = 256 * 1024;

// What a server may put around an address in its answer (a line break ending it) is not part
// of the address.
std::string RequestableAddress(const std::string& url) {
    constexpr const char* kBlanks = " \t\r\n\v\f";
    const auto first = url.find_first_not_of(kBlanks);
    if (first == std::string::npos) {
        return {};
    }
    return url.substr(first, url.find_last_not_of(kBlanks) - first + 1);
}

// How the build's bytes came into the temporary file.
enum class FetchStatus {
    Complete,      // the whole announced length is in the file
    Abandoned,     // stopped short, logged already or not at all
    NetworkFault,  // no answer, or the body broke off: the partial file stays
    DiskFault,     // the file could not take the body
};
struct FetchedBuild {
    FetchStatus status = FetchStatus::Abandoned;
    std::int64_t total = 0;  // the announced length
    std::string reason;      // for the faults: why, as the log gives it
};

// Appends the rest of the body to file, which holds existing bytes of the total already, and
// closes it.
FetchedBuild AppendBody(platform::HttpResponse& response, platform::UniqueFd& file,
                        std::int64_t existing, std::int64_t total, const UpdateSettings& settings) {
    std::int64_t written = 0;
    int diskError = 0;
    std::vector<char> piece(kPieceBytes);
    const auto body = response.ReadPieces(piece, [&](std::string_view bytes) {
        if (!platform::WriteAll(file.Get(), bytes)) {
            diskError = errno;
            return false;
        }
        written += static_cast<std::int64_t>(bytes.size());
        if (settings.onProgress) {
            settings.onProgress(existing + written, total);
        }
        return true;
    });
    if (!body) {
        return {FetchStatus::NetworkFault, total, body.detail};
    }
    if (diskError == 0 && !file.Close()) {
        diskError = errno;
    }
    if (diskError != 0) {
        return {FetchStatus::DiskFault, total, std::strerror(diskError)};
    }
    if (existing + written != total) {
        return {};
    }
    return {FetchStatus::Complete, total, {}};
}

// GETs the build at address and appends its body to the job's temporary file, logging the
// answer's status and length. Everything it opened is closed again when it returns.
FetchedBuild FetchBuild(const UpdateJob& job, const std::string& address,
                        const UpdateSettings& settings, const UpdateLog& log) {
    const auto got = platform::HttpGet(address, {settings.userAgent, settings.stallTimeoutSeconds});
    if (got.failure == platform::HttpFailure::Network) {
        return {FetchStatus::NetworkFault, 0, got.detail};
    }
    if (!got) {
        return {};
    }
    platform::HttpResponse& response = *got.value;
    log.AppendUpdateLog("Http QueryInfoStatusCode:" + std::to_string(response.Status()));
    if (response.Status() >= 400) {
        return {};
    }
    const std::int64_t total = ReadDecimalInt64(response.Header("Content-Length").value_or(""));
    log.AppendUpdateLog("Content length:" + std::to_string(total));
    if (total >= kMaxBuildBytes) {
        log.AppendUpdateLog("ERROR!Content length of 2 GiB or more,exit");
        return {};
    }

    // Executable from the start: the hand-off runs this very file.
    platform::UniqueFd file(::open(job.temporaryPath.c_str(),
                                   O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY, 0777));
    if (!file) {
        return {};
    }
    struct stat st {};
    if (::fstat(file.Get(), &st) != 0) {
        return {};
    }
    const std::int64_t existing = st.st_size;
    if (existing == total) {
        log.AppendUpdateLog("ERROR!Before download dwFileSize == dwToatlSize,exit");
        return {};
    }
    ::posix_fadvise(file.Get(), 0, 0, POSIX_FADV_SEQUENTIAL);

    return AppendBody(response, file, existing, total, settings);
}

// The signature file beside the build, or why there is none.
struct FetchedSignature {
    std::string text;
    std::string missing;  // empty when text is the file
};

FetchedSignature FetchSignature(const std::string& url, const UpdateSettings& settings) {
    const auto got = platform::HttpGet(url, {settings.userAgent, settings.stallTimeoutSeconds});
    if (got.failure == platform::HttpFailure::BadAddress) {
        return {{}, "no signature address"};
    }
    if (!got) {
        return {{}, "no signature (" + got.detail + ")"};
    }
    const unsigned status = got.value->Status();
    if (status >= 300) {
        return {{}, "no signature (status " + std::to_string(status) + ")"};
    }
    auto text = got.value->ReadAll(kMaxSignatureFileBytes);
    if (text.failure == platform::HttpFailure::TooLarge) {
        return {{}, "signature file too large"};
    }
    if (!text) {
        return {{}, "no signature (" + text.detail + ")"};
    }
    return {std::move(text.value), {}};
}

// Checks the complete build against its published signature. A build that fails is deleted;
// one that passes keeps its signature beside it for the hand-off.
bool AcceptSignedBuild(const UpdateJob& job, const std::string& buildUrl,
                       const UpdateSettings& settings, const UpdateLog& log) {
    const FetchedSignature signature = FetchSignature(buildUrl + ".minisig", settings);
    SignatureVerdict verdict;
    if (signature.missing.empty()) {
        verdict = VerifyBuildSignature(job.temporaryPath, signature.text, settings.trustedKeys);
    } else {
        verdict.detail = signature.missing;
    }
    const std::string kept = SignaturePathFor(job.temporaryPath);
    if (verdict.trusted && platform::ReplaceFileContents(kept, signature.text, 0644)) {
        log.AppendUpdateLog("Signature check passed,key id=" + verdict.detail);
        return true;
    }
    if (verdict.trusted) {
        verdict.detail = "cannot keep the signature beside the build";
    }
    log.AppendUpdateLog("ERROR!Signature check failed:" + verdict.detail + ",build deleted");
    platform::DeleteFile(job.temporaryPath);
    platform::DeleteFile(kept);
    return false;
}

}  // namespace

std::string SignaturePathFor(const std::string& buildPath) {
    return buildPath + ".minisig";
}

SignatureVerdict VerifyBuildBesideItsSignature(const std::string& buildPath,
                                               const std::vector<UpdateKey>& trustedKeys) {
    const auto signature =
        platform::ReadFileLimited(SignaturePathFor(buildPath), kMaxSignatureFileBytes);
    if (signature.status != platform::ReadLimitedStatus::Ok) {
        return {false, "no signature beside the build"};
    }
    return VerifyBuildSignature(buildPath, signature.bytes, trustedKeys);
}

std::optional<HandOffOrder> DownloadUpdate(const UpdateJob& job, std::string url,
                                           const UpdateSettings& settings, const UpdateLog& log) {
    log.AppendUpdateLog("ExcuUpdate,URL=" + url);
    const std::string address = RequestableAddress(url);
    const FetchedBuild fetched = FetchBuild(job, address, settings, log);
    if (fetched.status == FetchStatus::DiskFault) {
        // The disk refused the build (full, say): a partial build cannot be finished there and
        // takes the room the log lines need.
        platform::DeleteFile(job.temporaryPath);
    }
    if (fetched.status == FetchStatus::DiskFault || fetched.status == FetchStatus::NetworkFault) {
        log.AppendFailure(kDownloadFailureHeading, fetched.reason);
    }
    if (fetched.status != FetchStatus::Complete) {
        return std::nullopt;
    }
    const std::int64_t total = fetched.total;

    log.AppendUpdateLog("Finish download,file size=" + std::to_string(total));
    std::string digest;
    ComputeFileMd5(job.temporaryPath, digest);
    log.AppendUpdateLog("Finish download,file md5=" + digest);
    if (!AcceptSignedBuild(job, address, settings, log)) {
        return std::nullopt;
    }
    return HandOffOrder{job.temporaryPath, job.targetPath};
}
