#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <list>
#include <memory>
#include <string>

#include "platform/MainLoop.h"

class CMenbanDlg;

// 清除缓存: the wait overlay over the launcher window while the caches go. The game page's
// engine lives in the game host, which clears its own caches first when there is one; then
// the web cache folder is emptied on a worker. Each start gets a folder pass of its own, after
// the host's answer to it or 30 seconds without one; the overlay goes when the first folder
// pass ends.
class CacheCleaning {
public:
    explicit CacheCleaning(std::string webCacheFolder);
    CacheCleaning(const CacheCleaning&) = delete;
    CacheCleaning& operator=(const CacheCleaning&) = delete;
    ~CacheCleaning();

    // Makes the overlay, hidden, kept above owner.
    void Create(GtkWindow* owner);
    // Starts a cleaning with the overlay over the screen rectangle (x, y, width, height).
    // askHost asks the game host to clear its caches and says whether it was asked; the host's
    // answer is reported with OnHostCleared.
    void Start(int x, int y, int width, int height, const std::function<bool()>& askHost);
    // The game host has cleared its engine's caches.
    void OnHostCleared();

private:
    void StartFolderPass();
    void OnFolderPassDone();

    std::string m_folder;
    std::unique_ptr<CMenbanDlg> m_pMenban;  // the overlay
    // One per start that asked the host, oldest first, each until the host has cleared its
    // engine's caches (a list: a running wait's holder must not move).
    std::list<platform::SourceId> m_hostAnswerWaits;
    platform::Workers m_workers;  // last: a late folder pass finds the cleaning gone first
};
