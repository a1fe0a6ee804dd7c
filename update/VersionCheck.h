#pragma once

#include <optional>
#include <string>

#include "update/UpdateJob.h"

struct AppPaths;
class UpdateLog;

// The update check made once per launcher, when the login page first loads. It asks the
// version server whether another build should replace the running one and, when the answer
// names one, downloads and verifies it. Blocking: run it off the windows' thread.

// The program's settings for a run: strings 191 and 192, the application name of the running
// executable, the keys this build trusts.
UpdateSettings DefaultUpdateSettings(const AppPaths& paths);

// The whole check, logged to the update log: bounds the log, prepares the cache folder
// (deleting a build left by an earlier run), asks the server and, when it names a build,
// downloads it. The hand-off to start when a signed build is ready; nothing otherwise.
std::optional<HandOffOrder> RunUpdateCheck(const AppPaths& paths, const UpdateSettings& settings);

// Asks the version server about version; true when the answer names a build, which is then
// the job's download URL.
bool CheckVersion(const std::string& baseUrl, const std::string& query, const std::string& version,
                  UpdateJob& job, const UpdateSettings& settings, const UpdateLog& log);

// GETs the job's check URL; the body as text, empty on any failure or a status of 400 or up.
std::string FetchUrlText(const UpdateJob& job, const UpdateSettings& settings,
                         const UpdateLog& log);

// Log bound: a log larger than this is deleted before a check.
inline constexpr long long kMaxUpdateLogBytes = 10485760;
