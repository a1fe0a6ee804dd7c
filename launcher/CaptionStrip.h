#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "launcher/WindowState.h"
#include "platform/SignalConnection.h"
#include "res/Artwork.h"
#include "ui/PngImage.h"
#include "ui/TouchButton.h"

class CSkinWindow;

// What the strip's buttons and its double click ask of the window that holds the strip.
struct CaptionCommands {
    std::function<void()> close;
    std::function<void()> maximize;
    std::function<void()> restore;
    std::function<void()> minimize;
    std::function<void()> fullScreen;
    std::function<void()> bossKey;
    std::function<void()> server;
    std::function<void()> refresh;
    std::function<void()> clearCache;
    std::function<void()> doubleClick;
};

// The launcher window's caption strip: a 30-pixel band across the top painted from three
// pictures (left end with the title, a tiled middle, right end) and the server's name, the nine
// buttons at its right end, and the drag of the restored window by the strip. It is part of
// its window, whose background paint draws it; clicks reach the window as its commands.
class CaptionStrip {
public:
    // The strip is as high as its pictures.
    static constexpr int kHeight = art::kCaptionMiddle.height;

    CaptionStrip(CSkinWindow& window, CaptionCommands commands);
    CaptionStrip(const CaptionStrip&) = delete;
    CaptionStrip& operator=(const CaptionStrip&) = delete;
    ~CaptionStrip();

    // The strip's box, to be placed across the top of the window's content.
    GtkWidget* Widget() const { return m_strip; }
    // Loads the pictures and puts the buttons on the strip; the window must have been made,
    // since the buttons take their backdrop from its paint.
    void Create();
    void SetServerName(std::string name) { m_serverName = std::move(name); }

    // Carries out the window actions that concern the strip: its buttons and its redrawing.
    // False for any other action.
    bool Apply(WindowAction action);
    // The strip is left out in full screen: it is neither shown nor painted.
    void SetFullScreen(bool fullScreen);

    // Paints the strip at the top of the window, which is width pixels wide.
    void Paint(cairo_t* cr, int width) const;

    // A button press on the window's background: true when it was on the strip and handled. A
    // double click asks for its command; a press may start a drag of the window when
    // draggable (restored, not full screen).
    bool OnButtonPress(const GdkEventButton& event, bool draggable);
    void OnDragMotion(const GdkEventMotion& event);

private:
    void ShowButtons(bool shown);
    // The strip's three pictures, for the window's current scale.
    void LoadPictures();

    CSkinWindow& m_window;
    CaptionCommands m_commands;
    std::string m_serverName;
    bool m_fullScreen = false;
    GtkWidget* m_strip = nullptr;       // owned by the window's content once packed
    GtkWidget* m_buttonArea = nullptr;  // the strip's right end that holds the buttons
    std::map<CaptionButton, std::unique_ptr<CTouchButton>> m_buttons;
    std::unique_ptr<CGdiPlusBitmap> m_left;
    std::unique_ptr<CGdiPlusBitmap> m_fill;
    std::unique_ptr<CGdiPlusBitmap> m_right;
    platform::SignalConnection m_scaleChanged;
    bool m_dragPending = false;            // the left button went down on the restored strip
    std::pair<int, int> m_dragFrom{0, 0};  // where, on the screen
};
