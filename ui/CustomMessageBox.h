#pragma once

#include <memory>
#include <string>

#include "res/Artwork.h"
#include "ui/PngImage.h"
#include "ui/SkinWindow.h"
#include "ui/TouchButton.h"

// The program's yes-or-no question: a caption-less box the size of the one picture it is drawn
// from, with a caption line, a message line, OK, Cancel and a small close glyph. It is dragged from
// anywhere but its buttons.
class CCustomMessageBox : public CSkinWindow {
public:
    static constexpr int IDOK = 1;
    static constexpr int IDCANCEL = 2;
    static constexpr int kWidth = art::kMessageBox.width;
    static constexpr int kHeight = art::kMessageBox.height;

    // owner may be null: the box then centres on the screen.
    explicit CCustomMessageBox(GtkWindow* owner = nullptr) : m_owner(owner) {}

    void SetMessage(std::string caption, std::string text);

    // Shows the box and waits: IDOK for OK (or Enter), IDCANCEL for Cancel, the close
    // glyph, Escape or the window manager's close.
    int DoModal();

    void PaintBackground(cairo_t* cr) override;

protected:
    bool OnKeyPress(const GdkEventKey& event) override;
    void OnCloseRequest() override { EndDialog(IDCANCEL); }
    void OnScaleChanged() override;

private:
    GtkWindow* m_owner;
    std::string m_caption = "温馨提示";
    std::string m_text;
    std::unique_ptr<CGdiPlusBitmap> m_backgroundImage;
    CTouchButton m_okButton{IDOK};
    CTouchButton m_cancelButton{IDCANCEL};
    CTouchButton m_closeButton{1001};
};

// Asks caption / text in the message box over owner (may be null) and waits: true for OK.
bool AskYesNo(GtkWindow* owner, std::string caption, std::string text);
