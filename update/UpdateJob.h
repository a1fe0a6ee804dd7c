#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "update/UpdateSignature.h"

// One self-update run: what it asks, where it writes, and what it hands over.
struct UpdateJob {
    std::string checkUrl;        // the version-check address, as requested
    std::string temporaryPath;   // AppData/cache/pxqvtmp.exe: the downloaded build
    std::string targetPath;      // the installed executable the new build replaces
    std::string relativeFolder;  // "/plexo/qv/"
    std::string downloadUrl;     // the server's answer when it names a build
};

// How a run talks to the servers; the defaults are the program's own.
struct UpdateSettings {
    std::string versionServer;  // string 191: scheme and host of the version server
    std::string versionQuery;   // string 192: the check's path and query before the version
    std::string userAgent;      // the application name
    std::vector<UpdateKey> trustedKeys;
    // The version check gives up on a server that takes longer to connect or to answer.
    unsigned checkTimeoutSeconds = 5;
    // The download gives up on a server that sends nothing for this long.
    unsigned stallTimeoutSeconds = 30;
    // Told (bytes in the file, announced total) after every piece of the download, on the
    // thread that runs the update. May be empty.
    std::function<void(std::int64_t done, std::int64_t total)> onProgress;
};

// What a finished, verified download leaves to do: start the new build so that it replaces
// the installed one.
struct HandOffOrder {
    std::string temporaryPath;
    std::string targetPath;
};
