/*
 * Reads and adds cookies in the shared web context's cookie store, converting between the engine's
 * SoupCookie and the plain WebCookie. Each call makes one Shared block with its callback and a
 * cancellable. Every pending engine call owns a heap-allocated shared_ptr to that block as its
 * user data, and the returned CookieRequest holds another. Destroying the request cancels the
 * cancellable, so answers that still arrive skip the callback, while the block lives until the
 * last answer frees its reference.
 */
#include "platform/desktop/CookieJar.h"

#include <webkit2/webkit2.h>

#include <string>
#include <utility>

#include "platform/CallbackGuard.h"
#include "platform/GLibHandles.h"
#include "platform/MainLoop.h"
#include "platform/desktop/WebContext.h"

namespace platform {

// ReadAllCookies sets only read and AddCookies sets only added; taken counts the adds the engine
// accepted.
struct CookieRequest::Shared {
    GObjectPtr<GCancellable> cancellable{g_cancellable_new()};
    std::function<void(std::optional<std::vector<WebCookie>>)> read;
    std::function<void(std::size_t)> added;
    std::size_t waiting = 0;  // adds not answered yet
    std::size_t taken = 0;

    bool Dropped() const { return g_cancellable_is_cancelled(cancellable.get()) == TRUE; }
};

CookieRequest::CookieRequest(std::shared_ptr<Shared> shared) : m_shared(std::move(shared)) {}

// Only cancels: pending answers keep Shared alive and see Dropped().
CookieRequest::~CookieRequest() {
    g_cancellable_cancel(m_shared->cancellable.get());
}

namespace {

struct SoupCookieDeleter {
    void operator()(SoupCookie* cookie) const { soup_cookie_free(cookie); }
};
using SoupCookiePtr = std::unique_ptr<SoupCookie, SoupCookieDeleter>;

struct GDateTimeDeleter {
    void operator()(GDateTime* time) const { g_date_time_unref(time); }
};

// The store of SharedWebContext's data manager, shared with every view made on that context.
WebKitCookieManager* EngineCookies() {
    return webkit_website_data_manager_get_cookie_manager(
        webkit_web_context_get_website_data_manager(SharedWebContext()));
}

// The engine may give null; that becomes an empty string.
std::string Text(const char* text) {
    return text != nullptr ? text : "";
}

WebCookie FromEngine(SoupCookie* cookie) {
    WebCookie plain;
    plain.name = Text(soup_cookie_get_name(cookie));
    plain.value = Text(soup_cookie_get_value(cookie));
    // The engine marks a cookie for a whole domain with a leading dot.
    plain.domain = Text(soup_cookie_get_domain(cookie));
    // ".example.org" gives domain "example.org" with hostOnly false; "example.org" stays as it is
    // with hostOnly true.
    plain.hostOnly = !plain.domain.starts_with('.');
    if (!plain.hostOnly) {
        plain.domain.erase(0, 1);
    }
    plain.path = Text(soup_cookie_get_path(cookie));
    // No expiry leaves expires unset, a session cookie.
    if (GDateTime* expires = soup_cookie_get_expires(cookie)) {
        plain.expires = g_date_time_to_unix(expires);
    }
    plain.secure = soup_cookie_get_secure(cookie) == TRUE;
    plain.httpOnly = soup_cookie_get_http_only(cookie) == TRUE;
    switch (soup_cookie_get_same_site_policy(cookie)) {
        case SOUP_SAME_SITE_POLICY_NONE:
            plain.sameSite = SameSitePolicy::None;
            break;
        case SOUP_SAME_SITE_POLICY_STRICT:
            plain.sameSite = SameSitePolicy::Strict;
            break;
        case SOUP_SAME_SITE_POLICY_LAX:
            plain.sameSite = SameSitePolicy::Lax;
            break;
    }
    return plain;
}

SoupCookiePtr ToEngine(const WebCookie& plain) {
    // Reverses FromEngine: a non-host-only "example.org" goes back as ".example.org".
    const std::string domain = plain.hostOnly ? plain.domain : "." + plain.domain;
    // A session cookie: no lifetime unless an expiry is set below.
    SoupCookiePtr cookie(soup_cookie_new(plain.name.c_str(), plain.value.c_str(), domain.c_str(),
                                         plain.path.c_str(), -1));
    if (plain.expires) {
        const std::unique_ptr<GDateTime, GDateTimeDeleter> expires(
            g_date_time_new_from_unix_utc(*plain.expires));
        soup_cookie_set_expires(cookie.get(), expires.get());
    }
    soup_cookie_set_secure(cookie.get(), plain.secure);
    soup_cookie_set_http_only(cookie.get(), plain.httpOnly);
    // Any value other than None and Strict maps to Lax.
    soup_cookie_set_same_site_policy(
        cookie.get(), plain.sameSite == SameSitePolicy::None     ? SOUP_SAME_SITE_POLICY_NONE
                      : plain.sameSite == SameSitePolicy::Strict ? SOUP_SAME_SITE_POLICY_STRICT
                                                                 : SOUP_SAME_SITE_POLICY_LAX);
    return cookie;
}

// The call's user data: one reference to the request's shared part.
using Answer = std::shared_ptr<CookieRequest::Shared>;

// The callback's Answer is taken back here, so it is freed on every path; each listed cookie is
// adopted by SoupCookiePtr and freed after conversion.
void OnAllCookies(GObject* source, GAsyncResult* result, gpointer data) {
    const std::unique_ptr<Answer> answer(static_cast<Answer*>(data));
    GError* error = nullptr;
    GList* found =
        webkit_cookie_manager_get_all_cookies_finish(WEBKIT_COOKIE_MANAGER(source), result, &error);
    const GErrorPtr owned(error);
    std::vector<WebCookie> cookies;
    for (GList* item = found; item != nullptr; item = item->next) {
        const SoupCookiePtr cookie(static_cast<SoupCookie*>(item->data));
        cookies.push_back(FromEngine(cookie.get()));
    }
    g_list_free(found);
    // The list is converted and freed even for a dropped request; only the callback is skipped.
    if ((*answer)->Dropped()) {
        return;
    }
    // An engine error gives nullopt, not an empty list.
    GuardCallback([&] {
        (*answer)->read(error == nullptr ? std::optional<std::vector<WebCookie>>(std::move(cookies))
                                         : std::nullopt);
    });
}

void OnCookieAdded(GObject* source, GAsyncResult* result, gpointer data) {
    const std::unique_ptr<Answer> answer(static_cast<Answer*>(data));
    GError* error = nullptr;
    const bool taken = webkit_cookie_manager_add_cookie_finish(WEBKIT_COOKIE_MANAGER(source),
                                                               result, &error) == TRUE;
    const GErrorPtr owned(error);
    CookieRequest::Shared& shared = **answer;
    shared.taken += taken ? 1 : 0;
    // The callback runs once, when the last add answers, with the accepted count: three offered
    // with one refused gives 2. A dropped request still counts down but calls nothing.
    if (--shared.waiting == 0 && !shared.Dropped()) {
        GuardCallback([&] { shared.added(shared.taken); });
    }
}

}  // namespace

std::unique_ptr<CookieRequest> ReadAllCookies(
    std::function<void(std::optional<std::vector<WebCookie>>)> done) {
    auto shared = std::make_shared<CookieRequest::Shared>();
    shared->read = std::move(done);
    // A separate reference owned by the pending call and freed in OnAllCookies.
    webkit_cookie_manager_get_all_cookies(EngineCookies(), shared->cancellable.get(), OnAllCookies,
                                          new Answer(shared));
    return std::make_unique<CookieRequest>(std::move(shared));
}

std::unique_ptr<CookieRequest> AddCookies(std::vector<WebCookie> cookies,
                                          std::function<void(std::size_t added)> done) {
    auto shared = std::make_shared<CookieRequest::Shared>();
    shared->added = std::move(done);
    std::vector<SoupCookiePtr> offered;
    for (const WebCookie& cookie : cookies) {
        // Malformed cookies are neither offered nor counted in waiting.
        if (IsWellFormedCookie(cookie)) {
            offered.push_back(ToEngine(cookie));
        }
    }
    if (offered.empty()) {
        // Answered from the main loop, as every other answer is.
        RunOnMainThread([shared] {
            // shared is captured by value, so the check works after the request is gone.
            if (!shared->Dropped()) {
                shared->added(0);
            }
        });
        return std::make_unique<CookieRequest>(std::move(shared));
    }
    // Set in full before the first add starts, so the count reaches zero only after every add has
    // answered.
    shared->waiting = offered.size();
    WebKitCookieManager* manager = EngineCookies();
    for (const SoupCookiePtr& cookie : offered) {
        // The engine copies the cookie at once.
        webkit_cookie_manager_add_cookie(manager, cookie.get(), shared->cancellable.get(),
                                         OnCookieAdded, new Answer(shared));
    }
    return std::make_unique<CookieRequest>(std::move(shared));
}

}  // namespace platform
