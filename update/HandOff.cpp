#include "update/HandOff.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "app/AppPaths.h"
#include "app/FileVersion.h"
#include "app/StartupMode.h"
#include "platform/DebugOutput.h"
#include "platform/FileSystem.h"
#include "platform/Process.h"
#include "update/FileDigest.h"
#include "update/ProgramToStart.h"
#include "update/UpdateDownload.h"
#include "update/UpdateLog.h"

namespace {

// target is a place directly inside the user data folder.
void ReplaceAndRestart(const AppPaths& paths, const std::vector<UpdateKey>& trustedKeys,
                       const std::string& target, const UpdateLog& log) {
    const std::string& running = paths.runningExecutable;
    if (const SignatureVerdict verdict = VerifyBuildBesideItsSignature(running, trustedKeys);
        !verdict.trusted) {
        log.AppendUpdateLog("ERROR!Signature check failed:" + verdict.detail + ",nothing replaced");
        log.AppendUpdateLog(kUpdateLogSeparator);
        return;
    }
    // Written beside the target and renamed over it: a crash leaves the old build or the new.
    if (!platform::CopyFileReplacing(running, target, platform::KeepMode::OfTarget)) {
        log.AppendUpdateLog("Update failure.Error Code:" + std::to_string(errno));
        log.AppendUpdateLog(kUpdateLogSeparator);
        return;
    }
    std::string digest;
    ComputeFileMd5(target, digest);
    log.AppendUpdateLog("Finish download,current file md5=" + digest);
    log.AppendUpdateLog("Update success.Current Version:" + GetFileVersionText(target));
    log.AppendUpdateLog(kUpdateLogSeparator);
    // The bare path as the whole command line: normal mode.
    if (platform::SpawnProcess(target, target)) {
        std::exit(0);
    }
    // The installed program is the new build, but it did not start: this copy of it carries
    // on as the launcher, so the player is not left without one.
}

}  // namespace

void StartHandOff(const HandOffOrder& order, const AppPaths& paths) {
    if (platform::SpawnProcess(order.temporaryPath, "-d " + order.targetPath)) {
        std::exit(0);
    }
    const int error = errno;
    const UpdateLog log(paths.updateLog);
    log.AppendUpdateLog("Update failure.Error Code:" + std::to_string(error));
    log.AppendUpdateLog(kUpdateLogSeparator);
}

std::optional<std::string> ApplyHandOff(const AppPaths& paths,
                                        const std::vector<UpdateKey>& trustedKeys,
                                        const std::string& rawLine) {
    const UpdateLog log(paths.updateLog);
    const std::string target = TextAfterModeSwitch(rawLine);
    // The target arrives on a command line anyone can write: only the installed program's
    // own place may be replaced.
    if (!platform::IsDirectlyInsideFolder(target, paths.userDataFolder)) {
        log.AppendUpdateLog("Update refused,target outside the user data folder:" + target);
        log.AppendUpdateLog(kUpdateLogSeparator);
        return std::nullopt;
    }
    try {
        ReplaceAndRestart(paths, trustedKeys, target, log);
    } catch (const std::exception& error) {
        // The process's boundary: what failed unexpectedly is logged, and start-up goes on
        // with this build as the launcher.
        log.AppendFailure(kHandOffFailureHeading, error.what());
    }
    return target;
}

void HandOverToNewerSystemProgram(const AppPaths& paths, const std::string& rawLine) {
    const std::string& system = paths.systemExecutable;
    RunningProgramFacts running;
    running.isInstalledCopy =
        platform::IsSameFile(paths.runningExecutable, paths.installedExecutable);
    SystemProgramFacts facts;
    facts.present = platform::PathExists(system);
    // Every other start stays, whatever the versions: their files are read only when they
    // can matter, as this runs at each start.
    if (!running.isInstalledCopy || !facts.present) {
        return;
    }
    running.version = GetFileVersionText(paths.runningExecutable);
    facts.isRunningProgram = platform::IsRunningProgram(system);
    // The file that is checked is the file that is read and started.
    const auto checked = platform::ResolveFileOnlyRootOrUserCanChange(system);
    facts.onlyRootOrUserCanChange = checked.has_value();
    facts.version = GetFileVersionText(checked.value_or(system));
    switch (ChooseSystemProgram(running, facts)) {
        case SystemProgramChoice::Stay:
            return;
        case SystemProgramChoice::Untrusted:
            platform::DebugOutput("the system's program " + system + " " + facts.version +
                                  " is newer than this copy " + running.version +
                                  ", but not started: someone other than root or this user may "
                                  "change it or its folder");
            return;
        case SystemProgramChoice::HandOver:
            break;
    }
    platform::DebugOutput("the system's program " + system + " " + facts.version +
                          " is newer than this copy " + running.version + ": handing over to it");
    if (platform::SpawnProcess(*checked, rawLine)) {
        std::exit(0);
    }
    platform::DebugOutput(std::string("the system's program could not be started (") +
                          std::strerror(errno) + "): this copy goes on");
}
