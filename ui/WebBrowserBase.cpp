#include "ui/WebBrowserBase.h"

#include "platform/desktop/WebView.h"
#include "ui/SkinWindow.h"

namespace {

// The host's client area: the size the skinned window was made with, or its current size
// when it gave none.
ui::Rect ClientArea(CSkinWindow& host) {
    int width = -1;
    int height = -1;
    gtk_widget_get_size_request(GTK_WIDGET(host.Window()), &width, &height);
    if (width <= 0 || height <= 0) {
        gtk_window_get_size(host.Window(), &width, &height);
    }
    return {0, 0, width, height};
}

}  // namespace

CWebBrowserBase::CWebBrowserBase(const platform::WebViewOptions& options)
    : m_view(std::make_unique<platform::WebView>(options)) {
    // The hooks are virtual, so they reach the derived class: the view calls them only from
    // the main loop, never while this object is being built.
    m_view->SetBeforeNavigateHandler([this](const std::string& url) {
        bool cancel = false;
        OnBeforeNavigate(url, cancel);
        return cancel;
    });
    m_view->SetDocumentCompleteHandler([this](const std::string& url) { OnPageComplete(url); });
}

CWebBrowserBase::~CWebBrowserBase() {
    // The view's destructor disconnects it, so WebKit can no longer reach the hooks of this
    // half-destroyed object.
    m_view.reset();
}

bool CWebBrowserBase::ActivateInPlace() {
    CSkinWindow* host = GetHostWindow();
    if (host == nullptr || !m_view) {
        return false;
    }
    if (m_bInPlaceActive) {
        return true;
    }
    if (m_rcObject.IsEmpty()) {
        m_rcObject = ClientArea(*host);
    }
    m_frame = ui::AdoptWidget(gtk_event_box_new());
    gtk_event_box_set_visible_window(GTK_EVENT_BOX(m_frame.get()), TRUE);
    gtk_container_add(GTK_CONTAINER(m_frame.get()), m_view->Widget());
    gtk_widget_show(m_view->Widget());
    gtk_fixed_put(host->Container(), m_frame.get(), m_rcObject.x, m_rcObject.y);
    gtk_widget_set_size_request(m_frame.get(), m_rcObject.width, m_rcObject.height);
    gtk_widget_show(m_frame.get());
    m_bInPlaceActive = true;
    return true;
}

bool CWebBrowserBase::SetBrowserRect(const ui::Rect& rect) {
    if (!m_view) {
        return false;
    }
    m_rcObject = rect;
    if (!m_bInPlaceActive) {
        return true;
    }
    GtkWidget* frame = m_frame.get();
    if (rect.IsEmpty()) {
        // A hidden view goes on loading and reporting; only its drawing stops.
        gtk_widget_hide(frame);
        return true;
    }
    // Size first: moved at its old size, the view could stretch its window for a moment,
    // and a window that cannot be resized by the user keeps that size.
    gtk_widget_set_size_request(frame, rect.width, rect.height);
    if (GtkWidget* parent = gtk_widget_get_parent(frame); GTK_IS_FIXED(parent)) {
        gtk_fixed_move(GTK_FIXED(parent), frame, rect.x, rect.y);
    }
    gtk_widget_show(frame);
    return true;
}

bool CWebBrowserBase::NavigateTo(const std::string& url) {
    m_strUrl = url;
    return m_view && m_view->LoadUri(url);
}
