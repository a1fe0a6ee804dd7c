#include "ui/TouchButton.h"

#include "ui/ColorMatrix.h"
#include "ui/SkinWindow.h"

void CTouchButton::Create(CSkinWindow& parent, const ui::Rect& rect) {
    Create(parent, parent.Container(), rect);
}

void CTouchButton::Create(CSkinWindow& parent, GtkFixed* container, const ui::Rect& rect) {
    using platform::SignalConnection;
    m_parent = &parent;
    m_container = container;
    m_widget = ui::AdoptWidget(gtk_drawing_area_new());
    GtkWidget* widget = m_widget.get();
    gtk_widget_add_events(widget, GDK_ENTER_NOTIFY_MASK | GDK_LEAVE_NOTIFY_MASK |
                                      GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK |
                                      GDK_BUTTON_RELEASE_MASK);
    m_signals.push_back(SignalConnection::Connect<gboolean(GtkWidget*, cairo_t*)>(
        widget, "draw", TRUE, [this](GtkWidget*, cairo_t* cr) {
            Draw(cr);
            return TRUE;
        }));
    m_signals.push_back(SignalConnection::Connect<gboolean(GtkWidget*, GdkEventCrossing*)>(
        widget, "enter-notify-event", FALSE, [this](GtkWidget*, GdkEventCrossing* event) {
            OnEnter(*event);
            return FALSE;
        }));
    m_signals.push_back(SignalConnection::Connect<gboolean(GtkWidget*, GdkEventCrossing*)>(
        widget, "leave-notify-event", FALSE, [this](GtkWidget*, GdkEventCrossing*) {
            OnLeave();
            return FALSE;
        }));
    m_signals.push_back(SignalConnection::Connect<gboolean(GtkWidget*, GdkEventMotion*)>(
        widget, "motion-notify-event", FALSE, [this](GtkWidget*, GdkEventMotion* event) {
            OnMotion(*event);
            return FALSE;
        }));
    m_signals.push_back(SignalConnection::Connect<gboolean(GtkWidget*, GdkEventButton*)>(
        widget, "button-press-event", TRUE, [this](GtkWidget*, GdkEventButton* event) {
            OnPress(*event);
            return TRUE;
        }));
    m_signals.push_back(SignalConnection::Connect<gboolean(GtkWidget*, GdkEventButton*)>(
        widget, "button-release-event", TRUE, [this](GtkWidget*, GdkEventButton* event) {
            OnRelease(*event);
            return TRUE;
        }));
    m_signals.push_back(SignalConnection::Connect<void(GtkWidget*, GParamSpec*)>(
        widget, "notify::scale-factor", [this](GtkWidget*, GParamSpec*) { OnScaleChanged(); }));
    gtk_fixed_put(container, widget, rect.x, rect.y);
    gtk_widget_set_size_request(widget, rect.width, rect.height);
    gtk_widget_show(widget);
}

void CTouchButton::Move(const ui::Rect& rect) {
    if (!m_widget || m_container == nullptr) {
        return;
    }
    gtk_fixed_move(m_container, m_widget.get(), rect.x, rect.y);
    gtk_widget_set_size_request(m_widget.get(), rect.width, rect.height);
}

void CTouchButton::Show(bool show) {
    if (m_widget) {
        gtk_widget_set_visible(m_widget.get(), show);
    }
}

void CTouchButton::SetStateImages(int normal, int hover, int pressed) {
    m_normalId = normal;
    m_hoverId = hover;
    m_pressedId = pressed;
    m_hoverImage = std::make_unique<CGdiPlusBitmapResource>();
    m_normalImage = std::make_unique<CGdiPlusBitmapResource>();
    m_pressedImage = std::make_unique<CGdiPlusBitmapResource>();
    LoadImages();
}

void CTouchButton::LoadImages() {
    const int scale = m_widget ? gtk_widget_get_scale_factor(m_widget.get()) : 1;
    m_hoverImage->LoadPng(m_hoverId, scale);
    m_normalImage->LoadPng(m_normalId, scale);
    m_pressedImage->LoadPng(m_pressedId, scale);
}

void CTouchButton::OnScaleChanged() {
    if (!m_normalImage || !m_hoverImage || !m_pressedImage) {
        return;
    }
    // The skin beneath is captured again too: the old capture has the old scale's pixels.
    LoadImages();
    m_background.reset();
    m_normalPicture.reset();
    m_hoverPicture.reset();
    m_pressedPicture.reset();
    m_picturesBuilt = false;
    gtk_widget_queue_draw(m_widget.get());
}

void CTouchButton::SetStateImages(const art::ButtonFamily& family) {
    SetStateImages(family.normal.id, family.hover.id, family.pressed.id);
}

void CTouchButton::SetToolTip(const std::string& text, bool active) {
    if (text.empty()) {
        return;
    }
    if (!m_toolTip) {
        m_toolTip = std::make_unique<CToolTip>();
    }
    m_toolTipText = text;
    m_toolTip->SetText(text);
    m_toolTip->Activate(active);
}

ui::CairoSurfacePtr CTouchButton::ComposePicture(cairo_surface_t* image) const {
    // As many device pixels as the capture, at its scale.
    const int width = cairo_image_surface_get_width(m_background.get());
    const int height = cairo_image_surface_get_height(m_background.get());
    ui::CairoSurfacePtr picture(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    double scaleX = 1;
    double scaleY = 1;
    cairo_surface_get_device_scale(m_background.get(), &scaleX, &scaleY);
    cairo_surface_set_device_scale(picture.get(), scaleX, scaleY);
    ui::CairoPtr cr(cairo_create(picture.get()));
    cairo_set_source_surface(cr.get(), m_background.get(), 0, 0);
    cairo_set_operator(cr.get(), CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr.get());
    if (image != nullptr) {
        // At the image's own size from the top-left corner: a larger image is clipped,
        // a smaller one leaves the skin showing around it.
        cairo_set_operator(cr.get(), CAIRO_OPERATOR_OVER);
        cairo_set_source_surface(cr.get(), image, 0, 0);
        cairo_paint(cr.get());
    }
    return picture;
}

void CTouchButton::BuildPictures() {
    if (m_picturesBuilt || !m_normalImage || !m_hoverImage || !m_pressedImage) {
        return;
    }
    GtkWidget* widget = m_widget.get();
    const int width = gtk_widget_get_allocated_width(widget);
    const int height = gtk_widget_get_allocated_height(widget);
    if (!m_background) {
        int x = 0;
        int y = 0;
        gtk_widget_translate_coordinates(widget, gtk_widget_get_toplevel(widget), 0, 0, &x, &y);
        // In the window's device pixels, so a 2x skin stays sharp under the button.
        const int scale = gtk_widget_get_scale_factor(widget);
        m_background.reset(
            cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width * scale, height * scale));
        cairo_surface_set_device_scale(m_background.get(), scale, scale);
        ui::CairoPtr cr(cairo_create(m_background.get()));
        cairo_translate(cr.get(), -x, -y);
        m_parent->PaintBackground(cr.get());
    }
    m_normalPicture = ComposePicture(m_normalImage->Surface());
    m_pressedPicture = ComposePicture(m_pressedImage->Surface());
    ui::CairoSurfacePtr brightened = BrightenSurface(m_hoverImage->Surface());
    m_hoverPicture = ComposePicture(brightened.get());
    m_picturesBuilt = true;
}

CTouchButton::State CTouchButton::CurrentState() const {
    if (m_held && m_hover) {
        return State::Pressed;
    }
    return m_hover ? State::Hover : State::Normal;
}

void CTouchButton::Draw(cairo_t* cr) {
    BuildPictures();
    if (!m_picturesBuilt) {
        return;
    }
    const State state = CurrentState();
    cairo_surface_t* picture = state == State::Pressed ? m_pressedPicture.get()
                               : state == State::Hover ? m_hoverPicture.get()
                                                       : m_normalPicture.get();
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, picture, 0, 0);
    cairo_paint(cr);
}

bool CTouchButton::PointerInside() const {
    GtkWidget* widget = m_widget.get();
    GdkWindow* window = gtk_widget_get_window(widget);
    GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(widget));
    GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
    if (window == nullptr || pointer == nullptr) {
        return true;
    }
    // Asks the X server: GDK's own idea of the pointer stops while another client's window
    // (the game host's, in the launcher) has it.
    int x = -1;
    int y = -1;
    gdk_window_get_device_position(window, pointer, &x, &y, nullptr);
    return x >= 0 && y >= 0 && x < gtk_widget_get_allocated_width(widget) &&
           y < gtk_widget_get_allocated_height(widget);
}

void CTouchButton::OnEnter(const GdkEventCrossing& event) {
    // A button shown again (the caption's after full screen) gets an enter made up from where
    // the pointer was last seen over this window, long gone by now; its tooltip would come up
    // under no pointer and lie over the buttons beside it.
    if (!PointerInside()) {
        return;
    }
    m_hover = true;
    if (m_toolTip) {
        m_toolTip->OnPointerRest(static_cast<int>(event.x_root), static_cast<int>(event.y_root));
    }
    gtk_widget_queue_draw(m_widget.get());
}

void CTouchButton::OnLeave() {
    m_hover = false;
    if (m_toolTip) {
        m_toolTip->Hide();
    }
    gtk_widget_queue_draw(m_widget.get());
}

void CTouchButton::OnMotion(const GdkEventMotion& event) {
    GtkWidget* widget = m_widget.get();
    // While held, the implicit grab sends motion from outside the button too.
    const bool inside = event.x >= 0 && event.y >= 0 &&
                        event.x < gtk_widget_get_allocated_width(widget) &&
                        event.y < gtk_widget_get_allocated_height(widget);
    if (inside != m_hover) {
        m_hover = inside;
        gtk_widget_queue_draw(widget);
    }
    if (inside && !m_held && m_toolTip) {
        m_toolTip->OnPointerRest(static_cast<int>(event.x_root), static_cast<int>(event.y_root));
    }
}

void CTouchButton::OnPress(const GdkEventButton& event) {
    // GDK reports a double click as two presses followed by a 2BUTTON_PRESS; only the presses
    // count, so a double click makes two clicks.
    if (event.button != 1 || event.type != GDK_BUTTON_PRESS) {
        return;
    }
    m_held = true;
    m_hover = true;
    if (m_toolTip) {
        m_toolTip->Hide();
    }
    gtk_widget_queue_draw(m_widget.get());
}

void CTouchButton::OnRelease(const GdkEventButton& event) {
    if (event.button != 1 || !m_held) {
        return;
    }
    m_held = false;
    gtk_widget_queue_draw(m_widget.get());
    if (m_hover && m_onClick) {
        // The handler may end a modal loop or destroy the window; nothing of this button is
        // touched after it.
        m_onClick(m_id);
    }
}
