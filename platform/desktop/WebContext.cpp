#include "platform/desktop/WebContext.h"

#include <glib/gstdio.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/CallbackGuard.h"
#include "platform/DebugOutput.h"
#include "platform/GLibHandles.h"
#include "platform/KeptWebStores.h"
#include "platform/MainLoop.h"
#include "platform/PagePermissions.h"
#include "platform/desktop/WebView.h"

namespace platform {
namespace {

constexpr const char* kStoresFolderName = "cache";

struct WebData {
    std::string dataFolder;
    std::string cacheFolder;   // the HTTP cache only: cache cleaning empties it
    std::string storesFolder;  // the engine's base cache directory, see ConfigureWebData
    // The site whose notifications are allowed from the start, see AllowNotificationsFrom.
    std::string notifyingOrigin;
    RenderingPath rendering = RenderingPath::Software;  // see ConfigureRendering
    // Shared by every view; released only by ReleaseWebEngine, else the engine's helper
    // processes end with ours.
    WebKitWebContext* context = nullptr;
};

WebData& SharedWebData() {
    static WebData data;
    return data;
}

WebKitWebContext* MakePersistentContext(const WebData& data) {
    // The engine keeps more than HTTP cache in its base cache directory (the Cache API store,
    // the HSTS store), so that goes beside the web data, and only the disk cache, which the
    // engine still takes on its own (deprecated, but honoured), goes to the folder that
    // cleaning empties.
    WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
        "base-data-directory", data.dataFolder.c_str(), "base-cache-directory",
        data.storesFolder.c_str(), "disk-cache-directory", data.cacheFolder.c_str(), nullptr);
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
    // Cookies stay in memory unless given a file; the game host process reads the same file.
    WebKitCookieManager* cookies = webkit_website_data_manager_get_cookie_manager(manager);
    const std::string cookieFile = data.dataFolder + "/cookies.sqlite";
    webkit_cookie_manager_set_persistent_storage(cookies, cookieFile.c_str(),
                                                 WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    // The publisher may sign in from a frame of another host; its cookies must be kept.
    webkit_cookie_manager_set_accept_policy(cookies, WEBKIT_COOKIE_POLICY_ACCEPT_ALWAYS);
    g_object_unref(manager);  // the context holds it
    return context;
}

// Each new web process learns from the context which sites may show notifications.
void InitializeNotificationPermissions(WebKitWebContext* context, gpointer) {
    const std::string& origin = SharedWebData().notifyingOrigin;
    if (origin.empty()) {
        return;
    }
    WebKitSecurityOrigin* allowed = webkit_security_origin_new_for_uri(origin.c_str());
    GList* list = g_list_append(nullptr, allowed);
    webkit_web_context_initialize_notification_permissions(context, list, nullptr);
    g_list_free(list);
    webkit_security_origin_unref(allowed);
}

}  // namespace

namespace {

constexpr auto kCachedDataTypes = static_cast<WebKitWebsiteDataTypes>(
    WEBKIT_WEBSITE_DATA_MEMORY_CACHE | WEBKIT_WEBSITE_DATA_DISK_CACHE |
    WEBKIT_WEBSITE_DATA_OFFLINE_APPLICATION_CACHE);

struct ClearRequest {
    std::function<void(const CachedWebData&, bool)> done;
    CachedWebData before;
};

void OnCleared(GObject* manager, GAsyncResult* result, gpointer data) {
    std::unique_ptr<ClearRequest> request(static_cast<ClearRequest*>(data));
    GError* error = nullptr;
    const bool cleared = webkit_website_data_manager_clear_finish(
                             WEBKIT_WEBSITE_DATA_MANAGER(manager), result, &error) == TRUE;
    const GErrorPtr owned(error);
    GuardCallback([&] { request->done(request->before, cleared); });
}

void OnFetched(GObject* manager, GAsyncResult* result, gpointer data) {
    auto* request = static_cast<ClearRequest*>(data);
    GList* records = webkit_website_data_manager_fetch_finish(WEBKIT_WEBSITE_DATA_MANAGER(manager),
                                                              result, nullptr);
    for (GList* item = records; item != nullptr; item = item->next) {
        auto* record = static_cast<WebKitWebsiteData*>(item->data);
        ++request->before.sites;
        request->before.bytes +=
            static_cast<long long>(webkit_website_data_get_size(record, kCachedDataTypes));
    }
    g_list_free_full(records, reinterpret_cast<GDestroyNotify>(webkit_website_data_unref));
    webkit_website_data_manager_clear(WEBKIT_WEBSITE_DATA_MANAGER(manager), kCachedDataTypes, 0,
                                      nullptr, OnCleared, request);
}

}  // namespace

void ClearCachedWebData(std::function<void(const CachedWebData& before, bool cleared)> done) {
    WebKitWebsiteDataManager* manager =
        webkit_web_context_get_website_data_manager(SharedWebContext());
    webkit_website_data_manager_fetch(manager, kCachedDataTypes, nullptr, OnFetched,
                                      new ClearRequest{std::move(done), {}});
}

void ReleaseWebEngine() {
    WebData& data = SharedWebData();
    if (data.context == nullptr) {
        return;
    }
    // The caller may be inside one of the engine's own answers: the launcher lets the engine go
    // when the login's cookies have been read. The engine drops that answer's task, and with it
    // the cookie manager the task holds, only once the callback has returned; had the context
    // gone first, the manager's end reached into freed memory (the launcher crashed now and then
    // right after the sign-in). So the reference goes from the main loop, after the callback.
    // Views still alive keep their own references; the context goes with the last of them.
    RunOnMainThread([context = std::exchange(data.context, nullptr)] {
        g_object_unref(context);
        DebugOutput("web engine released");
    });
}

bool AllowNotificationsFrom(const std::string& address) {
    WebData& data = SharedWebData();
    const std::optional<std::string> origin = OriginOf(address);
    if (data.context != nullptr || !origin) {
        return false;
    }
    data.notifyingOrigin = *origin;
    return true;
}

bool ConfigureWebData(const std::string& dataFolder, const std::string& cacheFolder) {
    WebData& data = SharedWebData();
    if (data.context != nullptr || dataFolder.empty() || cacheFolder.empty()) {
        return false;
    }
    if (g_mkdir_with_parents(dataFolder.c_str(), 0700) != 0 ||
        g_mkdir_with_parents(cacheFolder.c_str(), 0700) != 0) {
        return false;
    }
    const std::string storesFolder = dataFolder + "/" + kStoresFolderName;
    MoveKeptWebStores(cacheFolder, storesFolder);
    data.dataFolder = dataFolder;
    data.cacheFolder = cacheFolder;
    data.storesFolder = storesFolder;
    return true;
}

bool ConfigureRendering(RenderingPath path) {
    WebData& data = SharedWebData();
    if (data.context != nullptr) {
        return false;
    }
    data.rendering = path;
    // The engine picks how its processes hand frames over from the environment, once, when it
    // starts, and its web processes inherit it. A value the user set stays: it is theirs to try.
    if (path == RenderingPath::GpuSharedMemory) {
        ::setenv("WEBKIT_DMABUF_RENDERER_FORCE_SHM", "1", 0);
    }
    return true;
}

RenderingPath ConfiguredRendering() {
    return SharedWebData().rendering;
}

WebKitWebContext* SharedWebContext() {
    WebData& data = SharedWebData();
    if (data.context == nullptr) {
        if (!data.dataFolder.empty()) {
            data.context = MakePersistentContext(data);
        } else {
            DebugOutput(
                "web data folders not configured; cookies last only as long as the process");
            data.context = WEBKIT_WEB_CONTEXT(g_object_ref(webkit_web_context_get_default()));
        }
        // The context lives as long as the process (or until ReleaseWebEngine), and the
        // handler keeps no state of its own.
        g_signal_connect(data.context, "initialize-notification-permissions",
                         G_CALLBACK(InitializeNotificationPermissions), nullptr);
    }
    return data.context;
}

}  // namespace platform
