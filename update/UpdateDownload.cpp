#include "update/UpdateDownload.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <vector>

#include "app/DecimalText.h"
#include "platform/FileSystem.h"
#include "platform/HttpClient.h"
#include "platform/UniqueFd.h"
#include "update/FileDigest.h"
#include "update/UpdateLog.h"

namespace {

// Pieces large enough for the disk and the network to run at full speed; one piece is all
// of the body that is ever held in memory.
constexpr std::size_t kPieceBytes = 256 * 1024;

// A failure of the local file while the body arrives; logged like the network's.
class FileError : public std::runtime_error {
public:
    explicit FileError(int error) : std::runtime_error(std::strerror(error)) {}
};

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

void WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw FileError(errno);
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

void LogException(const UpdateLog& log, const std::exception& error) {
    log.AppendUpdateLog("Try Download File Exception");
    log.AppendUpdateLog(std::string(error.what()).substr(0, 255));
}

// The signature file beside the build, or why there is none.
struct FetchedSignature {
    std::string text;
    std::string missing;  // empty when text is the file
};

FetchedSignature FetchSignature(const std::string& url, const UpdateSettings& settings) {
    try {
        const auto response =
            platform::HttpGet(url, {settings.userAgent, settings.stallTimeoutSeconds});
        if (!response) {
            return {{}, "no signature address"};
        }
        if (response->Status() >= 300) {
            return {{}, "no signature (status " + std::to_string(response->Status()) + ")"};
        }
        auto text = response->ReadAll(kMaxSignatureFileBytes);
        if (!text) {
            return {{}, "signature file too large"};
        }
        return {std::move(*text), {}};
    } catch (const platform::HttpError& error) {
        return {{}, std::string("no signature (") + error.what() + ")"};
    }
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

std::optional<HandOffOrder> DownloadUpdate(const UpdateJob& job, std::string url,
                                           const UpdateSettings& settings, const UpdateLog& log) {
    log.AppendUpdateLog("ExcuUpdate,URL=" + url);
    const std::string address = RequestableAddress(url);
    std::int64_t total = 0;
    try {
        const auto response =
            platform::HttpGet(address, {settings.userAgent, settings.stallTimeoutSeconds});
        if (!response) {
            return std::nullopt;
        }
        log.AppendUpdateLog("Http QueryInfoStatusCode:" + std::to_string(response->Status()));
        if (response->Status() >= 400) {
            return std::nullopt;
        }
        total = ReadDecimalInt64(response->Header("Content-Length").value_or(""));
        log.AppendUpdateLog("Content length:" + std::to_string(total));
        if (total >= kMaxBuildBytes) {
            log.AppendUpdateLog("ERROR!Content length of 2 GiB or more,exit");
            return std::nullopt;
        }

        // Executable from the start: the hand-off runs this very file.
        platform::UniqueFd file(::open(job.temporaryPath.c_str(),
                                       O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY, 0777));
        if (!file) {
            return std::nullopt;
        }
        struct stat st {};
        if (::fstat(file.Get(), &st) != 0) {
            return std::nullopt;
        }
        const std::int64_t existing = st.st_size;
        if (existing == total) {
            log.AppendUpdateLog("ERROR!Before download dwFileSize == dwToatlSize,exit");
            return std::nullopt;
        }
        ::posix_fadvise(file.Get(), 0, 0, POSIX_FADV_SEQUENTIAL);

        std::int64_t written = 0;
        std::vector<char> piece(kPieceBytes);
        while (const std::size_t n = response->Read(piece.data(), piece.size())) {
            WriteAll(file.Get(), piece.data(), n);
            written += static_cast<std::int64_t>(n);
            if (settings.onProgress) {
                settings.onProgress(existing + written, total);
            }
        }
        if (!file.Close()) {
            throw FileError(errno);
        }
        if (existing + written != total) {
            return std::nullopt;
        }
    } catch (const FileError& error) {
        // The disk refused the build (full, say): a partial build cannot be finished there and
        // takes the room the log lines need.
        platform::DeleteFile(job.temporaryPath);
        LogException(log, error);
        return std::nullopt;
    } catch (const std::runtime_error& error) {
        LogException(log, error);
        return std::nullopt;
    }

    log.AppendUpdateLog("Finish download,file size=" + std::to_string(total));
    std::string digest;
    ComputeFileMd5(job.temporaryPath, digest);
    log.AppendUpdateLog("Finish download,file md5=" + digest);
    if (!AcceptSignedBuild(job, address, settings, log)) {
        return std::nullopt;
    }
    return HandOffOrder{job.temporaryPath, job.targetPath};
}
