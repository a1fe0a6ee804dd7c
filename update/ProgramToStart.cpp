/*
 * Turns facts about the running program into two decisions: which file to start as game host or
 * launcher, and whether to hand over to a newer system-wide program. ProgramToStart gathers the
 * facts from the paths and the file system. The Choose functions only read the facts they are
 * given.
 */
#include "update/ProgramToStart.h"

#include "app/AppPaths.h"
#include "platform/FileSystem.h"
#include "platform/Process.h"
#include "update/UpdateDownload.h"
#include "update/VersionCompare.h"

ProgramChoice ChooseProgramToStart(StartRole role, const RunningProgramFacts& facts) {
    if (!facts.isDownloadedBuild) {
        return ProgramChoice::Running;
    }
    // A launcher from a download always gets the installed program; only a game host may reuse the
    // intact, signed download.
    if (role == StartRole::GameHost && facts.intactAndSigned) {
        return ProgramChoice::Running;
    }
    return ProgramChoice::Installed;
}

std::string ProgramToStart(StartRole role, const AppPaths& paths,
                           const std::vector<UpdateKey>& trustedKeys) {
    const std::string& running = paths.runningExecutable;
    RunningProgramFacts facts;
    facts.isDownloadedBuild = platform::IsDirectlyInsideFolder(running, paths.cacheFolder);
    // The signature is read only here, the one case where ChooseProgramToStart looks at
    // intactAndSigned.
    if (facts.isDownloadedBuild && role == StartRole::GameHost) {
        facts.intactAndSigned = platform::IsRunningProgram(running) &&
                                VerifyBuildBesideItsSignature(running, trustedKeys).trusted;
    }
    return ChooseProgramToStart(role, facts) == ProgramChoice::Running ? running
                                                                       : paths.installedExecutable;
}

SystemProgramChoice ChooseSystemProgram(const RunningProgramFacts& running,
                                        const SystemProgramFacts& system) {
    // Any failed condition keeps this program; an installed copy whose system program is not newer
    // stays.
    if (!running.isInstalledCopy || !system.present || system.isRunningProgram ||
        !IsNewerVersion(system.version, running.version)) {
        return SystemProgramChoice::Stay;
    }
    // Newer but changeable by others gives Untrusted, not Stay, so the caller can log why it did
    // not hand over.
    return system.onlyRootOrUserCanChange ? SystemProgramChoice::HandOver
                                          : SystemProgramChoice::Untrusted;
}
