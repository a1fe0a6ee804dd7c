/*
 * Turns the visibility message's wParam into what the page gets: shown, minimised (hidden but
 * heard) or boss-hidden (hidden and muted).
 */
#include "gamehost/PageVisibility.h"

#include "gamehost/GameHostMessages.h"

std::optional<PageVisibility> PageVisibilityFor(std::int32_t visibility) {
    switch (static_cast<GameWndVisibility>(visibility)) {
        case GameWndVisibility::Shown:
            return PageVisibility{.visible = true, .muted = false};
        case GameWndVisibility::Minimized:
            return PageVisibility{.visible = false, .muted = false};
        case GameWndVisibility::HiddenByBoss:
            return PageVisibility{.visible = false, .muted = true};
    }
    // Any other number, such as 3 or -1, leaves the switch and gives nothing.
    return std::nullopt;
}
