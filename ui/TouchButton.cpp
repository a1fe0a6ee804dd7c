#include "ui/TouchButton.h"

#include "platform/CallbackGuard.h"
#include "ui/ColorMatrix.h"
#include "ui/SkinWindow.h"

CTouchButton::~CTouchButton() {
    if (m_widget != nullptr) {
        g_signal_handlers_disconnect_by_data(m_widget, this);
        g_object_unref(m_widget);
    }
}

void CTouchButton::Create(CSkinWindow& parent, const ui::Rect& rect) {
    m_parent = &parent;
    m_widget = gtk_drawing_area_new();
    g_object_ref_sink(m_widget);  // kept until this object goes, even after its window
    gtk_widget_add_events(m_widget, GDK_ENTER_NOTIFY_MASK | GDK_LEAVE_NOTIFY_MASK |
                                        GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK |
                                        GDK_BUTTON_RELEASE_MASK);
    g_signal_connect(m_widget, "draw", G_CALLBACK(OnDraw), this);
    g_signal_connect(m_widget, "enter-notify-event", G_CALLBACK(OnEnter), this);
    g_signal_connect(m_widget, "leave-notify-event", G_CALLBACK(OnLeave), this);
    g_signal_connect(m_widget, "motion-notify-event", G_CALLBACK(OnMotion), this);
    g_signal_connect(m_widget, "button-press-event", G_CALLBACK(OnPress), this);
    g_signal_connect(m_widget, "button-release-event", G_CALLBACK(OnRelease), this);
    gtk_fixed_put(parent.Container(), m_widget, rect.x, rect.y);
    gtk_widget_set_size_request(m_widget, rect.width, rect.height);
    gtk_widget_show(m_widget);
}

void CTouchButton::Move(const ui::Rect& rect) {
    if (m_widget == nullptr || m_parent == nullptr) {
        return;
    }
    gtk_fixed_move(m_parent->Container(), m_widget, rect.x, rect.y);
    gtk_widget_set_size_request(m_widget, rect.width, rect.height);
}

void CTouchButton::Show(bool show) {
    if (m_widget != nullptr) {
        gtk_widget_set_visible(m_widget, show);
    }
}

void CTouchButton::SetStateImages(int normal, int hover, int pressed) {
    m_hoverImage = std::make_unique<CGdiPlusBitmapResource>();
    m_normalImage = std::make_unique<CGdiPlusBitmapResource>();
    m_pressedImage = std::make_unique<CGdiPlusBitmapResource>();
    m_hoverImage->LoadPng(hover);
    m_normalImage->LoadPng(normal);
    m_pressedImage->LoadPng(pressed);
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
    const int width = cairo_image_surface_get_width(m_background.get());
    const int height = cairo_image_surface_get_height(m_background.get());
    ui::CairoSurfacePtr picture(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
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
    const int width = gtk_widget_get_allocated_width(m_widget);
    const int height = gtk_widget_get_allocated_height(m_widget);
    if (!m_background) {
        int x = 0;
        int y = 0;
        gtk_widget_translate_coordinates(m_widget, gtk_widget_get_toplevel(m_widget), 0, 0, &x, &y);
        m_background.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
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

gboolean CTouchButton::OnDraw(GtkWidget*, cairo_t* cr, gpointer self) {
    return platform::GuardCallback(TRUE, [&]() -> gboolean {
        auto* button = static_cast<CTouchButton*>(self);
        button->BuildPictures();
        if (!button->m_picturesBuilt) {
            return TRUE;
        }
        const State state = button->CurrentState();
        cairo_surface_t* picture = state == State::Pressed ? button->m_pressedPicture.get()
                                   : state == State::Hover ? button->m_hoverPicture.get()
                                                           : button->m_normalPicture.get();
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr, picture, 0, 0);
        cairo_paint(cr);
        return TRUE;
    });
}

gboolean CTouchButton::OnEnter(GtkWidget* widget, GdkEventCrossing* event, gpointer self) {
    return platform::GuardCallback(FALSE, [&]() -> gboolean {
        auto* button = static_cast<CTouchButton*>(self);
        button->m_hover = true;
        if (button->m_toolTip) {
            button->m_toolTip->OnPointerRest(static_cast<int>(event->x_root),
                                             static_cast<int>(event->y_root));
        }
        gtk_widget_queue_draw(widget);
        return FALSE;
    });
}

gboolean CTouchButton::OnLeave(GtkWidget* widget, GdkEventCrossing*, gpointer self) {
    return platform::GuardCallback(FALSE, [&]() -> gboolean {
        auto* button = static_cast<CTouchButton*>(self);
        button->m_hover = false;
        if (button->m_toolTip) {
            button->m_toolTip->Hide();
        }
        gtk_widget_queue_draw(widget);
        return FALSE;
    });
}

gboolean CTouchButton::OnMotion(GtkWidget* widget, GdkEventMotion* event, gpointer self) {
    return platform::GuardCallback(FALSE, [&]() -> gboolean {
        auto* button = static_cast<CTouchButton*>(self);
        // While held, the implicit grab sends motion from outside the button too.
        const bool inside = event->x >= 0 && event->y >= 0 &&
                            event->x < gtk_widget_get_allocated_width(widget) &&
                            event->y < gtk_widget_get_allocated_height(widget);
        if (inside != button->m_hover) {
            button->m_hover = inside;
            gtk_widget_queue_draw(widget);
        }
        if (inside && !button->m_held && button->m_toolTip) {
            button->m_toolTip->OnPointerRest(static_cast<int>(event->x_root),
                                             static_cast<int>(event->y_root));
        }
        return FALSE;
    });
}

gboolean CTouchButton::OnPress(GtkWidget* widget, GdkEventButton* event, gpointer self) {
    return platform::GuardCallback(TRUE, [&]() -> gboolean {
        auto* button = static_cast<CTouchButton*>(self);
        // GDK reports a double click as two presses followed by a 2BUTTON_PRESS; only the
        // presses count, so a double click makes two clicks.
        if (event->button != 1 || event->type != GDK_BUTTON_PRESS) {
            return TRUE;
        }
        button->m_held = true;
        button->m_hover = true;
        if (button->m_toolTip) {
            button->m_toolTip->Hide();
        }
        gtk_widget_queue_draw(widget);
        return TRUE;
    });
}

gboolean CTouchButton::OnRelease(GtkWidget* widget, GdkEventButton* event, gpointer self) {
    return platform::GuardCallback(TRUE, [&]() -> gboolean {
        auto* button = static_cast<CTouchButton*>(self);
        if (event->button != 1 || !button->m_held) {
            return TRUE;
        }
        button->m_held = false;
        gtk_widget_queue_draw(widget);
        if (button->m_hover && button->m_onClick) {
            // The handler may end a modal loop or destroy the window; nothing of this button
            // is touched after it.
            button->m_onClick(button->m_id);
        }
        return TRUE;
    });
}
