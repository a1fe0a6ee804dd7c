#include "update/VersionCheck.h"

#include "app/AppPaths.h"
#include "app/FileVersion.h"
#include "app/StringTable.h"
#include "platform/FileSystem.h"
#include "platform/HttpClient.h"
#include "platform/Process.h"
#include "platform/TextEncoding.h"
#include "update/DownloadPlace.h"
#include "update/UpdateDownload.h"
#include "update/UpdateLog.h"
#include "update/VersionAnswer.h"

namespace {

// An answer is an address or a short code. A body larger than this is no answer of the
// version server's: the check reads no further and takes it as none.
constexpr std::size_t kMaxAnswerBytes = 64 * 1024;

// The application name: the executable's file name without its extension.
std::string ApplicationNameOf(const std::string& executable) {
    std::string name = platform::FileNameOf(executable);
    if (const auto dot = name.rfind('.'); dot != std::string::npos && dot > 0) {
        name.erase(dot);
    }
    return name;
}

}  // namespace

UpdateSettings DefaultUpdateSettings(const AppPaths& paths) {
    UpdateSettings settings;
    settings.versionServer = LoadStringResource(ids::kVersionServerUrl);
    settings.versionQuery = LoadStringResource(ids::kVersionQuery);
    // The installed program's name: a launcher running from a downloaded build is still it.
    settings.userAgent = ApplicationNameOf(paths.installedExecutable);
    settings.trustedKeys = TrustedUpdateKeys();
    return settings;
}

std::string FetchUrlText(const UpdateJob& job, const UpdateSettings& settings,
                         const UpdateLog& log) {
    const auto got =
        platform::HttpGet(job.checkUrl, {settings.userAgent, settings.checkTimeoutSeconds});
    if (got.failure == platform::HttpFailure::Network) {
        log.AppendFailure(kDownloadFailureHeading, got.detail);
    }
    if (!got) {
        return {};
    }
    const unsigned status = got.value->Status();
    log.AppendUpdateLog("Http QueryInfoStatusCode:" + std::to_string(status));
    if (status >= 400) {
        return {};
    }
    // Read whole, however long: an address of a kilobyte or more stays one answer.
    const auto body = got.value->ReadAll(kMaxAnswerBytes);
    if (body.failure == platform::HttpFailure::Network) {
        log.AppendFailure(kDownloadFailureHeading, body.detail);
    }
    return body ? platform::MakeValidUtf8(body.value) : std::string();
}

bool CheckVersion(const std::string& baseUrl, const std::string& query, const std::string& version,
                  UpdateJob& job, const UpdateSettings& settings, const UpdateLog& log) {
    job.checkUrl = FormatVersionCheckUrl(baseUrl, query, version);
    const std::string answer = FetchUrlText(job, settings, log);
    log.AppendUpdateLog("Server response check version msg:" + answer);
    auto downloadUrl = JudgeVersionAnswer(answer);
    if (!downloadUrl) {
        log.AppendUpdateLog("Finish Update.");
        log.AppendUpdateLog(kUpdateLogSeparator);
        return false;
    }
    job.downloadUrl = std::move(*downloadUrl);
    return true;
}

std::optional<HandOffOrder> RunUpdateCheck(const AppPaths& paths, const UpdateSettings& settings) {
    const UpdateLog log(paths.updateLog);
    if (const auto size = platform::FileSizeOf(paths.updateLog);
        size && *size > kMaxUpdateLogBytes) {
        platform::DeleteFile(paths.updateLog);
    }

    UpdateJob job;
    job.relativeFolder =
        LoadStringResource(ids::kBrandFolderPath) + LoadStringResource(ids::kGameCode) + "/";
    if (!platform::IsDirectory(paths.cacheFolder)) {
        platform::MakeFolder(paths.cacheFolder);
    }
    // Every run starts without a partial download, and without the signature of an old one;
    // but the running program's own file, and the signature that vouches for it, stay.
    const std::string usual = paths.cacheFolder + LoadStringResource(ids::kDownloadFileName);
    job.temporaryPath = ChooseDownloadPath(usual, platform::IsRunningProgram(usual));
    for (const std::string& place : {usual, AlternateDownloadPath(usual)}) {
        if (!platform::IsRunningProgram(place)) {
            platform::DeleteFile(place);
            platform::DeleteFile(SignaturePathFor(place));
        }
    }
    job.targetPath = paths.installedExecutable;

    const std::string version = GetFileVersionText(paths.runningExecutable);
    // Logged as the server reads it; the request escapes what an address cannot carry.
    log.AppendUpdateLog(settings.versionServer + "/" + settings.versionQuery + version);
    if (!CheckVersion(settings.versionServer, settings.versionQuery, version, job, settings, log)) {
        return std::nullopt;
    }
    return DownloadUpdate(job, job.downloadUrl, settings, log);
}
