#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <string>

#include <vector>

#include "platform/SignalConnection.h"
#include "res/Artwork.h"
#include "ui/CairoHandles.h"
#include "ui/PngImage.h"
#include "ui/ToolTip.h"
#include "ui/WidgetPtr.h"

class CSkinWindow;

// The skinned push button of every window: drawn from three PNG pictures (normal, hover,
// pressed) laid over the window's own skin beneath the button, which the button captures
// once, at its first paint. The hover picture is drawn brightened. A click (press and
// release on the button) calls the click handler with the button's id; a double click
// counts as two clicks. Its pictures follow the window's scale: at 200 % the 2x pictures over
// a 2x capture of the skin, all remade when the scale changes.
class CTouchButton {
public:
    enum class State { Normal, Hover, Pressed };

    explicit CTouchButton(int id) : m_id(id) {}
    CTouchButton(const CTouchButton&) = delete;
    CTouchButton& operator=(const CTouchButton&) = delete;
    ~CTouchButton() = default;

    // Puts the button on parent at rect and shows it.
    void Create(CSkinWindow& parent, const ui::Rect& rect);
    // Puts the button into container, a part of parent's window, at rect in the container's
    // coordinates; the button still takes its backdrop from parent's skin.
    void Create(CSkinWindow& parent, GtkFixed* container, const ui::Rect& rect);
    // Moves and sizes the button; the pictures are not rebuilt.
    void Move(const ui::Rect& rect);
    void Show(bool show);

    // The three "PNG" resource ids, in the order normal, hover, pressed, loaded for the
    // button's scale (so after Create). A picture that cannot be loaded leaves its state
    // showing only the captured skin.
    void SetStateImages(int normal, int hover, int pressed);
    // The same, from a button family's three pictures.
    void SetStateImages(const art::ButtonFamily& family);
    // An empty text makes no tooltip.
    void SetToolTip(const std::string& text, bool active);
    void SetClickHandler(std::function<void(int id)> handler) { m_onClick = std::move(handler); }

    int Id() const { return m_id; }
    GtkWidget* Widget() const { return m_widget.get(); }

private:
    void Draw(cairo_t* cr);
    void OnEnter(const GdkEventCrossing& event);
    // Whether the pointer is over the button now, as the X server has it.
    bool PointerInside() const;
    void OnLeave();
    void OnMotion(const GdkEventMotion& event);
    void OnPress(const GdkEventButton& event);
    void OnRelease(const GdkEventButton& event);

    // Loads the three pictures for the button's current scale.
    void LoadImages();
    void OnScaleChanged();
    void BuildPictures();
    ui::CairoSurfacePtr ComposePicture(cairo_surface_t* image) const;
    State CurrentState() const;

    int m_id;
    CSkinWindow* m_parent = nullptr;  // the window the button is drawn on, not owned
    GtkFixed* m_container = nullptr;  // where the button sits, part of m_parent
    ui::WidgetPtr m_widget;
    std::vector<platform::SignalConnection> m_signals;  // declared after the widget: go first
    std::function<void(int)> m_onClick;

    int m_normalId = 0;
    int m_hoverId = 0;
    int m_pressedId = 0;
    std::unique_ptr<CGdiPlusBitmapResource> m_normalImage;
    std::unique_ptr<CGdiPlusBitmapResource> m_hoverImage;
    std::unique_ptr<CGdiPlusBitmapResource> m_pressedImage;

    bool m_picturesBuilt = false;
    bool m_hover = false;  // the pointer is on the button
    bool m_held = false;   // button 1 went down on the button and is still down
    std::string m_toolTipText;
    std::unique_ptr<CToolTip> m_toolTip;

    ui::CairoSurfacePtr m_background;  // the parent's skin beneath the button
    ui::CairoSurfacePtr m_normalPicture;
    ui::CairoSurfacePtr m_hoverPicture;
    ui::CairoSurfacePtr m_pressedPicture;
};
