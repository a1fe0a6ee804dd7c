#include "launcher/CacheCleaning.h"

#include "launcher/MenbanDlg.h"
#include "platform/CacheFolder.h"
#include "platform/DebugOutput.h"

namespace {

constexpr guint kHostAnswerMs = 30000;

}  // namespace

CacheCleaning::CacheCleaning(std::string webCacheFolder) : m_folder(std::move(webCacheFolder)) {}

CacheCleaning::~CacheCleaning() = default;

void CacheCleaning::Create(GtkWindow* owner) {
    m_pMenban = std::make_unique<CMenbanDlg>();
    m_pMenban->Create(owner);
}

void CacheCleaning::Start(int x, int y, int width, int height,
                          const std::function<bool()>& askHost) {
    m_pMenban->Show(x, y, width, height);
    platform::DebugOutput("overlay shown at " + std::to_string(x) + "," + std::to_string(y) + " " +
                          std::to_string(width) + "x" + std::to_string(height));
    if (askHost && askHost()) {
        // The folder pass follows the host's answer, or goes on without it when a host that
        // died or hangs never gives one: the overlay must not stay for good. Each start waits
        // on its own, so a second start cannot cut the first's wait short or take its pass.
        m_hostAnswerWaits.remove_if([](const platform::SourceId& wait) { return !wait; });
        m_hostAnswerWaits.push_back(platform::SourceId::Timeout(kHostAnswerMs, [this] {
            platform::DebugOutput("the game host did not answer the cache cleaning");
            StartFolderPass();
            return false;  // empties its holder, which the next start or answer drops
        }));
        return;
    }
    platform::DebugOutput("*******第一次查找缓存:未找到缓存。************\r\n");
    platform::DebugOutput("*******第二次查找缓存:未找到缓存。************\r\n");
    StartFolderPass();
}

void CacheCleaning::OnHostCleared() {
    // The host answers in the order it was asked: the answer ends the oldest wait still
    // running. One that comes after its start's wait ran out has had its pass already.
    m_hostAnswerWaits.remove_if([](const platform::SourceId& wait) { return !wait; });
    if (!m_hostAnswerWaits.empty()) {
        m_hostAnswerWaits.pop_front();
        StartFolderPass();
    }
}

void CacheCleaning::StartFolderPass() {
    // On a worker: a large cache takes a while, and the window must go on (the spinner turns).
    m_workers.Start(
        [folder = m_folder] {
            platform::DebugOutput("临时文件夹路径为:" + folder + "\r\n");
            platform::CleanFolder(folder,
                                  [](const std::string& line) { platform::DebugOutput(line); });
        },
        [this] { OnFolderPassDone(); });
}

void CacheCleaning::OnFolderPassDone() {
    // With two runs at once (the tray menu still reaches a second), the first to finish hides
    // the overlay.
    m_pMenban->Hide();
    platform::DebugOutput("cache cleaning done");
}
