#pragma once

#include <optional>
#include <string>

#include "update/UpdateJob.h"

class UpdateLog;

// Downloads the build at url into the job's temporary path and checks it: the announced
// length, then the publisher's signature (url + ".minisig") against the trusted keys. The
// hand-off to start when the build is complete and signed; nothing when the update is
// abandoned (logged; a partial file stays for the next check to delete, but one the disk
// refused to write and a build that fails its signature are deleted).
std::optional<HandOffOrder> DownloadUpdate(const UpdateJob& job, std::string url,
                                           const UpdateSettings& settings, const UpdateLog& log);

// Where a verified build keeps its signature, so that the hand-off can check it again.
std::string SignaturePathFor(const std::string& buildPath);

// Whether the build at buildPath is signed by a trusted key, by the signature kept beside it.
SignatureVerdict VerifyBuildBesideItsSignature(const std::string& buildPath,
                                               const std::vector<UpdateKey>& trustedKeys);

// Builds of this size or more are refused.
inline constexpr long long kMaxBuildBytes = 2147483648LL;
