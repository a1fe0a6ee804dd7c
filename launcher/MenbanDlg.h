#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <string>

#include "platform/MainLoop.h"
#include "platform/SignalConnection.h"
#include "ui/PngImage.h"
#include "ui/SkinWindow.h"

// The wait overlay of cache cleaning: a translucent dark layer over the launcher window with a
// turning spinner and "缓存清理中，请稍后……". Made once and hidden; shown over a screen rectangle
// while the cleaning runs.
class CMenbanDlg : public CSkinWindow {
public:
    static constexpr guint kSpinnerMs = 200;

    CMenbanDlg();
    ~CMenbanDlg() override;

    // Makes the window, hidden, kept above owner.
    void Create(GtkWindow* owner);
    // Covers the screen rectangle (x, y, width, height) and starts the spinner.
    void Show(int x, int y, int width, int height);
    // Stops the spinner and hides the overlay.
    void Hide();

    void PaintBackground(cairo_t* cr) override;

protected:
    void OnScaleChanged() override;

private:
    void NextFrame();
    // The tint and the spinner's frames, for the window's current scale.
    void LoadPictures();

    std::unique_ptr<CGdiPlusBitmap> m_tile;
    std::unique_ptr<CGdiPlusBitmap> m_frames[4];
    int m_nFrameIndex = 1;    // the frame the next tick selects, 1 to 4
    int m_nCurrentFrame = 0;  // the frame shown, 0 to 3
    int m_width = 0;
    int m_height = 0;
    platform::SourceId m_spinner;
    platform::SignalConnection m_mapped;
};
