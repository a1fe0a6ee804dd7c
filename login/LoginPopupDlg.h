#pragma once

#include <functional>
#include <memory>
#include <string>

#include "login/WebFormLogin.h"
#include "ui/PngImage.h"
#include "ui/SkinWindow.h"
#include "ui/TouchButton.h"

class CPorticoLogin;

// The login popup: 465 x 385 over the splash, see-through where its background is pure green,
// showing the publisher's login page once it has loaded and handing the game address to the
// splash when the page navigates to it.
class CLoginPopupDlg : public CSkinWindow {
public:
    static constexpr int kWidth = 465;
    static constexpr int kHeight = 385;

    // updateCheck runs once, on the first completed document (may be empty).
    CLoginPopupDlg(CPorticoLogin* login, std::function<void()> updateCheck);
    ~CLoginPopupDlg() override;

    // Makes the window and starts loading the login page, hidden until it has loaded.
    void Create(GtkWindow* owner);

    void PaintBackground(cairo_t* cr) override;

    // From the page: every navigation it starts, before it goes anywhere.
    void OnLoginNavigated(const std::string& url);
    // From the page: the first completed document.
    void RunUpdateCheck();

protected:
    bool OnKeyPress(const GdkEventKey& event) override;
    void OnCloseRequest() override;

private:
    static gboolean OnPageKeyPress(GtkWidget* widget, GdkEventKey* event, gpointer self);
    static void OnMapped(GtkWidget* widget, gpointer self);
    ui::CairoSurfacePtr ComposeLook() const;

    CPorticoLogin* m_pLogin;
    std::function<void()> m_updateCheck;
    std::string m_strNavigateUrl;                  // the address of the page's latest navigation
    std::unique_ptr<CGdiPlusBitmap> m_background;  // bitmap 318, green made see-through
    CTouchButton m_btnMinimize{1016};
    CTouchButton m_btnClose{1027};
    std::unique_ptr<WebFormLogin> m_pBrowser;
};
