/*
 * Builds and runs the yes-or-no box. DoModal makes the skinned window, places the three image
 * buttons, loads the background for the current scale and then blocks in the modal loop until a
 * button, a key or a close request calls EndDialog. PaintBackground draws the background and both
 * text lines on each paint, and AskYesNo wraps the whole sequence.
 */
#include "ui/CustomMessageBox.h"

#include "ui/TextDrawing.h"

namespace {

constexpr unsigned kTextColour = 0xFFDAC29D;

}  // namespace

void CCustomMessageBox::SetMessage(std::string caption, std::string text) {
    m_caption = std::move(caption);
    m_text = std::move(text);
}

int CCustomMessageBox::DoModal() {
    // The window title is taken from m_caption here, so SetMessage must be called before DoModal.
    CreateSkinWindow(kWidth, kHeight, m_owner);
    gtk_window_set_title(Window(), m_caption.c_str());
    gtk_window_set_type_hint(Window(), GDK_WINDOW_TYPE_HINT_DIALOG);
    SetDragAnywhere(true);

    // The close glyph's button is a 9 x 9 target, a column narrower than its picture.
    m_closeButton.Create(*this, {kWidth - 19, 10, 9, 9});
    m_closeButton.SetStateImages(art::kMessageClose);
    constexpr art::Picture ok = art::kMessageOk.normal;
    // Both buttons sit 55 pixels above the bottom edge and take the size of their normal-state
    // picture.
    m_okButton.Create(*this, {32, kHeight - 55, ok.width, ok.height});
    m_okButton.SetStateImages(art::kMessageOk);
    constexpr art::Picture cancel = art::kMessageCancel.normal;
    m_cancelButton.Create(*this, {120, kHeight - 55, cancel.width, cancel.height});
    m_cancelButton.SetStateImages(art::kMessageCancel);
    m_backgroundImage = LoadPngResource(art::kMessageBox.id, ScaleFactor());

    // Any id other than IDOK, the close glyph's 1001 included, ends the dialog with IDCANCEL.
    auto onClick = [this](int id) { EndDialog(id == IDOK ? IDOK : IDCANCEL); };
    m_okButton.SetClickHandler(onClick);
    m_cancelButton.SetClickHandler(onClick);
    m_closeButton.SetClickHandler(onClick);
    return RunModalLoop();
}

void CCustomMessageBox::OnScaleChanged() {
    // The background is reloaded at the new scale before the base class queues the redraw that
    // shows it.
    m_backgroundImage = LoadPngResource(art::kMessageBox.id, ScaleFactor());
    CSkinWindow::OnScaleChanged();
}

void CCustomMessageBox::PaintBackground(cairo_t* cr) {
    if (m_backgroundImage) {
        m_backgroundImage->Draw(cr, 0, 0);
    }
    // Both fonts are made anew on each paint and freed when it returns.
    const auto captionFont = MakeFont("微软雅黑", 15, true);
    const auto textFont = MakeFont("arial", 11, false);
    DrawTextCentredInRect(cr, m_caption, captionFont.get(), kTextColour, {65, 15, 100, 25});
    DrawTextCentredInRect(cr, m_text, textFont.get(), kTextColour, {28, 50, 170, 30});
}

bool AskYesNo(GtkWindow* owner, std::string caption, std::string text) {
    CCustomMessageBox box(owner);
    box.SetMessage(std::move(caption), std::move(text));
    // Only IDOK counts as yes; Cancel, the close glyph, Escape and a window-manager close all give
    // false.
    return box.DoModal() == CCustomMessageBox::IDOK;
}

bool CCustomMessageBox::OnKeyPress(const GdkEventKey& event) {
    switch (event.keyval) {
        case GDK_KEY_Escape:
            EndDialog(IDCANCEL);
            return true;
        case GDK_KEY_Return:
        case GDK_KEY_KP_Enter:
            EndDialog(IDOK);
            return true;
        default:
            return false;
    }
}
