#pragma once

#include <functional>
#include <memory>
#include <string>

#include "login/UpdateCheckHook.h"
#include "ui/PngImage.h"
#include "ui/SkinWindow.h"

class CLoginPopupDlg;

// The login splash: a borderless window that is its picture (art::kSplash), see-through where the
// picture is, carrying the login popup at (562, 117) from its top-left corner. It runs the
// first-run setup before it shows, and ends only when the popup hands over the game address
// or the user confirms quitting through the close question.
class CPorticoLogin : public CSkinWindow {
public:
    static constexpr int kPopupX = 562;
    static constexpr int kPopupY = 117;
    // What DoModal returns.
    static constexpr int kHandedOver = 0;
    static constexpr int kQuit = 2;

    // runningExecutable is the program whose version the splash shows; updateCheck runs once,
    // when the login page has first loaded (may be empty); setup runs before the splash shows
    // (may be empty).
    CPorticoLogin(std::string runningExecutable, UpdateCheckHook updateCheck,
                  std::function<void()> setup);
    ~CPorticoLogin() override;

    // Shows the splash and its popup and waits: kHandedOver once the page has handed over the
    // game address, kQuit when the user has confirmed quitting. Both windows are gone from the
    // screen when it returns.
    int DoModal();
    std::string GetGameUrl() const { return m_strGameUrl; }

    // Keeps the popup at its place on the splash and shows it.
    void PositionLoginPopup();
    // Brings the splash and its popup back from the taskbar and in front, with the keyboard
    // in the popup. Nothing before the splash first shows.
    void Present();

    void PaintBackground(cairo_t* cr) override;

protected:
    bool OnKeyPress(const GdkEventKey& event) override;
    void OnCloseRequest() override;
    void OnConfigure(int x, int y) override;
    void OnMapped() override;
    void OnScaleChanged() override;

private:
    void Minimize();

    std::string m_runningExecutable;
    std::string m_strGameUrl;
    std::unique_ptr<CGdiPlusBitmap> m_pImage;
    int m_nImageWidth = 0;
    int m_nImageHeight = 0;
    std::string m_versionText;
    UpdateCheckHook m_updateCheck;
    std::function<void()> m_setup;
    std::unique_ptr<CLoginPopupDlg> m_pLoginPopup;
};
